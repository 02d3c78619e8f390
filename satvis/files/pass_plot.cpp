#include "files/pass_plot.h"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdarg>
#include <csignal>
#include <cstdio>
#include <cstring>

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include "base/orbit_file.h"
#include "base/termination.h"

extern char** environ;

namespace {

constexpr int TRACK_POINTS = 720;

void Line(std::string& script, const char* format, ...) __attribute__((format(printf, 2, 3)));
void Line(std::string& script, const char* format, ...) {
    char text[512];
    va_list arguments;
    va_start(arguments, format);
    std::vsnprintf(text, sizeof text, format, arguments);
    va_end(arguments);
    script += text;
    script += '\n';
}

// The time axis value of a look: seconds on the source's scale, or for an
// element set seconds of UTC since 1970 (gnuplot's time axis).
double AxisTime(const SatelliteSource& source, const double& t) {
    if (source.model == SatelliteModel::Tle) return UnixSeconds(AddSeconds(source.origin, t));
    return t;
}

// "2026-12-24 20:14:03" for a title.
std::string ClockText(const TimePoint& t) {
    std::string text = FormatUtc(t, 0);
    text[10] = ' ';
    text.pop_back();
    return text;
}

// One point of the data block: compass azimuth (the polar angle), the
// distance from the centre (90 - elevation), time, elevation.
void Point(std::string& script, const SatelliteSource& source, const LookAngleResult& look,
           const char* label) {
    Line(script, "%.6f %.6f %.6f %.6f \"%s\"", AzimuthNorthEast(look.azimuth),
         90.0 - look.elevation, AxisTime(source, look.time), look.elevation, label);
}

// Time ticks of a span of seconds: a step of whole seconds, minutes or
// hours of which there are at most eight in the span, and a label form that
// shows the step (seconds when it is below a minute, the day when the span
// is longer than one), so that no two ticks carry one label.
struct TimeTicks {
    double step;         // s
    const char* format;  // of gnuplot's time axis
};
TimeTicks TicksFor(double span) {
    static const double steps[] = {1,    2,    5,    10,    15,    30,    60,    120,   300,
                                   600,  900,  1800, 3600,  7200,  10800, 21600, 43200, 86400,
                                   172800, 432000, 864000};
    double step = steps[sizeof steps / sizeof steps[0] - 1];
    for (const double candidate : steps)
        if (span / candidate <= 8.0) {
            step = candidate;
            break;
        }
    const char* format = step < 60.0 ? "%H:%M:%S" : span > 86400.0 ? "%d %H:%M" : "%H:%M";
    return TimeTicks{step, format};
}

// Elevation limits of the time plot: the lowest elevation and the pass's
// own range, with a margin, widened to whole 5 degrees, within -90..90.
void ElevationRange(double lowest, double low, double high, double& bottom, double& top) {
    bottom = std::floor((std::min(lowest, low) - 0.5) / 5.0) * 5.0;
    top = std::ceil((high + 0.05 * (high - bottom) + 0.5) / 5.0) * 5.0;
    bottom = std::max(bottom, -90.0);
    top = std::min(top, 90.0);
    if (!(top > bottom)) top = bottom + 5.0;
}

// "20:14:03" (UTC) or "10633.2 s" for a title.
std::string MomentText(const SatelliteSource& source, double t) {
    if (source.model != SatelliteModel::Tle) {
        char text[64];
        std::snprintf(text, sizeof text, "%.1f s", t);
        return text;
    }
    return ClockText(AddSeconds(source.origin, t)).substr(11);
}

}  // namespace

