// A satellite of a published element set seen from a ground site: the
// propagator, the Earth's rotation and the look angles in one call.
#pragma once

#include "tracking/tle_file.h"
#include "sgp4/sgp4.h"
#include "tracking/earth.h"
#include "tracking/utc_time.h"

struct TleSatellite {
    TleRecord record;
    Sgp4Model model;
    TimePoint epoch;  // the instant of the epoch, for labels and ages
};

// The two classes of element sets, as the propagator splits them: near-
// Earth (period below 225 min, SGP4 with drag) and deep-space (SDP4).
enum class TleOrbitClass { NearEarth, DeepSpace };
TleOrbitClass OrbitClassOf(const TleSatellite& satellite);

// How far from its epoch an element set of that class is propagated, s.
// A set is a fit to a few days of observations: a low orbit's set is stale
// after days to weeks (drag is modelled by one constant, B*) and
// meaningless after months; a deep-space orbit changes more slowly. So a
// window reaching further than 60 days from the epoch of a near-Earth set,
// or 180 days from that of a deep-space set, is refused (the command line's
// --any-epoch lifts the bound for studies that want it).
double EpochDistanceLimit(TleOrbitClass orbit_class);

// Whether a state that the propagator returned without an error can belong
// to the set's orbit: its osculating semi-major axis (from the radius and
// the speed by the energy equation) is positive and within a factor 2 of
// the mean one, and its radius below twice the apogee radius. SGP4 far
// from the epoch can return states of no orbit at all (a low orbit's
// satellite at millions of km, faster than escape speed).
bool PlausibleState(const TleSatellite& satellite, const Sgp4State& teme);

// Sets the propagator up; the error of the first step at the epoch (None
// when the set can be propagated there).
Sgp4Error TleSatelliteInit(const TleRecord& record, TleSatellite& satellite);

// Minutes from the element set's epoch to t, the propagator's time: the
// difference of the UTC day counts (DayCountOf), as the element sets are
// fitted, so a leap second between the epoch and t is not counted.
double MinutesFromEpoch(const TleSatellite& satellite, const TimePoint& t);
// The same with the UTC day of the last instant kept in day (utc_time.h).
double MinutesFromEpoch(const TleSatellite& satellite, Ut1Day& day, const TimePoint& t);

// Look angles at t; the propagator's error when it fails there, or
// Implausible for a state that PlausibleState refuses (the look is then not
// filled). The model is copied for the call (its resonance
// integrator moves), so satellite stays as it was.
Sgp4Error TleLookAt(const TleSatellite& satellite, const GroundSite& site, const TimePoint& t,
                    Topocentric& look);

// The propagator of one line of work (a satellite over a site, or a track):
// the model copied once, whose deep-space resonance integrator goes on from
// the point it reached at the last call instead of integrating from the
// epoch again at every call. The integrator steps 720 minutes at a time
// from the epoch whichever point it starts from, so every result is bit for
// bit that of a fresh copy of the model. One propagator serves one thread;
// the satellite is only read.
// The propagator also keeps the UTC day of the last look, so that UT1 is
// found without a round trip through ERFA at every look (utc_time.h).
struct TlePropagator {
    const TleSatellite* satellite;
    Sgp4Model model;
    Ut1Day day;
};
TlePropagator TlePropagatorFor(const TleSatellite& satellite);
Sgp4Error TleLookAt(TlePropagator& propagator, const GroundSite& site, const TimePoint& t,
                    Topocentric& look);

// The first time in [from, to] (scanned in steps of step seconds, then
// bisected to a second) at which the propagator fails or gives a state that
// PlausibleState refuses, with its error; failed is false when it
// propagates at every sample and at to.
struct PropagatorFailure {
    bool failed;
    TimePoint when;
    Sgp4Error error;
};
// True when the near-Earth propagator provably neither fails nor gives a
// state that PlausibleState refuses at any time from t0 to t1 (minutes
// from the epoch, either order), from bounds on the secular and periodic
// terms over that span; false when that cannot be shown (deep-space sets
// among them), which says nothing about a failure.
bool PropagatesThroughout(const TleSatellite& satellite, double t0, double t1);

PropagatorFailure FirstPropagatorFailure(const TleSatellite& satellite, const TimePoint& from,
                                         const TimePoint& to, double step);
