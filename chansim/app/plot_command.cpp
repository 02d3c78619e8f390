/*
 * Redraws the plot of a saved sweep from its table. The file is read whole, and TableRows turns
 * CSV or JSON into the same rows of text cells, so that the later steps need not know the format.
 * PlanOfTable then rebuilds the plan from the configuration and the first row, and PointOfRow
 * checks and converts one row at a time under that plan. A failure travels up as false with a
 * reason, which gains the point's number and the table's path on the way, and RunPlotCommand turns
 * it into a message and an exit status.
 */
#include "app/plot_command.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include <CLI/CLI.hpp>
#include <cmath>
#include <cstdio>
#include <map>
#include <nlohmann/json.hpp>

#include "engine/record_values.h"
#include "base/input_file.h"
#include "app/sweep_plot.h"

namespace {

using Json = nlohmann::ordered_json;

constexpr size_t kMaxTableBytes = 64u << 20;  // far above any sweep's table

int Fail(const std::string& message, int status = 1) {
    std::fprintf(stderr, "chansim: plot: %s\n", message.c_str());
    return status;
}

// Appends to text without clearing it, so the caller passes an empty string; after a failure it
// may hold the part read so far.
bool ReadTableFile(const std::string& path, std::string& text, std::string& error) {
    char reason[kInputReasonSize];
    bool missing = false;
    const int fd = OpenInputFile(path.c_str(), reason, missing);
    if (fd < 0) {
        error = "cannot read the table \"" + path + "\": " + reason;
        return false;
    }
    char buffer[65536];
    for (;;) {
        const ssize_t n = read(fd, buffer, sizeof buffer);
        // A signal that interrupts the read is no error of the file, so the read is tried again.
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) {
            error = "cannot read the table \"" + path + "\": " + std::strerror(errno);
            close(fd);
            return false;
        }
        if (n == 0) break;
        text.append(buffer, static_cast<size_t>(n));
        // Tested after each append, so an endless input is given up at most one buffer (64 KiB)
        // past the limit.
        if (text.size() > kMaxTableBytes) {
            error = "the table \"" + path + "\" is larger than any sweep table";
            close(fd);
            return false;
        }
    }
    close(fd);
    return true;
}

// A cell of a table row, as text ("" for an empty CSV cell or a JSON null).
struct Row {
    // A column that is missing and one with an empty cell look the same through Has and Get; code
    // that must tell them apart looks into this map itself.
    std::map<std::string, std::string> cells;
    bool Has(const std::string& name) const {
        const auto it = cells.find(name);
        return it != cells.end() && !it->second.empty();
    }
    // The static empty string keeps the returned reference valid when the column is missing;
    // otherwise it points into this row and lives as long as the cell.
    const std::string& Get(const std::string& name) const {
        static const std::string none;
        const auto it = cells.find(name);
        return it == cells.end() ? none : it->second;
    }
};

bool Integer(const Row& row, const char* name, int64_t& value, std::string& error) {
    const std::string& t = row.Get(name);
    char* end = nullptr;
    errno = 0;
    // Empty text skips strtoll and leaves end null, which is why the next condition must test
    // t.empty() before it reads *end. "12x" fails on the rest of the text, "-1" on its sign, and a
    // number beyond the range on errno.
    const long long v = t.empty() ? -1 : std::strtoll(t.c_str(), &end, 10);
    if (t.empty() || errno != 0 || *end != '\0' || v < 0) {
        error = std::string("the column ") + name + " is not a count (\"" + t + "\")";
        return false;
    }
    value = v;
    return true;
}

bool Number(const std::string& t, long double& value) {
    return !t.empty() && ParseConfigValue(t.data(), static_cast<int>(t.size()), value);
}

