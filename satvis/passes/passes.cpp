#include "passes/passes.h"

#include <algorithm>
#include <cfloat>
#include <cmath>

namespace {

// A zone as a zone finder gives it; a boundary outside the window (or not
// reached by a finder that does not look beyond it) is not known.
struct ZoneTimes {
    double entry, exit;
    bool entry_known, exit_known;
    bool never_leaves_view;
    // The zone was cut at the window's start or end (the finder does not
    // look beyond the window): the highest point there is no culmination.
    bool cut_at_start, cut_at_end;
};

PassStep ElementsNextZone(PassSearch& search, ZoneTimes& zone, R2cadaDiagnostic& diagnostic);
PassStep ScanNextZone(PassSearch& search, ZoneTimes& zone);
PassStep RateBoundedNextZone(PassSearch& search, ZoneTimes& zone);

// The zone finder of the source's model.
PassStep NextZone(PassSearch& search, ZoneTimes& zone, R2cadaDiagnostic& diagnostic) {
    if (search.sample_zones) return ScanNextZone(search, zone);
    switch (search.source.model) {
        case SatelliteModel::Elements: return ElementsNextZone(search, zone, diagnostic);
        case SatelliteModel::Tle: return RateBoundedNextZone(search, zone);
    }
    return ScanNextZone(search, zone);
}

bool VisibleAt(const SatelliteSource& source, const double& t) {
    LookAngleResult look;
    LookAngles(source, t, look);
    return look.visible;
}

PassStep ElementsNextZone(PassSearch& search, ZoneTimes& zone, R2cadaDiagnostic& diagnostic) {
    for (;;) {
        FoundZone found;
        const ZoneScanStep step = ZoneScanNext(search.scan, found, diagnostic);
        switch (step) {
            case ZoneScanStep::Stepped: continue;
            case ZoneScanStep::Zone:
                zone.entry = found.entry_time;
                zone.exit = found.exit_time;
                zone.entry_known = zone.entry >= search.from;
                zone.exit_known = zone.exit <= search.to;
                zone.never_leaves_view = false;
                if (found.scan_stuck) search.done = true;  // the zone, then no more
                return PassStep::Pass;
            case ZoneScanStep::Finished: return PassStep::Finished;
            case ZoneScanStep::ScanStepNotPositive: return PassStep::ScanStepNotPositive;
            case ZoneScanStep::ScanStepTooSmall: return PassStep::ScanStepTooSmall;
            case ZoneScanStep::ProbeStepTooSmall: return PassStep::ProbeStepTooSmall;
            case ZoneScanStep::DiagnosticStop: return PassStep::DiagnosticStop;
            case ZoneScanStep::ProbeStepTooLarge: return PassStep::ProbeStepTooLarge;
            case ZoneScanStep::ZoneOutOfOrder: return PassStep::ZoneOutOfOrder;
            case ZoneScanStep::BoundaryNotFound:
                // The boundary walk of a satellite that stays in view finds no
                // boundary: say so when it is in view over the whole window.
                if (search.count == 0 &&
                    InViewThroughout(search.source, search.from, search.to, search.step)) {
                    zone.entry = search.from;
                    zone.exit = search.to;
                    zone.entry_known = zone.exit_known = false;
                    zone.never_leaves_view = true;
                    search.done = true;
                    return PassStep::Pass;
                }
                return PassStep::BoundaryNotFound;
        }
    }
}

// The time between lo (visibility was_visible) and hi (the other) where
// visibility changes, bisected until the bracket is no wider than the
// source's tolerance; the time returned is the first of the new state.
double Boundary(const SatelliteSource& source, double lo, double hi, bool was_visible) {
    const double tolerance = source.zone_tolerance > 0.0f ? source.zone_tolerance : 1e-3;
    for (int k = 0; k < 200 && hi - lo > tolerance; ++k) {
        const double mid = 0.5 * (lo + hi);
        if (mid <= lo || mid >= hi) break;
        if (VisibleAt(source, mid) == was_visible)
            lo = mid;
        else
            hi = mid;
    }
    return hi;
}

// A zone finder for any model: visibility sampled in scan steps from the
// window's start, each change bisected; nothing is looked up outside the
// window, so a zone in progress at either end lacks that boundary.
PassStep ScanNextZone(PassSearch& search, ZoneTimes& zone) {
    const SatelliteSource& source = search.source;
    if (search.done || !(search.t < search.to)) return PassStep::Finished;
    if (!(search.step > 0.0)) return PassStep::ScanStepNotPositive;
    zone.never_leaves_view = false;
    zone.cut_at_start = zone.cut_at_end = false;
    if (search.t == search.from && search.count == 0 && VisibleAt(source, search.t)) {
        zone.entry = search.from;
        zone.entry_known = false;
        zone.cut_at_start = true;
    } else {
        double t = search.t;
        for (;;) {
            const double next = t + search.step < search.to ? t + search.step : search.to;
            if (next <= t) return PassStep::ScanStepTooSmall;
            if (VisibleAt(source, next)) {
                zone.entry = Boundary(source, t, next, false);
                zone.entry_known = true;
                break;
            }
            if (next >= search.to) {
                search.t = search.to;
                return PassStep::Finished;
            }
            t = next;
        }
    }
    double t = zone.entry;
    for (;;) {
        const double next = t + search.step < search.to ? t + search.step : search.to;
        if (next <= t) return PassStep::ScanStepTooSmall;
        if (!VisibleAt(source, next)) {
            zone.exit = Boundary(source, t, next, true);
            zone.exit_known = true;
            search.t = zone.exit;
            break;
        }
        if (next >= search.to) {
            zone.exit = search.to;
            zone.exit_known = false;
            zone.cut_at_end = true;
            zone.never_leaves_view = !zone.entry_known;
            search.t = search.to;
            search.done = true;
            break;
        }
        t = next;
    }
    return PassStep::Pass;
}

// One look of the rate-bounded finder.
struct Sample {
    double t;
    LookAngleResult look;
};

Sample At(const SatelliteSource& source, double t) {
    Sample sample{};
    sample.t = t;
    LookAngles(source, t, sample.look);
    return sample;
}

// True when a and b, both on the was_visible side, lie too close together
// for the elevation to go past the margin between them and come back: to
// rise to the lowest elevation + margin for a pass, to fall to the lowest
// elevation - margin for a dip. Going out from a and coming back to b take
// at least the least times of the rate bound each way.
bool NothingFits(const PassSearch& search, const Sample& a, const Sample& b, bool was_visible) {
    const double target = was_visible ? search.source.horizon_deg - TLE_PASS_MARGIN_DEG
                                      : search.source.horizon_deg + TLE_PASS_MARGIN_DEG;
    const auto need = [&](double elevation) {
        if (was_visible ? elevation <= target : elevation >= target) return 0.0;
        return LeastElevationTime(search.rate_bound, elevation, target);
    };
    return need(a.look.elevation) + need(b.look.elevation) > b.t - a.t;
}

// True for the look of a time at which the propagator failed (TleLookAngles
// gives those elevation -90 and range 0), about which the rate bound says
// nothing.
bool FailedLook(const LookAngleResult& look) {
    return look.range == 0.0 && look.elevation == -90.0;
}

// A lower bound on the time, s, in which the elevation can get from the
// look's to target (either way in time), the larger of two: the rate bound's
// least time over the bands of elevation (LeastElevationTime), and the one of
// the look's own range. The line of sight turns at |v_perp| / range and the
// elevation no faster than that, with |v_perp| at most the bound's
// max_speed v; the range can shrink no faster than v, so in a time T from
// the look (range r) the elevation moves at most the integral of
// v / (r - v t) over [0, T], ln(r / (r - v T)); reaching a change of d rad
// takes at least r (1 - e^-d) / v. That one is much the stronger for a
// satellite far from the site (high orbits, the apogee of an elliptical
// one), where the bands assume the orbit's perigee.
double LeastTimeTo(const ElevationRateBound& bound, const LookAngleResult& look, double target) {
    const double elevation = look.elevation;
    if (FailedLook(look) || !std::isfinite(elevation) || !std::isfinite(look.range)) return 0.0;
    const double bands = LeastElevationTime(bound, elevation, target);
    const double speed = bound.max_speed;
    if (!(speed > 0.0) || !(look.range > 0.0)) return bands;
    const double turn = std::fabs(target - elevation) * (M_PI / 180.0);
    const double near = look.range * -std::expm1(-turn) / speed * (1.0 - 1e-9);
    return std::fmax(bands, near);
}

// How long after (or before) a the satellite provably stays on the side of
// the lowest elevation that a is on (was_visible), s: the least time in
// which the elevation can get from a's to the lowest elevation, less a hair
// (1e-7 deg) for the rounding of the computed elevations. 0 when nothing is
// proved.
double StaysOnItsSide(const PassSearch& search, const Sample& a, bool was_visible) {
    const double elevation = a.look.elevation;
    if (a.look.visible != was_visible) return 0.0;
    const double target = was_visible ? search.source.horizon_deg + 1e-7
                                      : search.source.horizon_deg - 1e-7;
    if (was_visible ? !(elevation > target) : !(elevation < target)) return 0.0;
    return LeastTimeTo(search.rate_bound, a.look, target);
}

// The second-order test, for near-Earth sets: true when the sine of the
// elevation, w, provably stays below sin(target) (below) or above it (not
// below) over a time of that width between the two looks. With the range
// rho, the site-relative velocity v and acceleration a (Earth-fixed),
// w = u . up for the unit vector u of the line of sight, and
//   |w''| <= |u''| <= |a| / rho + 2 |v|^2 / rho^2
// (u'' = (a - (a.u) u) / rho - |v_perp|^2 u / rho^2 - 2 rho' v_perp / rho^2),
// with |a| at most the bound's max_acceleration, |v| at most its max_speed
// and rho at least (rho0 + rho1 - max_speed width) / 2 in between. On the
// half next to each look w lies within the parabolas from that look's w and
// rate (the rate widened by the error of the propagator's velocity, 1 m/s +
// 0.1 %, and the curvature by 1 %), farthest at an end of the half: if both
// halves stay on the side, so does every time in between. The elevation
// must be continuous there (a window without a leap second).
struct StayQuestion {
    const LookAngleResult& look0;
    const LookAngleResult& look1;
    double width;   // s from look0 to look1
    double target;  // deg
    bool below;     // staying below target (else above)
};
bool StaysBySecondOrder(const ElevationRateBound& bound, const StayQuestion& q) {
    const LookAngleResult& look0 = q.look0;
    const LookAngleResult& look1 = q.look1;
    const double width = q.width, target = q.target;
    const bool below = q.below;
    if (!(bound.max_acceleration > 0.0) || !(std::fabs(target) < 90.0)) return false;
    for (const LookAngleResult* look : {&look0, &look1})
        if (FailedLook(*look) || !std::isfinite(look->elevation) || !std::isfinite(look->range) ||
            !std::isfinite(look->elevation_sine_rate))
            return false;
    const double speed = bound.max_speed;
    const double near = 0.5 * (look0.range + look1.range - speed * width);
    if (!(near > 0.0)) return false;
    const double deg = M_PI / 180.0;
    const double bend = 1.01 * (bound.max_acceleration / near + 2.0 * speed * speed / (near * near));
    const double slack = 2.0 * (1e-3 + 1e-3 * speed) / near;  // of the rates
    const double half = 0.5 * width;
    const double rise = 0.5 * bend * half * half;
    // Mirrored for "above", so that the test is always one of staying below.
    const double sign = below ? 1.0 : -1.0;
    const double goal = sign * std::sin(target * deg) - 1e-12;
    const double w0 = sign * std::sin(look0.elevation * deg), w1 = sign * std::sin(look1.elevation * deg);
    const double left = std::fmax(w0, w0 + (sign * look0.elevation_sine_rate + slack) * half + rise);
    const double right = std::fmax(w1, w1 + (-sign * look1.elevation_sine_rate + slack) * half + rise);
    return left < goal && right < goal;
}

// The first change of visibility after lo (which is on the was_visible side)
// up to hi, bisected until the bracket is no wider than tolerance: true with
// the look at the first time of the new state. With a single change between
// them this is the bisection of Boundary, midpoint for midpoint; a half whose
// two ends are on the old side is split again only while the rate bound
// leaves room in it for a pass or a dip past the margin, the earlier half
// first. False when there is no change down to that room or to tolerance.
struct ChangeSought {
    const PassSearch* search;
    bool was_visible;  // the side lo is on
    double tolerance;  // s
};
bool FirstChange(const ChangeSought& sought, const Sample& lo, const Sample& hi, int depth,
                 Sample& change) {
    const PassSearch& search = *sought.search;
    const bool was_visible = sought.was_visible;
    const double tolerance = sought.tolerance;
    const bool hi_changed = hi.look.visible != was_visible;
    if (!hi_changed &&
        (NothingFits(search, lo, hi, was_visible) || !(hi.t - lo.t > search.split_floor)))
        return false;
    // Both ends on the old side and no time between them to get to the
    // other and back: no sample between them is on the other side, so the
    // search of this cell could only end in false.
    if (!hi_changed && !search.every_sample && search.steady) {
        if (StaysOnItsSide(search, lo, was_visible) + StaysOnItsSide(search, hi, was_visible) >
            hi.t - lo.t)
            return false;
        const double target = was_visible ? search.source.horizon_deg + 1e-7
                                          : search.source.horizon_deg - 1e-7;
        if (StaysBySecondOrder(search.rate_bound, {lo.look, hi.look, hi.t - lo.t, target, !was_visible}))
            return false;
    }
    const double mid = 0.5 * (lo.t + hi.t);
    if (!(hi.t - lo.t > tolerance) || mid <= lo.t || mid >= hi.t || depth >= 200) {
        if (hi_changed) change = hi;
        return hi_changed;
    }
    const Sample middle = At(search.source, mid);
    return FirstChange(sought, lo, middle, depth + 1, change) ||
           FirstChange(sought, middle, hi, depth + 1, change);
}

// Culling of the lattice (in a window without a leap second, where the
// elevation is continuous): the cells that lie wholly within the time for which
// a provably stays on its side (StaysOnItsSide) hold no sample on the other
// side, so FirstChange finds nothing in any of them; the scan goes straight
// to the last lattice point before that time ends, stepping the lattice
// exactly as the cell by cell walk does (the same additions, so the same
// times), and the walk goes on from there, with the same result. Only the
// lattice's times are computed on the way, not the looks. False when the
// lattice stops on the way, as the walk would (ScanStepTooSmall).
bool SkipUnchangedCells(const PassSearch& search, bool was_visible, Sample& a) {
    if (search.every_sample || !search.steady) return true;
    const double stays = StaysOnItsSide(search, a, was_visible);
    if (!(stays > 0.0)) return true;
    const double until = a.t + stays;
    double t = a.t;
    for (;;) {
        const double next = t + search.step < search.to ? t + search.step : search.to;
        if (next <= t) return false;
        if (next >= search.to || !(next < until)) break;
        t = next;
    }
    if (t > a.t) a = At(search.source, t);
    return true;
}

// The zone finder of Tle: the lattice of ScanNextZone, each cell searched by
// FirstChange, so that no pass (or dip) past the margin slips between two
// samples on the same side.
PassStep RateBoundedNextZone(PassSearch& search, ZoneTimes& zone) {
    const SatelliteSource& source = search.source;
    if (search.done || !(search.t < search.to)) return PassStep::Finished;
    if (!(search.step > 0.0)) return PassStep::ScanStepNotPositive;
    const double tolerance = source.zone_tolerance > 0.0f ? source.zone_tolerance : 1e-3;
    zone.never_leaves_view = false;
    zone.cut_at_start = zone.cut_at_end = false;
    Sample entry = At(source, search.t);
    if (search.t == search.from && search.count == 0 && entry.look.visible) {
        zone.entry = search.from;
        zone.entry_known = false;
        zone.cut_at_start = true;
    } else {
        Sample a = entry;
        for (;;) {
            if (!SkipUnchangedCells(search, false, a)) return PassStep::ScanStepTooSmall;
            const double next = a.t + search.step < search.to ? a.t + search.step : search.to;
            if (next <= a.t) return PassStep::ScanStepTooSmall;
            const Sample b = At(source, next);
            if (FirstChange(ChangeSought{&search, false, tolerance}, a, b, 0, entry)) {
                zone.entry = entry.t;
                zone.entry_known = true;
                break;
            }
            if (next >= search.to) {
                search.t = search.to;
                return PassStep::Finished;
            }
            a = b;
        }
    }
    Sample a = entry;
    for (;;) {
        if (!SkipUnchangedCells(search, true, a)) return PassStep::ScanStepTooSmall;
        const double next = a.t + search.step < search.to ? a.t + search.step : search.to;
        if (next <= a.t) return PassStep::ScanStepTooSmall;
        const Sample b = At(source, next);
        Sample exit{};
        if (FirstChange(ChangeSought{&search, true, tolerance}, a, b, 0, exit)) {
            zone.exit = exit.t;
            zone.exit_known = true;
            search.t = zone.exit;
            break;
        }
        if (next >= search.to) {
            zone.exit = search.to;
            zone.exit_known = false;
            zone.cut_at_end = true;
            zone.never_leaves_view = !zone.entry_known;
            search.t = search.to;
            search.done = true;
            break;
        }
        a = b;
    }
    return PassStep::Pass;
}

}  // namespace

