/*
 * Turns an assignment text into a config record, then classifies it to describe its name.
 */
#include "engine/record_values.h"

#include "engine/config.h"

bool NameOfAssignment(const std::string& text, AssignmentName& out) {
    ConfigRecord record;
    // On failure out keeps its earlier contents.
    if (!RecordFromAssignment(text, record)) return false;
    RecordMeaning meaning;
    ClassifyRecord(record, meaning);
    out.name.assign(record.name, static_cast<size_t>(record.name_length));
    out.printable = PrintableName(record.name, record.name_length);
    out.ignored = meaning.kind == RecordKind::kIgnored;
    return true;
}
