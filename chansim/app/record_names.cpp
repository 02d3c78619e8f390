/*
 * Turns a record name the reader would ignore into a refusal text that offers the nearest known
 * names. The asked name and the known names are folded alike and ranked by edit distance, but a
 * name that is known once folded, and the record a common word stands for, go ahead of that
 * ranking. The check of an assignment relies on the reader's own parsing of the name and builds
 * suggestions only when that parsing says the name is ignored.
 */
#include "app/record_names.h"

#include <algorithm>
#include <cctype>

#include "modem/parameter_names.h"
#include "engine/record_values.h"

namespace {

// The cast to unsigned char is needed because toupper is undefined for a negative char.
std::string Folded(const std::string& name) {
    std::string f;
    for (char c : name) {
        if (c == ' ' || c == '\t' || c == '\r' || c == '\n') continue;
        f += static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    }
    return f;
}

// Words a user may write for a record, and the record they mean.
struct Alias {
    const char* word;
    const char* name;
};
const Alias kAliases[] = {{"SEED", "IX"},   {"SIGMA", "A[151]"}, {"NOISE", "A[151]"},
                          {"BLOCKS", "M"},  {"N", "NS"},         {"K", "JU"}};

// The order here settles ties in the ranking, so moving a group changes which names are suggested.
std::vector<std::string> KnownNames() {
    std::vector<std::string> names = {"JU", "NS", "M", "IX"};
    for (int i = 1; i <= 20; ++i) names.push_back("V[" + std::to_string(i) + "]");
    for (int i = 1; i <= 250; ++i) names.push_back("A[" + std::to_string(i) + "]");
    for (int i = 1; i <= 20; ++i) names.push_back("B[" + std::to_string(i) + "]");
    // The entries' names of the model tables are known names too.
    for (const ParameterName& p : AllParameterNames()) names.emplace_back(p.name);
    return names;
}

// Keeps a single row of the distance table; diagonal saves the old row[j - 1], which is
// overwritten before it is needed. V[21] to V[1] costs 1, one deletion.
size_t EditDistance(const std::string& a, const std::string& b) {
    std::vector<size_t> row(b.size() + 1);
    for (size_t j = 0; j <= b.size(); ++j) row[j] = j;
    for (size_t i = 1; i <= a.size(); ++i) {
        size_t diagonal = row[0];
        row[0] = i;
        for (size_t j = 1; j <= b.size(); ++j) {
            const size_t above = row[j];
            row[j] = std::min({row[j] + 1, row[j - 1] + 1, diagonal + (a[i - 1] != b[j - 1])});
            diagonal = above;
        }
    }
    return row[b.size()];
}

}  // namespace

std::vector<std::string> NearestRecordNames(const std::string& name, size_t count) {
    std::vector<std::string> out;
    // Passes over repeats and anything beyond count, so the steps below may offer a name twice, as
    // happens with A[151] when a[151] is asked.
    auto add = [&](const std::string& n) {
        if (out.size() < count && std::find(out.begin(), out.end(), n) == out.end())
            out.push_back(n);
    };
    const std::string near = NearKnownName(name.data(), static_cast<int>(name.size()));
    if (!near.empty()) add(near);
    const std::string folded = Folded(name);
    for (const Alias& a : kAliases)
        if (folded == a.word) add(a.name);
    const std::vector<std::string> known = KnownNames();
    std::vector<std::pair<size_t, size_t>> ranked;  // distance, place
    // Both sides folded alike, so that the tables' lower-case names are near
    // their own spelling in another case.
    for (size_t i = 0; i < known.size(); ++i)
        ranked.push_back({EditDistance(folded, Folded(known[i])), i});
    // The place is the second member of the pair, so equal distances keep the order of KnownNames.
    std::stable_sort(ranked.begin(), ranked.end());
    for (const auto& r : ranked) add(known[r.second]);
    return out;
}

std::string CommandLineNameProblem(const std::string& assignment) {
    AssignmentName record;
    // Text in which no name can be parsed gets no complaint here either.
    if (!NameOfAssignment(assignment, record) || !record.ignored) return std::string();
    std::string list;
    for (const std::string& n : NearestRecordNames(record.name))
        list += (list.empty() ? "" : ", ") + n;
    return "no record is named \"" + record.printable +
           "\" (names are exact); the nearest known names are " + list;
}