// The rows of the table, as text cells by column name.
bool TableRows(const std::string& text, Json& configuration, std::vector<Row>& rows,
               std::string& error) {
    // The first character that is not blank decides the format, whatever the file is called. Empty
    // text has none and goes on to the CSV branch, which refuses it.
    size_t first = text.find_first_not_of(" \t\r\n");
    if (first != std::string::npos && text[first] == '{') {
        Json doc;
        try {
            doc = Json::parse(text);
        } catch (const nlohmann::json::exception&) {
            error = "not a JSON sweep table (it does not parse)";
            return false;
        }
        // The tests run in this order because operator[] on a Json that is not const would insert
        // a missing key.
        if (!doc.is_object() || !doc.contains("points") || !doc["points"].is_array()) {
            error = "not a sweep table: no \"points\" array";
            return false;
        }
        if (doc.contains("configuration") && doc["configuration"].is_object())
            configuration = doc["configuration"];
        for (const Json& p : doc["points"]) {
            if (!p.is_object()) {
                error = "not a sweep table: a point is not an object";
                return false;
            }
            Row row;
            for (auto it = p.begin(); it != p.end(); ++it) {
                const Json& v = it.value();
                // Strings are stored without the quotes that dump() would add. The set_records
                // test must come before the one for pairs: two records would otherwise be split
                // into a _low and a _high cell. A null bound of an interval becomes an empty cell,
                // and values of other shapes are left out.
                if (v.is_string())
                    row.cells[it.key()] = v.get<std::string>();
                else if (v.is_null())
                    row.cells[it.key()] = "";
                else if (v.is_array() && it.key() == "set_records")
                    row.cells[it.key()] = v.dump();
                else if (v.is_array() && v.size() == 2)  // an interval, as CSV writes it
                    for (size_t end = 0; end < 2; ++end)
                        row.cells[it.key() + (end == 0 ? "_low" : "_high")] =
                            v[end].is_number() ? v[end].dump() : std::string();
                else if (v.is_number() || v.is_boolean())
                    row.cells[it.key()] = v.dump();
            }
            rows.push_back(row);
        }
        return true;
    }
    std::vector<std::vector<std::string>> cells;
    if (!SplitCsv(text, cells)) {
        error = "not a CSV sweep table: a quoted cell is not closed";
        return false;
    }
    if (cells.empty()) {
        error = "the table is empty";
        return false;
    }
    const std::vector<std::string>& header = cells[0];
    for (size_t i = 1; i < cells.size(); ++i) {
        if (cells[i].size() == 1 && cells[i][0].empty()) continue;  // a blank line
        // Rows are numbered from 1 after the header, and blank lines count. A quoted line break
        // does not start a new row, so the number can differ from the line in an editor.
        if (cells[i].size() != header.size()) {
            error = "row " + std::to_string(i) + " has " + std::to_string(cells[i].size()) +
                    " cells, the header " + std::to_string(header.size());
            return false;
        }
        Row row;
        for (size_t c = 0; c < header.size(); ++c) row.cells[header[c]] = cells[i][c];
        rows.push_back(row);
    }
    return true;
}

}  // namespace

bool SplitCsv(const std::string& text, std::vector<std::vector<std::string>>& rows) {
    rows.clear();
    std::vector<std::string> row;
    std::string cell;
    // any records that the current line has had a character, so that a last line without a line
    // end is kept while a final line end adds no empty row.
    bool quoted = false, any = false;
    for (size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (quoted) {
            // The doubled quote must be tested before the closing one. In "say ""hi""" the inner
            // pairs each give one quote character, and ++i steps over the second of the pair.
            if (c == '"' && i + 1 < text.size() && text[i + 1] == '"') {
                cell += '"';
                ++i;
            } else if (c == '"') {
                quoted = false;
            } else {
                cell += c;
            }
            continue;
        }
        any = true;
        if (c == '"') {
            quoted = true;
        } else if (c == ',') {
            row.push_back(cell);
            cell.clear();
        } else if (c == '\n') {
            // An empty line becomes a row of one empty cell, which TableRows recognises and skips.
            row.push_back(cell);
            rows.push_back(row);
            row.clear();
            cell.clear();
            any = false;
        } else if (c != '\r') {
            cell += c;
        }
    }
    if (quoted) return false;
    if (any || !cell.empty() || !row.empty()) {
        row.push_back(cell);
        rows.push_back(row);
    }
    return true;
}

