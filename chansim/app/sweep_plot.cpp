// gnuplot is started without a shell: the program name and no arguments,
// the script on its standard input, its messages into a temporary file that
// is read back only when it fails. File names reach gnuplot only inside
// single-quoted strings, where a quote is doubled and nothing else is
// special; a name with a line break is refused.
#include "app/sweep_plot.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "engine/record_values.h"
#include "engine/intervals.h"
#include "app/sweep_table.h"
#include "modem/parameter_names.h"

extern char** environ;

namespace {

bool EndsWith(const std::string& s, const char* end) {
    const size_t n = std::strlen(end);
    return s.size() >= n && s.compare(s.size() - n, n, end) == 0;
}

std::string Quoted(const std::string& text) {
    std::string q = "'";
    for (char c : text) q += c == '\'' ? std::string("''") : std::string(1, c);
    return q + "'";
}

std::string Number(long double x) {
    char text[64];
    std::snprintf(text, sizeof text, "%.12Lg", x);
    return text;
}

// rate, low, high and the 95 % upper bound of k in n: the first three NaN
// where the rate is 0 (no place on a log axis), the bound NaN unless it is.
std::string RateColumns(const SweepPoint& p, CountedRate rate, int64_t k, int64_t n) {
    if (n <= 0) return " NaN NaN NaN NaN";
    const RateInterval ci = p.saved_intervals ? p.saved[static_cast<int>(rate)]
                                              : RateInterval95(PointIntervalMethod(p), p.counts, rate);
    // Appended piece by piece: g++ 12 warns falsely of an overlapping copy
    // in "literal" + temporary.
    std::string columns = " ";
    if (k <= 0) return columns.append("NaN NaN NaN ").append(Number(ci.high));
    columns += Number(static_cast<long double>(k) / n);
    columns += ' ';
    columns += Number(ci.low);
    columns += ' ';
    columns += Number(ci.high);
    return columns + " NaN";
}

// Text for a gnuplot string: a control character would end the script's
// line, so it becomes "?".
std::string Printable(const std::string& text) {
    std::string out;
    for (char c : text) out += static_cast<unsigned char>(c) < 0x20 ? '?' : c;
    return out;
}

std::string NoiseName(const std::string& noise) {
    return noise == "normal" ? "noise: normal (Box-Muller)"
                             : "noise: sum of 12 uniforms (tail below Gaussian theory)";
}

// A series of the plot: the line through its points, the points that met
// the error target as filled markers, the ones short of it as open
// markers, and the points with no event as their upper bound with an
// arrow pointing down.
struct Series {
    int column;         // data column of the rate; low, high, bound follow
    const char* title;
    const char* colour;
    int filled, open;   // point types
};

}  // namespace

std::string AxisLabel(const std::string& name, const std::string& given) {
    if (!given.empty()) {
        const ParameterName* asked = FindParameterName(given);
        if (asked != nullptr && EntryText(*asked) == name)
            return name + " " + given + ", " + std::string(asked->meaning) + " (" +
                   std::string(asked->unit) + ")";
    }
    // The four counts of the file are no entries of the model tables.
    if (name == "NS") return "NS, channel symbols per word";
    if (name == "JU") return "JU, messages (code words)";
    if (name == "M") return "M, blocks";
    if (name == "IX") return "IX, seed";
    // An array entry, "A[131]": its meaning and unit from the table of the
    // family that reads it, where it has one name (one meaning) in every
    // model.
    if (name.size() < 4 || (name[0] != 'A' && name[0] != 'V') || name[1] != '[' ||
        name.back() != ']')
        return name;
    const std::string digits = name.substr(2, name.size() - 3);
    if (digits.empty() || digits.size() > 3 ||
        digits.find_first_not_of("0123456789") != std::string::npos)
        return name;
    const std::string names = NamesOfEntry(name[0], std::stoi(digits));
    const ParameterName* entry =
        names.find(',') == std::string::npos ? FindParameterName(names) : nullptr;
    if (entry == nullptr) return name;
    return name + ", " + std::string(entry->meaning) + " (" + std::string(entry->unit) + ")";
}