bool InViewThroughout(const SatelliteSource& source, const double& from, const double& to,
                      const double& step) {
    const double width = to - from;
    double h = step;
    if (!(h > 0.0) || width / h > 1e5) h = width / 1e5;
    if (!(h > 0.0)) return VisibleAt(source, from);
    for (double t = from; t < to; t += h)
        if (!VisibleAt(source, t)) return false;
    return VisibleAt(source, to);
}

void PassSearchStart(PassSearch& search, const SatelliteSource& source, const RunSettings& settings,
                     const double& from, const double& to) {
    search.source = source;
    search.from = from;
    search.to = to;
    search.settings = settings;
    search.settings.zone_start = static_cast<float>(from);
    search.settings.zone_end = static_cast<float>(to);
    ZoneScanStart(search.scan, search.source.orbit, search.source.site, search.settings);
    search.sample_zones = false;
    search.rate_bound = ElevationRateBound{};
    search.split_floor = 0.0;
    search.every_sample = false;
    search.steady = false;
    if (source.model == SatelliteModel::Tle) {
        ElevationRateBoundFor(*source.tle, *source.ground, AddSeconds(source.origin, from),
                              AddSeconds(source.origin, to), search.rate_bound);
        search.steady = SteadyUtc(AddSeconds(source.origin, from), AddSeconds(source.origin, to));
        // Cells are split down to the zone tolerance where no pass past the
        // margin fits into that; with a rate bound too large for it, down to
        // 1/64 of a scan step only.
        const double tolerance = source.zone_tolerance > 0.0f ? source.zone_tolerance : 1e-3;
        const double fastest = MaxElevationRate(search.rate_bound, 90.0);
        search.split_floor = fastest * tolerance < 2.0 * TLE_PASS_MARGIN_DEG
                                 ? tolerance
                                 : std::fmax(tolerance, settings.zone_step / 64.0);
    }
    search.t = from;
    search.step = settings.zone_step;
    search.count = 0;
    search.done = false;
}

