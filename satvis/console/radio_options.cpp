/*
 * Declares the radio column options and turns their texts into a RadioRequest. AddRadioOptions
 * binds the texts to the command line parser, which fills them; ParseRadioOptions then checks them
 * once it is known whether the command has an element set. Numbers stay texts until then, so that
 * a bad one is reported in the program's own one-line form.
 */
#include "console/radio_options.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>

namespace {

constexpr double HIGHEST_FREQUENCY_HZ = 1.0e12;  // 1 THz, beyond every radio band

int Bad(const std::string& message) {
    std::fprintf(stderr, "satvis: %s\n", message.c_str());
    return 2;
}

// The number must take up the whole text: 12x leaves the end pointer on x and is refused, as are
// infinities and NaN.
bool Number(const std::string& text, double& value) {
    if (text.empty()) return false;
    char* end = nullptr;
    value = std::strtod(text.c_str(), &end);
    return end != nullptr && *end == '\0' && std::isfinite(value);
}

}  // namespace

void AddRadioOptions(CLI::App* command, RadioOptionTexts& texts) {
    command->add_option("--frequency", texts.frequency,
                        "carrier frequency, Hz (437.8e6 or 437.8M): adds the Doppler shift, "
                        "positive while the satellite approaches");
    command->add_flag("--subpoint", texts.subpoint,
                      "adds the sub-satellite point: geodetic latitude, longitude and height");
    command->add_flag("--sunlight", texts.sunlight,
                      "adds whether the satellite is sunlit, the Sun's elevation at the site and "
                      "whether the site is dark");
    command->add_option("--dark-below", texts.dark_below,
                        "with --sunlight: the site is dark with the Sun below this elevation, deg "
                        "(default -6, the end of civil twilight)");
}

bool ParseFrequency(const std::string& text, double& hz) {
    std::string number = text;
    // The suffixes come off from the right: 437.8MHz becomes 437.8M, then 437.8 with a scale of
    // 1e6. A bare Hz is too short to be stripped and fails as a number.
    if (number.size() > 2 && number.compare(number.size() - 2, 2, "Hz") == 0)
        number.resize(number.size() - 2);
    double scale = 1.0;
    if (!number.empty()) {
        const char unit = number.back();
        if (unit == 'k' || unit == 'M' || unit == 'G') {
            scale = unit == 'k' ? 1.0e3 : unit == 'M' ? 1.0e6 : 1.0e9;
            number.pop_back();
        }
    }
    double value = 0.0;
    if (!Number(number, value)) return false;
    hz = value * scale;
    // A finite number can still overflow when scaled, as 1e308k does.
    return std::isfinite(hz);
}

int ParseRadioOptions(const std::string& command, const RadioOptionTexts& texts, bool with_tle,
                      RadioRequest& request) {
    // Reset first, so that a command without radio options leaves with the defaults.
    request = RadioRequest{};
    const bool any = !texts.frequency.empty() || texts.subpoint || texts.sunlight ||
                     !texts.dark_below.empty();
    if (!any) return -1;
    if (!with_tle)
        return Bad(command + ": --frequency, --subpoint, --sunlight and --dark-below need --tle");
    if (!texts.frequency.empty()) {
        double hz = 0.0;
        if (!ParseFrequency(texts.frequency, hz) || !(hz > 0.0 && hz <= HIGHEST_FREQUENCY_HZ))
            return Bad("--frequency: '" + texts.frequency +
                       "' is not a frequency above 0 and up to 1e12 Hz (such as 437.8e6 or 437.8M)");
        request.doppler = true;
        request.frequency_hz = hz;
    }
    request.subpoint = texts.subpoint;
    request.sunlight = texts.sunlight;
    if (!texts.dark_below.empty()) {
        // The limit only has a meaning for the darkness column, so it is refused alone instead of
        // being ignored.
        if (!texts.sunlight) return Bad("--dark-below needs --sunlight");
        if (!Number(texts.dark_below, request.dark_below_deg) ||
            !(request.dark_below_deg >= -90.0 && request.dark_below_deg <= 90.0))
            return Bad("--dark-below: '" + texts.dark_below + "' is not an elevation of -90 to 90 deg");
    }
    return -1;
}