bool CheckPlotPath(const std::string& path, std::string& error, const OutputRules& rules,
                   int* status) {
    if (!EndsWith(path, ".svg") && !EndsWith(path, ".png")) {
        error = "plot file \"" + path + "\" must end in .svg or .png";
        return false;
    }
    if (path.find('\n') != std::string::npos || path.find('\r') != std::string::npos) {
        error = "plot file name holds a line break";
        return false;
    }
    OutputPlan planned;
    OutputError refusal;
    if (!PlanOutput(path, rules, planned, refusal)) {
        error = "plot file: " + refusal.message;
        if (status != nullptr) *status = refusal.status;
        return false;
    }
    DiscardOutput(planned);
    // The folder must take the temporary: tried now, before the sweep runs.
    if (!ProbeOutput(planned, refusal)) {
        error = "cannot write the plot file \"" + path + "\": " + refusal.reason;
        return false;
    }
    return true;
}

namespace {

// Which rates the plot draws, and whether with the textbook curve.
struct DrawnRates {
    bool symbol = false, word = false, refusal = false, bits = false, theory = false;
};

DrawnRates RatesToDraw(const SweepPlan& plan, const std::vector<SweepPoint>& points) {
    DrawnRates d;
    bool any_bit = false;
    for (const SweepPoint& p : points) {
        d.symbol = d.symbol || p.counts.symbol_errors > 0;
        d.word = d.word || (!plan.symbol_source && p.counts.word_errors > 0);
        d.refusal = d.refusal || (!plan.symbol_source && p.counts.refusals > 0);
        any_bit = any_bit || p.counts.bit_errors > 0;
    }
    // An uncoded link's information bits are its channel symbols: the bit
    // rate is drawn only where a code stands between them.
    const bool coded = !(plan.meaning_known && plan.meaning.code_rate == 1.0L);
    d.bits = any_bit && coded && !plan.symbol_source;
    d.theory = plan.meaning_known && plan.meaning.antipodal_uncoded &&
               (plan.ebn0 || plan.param == "A[151]");
    return d;
}

// The terminal, the output, the axes and the title.
std::string PlotSettings(const SweepPlan& plan, const PlotOutput& target) {
    std::string s;
    if (target.png)
        s += "set terminal pngcairo size 900,700 enhanced font 'Sans,11'\n";
    else
        s += "set terminal svg size 900,700 dynamic enhanced font 'Sans,11' background '#ffffff'\n";
    s += "set output " + Quoted(target.output) + "\n";
    s += "set encoding utf8\nset logscale y\nset format y '10^{%L}'\nset grid\n";
    // Below the graph the legend covers no point.
    s += "set key outside below center horizontal box maxrows 4\nset bars 3\nset pointsize 0.9\n";
    s += "set offsets graph 0.02, graph 0.02, 0, 0\n";
    s += plan.ebn0 ? "set xlabel 'E_b/N_0, dB'\n"
                   : "set xlabel " + Quoted(Printable(AxisLabel(plan.param, plan.param_name))) + " noenhanced\n";
    s += "set ylabel 'rate (95 % interval)'\n";
    std::string second = NoiseName(plan.noise);
    if (!plan.set_records.empty()) {
        second += "; --set";
        for (const std::string& r : plan.set_records) second += " " + r;
    }
    s += "set title " + Quoted(Printable("chansim sweep: " + plan.config_path)) + " . \"\\n\" . " +
         Quoted(Printable(second)) + " noenhanced\n";
    return s;
}

// The data block of the points: x, each rate with its interval and bound,
// and whether the point reached its error target.
struct RatesData {
    std::string text;
    bool any_short = false;  // a point stopped short of its error target
    bool any_bound = false;  // a drawn rate with no event at some point
};

RatesData PointRates(const SweepPlan& plan, const std::vector<SweepPoint>& points,
                     const DrawnRates& drawn) {
    RatesData d;
    std::string& s = d.text;
    s += "$rates << EOD\n";
    for (const SweepPoint& p : points) {
        long double value = 0.0L;
        ParseConfigValue(p.value.data(), static_cast<int>(p.value.size()), value);
        const long double x = p.has_ebn0 ? p.ebn0_db : value;
        const bool reached = ErrorTargetReached(plan, p) != 0;
        d.any_short = d.any_short || !reached;
        s += Number(x);
        s += RateColumns(p, CountedRate::kSymbolErrors, p.counts.symbol_errors, p.counts.symbols);
        s += RateColumns(p, CountedRate::kWordErrors, p.counts.word_errors, p.counts.blocks);
        s += RateColumns(p, CountedRate::kRefusals, p.counts.refusals, p.counts.blocks);
        s += RateColumns(p, CountedRate::kBitErrors, p.counts.bit_errors, p.counts.bits);
        s += reached ? " 1\n" : " 0\n";
        d.any_bound = d.any_bound || (drawn.symbol && p.counts.symbol_errors == 0) ||
                      (drawn.word && p.counts.word_errors == 0) ||
                      (drawn.bits && p.counts.bit_errors == 0);
    }
    s += "EOD\n";
    return d;
}

// The plot command: each rate's line, its filled and open markers and its
// bounds, the legend's keys for them, and the textbook curve.
std::string PlotCommand(const SweepPlan& plan, const DrawnRates& drawn, const RatesData& data) {
    std::string s;
    std::string plots;
    auto add = [&](const std::string& item) { plots += (plots.empty() ? "" : ", \\\n  ") + item; };
    std::vector<Series> series;
    if (drawn.symbol)
        series.push_back({2, plan.symbol_source ? "symbol error rate"
                                                : "channel-symbol error rate (before decoding)",
                          "#1f77b4", 7, 6});
    if (drawn.word) series.push_back({6, "word error rate", "#d62728", 5, 4});
    if (drawn.refusal) series.push_back({10, "refusal rate", "#2ca02c", 9, 8});
    if (drawn.bits) series.push_back({14, "information-bit error rate", "#9467bd", 13, 12});
    for (const Series& e : series) {
        const std::string c = std::to_string(e.column);
        const std::string low = std::to_string(e.column + 1), high = std::to_string(e.column + 2);
        const std::string bound = std::to_string(e.column + 3);
        const std::string colour = " lc rgb '" + std::string(e.colour) + "'";
        add("$rates using 1:" + c + " with lines lw 2" + colour + " title '" + e.title + "'");
        add("$rates using 1:(column(18) == 1 ? column(" + c + ") : NaN):" + low + ":" + high +
            " with yerrorbars pt " + std::to_string(e.filled) + colour + " notitle");
        add("$rates using 1:(column(18) == 0 ? column(" + c + ") : NaN):" + low + ":" + high +
            " with yerrorbars pt " + std::to_string(e.open) + " ps 1.3" + colour + " notitle");
        add("$rates using 1:" + bound + ":(0):(-0.6 * column(" + bound +
            ")) with vectors head filled size screen 0.008,25" + colour + " notitle");
        add("$rates using 1:" + bound + " with points pt 11 ps 1.3" + colour + " notitle");
    }
    if (data.any_short)
        add("NaN with points pt 6 ps 1.3 lc rgb 'black' title 'open: stopped short of the error "
            "target'");
    if (data.any_bound)
        add("NaN with points pt 11 ps 1.3 lc rgb 'black' title 'no errors: 95 % upper bound'");
    if (drawn.theory) {
        s += "set samples 400\n";
        if (plan.ebn0) {
            add("0.5*erfc(sqrt(10**(x/10.0))) with lines dt 2 lw 2 lc rgb '#404040' "
                "title 'uncoded antipodal, Q(sqrt(2E_b/N_0))'");
        } else {
            const long double k = std::sqrt(plan.meaning.symbol_energy /
                                            (2.0L * plan.meaning.code_rate));
            add("0.5*erfc(" + Number(k) + "/x) with lines dt 2 lw 2 lc rgb '#404040' "
                "title 'uncoded antipodal, Q(sqrt(2E_b/N_0))'");
        }
    }
    s += "plot " + plots + "\n";
    return s;
}

// gnuplot started with the pipe's reading end as its input, its output
// discarded and its messages into `messages`; 0, or the reason it could not.
int SpawnGnuplot(int input, FILE* messages, pid_t& child) {
    const int null_fd = open("/dev/null", O_WRONLY | O_CLOEXEC);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, input, 0);
    if (null_fd >= 0) posix_spawn_file_actions_adddup2(&actions, null_fd, 1);
    if (messages != nullptr) posix_spawn_file_actions_adddup2(&actions, fileno(messages), 2);
    char program[] = "gnuplot";
    char* argv[] = {program, nullptr};
    const int spawned = posix_spawnp(&child, "gnuplot", &actions, nullptr, argv, environ);
    posix_spawn_file_actions_destroy(&actions);
    if (null_fd >= 0) close(null_fd);
    return spawned;
}