PassStep PassSearchNext(PassSearch& search, Pass& pass, R2cadaDiagnostic& diagnostic) {
    if (search.done) return PassStep::Finished;
    ZoneTimes zone;
    zone.cut_at_start = zone.cut_at_end = false;
    const PassStep step = NextZone(search, zone, diagnostic);
    if (step != PassStep::Pass) return step;
    const SatelliteSource& source = search.source;
    search.count = search.count + 1;
    pass.number = search.count;
    pass.never_leaves_view = zone.never_leaves_view;
    pass.entry.known = zone.entry_known;
    LookAngles(source, zone.entry_known ? zone.entry : search.from, pass.entry.look);
    pass.exit.known = zone.exit_known;
    LookAngles(source, zone.exit_known ? zone.exit : search.to, pass.exit.look);
    // The highest point of the whole zone; the part outside the window is
    // searched too, so that a culmination there is not mistaken for one at
    // the window's edge.
    const double a = zone.never_leaves_view ? search.from : zone.entry;
    const double b = zone.never_leaves_view ? search.to : zone.exit;
    if (source.model == SatelliteModel::Tle && !search.every_sample && search.steady)
        FindCulminationBounded(source, search.rate_bound, {a, b, source.zone_tolerance},
                               pass.culmination.look);
    else
        FindCulmination(source, {a, b, source.zone_tolerance}, pass.culmination.look);
    pass.culmination.known =
        pass.culmination.look.time >= search.from && pass.culmination.look.time <= search.to;
    const double edge = source.zone_tolerance > 0.0f ? 2.0 * source.zone_tolerance : 2e-3;
    if ((zone.cut_at_start && pass.culmination.look.time <= a + edge) ||
        (zone.cut_at_end && pass.culmination.look.time >= b - edge))
        pass.culmination.known = false;
    const double start = zone.entry_known ? zone.entry : search.from;
    const double end = zone.exit_known ? zone.exit : search.to;
    pass.duration = end - start;
    return PassStep::Pass;
}