namespace {

// The records of the run: the table's configuration's, or its first row's.
void TableSetRecords(const Json& c, const Row& top, SweepPlan& plan) {
    // An array in the configuration settles the matter even when it is empty; the first row's cell
    // is read only without one.
    if (c.contains("set_records") && c["set_records"].is_array()) {
        for (const Json& r : c["set_records"])
            if (r.is_string()) plan.set_records.push_back(r.get<std::string>());
    } else if (top.Has("set_records")) {
        // A cell that does not parse leaves the plan without records but does not refuse the
        // table.
        try {
            const Json records = Json::parse(top.Get("set_records"));
            if (records.is_array())
                for (const Json& r : records)
                    if (r.is_string()) plan.set_records.push_back(r.get<std::string>());
        } catch (const nlohmann::json::exception&) {
        }
    }
}

// The code rate (recorded in a JSON table, log2(JU)/NS otherwise) and the
// textbook curve where the table carries it: for a sweep of A[151] its
// constant comes from a point's deviation and Eb/N0.
void TableMeaning(const Json& c, const std::vector<Row>& rows, SweepPlan& plan) {
    // Needs at least one row; ReadSweepTable refuses an empty table before it gets here.
    const Row& top = rows[0];
    long double ns = 0.0L, ju = 0.0L;
    if (c.contains("code_rate") && c["code_rate"].is_number()) {
        plan.meaning_known = true;
        plan.meaning.code_rate = c["code_rate"].get<double>();
        if (c.contains("symbol_energy") && c["symbol_energy"].is_number())
            plan.meaning.symbol_energy = c["symbol_energy"].get<double>();
    } else if (Number(top.Get("NS"), ns) && Number(top.Get("JU"), ju) && ns > 0.0L && ju > 0.0L) {
        plan.meaning_known = true;
        // With NS = 4 and JU = 16 the rate is log2(16) / 4 = 1. symbol_source must already be set
        // in the plan, as it overrides this formula.
        plan.meaning.code_rate = plan.symbol_source ? 1.0L : std::log2(ju) / ns;
    }
    if (top.cells.find("antipodal_theory_rate") == top.cells.end() || !plan.meaning_known) return;
    plan.meaning.antipodal_uncoded = true;
    if (plan.ebn0) return;
    // Without an Eb/N0 axis the curve is withdrawn again until some row supplies both a positive
    // deviation and its Eb/N0.
    plan.meaning.antipodal_uncoded = false;
    for (const Row& r : rows) {
        long double sigma = 0.0L, db = 0.0L;
        if (Number(r.Get("value"), sigma) && sigma > 0.0L && Number(r.Get("sigma_ebn0_db"), db)) {
            // One such row fixes the single constant of the curve, so the rate is put at 1 and the
            // energy carries it: a deviation of 0.5 at 3.01 dB gives 2 * 0.25 * 2.0 = 1.0.
            plan.meaning.code_rate = 1.0L;
            plan.meaning.symbol_energy = 2.0L * sigma * sigma * std::pow(10.0L, db / 10.0L);
            plan.meaning.antipodal_uncoded = true;
            break;
        }
    }
}

// What the table says of the sweep that made it.
void PlanOfTable(const Json& c, const std::vector<Row>& rows, SweepPlan& plan) {
    const Row& top = rows[0];
    auto text_of = [&](const char* name, const std::string& fallback) {
        // The configuration comes first, then the first row's cell, then the fallback; an entry
        // that is not a string is passed over.
        if (c.contains(name) && c[name].is_string()) return c[name].get<std::string>();
        return top.Has(name) ? top.Get(name) : fallback;
    };
    // Starting from a fresh plan keeps a caller's earlier table out of this one.
    plan = SweepPlan{};
    plan.config_path = text_of("config", "");
    plan.noise = text_of("noise", "sum12");
    plan.ebn0 = top.cells.find("ebn0_db") != top.cells.end();
    plan.param = plan.ebn0 ? "A[151]" : text_of("param", "value");
    long double v1 = 0.0L;
    // Set before TableMeaning runs, which reads both symbol_source and ebn0.
    plan.symbol_source = Number(top.Get("V[1]"), v1) && (v1 == 5.0L || v1 == 6.0L);
    TableSetRecords(c, top, plan);
    TableMeaning(c, rows, plan);
}

// The counts of a row, none above its trials.
bool RowCounts(const Row& r, RunCounts& k, std::string& error) {
    // These five counts are required, and the error names the first bad one. The two bit counts
    // below may be absent and then keep the value k came with.
    if (!Integer(r, "blocks", k.blocks, error) || !Integer(r, "symbols", k.symbols, error) ||
        !Integer(r, "symbol_errors", k.symbol_errors, error) ||
        !Integer(r, "word_errors", k.word_errors, error) || !Integer(r, "refusals", k.refusals, error))
        return false;
    if (r.Has("bits") && !Integer(r, "bits", k.bits, error)) return false;
    if (r.Has("bit_errors") && !Integer(r, "bit_errors", k.bit_errors, error)) return false;
    // Word errors and refusals are both measured against blocks, the other errors against their
    // own trials.
    if (k.symbol_errors > k.symbols || k.word_errors > k.blocks || k.refusals > k.blocks ||
        k.bit_errors > k.bits) {
        error = "more errors than trials";
        return false;
    }
    return true;
}

// Batch-means intervals come from the batches, which a table does not
// keep: the plot draws the ones the table saved.
bool SavedIntervals(const Row& r, SweepPoint& p, std::string& error) {
    if (r.Get("interval") != "batch-means95") return true;
    // The order of the names is the order of p.saved: symbol, word, refusal, bit.
    const char* const names[] = {"symbol_error_rate_ci", "word_error_rate_ci",
                                 "refusal_rate_ci", "bit_error_rate_ci"};
    p.saved_intervals = true;
    for (int i = 0; i < 4; ++i) {
        // Declared inside the loop so that a rate with either bound missing gets the full range
        // 0..1, not the bounds of the rate before it. The negated range test below also refuses a
        // NaN, as comparisons with it are false.
        long double low = 0.0L, high = 1.0L;
        const std::string n = names[i];
        if (r.Has(n + "_low") && r.Has(n + "_high") &&
            (!Number(r.Get(n + "_low"), low) || !Number(r.Get(n + "_high"), high) ||
             !(0.0L <= low && low <= high && high <= 1.0L))) {
            error = n + " is not an interval within 0..1";
            return false;
        }
        p.saved[i] = RateInterval{low, high};
    }
    return true;
}

// The point of a row: its value (and Eb/N0), its counts, what stopped it
// and the intervals it saved.
bool PointOfRow(const Row& r, const SweepPlan& plan, SweepPoint& p, std::string& error) {
    // The value stays as the table's text, which later fills plan.values; x only proves that it is
    // a number.
    p.value = r.Get("value");
    long double x = 0.0L;
    if (!Number(p.value, x)) {
        error = "the value \"" + p.value + "\" is not a number";
        return false;
    }
    if (plan.ebn0) {
        long double db = 0.0L;
        if (!Number(r.Get("ebn0_db"), db)) {
            error = "ebn0_db is not a number";
            return false;
        }
        p.has_ebn0 = true;
        p.ebn0_db = db;
    }
    if (!RowCounts(r, p.counts, error)) return false;
    const std::string& stopped = r.Get("stopped_by");
    // A word not listed here, "incomplete" included, is recorded as a stop by blocks; complete is
    // what sets the incomplete point apart.
    p.complete = stopped != "incomplete";
    p.stopped_by = stopped == "errors"       ? StopReason::kErrors
                   : stopped == "bit_errors" ? StopReason::kBitErrors
                   : stopped == "time"       ? StopReason::kTime
                                             : StopReason::kBlocks;
    return SavedIntervals(r, p, error);
}

}  // namespace

