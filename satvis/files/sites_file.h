// Ground sites for the real-satellite commands: the --site texts
// "LAT,LON,HEIGHT_M" or "NAME=LAT,LON,HEIGHT_M", and a sites file of one
// site a line, "NAME,LAT,LON,HEIGHT_M" (blank lines and lines that begin
// with '#' are skipped). A name is 1 to 40 printable characters without a
// comma or '='; a site given without one is named by its text. Names are
// unique within a run.
#pragma once

#include <string>
#include <vector>

#include "files/schedule_writer.h"

constexpr int SITE_NAME_LIMIT = 40;
constexpr std::size_t SITES_LIMIT = 1000;

// One --site text. False with a one-line reason.
bool ParseNamedSite(const std::string& text, ScheduleSite& site, std::string& error);

// Appends the sites of the file. False with a one-line message naming the
// file and the line.
bool ReadSitesFile(const std::string& path, std::vector<ScheduleSite>& sites, std::string& error);

// False with a message when two sites share a name or there are too many.
bool CheckSites(const std::vector<ScheduleSite>& sites, std::string& error);
