// The options of the radio columns of passes and track on an element set:
//   --frequency F    the carrier, Hz (437.8e6, or with k, M or G: 437.8M),
//                    adds the Doppler shift
//   --subpoint       adds the sub-satellite point
//   --sunlight       adds whether the satellite is sunlit, the Sun's
//                    elevation at the site and whether the site is dark
//   --dark-below D   the Sun's elevation below which the site is dark, deg
//                    (default -6, the end of civil twilight)
#pragma once

#include <string>

#include <CLI/CLI.hpp>

#include "tracking/radio.h"

struct RadioOptionTexts {
    std::string frequency;
    bool subpoint = false;
    bool sunlight = false;
    std::string dark_below;
};

void AddRadioOptions(CLI::App* command, RadioOptionTexts& texts);

// Checks the texts and fills request; -1 to go on, or 2 after one line on
// standard error. with_tle: the command is on an element set (the options
// need one).
int ParseRadioOptions(const std::string& command, const RadioOptionTexts& texts, bool with_tle,
                      RadioRequest& request);

// A frequency in Hz: a finite number, optionally followed by k, M or G and
// by "Hz"; false for anything else.
bool ParseFrequency(const std::string& text, double& hz);
