// The propagator against the published verification set (testdata/, see
// ORIGIN.md there): every element set, every listed time, positions within
// 1 mm and velocities within 1e-6 km/s; a set whose listing ends before the
// end of its run must fail at the next time of the run with a propagator
// error, and the expected errors are pinned by name.
#include "sgp4/sgp4.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "tracking/tle_file.h"

namespace {

struct Listed {
    double minutes;
    double r[3], v[3];
};
struct Listing {
    long number;
    std::vector<Listed> rows;
};

std::vector<Listing> ReadListing(const std::string& path) {
    std::vector<Listing> out;
    std::ifstream in(path);
    for (std::string line; std::getline(in, line);) {
        std::istringstream ss(line);
        if (line.find("xx") != std::string::npos) {
            Listing l;
            ss >> l.number;
            out.push_back(l);
            continue;
        }
        Listed row;
        if (ss >> row.minutes >> row.r[0] >> row.r[1] >> row.r[2] >> row.v[0] >> row.v[1] >> row.v[2])
            out.back().rows.push_back(row);
    }
    return out;
}

// The run of a set: start, stop and step after column 69 of its line 2.
struct TestRun {
    double start, stop, step;
};
std::vector<TestRun> ReadTestRuns(const std::string& path) {
    std::vector<TestRun> runs;
    std::ifstream in(path);
    for (std::string line; std::getline(in, line);) {
        if (line.size() > 69 && line[0] == '2') {
            std::istringstream ss(line.substr(69));
            TestRun r{};
            ss >> r.start >> r.stop >> r.step;
            runs.push_back(r);
        }
    }
    return runs;
}

// The times of a run as the verification listing has them: the epoch, then
// start, start + step, ... up to stop, and stop itself if the steps miss it.
std::vector<double> RunTimes(const TestRun& r) {
    std::vector<double> t{0.0};
    double last = 0.0;
    for (long k = 0;; ++k) {
        const double x = r.start + k * r.step;
        if (x > r.stop + 1e-9) break;
        if (!(k == 0 && x == 0.0)) t.push_back(x);
        last = x;
    }
    if (std::fabs(last - r.stop) > 1e-9) t.push_back(r.stop);
    return t;
}

class Sgp4VerificationSet : public ::testing::Test {
protected:
    void SetUp() override {
        TleReadOptions options;
        options.check_checksums = false;  // the hand-edited error cases kept old checksums
        std::string error;
        ASSERT_TRUE(ReadTleFile("sgp4/testdata/SGP4-VER.TLE", options, sets, error)) << error;
        listing = ReadListing("sgp4/testdata/tcppver.out");
        runs = ReadTestRuns("sgp4/testdata/SGP4-VER.TLE");
        ASSERT_EQ(sets.size(), 33u);
        ASSERT_EQ(listing.size(), sets.size());
        ASSERT_EQ(runs.size(), sets.size());
    }
    std::vector<TleRecord> sets;
    std::vector<Listing> listing;
    std::vector<TestRun> runs;
};

TEST_F(Sgp4VerificationSet, EveryListedStateWithinOneMillimetreAndMicrometrePerSecond) {
    long compared = 0;
    for (size_t k = 0; k < sets.size(); ++k) {
        const Listing& l = listing[k];
        ASSERT_EQ(l.number, sets[k].elements.catalogue_number);
        SCOPED_TRACE("satellite " + std::to_string(l.number));
        Sgp4Model model;
        // The listing always prints a line at the epoch; when the propagation
        // fails there already, that line repeats the previous satellite's
        // state and the run has ended (checked by the next test).
        if (Sgp4Init(sets[k].elements, model) != Sgp4Error::None) continue;
        for (const Listed& row : l.rows) {
            Sgp4State s{};
            const Sgp4Error e = Sgp4Propagate(model, row.minutes, s);
            ASSERT_EQ(e, Sgp4Error::None) << "at " << row.minutes << " min: " << Sgp4ErrorText(e);
            double dr = 0.0, dv = 0.0;
            for (int i = 0; i < 3; ++i) {
                dr = std::max(dr, std::fabs(s.position[i] - row.r[i]));
                dv = std::max(dv, std::fabs(s.velocity[i] - row.v[i]));
            }
            EXPECT_LE(dr, 1.0e-6) << "position at " << row.minutes << " min";
            EXPECT_LE(dv, 1.0e-6) << "velocity at " << row.minutes << " min";
            ++compared;
        }
    }
    EXPECT_GT(compared, 500);
}

TEST_F(Sgp4VerificationSet, RunsThatEndEarlyStopOnTheNamedPropagatorError) {
    // Error expected at the first time after the listing ends, per satellite.
    const std::map<long, Sgp4Error> expected = {
        {20413, Sgp4Error::Decayed},          // its second run, 1280 days on
        {22312, Sgp4Error::MeanEccentricity}, // drag drives the mean eccentricity out of range
        {28350, Sgp4Error::MeanEccentricity}, // perigee 127 km, the same
        {28872, Sgp4Error::Decayed},          // sub-orbital, lost within the hour
        {29141, Sgp4Error::Decayed},          // last stage of decay
        {33333, Sgp4Error::SemiLatusRectum},  // the case written to reach this error
        // A mean motion of 1e-5 rev/day: fails at the epoch already, once the
        // lunar-solar terms are added (pinned as this implementation finds it;
        // the listing shows only that the run ends there).
        {33334, Sgp4Error::PerturbedEccentricity},
    };
    std::map<long, Sgp4Error> found;
    for (size_t k = 0; k < sets.size(); ++k) {
        const Listing& l = listing[k];
        SCOPED_TRACE("satellite " + std::to_string(l.number));
        const std::vector<double> times = RunTimes(runs[k]);
        ASSERT_LE(l.rows.size(), times.size());
        for (size_t i = 0; i < l.rows.size(); ++i) ASSERT_DOUBLE_EQ(l.rows[i].minutes, times[i]);
        Sgp4Model model;
        const Sgp4Error at_epoch = Sgp4Init(sets[k].elements, model);
        if (at_epoch != Sgp4Error::None) {
            EXPECT_EQ(l.rows.size(), 1u) << "the run fails at the epoch: only that line is listed";
            found[l.number] = at_epoch;
            continue;
        }
        if (l.rows.size() == times.size()) continue;
        Sgp4State s{};
        const Sgp4Error e = Sgp4Propagate(model, times[l.rows.size()], s);
        EXPECT_NE(e, Sgp4Error::None) << "listing ends before " << times[l.rows.size()] << " min";
        found[l.number] = e;
    }
    for (const auto& [number, error] : expected) {
        ASSERT_TRUE(found.count(number)) << number << " was expected to end early";
        EXPECT_STREQ(Sgp4ErrorText(found[number]), Sgp4ErrorText(error)) << number;
    }
    for (const auto& [number, error] : found)
        EXPECT_TRUE(expected.count(number)) << number << " ends early: " << Sgp4ErrorText(error);
}

// The resonance integrator keeps where it stopped; any order of calls must
// give the state a fresh model gives.
TEST_F(Sgp4VerificationSet, ResonantOrbitsGiveTheSameStateInAnyOrderOfCalls) {
    // Onwards from where it stopped, back nearer the epoch, across it.
    const double times[] = {1500.0, 2880.0, 5000.0, 700.0, -1440.0, -3000.0, 719.0, 0.0, 4321.5, 10000.0, -10.0};
    int resonant = 0;
    for (const TleRecord& set : sets) {
        Sgp4Model reused;
        if (Sgp4Init(set.elements, reused) != Sgp4Error::None || reused.deep.resonance == 0) continue;
        ++resonant;
        SCOPED_TRACE("satellite " + std::to_string(set.elements.catalogue_number));
        for (double t : times) {
            Sgp4Model fresh;
            Sgp4Init(set.elements, fresh);
            Sgp4State a{}, b{};
            const Sgp4Error ea = Sgp4Propagate(reused, t, a);
            const Sgp4Error eb = Sgp4Propagate(fresh, t, b);
            ASSERT_EQ(ea, eb) << t;
            for (int i = 0; i < 3; ++i) {
                EXPECT_EQ(a.position[i], b.position[i]) << t;
                EXPECT_EQ(a.velocity[i], b.velocity[i]) << t;
            }
        }
    }
    EXPECT_GE(resonant, 10);  // 12 h and 24 h orbits of the set
}

// Sets on both sides of the boundary between the near-Earth and deep-space
// branches (a period of 225 min), against the pure-Python propagator of
// python3-sgp4 (testdata/boundary_listing.py wrote the listing): 224 min
// near-Earth, 226 and 239 min deep-space, where the verification set has
// no orbit between 225 and 295 min. A boundary moved either way changes the
// branch of one of them and its positions by kilometres within three days.
TEST(Sgp4DeepSpaceBoundary, SetsJustBelowAndAboveAgreeWithAnIndependentPropagator) {
    std::vector<TleRecord> sets;
    std::string error;
    ASSERT_TRUE(ReadTleFile("sgp4/testdata/boundary.tle", TleReadOptions{}, sets, error)) << error;
    const std::vector<Listing> listing = ReadListing("sgp4/testdata/boundary.out");
    ASSERT_EQ(sets.size(), 3u);
    ASSERT_EQ(listing.size(), 3u);
    const bool deep[3] = {false, true, true};
    for (std::size_t k = 0; k < sets.size(); ++k) {
        ASSERT_EQ(sets[k].elements.catalogue_number, listing[k].number);
        Sgp4Model model;
        ASSERT_EQ(Sgp4Init(sets[k].elements, model), Sgp4Error::None);
        EXPECT_EQ(model.deep_space, deep[k]) << sets[k].name;
        ASSERT_EQ(listing[k].rows.size(), 13u);
        for (const Listed& row : listing[k].rows) {
            Sgp4State state{};
            ASSERT_EQ(Sgp4Propagate(model, row.minutes, state), Sgp4Error::None);
            for (int i = 0; i < 3; ++i) {
                EXPECT_NEAR(state.position[i], row.r[i], 1e-6) << sets[k].name << " " << row.minutes;
                EXPECT_NEAR(state.velocity[i], row.v[i], 1e-8) << sets[k].name << " " << row.minutes;
            }
        }
    }
}

}  // namespace
