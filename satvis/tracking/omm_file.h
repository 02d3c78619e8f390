// Orbit mean-element messages (OMM) of the SGP4 theory, read beside the
// two- and three-line element sets: the same fields under the names of the
// message, in the three forms catalogues publish them in:
//   JSON  an array of objects (or one object), numbers as JSON numbers or as
//         text ("15.5"), as both kinds of catalogue write them;
//   CSV   a header line of field names, then one line per satellite
//         (RFC 4180 quoting: a name with a comma is in double quotes);
//   XML   the message's XML form: each <segment> holds <metadata>, and
//         <data> with <meanElements> and <tleParameters>, whose child
//         elements are the fields (namespace prefixes and COMMENT elements
//         are passed over; a document type declaration is refused).
// Fields read (all others are ignored):
//   NORAD_CAT_ID (0 .. 999999999, so beyond the five digits of a two-line
//   set), OBJECT_NAME, OBJECT_ID, EPOCH (UTC, YYYY-MM-DDTHH:MM:SS[.f] or
//   YYYY-DDDTHH:MM:SS[.f], an optional Z; years 1957 .. 2099), MEAN_MOTION
//   (rev/day), ECCENTRICITY, INCLINATION, RA_OF_ASC_NODE, ARG_OF_PERICENTER,
//   MEAN_ANOMALY (deg), BSTAR (1/earth radii), MEAN_MOTION_DOT (rev/day^2)
//   and MEAN_MOTION_DDOT (rev/day^3) as the two-line set holds them; and,
//   where given, EPHEMERIS_TYPE (0, 2 or 3: elements of SGP4/SDP4),
//   MEAN_ELEMENT_THEORY (SGP4 or SGP/SGP4), REF_FRAME (TEME), CENTER_NAME
//   (EARTH) and TIME_SYSTEM (UTC), ELEMENT_SET_NO and REV_AT_EPOCH. Every
//   number is checked for its form and for the range the two-line set
//   allows; a bad field, a field out of range or one missing gives one
//   message naming the file, the line (CSV, XML) or the record (JSON,
//   counted from 1), the field and the reason, e.g.
//     iss.json, record 2: MEAN_MOTION 25.3 is outside 0 .. 20 revolutions a day (exclusive)
//   as does a record of the wrong shape (a JSON item that is no object, a
//   CSV row with another number of fields than the header, an XML segment
//   with a field given twice or an element inside a field). The strict
//   reading stops at the first; the lenient one leaves that record out and
//   reads on. Text that cannot be read in its form at all (JSON or XML that
//   is not well-formed, a CSV quote that does not end) is refused by both.
#pragma once

#include <string>
#include <vector>

#include "tracking/tle_file.h"

enum class ElementFileForm { Tle, OmmJson, OmmCsv, OmmXml };

// The form of a file's text, from its first characters: '<' is XML; '[' or
// '{' followed by '{', '"', ']' or '}' is JSON; a first line whose
// comma-separated names include EPOCH or NORAD_CAT_ID is CSV; anything else
// is read as element sets.
ElementFileForm ElementFileFormOf(const std::string& text);

// Reads the element sets of a file in any of the four forms (ReadTleFile
// for two- and three-line sets). False, with error set to the one-line
// message, on the first fault; sets is then to be ignored.
bool ReadElementSetFile(const std::string& path, const TleReadOptions& options,
                        std::vector<TleRecord>& sets, std::string& error);

// ReadElementSetFile that leaves out each damaged set with a note
// (ReadTleFileLenient, ParseOmmTextLenient).
bool ReadElementSetFileLenient(const std::string& path, const TleReadOptions& options,
                               std::vector<TleRecord>& sets, std::vector<TleSkipped>& skipped,
                               std::string& error);

// OMM text in one of the three OMM forms; file names the source in the
// messages.
struct OmmText {
    const std::string& file;
    const std::string& text;
    ElementFileForm form;
};

// The element sets of OMM text.
bool ParseOmmText(const OmmText& omm, std::vector<TleRecord>& sets, std::string& error);
// The same, leaving out each damaged record with one entry of skipped (its
// line, 0 for JSON; the message the strict reading gives; its NORAD_CAT_ID
// and OBJECT_NAME where they read). False, with error set, when the text
// cannot be read in its form or holds no sound record (error is then the
// first record's fault, or "no element set in the file").
bool ParseOmmTextLenient(const OmmText& omm, std::vector<TleRecord>& sets, std::vector<TleSkipped>& skipped,
                         std::string& error);