bool ReadSweepTable(const std::string& text, SweepPlan& plan, std::vector<SweepPoint>& points,
                    std::string& error) {
    // Stays empty for a CSV table, so the plan then comes from the cells of the first row.
    Json c = Json::object();
    std::vector<Row> rows;
    if (!TableRows(text, c, rows, error)) return false;
    if (rows.empty()) {
        error = "the table has no points";
        return false;
    }
    const Row& top = rows[0];
    for (const char* name : {"value", "blocks", "symbols", "symbol_errors", "word_errors",
                             "refusals", "stopped_by"})
        if (top.cells.find(name) == top.cells.end()) {
            error = std::string("not a sweep table: no column ") + name;
            return false;
        }
    // Must come before the loop, because PointOfRow asks the plan whether to read ebn0_db.
    PlanOfTable(c, rows, plan);
    bool any_target = false;
    for (size_t i = 0; i < rows.size(); ++i) {
        SweepPoint p;
        if (!PointOfRow(rows[i], plan, p, error)) {
            error = "point " + std::to_string(i + 1) + ": " + error;
            return false;
        }
        // Any text in the cell counts, "false" as well: it shows that the sweep had an error rule,
        // not that the point met it.
        any_target = any_target || rows[i].Has("error_target_reached");
        points.push_back(p);
    }
    // Whether a point met its target is its stop; a table of a sweep with
    // an error rule says so in every row.
    if (any_target) plan.rules.stop_errors = 1;
    for (const SweepPoint& p : points) plan.values.push_back(p.value);
    return true;
}