std::string PassPlotScript(const PassPlot& plot) {
    const Pass& pass = *plot.pass;
    const SatelliteSource& source = *plot.source;
    const double start = pass.entry.known ? pass.entry.look.time : plot.from;
    const double end = pass.exit.known ? pass.exit.look.time : plot.to;
    const double lowest = RadToDeg(source.min_elevation);
    std::string s;
    if (plot.png)
        Line(s, "set terminal pngcairo size 1100,500 font 'Sans,10' background rgb 'white'");
    else
        Line(s, "set terminal svg size 1100,500 font 'Sans,11' background rgb 'white'");
    Line(s, "set encoding utf8");
    Line(s, "set datafile commentschars '#'");
    Line(s, "$track << EOD");
    double low = 90.0, high = -90.0;
    for (int k = 0; k <= TRACK_POINTS; ++k) {
        LookAngleResult look;
        LookAngles(source, k == TRACK_POINTS ? end : start + (end - start) * k / TRACK_POINTS, look);
        low = std::min(low, look.elevation);
        high = std::max(high, look.elevation);
        Point(s, source, look, "");
    }
    Line(s, "EOD");
    if (pass.culmination.known) high = std::max(high, pass.culmination.look.elevation);
    // Time marks along the sky track, at the ticks of the time axis.
    const bool utc = source.model == SatelliteModel::Tle;
    const TimeTicks ticks = TicksFor(end - start);
    Line(s, "$times << EOD");
    {
        const double first = std::ceil(AxisTime(source, start) / ticks.step) * ticks.step;
        for (double u = first; u < AxisTime(source, end); u += ticks.step) {
            LookAngleResult look;
            LookAngles(source, start + (u - AxisTime(source, start)), look);
            char mark[32];
            if (utc)
                std::snprintf(mark, sizeof mark, "%s",
                              ClockText(AddSeconds(source.origin, start + (u - AxisTime(source, start))))
                                  .substr(11, ticks.step < 60.0 ? 8 : 5)
                                  .c_str());
            else
                std::snprintf(mark, sizeof mark, "%.0f s", u);
            Point(s, source, look, mark);
        }
    }
    Line(s, "EOD");
    Line(s, "$marks << EOD");
    if (pass.entry.known) Point(s, source, pass.entry.look, "rise");
    if (pass.culmination.known) Point(s, source, pass.culmination.look, "max");
    if (pass.exit.known) Point(s, source, pass.exit.look, "set");
    Line(s, "EOD");
    // The title: the day, rise, culmination and set (those the window holds).
    std::string title = "Pass " + std::to_string(pass.number) + ":";
    if (utc) title += " " + ClockText(AddSeconds(source.origin, start)).substr(0, 10) + ",";
    if (pass.entry.known) title += " rise " + MomentText(source, pass.entry.look.time) + ",";
    if (pass.culmination.known) {
        char top[64];
        std::snprintf(top, sizeof top, " highest %.1f° at ", pass.culmination.look.elevation);
        title += top + MomentText(source, pass.culmination.look.time) + ",";
    }
    if (pass.exit.known) title += " set " + MomentText(source, pass.exit.look.time) + ",";
    title.pop_back();
    if (utc) title += " UTC";
    Line(s, "set multiplot layout 1,2 title \"%s\" font ',13'", title.c_str());

    // The sky plot.
    Line(s, "set polar");
    Line(s, "set angles degrees");
    Line(s, "set theta top clockwise");
    Line(s, "set size square");
    Line(s, "unset border; unset xtics; unset ytics; unset raxis");
    Line(s, "set rrange [0:90]; set trange [0:360]");
    Line(s, "set rtics 30 format '' scale 0");
    Line(s, "set ttics ('N' 0, 'E' 90, 'S' 180, 'W' 270) font ',12'");
    Line(s, "set grid polar 45 lt 1 lc rgb '#c0c0c0'");
    Line(s, "set label 1 '60°' at first 0, first 30 offset 0.3,0.5 tc rgb '#808080'");
    Line(s, "set label 2 '30°' at first 0, first 60 offset 0.3,0.5 tc rgb '#808080'");
    Line(s, "unset key");
    Line(s, "set title 'Sky plot: north up, east right; dashed: %.1f° elevation'", lowest);
    Line(s,
         "plot $track using 1:2 with lines lw 2 lc rgb '#1f4e9c' notitle, "
         "%.6f with lines dt 2 lc rgb '#c03030' notitle, "
         "$marks using 1:2 with points pt 7 ps 1.2 lc rgb '#1f4e9c' notitle, "
         "$marks using 1:2:5 with labels offset 1.5,0.8 font ',10' notitle, "
         "$times using 1:2 with points pt 1 ps 0.8 lc rgb '#404040' notitle, "
         "$times using 1:2:5 with labels offset -2.2,-0.6 font ',8' tc rgb '#404040' notitle",
         90.0 - lowest);
    // The elevation over time.
    Line(s, "unset polar; unset label; unset rtics; unset ttics; unset grid");
    Line(s, "set size nosquare; set border; set xtics; set ytics; set grid");
    Line(s, "set title 'Elevation over time'");
    if (utc) {
        Line(s, "set xdata time; set timefmt '%%s'; set format x '%s'", ticks.format);
        Line(s, "set xtics %.0f", ticks.step);
        Line(s, "set xlabel 'UTC'; set ylabel 'elevation, °'");
    } else {
        Line(s, "set xtics %.0f", ticks.step);
        Line(s, "set xlabel 'time, s'; set ylabel 'elevation, °'");
    }
    double bottom = 0.0, top = 90.0;
    ElevationRange(lowest, low, high, bottom, top);
    Line(s, "set xrange [%.6f:%.6f]; set yrange [%.0f:%.0f]", AxisTime(source, start),
         AxisTime(source, end > start ? end : start + 1.0), bottom, top);
    Line(s, "set key top right");
    Line(s, "set offsets 0, 0, 0, 0");
    Line(s,
         "plot $track using 3:4 with lines lw 2 lc rgb '#1f4e9c' title 'elevation', "
         "%.6f with lines dt 2 lc rgb '#c03030' title 'lowest elevation', "
         "$marks using 3:4 with points pt 7 ps 1.2 lc rgb '#1f4e9c' notitle, "
         "$marks using 3:4:5 with labels offset 0,1.2 font ',10' notitle",
         lowest);
    Line(s, "unset multiplot");
    return s;
}