// The script into the pipe, which is closed after it; the bytes sent.
size_t SendScript(int fd, const std::string& script) {
    // A gnuplot that ends early must not end this program with SIGPIPE.
    struct sigaction ignore {}, previous {};
    ignore.sa_handler = SIG_IGN;
    sigaction(SIGPIPE, &ignore, &previous);
    size_t sent = 0;
    while (sent < script.size()) {
        const ssize_t n = write(fd, script.data() + sent, script.size() - sent);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        sent += static_cast<size_t>(n);
    }
    close(fd);
    sigaction(SIGPIPE, &previous, nullptr);
    return sent;
}

// gnuplot's first message that is not a warning (skipped undefined points
// are not failures); the file is closed.
std::string FirstMessage(FILE* messages) {
    std::string first_message;
    if (messages == nullptr) return first_message;
    std::rewind(messages);
    char line[512];
    while (std::fgets(line, sizeof line, messages) != nullptr) {
        std::string l(line);
        while (!l.empty() && (l.back() == '\n' || l.back() == '\r')) l.pop_back();
        if (l.empty() || l.find("warning:") != std::string::npos) continue;
        if (first_message.empty()) first_message = l;
    }
    std::fclose(messages);
    return first_message;
}

}  // namespace

bool PlotScript(const SweepPlan& plan, const std::vector<SweepPoint>& points,
                const PlotOutput& target, std::string& script, std::string& error) {
    const DrawnRates drawn = RatesToDraw(plan, points);
    if (!drawn.symbol && !drawn.word && !drawn.refusal && !drawn.theory) {
        error = "every rate is 0: nothing to draw on a log axis";
        return false;
    }
    const RatesData data = PointRates(plan, points, drawn);
    script = PlotSettings(plan, target) + data.text + PlotCommand(plan, drawn, data) +
             "unset output\n";
    return true;
}

