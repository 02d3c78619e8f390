// Fuzz target: satvis's element-set reader on arbitrary bytes as an
// element-set file (two- and three-line sets), read as the commands read it
// (line checksums checked) and once more without the checksums so that
// mutated lines reach the field checks; then every set it accepts is
// selected by its catalogue number, set up for the propagator and looked at
// from a fixed site at a few times near its epoch, through the look-angle
// dispatcher of the pass search. Promises: a refusal is one line that names
// the file; an accepted set has its epoch and mean motion in their ranges
// and is found again by its number; every look the propagator gives has an
// azimuth in [0, 360), an elevation in [-90, 90] and a range of at least 0.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "tracking/tle_file.h"
#include "fuzz_support.h"
#include "passes/look_angles.h"
#include "tracking/earth.h"
#include "tracking/tle_source.h"
#include "tracking/utc_time.h"

namespace {

constexpr char kFileName[] = "fuzz.tle";
// Sets looked at per input: a file of many sets costs no more than a few.
constexpr size_t kMostSets = 4;
// Seconds from the epoch of the looks: the epoch, a quarter and a whole
// low orbit, half a day both ways and a day (deep-space resonance orbits
// integrate in 720-minute steps, so every time stays within a few steps).
constexpr double kLookSeconds[] = {0.0, 1500.0, 5400.0, -43200.0, 43200.0, 86400.0};

void CheckRefusal(const std::string& path, const std::string& error) {
    FUZZ_CHECK(error.compare(0, path.size(), path) == 0, error.size());
    FUZZ_CHECK(error.find('\n') == std::string::npos, error.find('\n'));
}

// One accepted set: found by its number, set up, and looked at.
void LookAtSet(const std::string& path, const std::vector<TleRecord>& sets, const TleRecord& set,
               const GroundSite& site) {
    FUZZ_CHECK(set.epoch_year >= 1957 && set.epoch_year <= 2056, set.epoch_year);
    FUZZ_CHECK(set.epoch_day >= 1.0 && set.epoch_day < 367.0, set.epoch_day);
    FUZZ_CHECK(set.revolutions_per_day > 0.0 && set.revolutions_per_day < 20.0,
               set.revolutions_per_day);
    TleRecord chosen;
    std::string error;
    const bool found =
        SelectSatellite(sets, std::to_string(set.elements.catalogue_number), path, chosen, error);
    FUZZ_CHECK(found, set.elements.catalogue_number);
    FUZZ_CHECK(chosen.elements.catalogue_number == set.elements.catalogue_number,
               chosen.elements.catalogue_number);
    if (!set.name.empty()) (void)SelectSatellite(sets, set.name, path, chosen, error);

    TleSatellite satellite;
    if (TleSatelliteInit(set, satellite) != Sgp4Error::None) return;
    Sgp4Error failure = Sgp4Error::None;
    SatelliteSource source;
    TlePropagator propagator = TlePropagatorFor(satellite);
    source = TleSource(propagator, site, satellite.epoch, 0.0, failure);
    for (const double t : kLookSeconds) {
        LookAngleResult look;
        LookAngles(source, t, look);
        if (failure != Sgp4Error::None) return;  // the pass search stops at the first failure
        if (std::isfinite(look.azimuth)) FUZZ_CHECK(look.azimuth >= 0.0 && look.azimuth < 360.0, look.azimuth);
        if (std::isfinite(look.elevation))
            FUZZ_CHECK(look.elevation >= -90.0 && look.elevation <= 90.0, look.elevation);
        FUZZ_CHECK(!(look.range < 0.0), look.range);
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    FuzzStartUp();
    FuzzWriteFile(kFileName, data, size);
    const std::string path = kFileName;
    static const GroundSite site = [] {
        GroundSite s{};
        MakeSite(-15.8, 312.1, 1100.0, s);
        return s;
    }();
    std::vector<TleRecord> sets;
    std::string error;
    if (!ReadTleFile(path, TleReadOptions{}, sets, error)) CheckRefusal(path, error);
    TleReadOptions unchecked;
    unchecked.check_checksums = false;
    if (!ReadTleFile(path, unchecked, sets, error)) {
        CheckRefusal(path, error);
        return 0;
    }
    FUZZ_CHECK(!sets.empty(), 0);
    for (size_t i = 0; i < sets.size() && i < kMostSets; ++i) LookAtSet(path, sets, sets[i], site);
    return 0;
}
