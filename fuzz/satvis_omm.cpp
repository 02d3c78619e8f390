// Fuzz target: the orbit mean-element message reader on arbitrary bytes.
// The first byte picks the form (JSON, CSV or XML), the rest is the text.
// Promises: a message that is read gives only element sets inside the ranges
// the reader checks (the propagator's inputs), with printable names; one
// that is refused gives a one-line reason. The lenient reading keeps the
// same promises for what it reads, gives a one-line reason for each record
// it leaves out, and reads every set (leaving none out) of a message that
// the strict reading takes whole.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "tracking/omm_file.h"
#include "fuzz_support.h"

namespace {

void CheckSets(const std::vector<TleRecord>& sets) {
    FUZZ_CHECK(!sets.empty(), sets.size());
    for (const TleRecord& r : sets) {
        const Sgp4Elements& e = r.elements;
        FUZZ_CHECK(e.catalogue_number >= 0 && e.catalogue_number <= 999999999, e.catalogue_number);
        FUZZ_CHECK(r.revolutions_per_day > 0.0 && r.revolutions_per_day < 20.0, r.revolutions_per_day);
        FUZZ_CHECK(e.eccentricity >= 0.0 && e.eccentricity < 1.0, e.eccentricity);
        FUZZ_CHECK(e.inclination >= 0.0 && e.inclination <= M_PI + 1e-12, e.inclination);
        for (double angle : {e.node, e.perigee, e.mean_anomaly})
            FUZZ_CHECK(angle >= 0.0 && angle <= 2.0 * M_PI + 1e-12, angle);
        for (double v : {e.ndot, e.nddot, e.bstar, e.epoch_days}) FUZZ_CHECK(std::isfinite(v), v);
        FUZZ_CHECK(r.epoch_year >= 1957 && r.epoch_year <= 2099, r.epoch_year);
        FUZZ_CHECK(r.epoch_jd_fraction >= 0.0 && r.epoch_jd_fraction < 1.0, r.epoch_jd_fraction);
        for (unsigned char ch : r.name) FUZZ_CHECK(ch >= 0x20 && ch < 0x7f, ch);
    }
}

bool OneLine(const std::string& message) {
    return !message.empty() && message.find('\n') == std::string::npos;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 1) return 0;
    const ElementFileForm forms[3] = {ElementFileForm::OmmJson, ElementFileForm::OmmCsv,
                                      ElementFileForm::OmmXml};
    const ElementFileForm form = forms[data[0] % 3];
    const std::string text(reinterpret_cast<const char*>(data + 1), size - 1);
    std::vector<TleRecord> sets;
    std::string error;
    const bool whole = ParseOmmText({"omm", text, form}, sets, error);
    if (whole)
        CheckSets(sets);
    else
        FUZZ_CHECK(OneLine(error), error.size());
    std::vector<TleRecord> lenient;
    std::vector<TleSkipped> skipped;
    std::string lenient_error;
    if (!ParseOmmTextLenient({"omm", text, form}, lenient, skipped, lenient_error)) {
        FUZZ_CHECK(!whole, sets.size());
        FUZZ_CHECK(OneLine(lenient_error), lenient_error.size());
        return 0;
    }
    CheckSets(lenient);
    for (const TleSkipped& s : skipped) FUZZ_CHECK(OneLine(s.message), s.message.size());
    if (whole) {
        FUZZ_CHECK(skipped.empty(), skipped.size());
        FUZZ_CHECK(lenient.size() == sets.size(), lenient.size());
    }
    return 0;
}
