#include "files/pass_plot.h"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdarg>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <vector>

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include "base/orbit_file.h"
#include "base/termination.h"

// POSIX leaves this declaration to the program. It is handed to posix_spawnp so that gnuplot runs
// with the environment of satvis.
extern char** environ;

namespace {

// Counts intervals, not rows: the loop runs from 0 to 720 inclusive and writes 721 points, so a
// pass of 720 s is sampled once a second.
constexpr int TRACK_POINTS = 720;

void Line(std::string& script, const char* format, ...) __attribute__((format(printf, 2, 3)));
// Appends one formatted line and its newline. The text is cut at 511 bytes, so a longer command
// has to be split or the buffer enlarged. A percent sign meant for gnuplot must be doubled, as in
// '%%H:%%M'.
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
    // Relies on FormatUtc giving ten characters of date, one separator and one closing character
    // after the seconds: index 10 becomes the blank and the last character is dropped.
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
// The same with a second label, for the points of rise, maximum and set.
void Point(std::string& script, const SatelliteSource& source, const LookAngleResult& look,
           const char* label, const char* sky_label) {
    Line(script, "%.6f %.6f %.6f %.6f \"%s\" \"%s\"", AzimuthNorthEast(look.azimuth),
         90.0 - look.elevation, AxisTime(source, look.time), look.elevation, label, sky_label);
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

// Where a label lands on the sky plot, in the plot's own units (the rim is
// 90 from the centre; x east, y north). The sizes are those of the picture
// as drawn (1100x500 split in two, the square sky plot about 380 pixels
// across): about 2.1 pixels to a unit, a character of the 8-point time marks
// about 4.5 by 10 pixels, one of the 10-point rise/max/set labels 5.5 by 12,
// and a label's offset counted in characters of the 11-point terminal font
// (6 by 13 pixels).
constexpr double PIXELS_PER_UNIT = 2.1;
struct SkyBox {
    double x, y, half_width, half_height;
};
bool Overlap(const SkyBox& a, const SkyBox& b) {
    return std::fabs(a.x - b.x) < a.half_width + b.half_width &&
           std::fabs(a.y - b.y) < a.half_height + b.half_height;
}
// How a label is drawn: a character of char_w x char_h pixels, the label
// moved by (dx, dy) characters of the terminal font from its point.
struct LabelFont {
    double char_w, char_h;
    double dx, dy;
};
// A time mark's label ("%s" at offset -2.2,-0.6 in font 8).
constexpr LabelFont MARK_FONT{4.5, 10.0, -2.2, -0.6};
// The point of a mark or of rise/max/set: a symbol about 8 pixels across.
constexpr LabelFont POINT_FONT{8.0, 8.0, 0.0, 0.0};
// A rise/max/set label (offset 1.5,0.8 in font 10).
constexpr LabelFont EVENT_FONT{5.5, 12.0, 1.5, 0.8};

// The box of a label of chars characters at the point of a look.
SkyBox LabelBox(const LookAngleResult& look, std::size_t chars, const LabelFont& font) {
    const double r = 90.0 - look.elevation,
                 a = AzimuthNorthEast(look.azimuth) * (3.14159265358979323846 / 180.0);
    return SkyBox{r * std::sin(a) + font.dx * 6.0 / PIXELS_PER_UNIT,
                  r * std::cos(a) + font.dy * 13.0 / PIXELS_PER_UNIT,
                  0.5 * chars * font.char_w / PIXELS_PER_UNIT, 0.5 * font.char_h / PIXELS_PER_UNIT};
}
SkyBox MarkLabel(const LookAngleResult& look, std::size_t chars) { return LabelBox(look, chars, MARK_FONT); }
SkyBox PointBox(const LookAngleResult& look) { return LabelBox(look, 1, POINT_FONT); }
SkyBox EventLabel(const LookAngleResult& look, std::size_t chars) {
    return LabelBox(look, chars, EVENT_FONT);
}

// A time mark is drawn only where neither its label nor its point would
// overlap what is drawn already: the rise, maximum and set with their
// labels, and the marks kept before it. A short pass near the zenith or a
// grazing one keeps a few marks instead of a smear of them.
struct SkyMarks {
    std::vector<SkyBox> taken;
    bool Take(const LookAngleResult& look, std::size_t chars) {
        const SkyBox label = MarkLabel(look, chars), point = PointBox(look);
        for (const SkyBox& box : taken)
            if (Overlap(label, box) || Overlap(point, box)) return false;
        taken.push_back(label);
        taken.push_back(point);
        return true;
    }
};

// The time plot's x range reaches past the pass on both sides, so that the
// rise and set labels centred on the ends stay clear of the elevation tick
// labels at the left and of the right border.
constexpr double TIME_PLOT_MARGIN = 0.08;  // of the pass's span, each side

// The pass's span on the source's scale: from its rise (or the window's
// start) to its set (or the window's end).
struct PassSpan {
    double start, end;
};

// The data block $track: the pass at TRACK_POINTS + 1 even times. low and
// high are the lowest and highest elevations on it.
void TrackBlock(std::string& s, const SatelliteSource& source, const PassSpan& span, double& low,
                double& high) {
    Line(s, "$track << EOD");
    low = 90.0;
    high = -90.0;
    for (int k = 0; k <= TRACK_POINTS; ++k) {
        LookAngleResult look;
        LookAngles(source, k == TRACK_POINTS ? span.end : span.start + (span.end - span.start) * k / TRACK_POINTS,
                   look);
        low = std::min(low, look.elevation);
        high = std::max(high, look.elevation);
        Point(s, source, look, "");
    }
    Line(s, "EOD");
}

// What the sky plot draws before the time marks: the elevation labels
// 60 and 30 deg (3 characters of the terminal font at (0, 30) and (0, 60),
// moved 0.3,0.5), the points of rise, maximum and set, and their labels,
// rise and set first; a label that would run into one drawn already is left
// out (the title gives every time), its point stays. labels[0..2] are the
// sky labels of rise, set and max ("" where left out).
struct SkyLayout {
    SkyMarks sky;
    const char* labels[3] = {"", "", ""};
};
SkyLayout SkyLayoutOf(const Pass& pass) {
    SkyLayout layout;
    SkyMarks& sky = layout.sky;
    for (const double r : {30.0, 60.0})
        sky.taken.push_back(SkyBox{0.3 * 6.0 / PIXELS_PER_UNIT + 0.5 * 3 * 6.0 / PIXELS_PER_UNIT,
                                   r + 0.5 * 13.0 / PIXELS_PER_UNIT, 0.5 * 3 * 6.0 / PIXELS_PER_UNIT,
                                   0.5 * 13.0 / PIXELS_PER_UNIT});
    const struct {
        const PassEvent& event;
        const char* label;
    } events[] = {{pass.entry, "rise"}, {pass.exit, "set"}, {pass.culmination, "max"}};
    for (const auto& e : events)
        if (e.event.known) sky.taken.push_back(PointBox(e.event.look));
    for (int k = 0; k < 3; ++k) {
        if (!events[k].event.known) continue;
        const SkyBox box = EventLabel(events[k].event.look, std::strlen(events[k].label));
        bool clear = true;
        for (const SkyBox& other : sky.taken) clear = clear && !Overlap(box, other);
        if (!clear) continue;
        layout.labels[k] = events[k].label;
        sky.taken.push_back(box);
    }
    return layout;
}

// The data block $times: time marks along the sky track, at the ticks of
// the time axis, those that find room on the sky plot.
void TimesBlock(std::string& s, const SatelliteSource& source, const PassSpan& span, const TimeTicks& ticks,
                SkyMarks& sky) {
    const bool utc = source.model == SatelliteModel::Tle;
    const double start = span.start;
    Line(s, "$times << EOD");
    const double first = std::ceil(AxisTime(source, start) / ticks.step) * ticks.step;
    for (double u = first; u < AxisTime(source, span.end); u += ticks.step) {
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
        if (sky.Take(look, std::strlen(mark))) Point(s, source, look, mark);
    }
    Line(s, "EOD");
}

// The picture's title: the day, rise, culmination and set (those the
// window holds).
std::string PassTitle(const SatelliteSource& source, const Pass& pass, double start) {
    const bool utc = source.model == SatelliteModel::Tle;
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
    return title;
}

// The sky plot, the dashed circle at the lowest elevation (deg).
void SkyPlot(std::string& s, double lowest) {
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
         "$marks using 1:2:6 with labels offset 1.5,0.8 font ',10' notitle, "
         "$times using 1:2 with points pt 1 ps 0.8 lc rgb '#404040' notitle, "
         "$times using 1:2:5 with labels offset -2.2,-0.6 font ',8' tc rgb '#404040' notitle",
         90.0 - lowest);
}

// The elevation over time: the axis's ticks, the elevations the track
// reaches (low, high) and the lowest elevation (deg).
struct TimePlotAxes {
    TimeTicks ticks;
    double lowest, low, high;
};
void TimePlot(std::string& s, const SatelliteSource& source, const PassSpan& span, const TimePlotAxes& axes) {
    Line(s, "unset polar; unset label; unset rtics; unset ttics; unset grid");
    Line(s, "set size nosquare; set border; set xtics; set ytics; set grid");
    Line(s, "set title 'Elevation over time'");
    if (source.model == SatelliteModel::Tle) {
        Line(s, "set xdata time; set timefmt '%%s'; set format x '%s'", axes.ticks.format);
        Line(s, "set xtics %.0f", axes.ticks.step);
        Line(s, "set xlabel 'UTC'; set ylabel 'elevation, °'");
    } else {
        Line(s, "set xtics %.0f", axes.ticks.step);
        Line(s, "set xlabel 'time, s'; set ylabel 'elevation, °'");
    }
    double bottom = 0.0, top = 90.0;
    ElevationRange(axes.lowest, axes.low, axes.high, bottom, top);
    const double start = span.start, end = span.end;
    const double shown = end > start ? end - start : 1.0;
    Line(s, "set xrange [%.6f:%.6f]; set yrange [%.0f:%.0f]",
         AxisTime(source, start) - TIME_PLOT_MARGIN * shown,
         AxisTime(source, start) + (1.0 + TIME_PLOT_MARGIN) * shown, bottom, top);
    Line(s, "set key top right");
    Line(s, "set offsets 0, 0, 0, 0");
    Line(s,
         "plot $track using 3:4 with lines lw 2 lc rgb '#1f4e9c' title 'elevation', "
         "%.6f with lines dt 2 lc rgb '#c03030' title 'lowest elevation', "
         "$marks using 3:4 with points pt 7 ps 1.2 lc rgb '#1f4e9c' notitle, "
         "$marks using 3:4:5 with labels offset 0,1.2 font ',10' notitle",
         axes.lowest);
}

}  // namespace

