#include "app/sweep_plot.h"

#include <gtest/gtest.h>

#include <string>

#include "modem/parameter_names.h"

namespace {

// The x-axis label of a parameter sweep says what the model tables say of
// the entry: its meaning and unit where it has one name in every model, the
// entry alone where models read it differently or it has no name.
TEST(SweepPlot, AxisLabelOfEveryEntryComesFromTheTables) {
    for (const ParameterName& entry : AllParameterNames()) {
        const std::string text = EntryText(entry);
        const bool one_meaning = NamesOfEntry(entry.array, entry.index) == entry.name;
        const std::string expected =
            one_meaning ? text + ", " + std::string(entry.meaning) + " (" + std::string(entry.unit) + ")"
                        : text;
        EXPECT_EQ(AxisLabel(text), expected) << entry.name;
    }
    EXPECT_EQ(AxisLabel("A[131]"), "A[131], constant timing offset (negative: early) (symbol durations)");
    EXPECT_EQ(AxisLabel("V[7]"), "V[7], radio channel type (selector)");
    // Read as the window width, the modulation parameter or the sampling
    // span by the channel types: no one meaning.
    EXPECT_EQ(AxisLabel("A[171]"), "A[171]");
    EXPECT_EQ(AxisLabel("A[250]"), "A[250]");
    EXPECT_EQ(AxisLabel("NS"), "NS, channel symbols per word");
    EXPECT_EQ(AxisLabel("IX"), "IX, seed");
    // Asked for by a name: that name, its meaning and unit, though other
    // models read the entry under other names.
    const ParameterName* width = FindParameterName("window_width");
    ASSERT_NE(width, nullptr);
    EXPECT_EQ(AxisLabel(EntryText(*width), "window_width"),
              EntryText(*width) + " window_width, " + std::string(width->meaning) + " (" +
                  std::string(width->unit) + ")");
    EXPECT_EQ(AxisLabel("A[131]", "window_width"),
              "A[131], constant timing offset (negative: early) (symbol durations)");
}

}  // namespace
