// gnuplot is started without a shell: the program name and no arguments,
// the script on its standard input, its messages into a temporary file that
// is read back only when it fails. File names reach gnuplot only inside
// single-quoted strings, where a quote is doubled and nothing else is
// special; a name with a line break is refused.
#include "app/sweep_plot.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "engine/config.h"
#include "engine/intervals.h"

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

// rate, low, high of k in n, or NaN for all three where the rate is 0 (no
// place on a log axis).
std::string RateColumns(int64_t k, int64_t n) {
    if (k <= 0 || n <= 0) return " NaN NaN NaN";
    const RateInterval ci = WilsonInterval95(k, n);
    // Appended piece by piece: GCC 12 warns falsely (-Wrestrict) about a
    // chain of additions that starts with a literal.
    std::string columns;
    for (const long double x : {static_cast<long double>(k) / n, ci.low, ci.high}) {
        columns += ' ';
        columns += Number(x);
    }
    return columns;
}

}  // namespace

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

bool PlotScript(const SweepPlan& plan, const std::vector<SweepPoint>& points,
                const PlotOutput& target, std::string& script, std::string& error) {
    const std::string& output = target.output;
    const bool png = target.png;
    bool any_symbol = false, any_word = false, any_refusal = false;
    for (const SweepPoint& p : points) {
        any_symbol = any_symbol || p.counts.symbol_errors > 0;
        any_word = any_word || (!plan.symbol_source && p.counts.word_errors > 0);
        any_refusal = any_refusal || (!plan.symbol_source && p.counts.refusals > 0);
    }
    const bool theory = plan.meaning_known && plan.meaning.antipodal_uncoded &&
                        (plan.ebn0 || plan.param == "A[151]");
    if (!any_symbol && !any_word && !any_refusal && !theory) {
        error = "every rate is 0: nothing to draw on a log axis";
        return false;
    }
    std::string s;
    if (png)
        s += "set terminal pngcairo size 900,640 enhanced font 'Sans,11'\n";
    else
        s += "set terminal svg size 900,640 dynamic enhanced font 'Sans,11' background '#ffffff'\n";
    s += "set output " + Quoted(output) + "\n";
    s += "set encoding utf8\nset logscale y\nset format y '10^{%L}'\nset grid\n";
    s += "set key top right box opaque\nset bars 3\nset pointsize 0.9\n";
    s += "set offsets graph 0.02, graph 0.02, 0, 0\n";
    s += plan.ebn0 ? "set xlabel 'E_b/N_0, dB'\n"
                   : "set xlabel " + Quoted(plan.param) + " noenhanced\n";
    s += "set ylabel 'rate (95 % interval)'\n";
    s += "set title " + Quoted("chansim sweep: " + plan.config_path) + " noenhanced\n";
    s += "$rates << EOD\n";
    for (const SweepPoint& p : points) {
        long double value = 0.0L;
        ParseConfigValue(p.value.data(), static_cast<int>(p.value.size()), value);
        const long double x = p.has_ebn0 ? p.ebn0_db : value;
        s += Number(x);
        s += RateColumns(p.counts.symbol_errors, p.counts.symbols);
        s += RateColumns(p.counts.word_errors, p.counts.blocks);
        s += RateColumns(p.counts.refusals, p.counts.blocks);
        s += "\n";
    }
    s += "EOD\n";
    std::string plots;
    auto add = [&](const std::string& item) { plots += (plots.empty() ? "" : ", \\\n  ") + item; };
    if (any_symbol)
        add("$rates using 1:2:3:4 with yerrorlines lw 2 pt 7 title 'symbol error rate'");
    if (any_word) add("$rates using 1:5:6:7 with yerrorlines lw 2 pt 5 title 'word error rate'");
    if (any_refusal)
        add("$rates using 1:8:9:10 with yerrorlines lw 2 pt 9 title 'refusal rate'");
    if (theory) {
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
    s += "unset output\n";
    script = s;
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
    const int null_fd = open("/dev/null", O_WRONLY | O_CLOEXEC);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, input[0], 0);
    if (null_fd >= 0) posix_spawn_file_actions_adddup2(&actions, null_fd, 1);
    if (messages != nullptr) posix_spawn_file_actions_adddup2(&actions, fileno(messages), 2);
    char program[] = "gnuplot";
    char* argv[] = {program, nullptr};
    pid_t child = 0;
    const int spawned = posix_spawnp(&child, "gnuplot", &actions, nullptr, argv, environ);
    posix_spawn_file_actions_destroy(&actions);
    close(input[0]);
    if (null_fd >= 0) close(null_fd);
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
    // A gnuplot that ends early must not end this program with SIGPIPE.
    struct sigaction ignore {}, previous {};
    ignore.sa_handler = SIG_IGN;
    sigaction(SIGPIPE, &ignore, &previous);
    size_t sent = 0;
    while (sent < script.size()) {
        const ssize_t n = write(input[1], script.data() + sent, script.size() - sent);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        sent += static_cast<size_t>(n);
    }
    close(input[1]);
    sigaction(SIGPIPE, &previous, nullptr);
    int status = 0;
    while (waitpid(child, &status, 0) < 0 && errno == EINTR) {
    }
    std::string first_message;
    if (messages != nullptr) {
        std::rewind(messages);
        char line[512];
        // gnuplot's "warning:" lines (skipped undefined points) are not
        // failures; the first other line says what went wrong.
        while (std::fgets(line, sizeof line, messages) != nullptr) {
            std::string l(line);
            while (!l.empty() && (l.back() == '\n' || l.back() == '\r')) l.pop_back();
            if (l.empty() || l.find("warning:") != std::string::npos) continue;
            if (first_message.empty()) first_message = l;
        }
        std::fclose(messages);
    }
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
