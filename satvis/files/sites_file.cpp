/*
 * Reads ground sites from single texts and from a file of one site a line, and checks the gathered
 * list. Both readers cut off the name, trim it and check it by the same rules, then leave the
 * coordinates to ParseSite; the first fault ends the work with a reason in error. Names are
 * compared only in CheckSites, so it has to run after all sites are gathered.
 */
#include "files/sites_file.h"

#include "base/input_text.h"

namespace {

// A \r is dropped at the end only, which takes care of files with CRLF line ends. A blank text
// gives an empty one.
std::string Trim(const std::string& s) {
    size_t a = 0, b = s.size();
    while (a < b && (s[a] == ' ' || s[a] == '\t')) ++a;
    while (b > a && (s[b - 1] == ' ' || s[b - 1] == '\t' || s[b - 1] == '\r')) --b;
    return s.substr(a, b - a);
}

bool GoodName(const std::string& name, std::string& error) {
    if (name.empty() || name.size() > SITE_NAME_LIMIT) {
        error = "a site name has 1 to 40 characters";
        return false;
    }
    // Unsigned, so that bytes from 0x80 up, as in UTF-8 names, are not taken for negative values
    // below 0x20.
    for (unsigned char ch : name)
        if (ch < 0x20 || ch == 0x7f || ch == ',' || ch == '=') {
            error = "a site name holds no comma, '=' or control character";
            return false;
        }
    return true;
}

}  // namespace

bool ParseNamedSite(const std::string& text, ScheduleSite& site, std::string& error) {
    const size_t equals = text.find('=');
    std::string coordinates = text;
    site.name = text;
    if (equals != std::string::npos) {
        site.name = Trim(text.substr(0, equals));
        coordinates = text.substr(equals + 1);
        if (!GoodName(site.name, error)) {
            error = "'" + text + "': " + error;
            return false;
        }
    } else if (text.size() > SITE_NAME_LIMIT || !GoodName(text, error)) {
        // An unnamed site is named by its text; a long one must be named.
        error = "";
        site.name = text.substr(0, SITE_NAME_LIMIT);
    }
    return ParseSite(coordinates, site.site, error);
}

bool ReadSitesFile(const std::string& path, std::vector<ScheduleSite>& sites, std::string& error) {
    std::string text;
    if (!ReadInputText(InputFile{path, "sites file", SITES_FILE_BYTES_AT_MOST}, text, error)) return false;
    int number = 0;
    // sites may already hold entries, so an empty file is told by a size that has not grown. Sites
    // read before a faulty line stay in the list.
    const std::size_t first = sites.size();
    for (const std::string& line : InputLines(text)) {
        ++number;
        const std::string t = Trim(line);
        if (t.empty() || t[0] == '#') continue;
        const std::string where = path + ", line " + std::to_string(number) + ": ";
        if (sites.size() >= SITES_LIMIT) {
            error = where + "more than 1000 sites";
            return false;
        }
        const size_t comma = t.find(',');
        if (comma == std::string::npos) {
            error = where + "not NAME,LAT,LON,HEIGHT_M";
            return false;
        }
        ScheduleSite site;
        site.name = Trim(t.substr(0, comma));
        std::string reason;
        if (!GoodName(site.name, reason) || !ParseSite(t.substr(comma + 1), site.site, reason)) {
            error = where + reason;
            return false;
        }
        sites.push_back(site);
    }
    if (sites.size() == first) {
        error = path + ": no site in the file";
        return false;
    }
    return true;
}

// Compares each pair once; the size test comes first and keeps that to 499,500 comparisons at
// most.
bool CheckSites(const std::vector<ScheduleSite>& sites, std::string& error) {
    if (sites.size() > SITES_LIMIT) {
        error = "more than 1000 sites";
        return false;
    }
    for (std::size_t a = 0; a < sites.size(); ++a)
        for (std::size_t b = a + 1; b < sites.size(); ++b)
            if (sites[a].name == sites[b].name) {
                error = "two sites are named '" + sites[a].name + "'";
                return false;
            }
    return true;
}