std::string ChartText(const std::string& text) {
    std::string out;
    for (const char ch : text) {
        const unsigned char c = static_cast<unsigned char>(ch);
        out += (c >= 0x20 && c < 0x7f && c != '"' && c != '\\') ? ch : '?';
    }
    return out;
}

std::string ScheduleChartScript(const ScheduleChart& chart) {
    const std::size_t rows = chart.rows.size();
    const int height = static_cast<int>(std::min<std::size_t>(140 + 22 * rows, 12000));
    std::string s;
    if (chart.png)
        Line(s, "set terminal pngcairo size 1100,%d font 'Sans,10' background rgb 'white' noenhanced",
             height);
    else
        Line(s, "set terminal svg size 1100,%d font 'Sans,11' background rgb 'white' noenhanced", height);
    Line(s, "set encoding utf8");
    Line(s, "set termoption noenhanced");
    // No comment character: every byte of a data line is data.
    Line(s, "set datafile commentschars ''");
    const double origin = UnixSeconds(chart.from);
    Line(s, "$rows << EOD");
    for (std::size_t k = 0; k < rows; ++k) Line(s, "%zu \"%s\"", k, ChartText(chart.rows[k]).c_str());
    Line(s, "EOD");
    Line(s, "$bars << EOD");
    for (const ScheduleBar& bar : chart.bars)
        Line(s, "%.3f %.3f %zu", origin + bar.start, origin + bar.end, bar.row);
    Line(s, "EOD");
    const TimeTicks ticks = TicksFor(chart.span);
    std::string title = "Passes from " + ClockText(chart.from) + " to " +
                        ClockText(AddSeconds(chart.from, chart.span)) + " UTC";
    Line(s, "set title \"%s\" font ',13'", title.c_str());
    Line(s, "set xdata time; set timefmt '%%s'; set format x '%s'", ticks.format);
    Line(s, "set xtics %.0f; set xlabel 'UTC'", ticks.step);
    Line(s, "set xrange [%.3f:%.3f]", origin, origin + chart.span);
    Line(s, "set yrange [%.1f:-0.5]", static_cast<double>(rows) - 0.5);
    Line(s, "set grid xtics lc rgb '#c0c0c0'");
    Line(s, "set ytics scale 0 font ',9'");
    Line(s, "set lmargin 34");
    Line(s, "unset key");
    Line(s, "set style fill solid 0.8 noborder");
    Line(s,
         "plot $bars using (($1+$2)/2):3:(($2-$1)/2):(0.35) with boxxyerror lc rgb '#1f4e9c' "
         "notitle, $rows using (%.3f):1:ytic(2) with points ps 0 notitle",
         origin);
    return s;
}