std::string PassPlotScript(const PassPlot& plot) {
    const Pass& pass = *plot.pass;
    const SatelliteSource& source = *plot.source;
    const PassSpan span{pass.entry.known ? pass.entry.look.time : plot.from,
                        pass.exit.known ? pass.exit.look.time : plot.to};
    const double lowest = RadToDeg(source.min_elevation);
    std::string s;
    if (plot.png)
        Line(s, "set terminal pngcairo size 1100,500 font 'Sans,10' background rgb 'white'");
    else
        Line(s, "set terminal svg size 1100,500 font 'Sans,11' background rgb 'white'");
    Line(s, "set encoding utf8");
    Line(s, "set datafile commentschars '#'");
    double low = 90.0, high = -90.0;
    TrackBlock(s, source, span, low, high);
    if (pass.culmination.known) high = std::max(high, pass.culmination.look.elevation);
    const TimeTicks ticks = TicksFor(span.end - span.start);
    SkyLayout layout = SkyLayoutOf(pass);
    TimesBlock(s, source, span, ticks, layout.sky);
    // Column 5: the label of the time plot; column 6: that of the sky plot.
    Line(s, "$marks << EOD");
    if (pass.entry.known) Point(s, source, pass.entry.look, "rise", layout.labels[0]);
    if (pass.culmination.known) Point(s, source, pass.culmination.look, "max", layout.labels[2]);
    if (pass.exit.known) Point(s, source, pass.exit.look, "set", layout.labels[1]);
    Line(s, "EOD");
    Line(s, "set multiplot layout 1,2 title \"%s\" font ',13'", PassTitle(source, pass, span.start).c_str());
    SkyPlot(s, lowest);
    TimePlot(s, source, span, TimePlotAxes{ticks, lowest, low, high});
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