namespace {

// The culmination's scan: samples k = 0 .. samples at a + k h, the last at b.
struct CulminationScan {
    double a, b, h;
    int samples;
};

CulminationScan ScanOf(const SatelliteSource& source, const double& a, const double& b) {
    const double width = b - a;
    double scan_step = source.zone_tolerance > 0.0f ? 10.0 * source.zone_tolerance : width / 64.0;
    int samples = static_cast<int>(std::ceil(width / scan_step));
    if (samples < 64) samples = 64;
    if (samples > 4096) samples = 4096;
    return CulminationScan{a, b, width / samples, samples};
}

double ScanTime(const CulminationScan& scan, int k) {
    return k == 0 ? scan.a : k == scan.samples ? scan.b : scan.a + k * scan.h;
}

// Golden-section search of the bracket around sample best_k of the scan;
// best holds that sample's look and is raised to any higher point found.
void GoldenSection(const SatelliteSource& source, const CulminationScan& scan, int best_k,
                   const double& tolerance, LookAngleResult& best) {
    const double a = scan.a, b = scan.b, h = scan.h;
    double lo = best_k > 0 ? a + (best_k - 1) * h : a;
    double hi = best_k < scan.samples ? a + (best_k + 1) * h : b;
    // The float times of Elements cannot tell apart times closer than about
    // two units in the last place; the other models take double times.
    const double resolution = source.model == SatelliteModel::Elements
                                  ? 4.0 * std::ldexp(1.0, std::ilogb(std::fabs(hi) + 1.0) - 23)
                                  : 0.0;
    const double limit = tolerance > resolution ? tolerance : resolution;
    const double g = 0.5 * (std::sqrt(5.0) - 1.0);
    double x1 = hi - g * (hi - lo), x2 = lo + g * (hi - lo);
    LookAngleResult f1, f2;
    LookAngles(source, x1, f1);
    LookAngles(source, x2, f2);
    for (int k = 0; k < 200 && hi - lo > limit; ++k) {
        if (f1.elevation >= f2.elevation) {
            hi = x2;
            x2 = x1;
            f2 = f1;
            x1 = hi - g * (hi - lo);
            LookAngles(source, x1, f1);
        } else {
            lo = x1;
            x1 = x2;
            f1 = f2;
            x2 = lo + g * (hi - lo);
            LookAngles(source, x2, f2);
        }
        if (f1.elevation > best.elevation) best = f1;
        if (f2.elevation > best.elevation) best = f2;
    }
}

// The scan of FindCulminationBounded: the highest sample so far (the first
// of equal ones) and whether every look could be reasoned about.
struct BoundedScan {
    const SatelliteSource* source;
    const ElevationRateBound* bound;
    CulminationScan scan;
    int best_k;
    LookAngleResult best;
    bool sound;  // no failed look and no elevation that is not a number
};

void Consider(BoundedScan& s, int k, const LookAngleResult& look) {
    if (FailedLook(look) || !std::isfinite(look.elevation)) s.sound = false;
    if (look.elevation > s.best.elevation || (look.elevation == s.best.elevation && k < s.best_k)) {
        s.best = look;
        s.best_k = k;
    }
}

bool BelowBySecondOrder(const BoundedScan& s, const LookAngleResult& look0,
                        const LookAngleResult& look1, double width, double target) {
    return StaysBySecondOrder(*s.bound, {look0, look1, width, target, true});
}

// Why a part of the scan may be left out: the elevation is continuous (in a
// window without a leap second, the only kind this is used for), so a
// sample between k0 and k1 as high as the best so far would need the
// elevation to rise from k0's to that height and to fall from it to k1's
// within the time between them, which takes at least the least times of the
// bounds each way (LeastTimeTo). When those add up to more than
// that time, every sample between them is lower than the best so far, hence
// lower than the highest sample of the whole scan: leaving them out changes
// neither which sample is the highest nor, among equal ones, which is first.
// The height is taken a hair (1e-9 deg) below the best, for the rounding of
// the computed elevations.
void Refine(BoundedScan& s, int k0, const LookAngleResult& look0, int k1,
            const LookAngleResult& look1) {
    if (k1 - k0 < 2) return;
    if (s.sound) {
        const double target = s.best.elevation - 1e-9;
        const auto need = [&](const LookAngleResult& look) {
            return look.elevation >= target ? 0.0 : LeastTimeTo(*s.bound, look, target);
        };
        const double width = ScanTime(s.scan, k1) - ScanTime(s.scan, k0);
        if (need(look0) + need(look1) > width) return;
        if (BelowBySecondOrder(s, look0, look1, width, target)) return;
    }
    const int km = k0 + (k1 - k0) / 2;
    LookAngleResult middle;
    LookAngles(*s.source, ScanTime(s.scan, km), middle);
    Consider(s, km, middle);
    if (look0.elevation >= look1.elevation) {
        Refine(s, k0, look0, km, middle);
        Refine(s, km, middle, k1, look1);
    } else {
        Refine(s, km, middle, k1, look1);
        Refine(s, k0, look0, km, middle);
    }
}

}  // namespace