bool DrawPlot(const SweepPlan& plan, const std::vector<SweepPoint>& points,
              const std::string& path, std::string& error, const OutputRules& rules) {
    OutputPlan output;
    OutputError refusal;
    if (!PlanOutput(path, rules, output, refusal)) {
        error = "plot file: " + refusal.message;
        return false;
    }
    const std::string& temporary = output.temporary;
    std::string script;
    if (!PlotScript(plan, points, PlotOutput{temporary, EndsWith(path, ".png")}, script, error)) {
        DiscardOutput(output);
        return false;
    }
    int input[2];
    if (pipe2(input, O_CLOEXEC) != 0) {
        error = std::string("cannot start gnuplot: ") + std::strerror(errno);
        return false;
    }
    FILE* messages = std::tmpfile();
    pid_t child = 0;
    const int spawned = SpawnGnuplot(input[0], messages, child);
    close(input[0]);
    if (spawned != 0) {
        DiscardOutput(output);
        close(input[1]);
        if (messages != nullptr) std::fclose(messages);
        error = spawned == ENOENT
                    ? std::string("gnuplot is not installed (Debian package gnuplot-nox); "
                                  "no plot drawn")
                    : std::string("cannot start gnuplot: ") + std::strerror(spawned);
        return false;
    }
    const size_t sent = SendScript(input[1], script);
    int status = 0;
    while (waitpid(child, &status, 0) < 0 && errno == EINTR) {
    }
    const std::string first_message = FirstMessage(messages);
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0 || sent < script.size()) {
        DiscardOutput(output);
        error = "gnuplot failed, no plot drawn" +
                (first_message.empty() ? std::string() : ": " + first_message);
        return false;
    }
    if (!CommitOutput(output, rules, refusal)) {
        error = "plot file: " + refusal.message;
        return false;
    }
    return true;
}