bool RunGnuplot(const std::string& script, int fd, std::string& reason) {
    // gnuplot's own messages go to a scratch file, so that a failure can be
    // told in one line.
    std::FILE* messages = std::tmpfile();
    int to_child[2];
    if (::pipe2(to_child, O_CLOEXEC) != 0) {
        reason = std::string("cannot start gnuplot: ") + std::strerror(errno);
        if (messages) std::fclose(messages);
        return false;
    }
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, to_child[0], STDIN_FILENO);
    posix_spawn_file_actions_adddup2(&actions, fd, STDOUT_FILENO);
    if (messages) posix_spawn_file_actions_adddup2(&actions, fileno(messages), STDERR_FILENO);
    // -d: the default settings, no start-up file of the user's.
    char program[] = "gnuplot";
    char defaults[] = "-d";
    char* arguments[] = {program, defaults, nullptr};
    pid_t child = 0;
    const int spawned = posix_spawnp(&child, program, &actions, nullptr, arguments, environ);
    posix_spawn_file_actions_destroy(&actions);
    ::close(to_child[0]);
    if (spawned != 0) {
        ::close(to_child[1]);
        if (messages) std::fclose(messages);
        reason = spawned == ENOENT
                     ? "gnuplot is not installed (it draws the plots; Debian package gnuplot-nox)"
                     : std::string("cannot start gnuplot: ") + std::strerror(spawned);
        return false;
    }
    // A gnuplot that ends early must not end satvis with SIGPIPE.
    struct sigaction ignore = {}, previous = {};
    ignore.sa_handler = SIG_IGN;
    ::sigaction(SIGPIPE, &ignore, &previous);
    std::size_t done = 0;
    bool written = true;
    while (done < script.size()) {
        const ssize_t n = ::write(to_child[1], script.data() + done, script.size() - done);
        if (n < 0) {
            if (errno == EINTR && TerminationSignal() == 0) continue;  // a signal ends the write
            written = false;
            break;
        }
        done += static_cast<std::size_t>(n);
    }
    ::close(to_child[1]);
    ::sigaction(SIGPIPE, &previous, nullptr);
    int status = 0;
    while (::waitpid(child, &status, 0) < 0 && errno == EINTR) {
    }
    const bool ok = written && WIFEXITED(status) && WEXITSTATUS(status) == 0;
    if (!ok) {
        char first[256] = "";
        if (messages) {
            std::rewind(messages);
            // The first line of gnuplot's messages that says something.
            while (std::fgets(first, sizeof first, messages))
                if (std::strspn(first, " \t\r\n^") != std::strlen(first)) break;
            first[std::strcspn(first, "\r\n")] = '\0';
        }
        char what[64];
        if (WIFSIGNALED(status))
            std::snprintf(what, sizeof what, "gnuplot was ended by signal %d", WTERMSIG(status));
        else
            std::snprintf(what, sizeof what, "gnuplot failed (status %d)", WEXITSTATUS(status));
        reason = what;
        if (first[0] != '\0') reason += std::string(": ") + first;
    }
    if (messages) std::fclose(messages);
    return ok;
}