// CLI11 binds the options to these two strings and fills them while parsing, so options must still
// exist then.
void AddPlotCommand(CLI::App& app, RunOptions& options) {
    CLI::App* plot = app.add_subcommand("plot", "draw the plot of a saved sweep table again");
    plot->add_option("TABLE", options.plot_table, "the table a sweep wrote (CSV or JSON)")
        ->required();
    plot->add_option("--out", options.plot_out, "the plot file, FILE.svg or FILE.png")->required();
    plot->footer("Example:\n  chansim sweep link.ini --ebn0 0:1:8 --stop-errors 100 > ber.csv\n"
                 "  chansim plot ber.csv --out ber.svg");
}

int RunPlotCommand(const RunOptions& options) {
    std::string error;
    struct stat table {}, out {};
    // Device and inode identify the file even through a link or another path. When the plot does
    // not exist yet, stat fails and there is nothing to compare.
    if (stat(options.plot_table.c_str(), &table) == 0 && stat(options.plot_out.c_str(), &out) == 0 &&
        table.st_dev == out.st_dev && table.st_ino == out.st_ino)
        return Fail("the plot file \"" + options.plot_out + "\" is the table itself");
    // The plot goes through the output rules of every output: a device or
    // FIFO is written in place, a folder is refused, the table is never
    // replaced (under any of its names).
    OutputRules rules;
    rules.inputs.push_back(options.plot_table);
    int status = 1;
    // The plot path is checked before the table is read, so a refused path costs no reading; the
    // status to end with can come from the check.
    if (!CheckPlotPath(options.plot_out, error, rules, &status)) return Fail(error, status);
    std::string text;
    if (!ReadTableFile(options.plot_table, text, error)) return Fail(error);
    SweepPlan plan;
    std::vector<SweepPoint> points;
    if (!ReadSweepTable(text, plan, points, error)) return Fail(options.plot_table + ": " + error);
    if (!DrawPlot(plan, points, options.plot_out, error, rules)) return Fail(error, 4);
    return 0;
}