void FindCulmination(const SatelliteSource& source, const CulminationSpan& span, LookAngleResult& best) {
    const double a = span.a, b = span.b, tolerance = span.tolerance;
    LookAngles(source, a, best);
    if (!(b - a > 0.0)) return;
    const CulminationScan scan = ScanOf(source, a, b);
    int best_k = 0;
    for (int k = 1; k <= scan.samples; ++k) {
        LookAngleResult look;
        LookAngles(source, ScanTime(scan, k), look);
        if (look.elevation > best.elevation) {
            best = look;
            best_k = k;
        }
    }
    GoldenSection(source, scan, best_k, tolerance, best);
}

void FindCulminationBounded(const SatelliteSource& source, const ElevationRateBound& bound,
                            const CulminationSpan& span, LookAngleResult& best) {
    const double a = span.a, b = span.b, tolerance = span.tolerance;
    if (!(b - a > 0.0)) {
        LookAngles(source, a, best);
        return;
    }
    // Every 1024th sample first, then the parts between them that may hold a
    // higher one, those next to the highest ends first.
    constexpr int STRIDE = 1024;
    BoundedScan s{&source, &bound, ScanOf(source, a, b), 0, LookAngleResult{}, true};
    const int coarse = (s.scan.samples + STRIDE - 1) / STRIDE;  // parts, at most 4
    int ks[4096 / STRIDE + 1];
    LookAngleResult looks[4096 / STRIDE + 1];
    for (int i = 0; i <= coarse; ++i) {
        ks[i] = i == coarse ? s.scan.samples : i * STRIDE;
        LookAngles(source, ScanTime(s.scan, ks[i]), looks[i]);
        if (i == 0) s.best = looks[0];
        Consider(s, ks[i], looks[i]);
    }
    int order[4096 / STRIDE];
    for (int i = 0; i < coarse; ++i) order[i] = i;
    const auto top = [&](int i) { return std::fmax(looks[i].elevation, looks[i + 1].elevation); };
    std::sort(order, order + coarse, [&](int x, int y) { return top(x) > top(y); });
    for (int n = 0; n < coarse && s.sound; ++n) {
        const int i = order[n];
        Refine(s, ks[i], looks[i], ks[i + 1], looks[i + 1]);
    }
    if (!s.sound) {
        // A failed look or an elevation that is not a number: nothing to
        // reason with, every sample is looked at.
        FindCulmination(source, span, best);
        return;
    }
    best = s.best;
    GoldenSection(source, s.scan, s.best_k, tolerance, best);
}

bool PassValuesFinite(const Pass& pass) {
    const auto fits = [](double x) { return std::isfinite(x) && std::fabs(x) <= FLT_MAX; };
    for (const PassEvent* event : {&pass.entry, &pass.culmination, &pass.exit}) {
        if (!event->known) continue;
        const LookAngleResult& look = event->look;
        if (!fits(look.time) || !fits(look.azimuth) || !fits(look.elevation) || !fits(look.range))
            return false;
    }
    return fits(pass.duration);
}
