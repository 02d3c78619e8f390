// The families' tables: names unique, every selector value of a dispatcher
// in its table, and the placeholder names the dispatchers write.
#include "modem/parameter_names.h"

#include <gtest/gtest.h>

#include <set>
#include <string>

#include "channel/channel_tables.h"

TEST(ParameterNames, AreUniqueAndFindTheirEntry) {
    std::set<std::string_view> seen;
    for (const ParameterName& entry : AllParameterNames()) {
        EXPECT_TRUE(seen.insert(entry.name).second) << entry.name;
        EXPECT_EQ(FindParameterName(entry.name), &entry);
        EXPECT_TRUE(entry.array == 'A' || entry.array == 'V') << entry.name;
        EXPECT_GE(entry.index, 1);
        EXPECT_LE(entry.index, entry.array == 'A' ? 250 : 20);
        EXPECT_FALSE(entry.unit.empty()) << entry.name;
        EXPECT_FALSE(entry.read_by.empty()) << entry.name;
        for (char c : entry.name) EXPECT_TRUE((c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_');
    }
    EXPECT_EQ(FindParameterName("A[151]"), nullptr);
    EXPECT_EQ(FindParameterName("Noise_deviation"), nullptr);
}

TEST(ParameterNames, NamedExamples) {
    struct Case { const char* name; char array; int index; };
    const Case cases[] = {
        {"noise_deviation", 'A', 151}, {"window_width", 'A', 171}, {"sampling_step", 'A', 174},
        {"timing_offset", 'A', 131},   {"channel_type", 'V', 7},   {"decision_threshold", 'A', 191},
    };
    for (const Case& c : cases) {
        const ParameterName* entry = FindParameterName(c.name);
        ASSERT_NE(entry, nullptr) << c.name;
        EXPECT_EQ(entry->array, c.array);
        EXPECT_EQ(entry->index, c.index);
    }
    EXPECT_EQ(NamesOfEntry('A', 171), "window_width, modulation_parameter, limiter_level, sampling_span");
    EXPECT_EQ(NamesOfEntry('A', 250), "");
}

TEST(ModelFamilies, PlaceholdersAndKinds) {
    struct Case { const char* family; int value; const char* placeholder; bool model; };
    const Case cases[] = {
        {"radio channel type", 1, nullptr, true},  {"radio channel type", 8, "R08CZ", false},
        {"radio channel type", 9, "R08CB", false}, {"radio channel type", 25, "R08CR", false},
        {"fading model", 8, "R08CA", false},       {"synchronous detector", 0, nullptr, true},
        {"code type (KODER)", 3, "R08AF", false},  {"decoder type", 10, "R08BW", false},
        {"message source type (ISTINF)", 12, "R08BR", false},
        {"timing-error model", 10, "R08C9", false},
    };
    for (const Case& c : cases) {
        const ModelFamily* family = nullptr;
        for (const ModelFamily* f : AllModelFamilies())
            if (f->name == c.family) family = f;
        ASSERT_NE(family, nullptr) << c.family;
        const char* placeholder = family->PlaceholderOf(c.value);
        if (c.placeholder) {
            ASSERT_NE(placeholder, nullptr);
            EXPECT_STREQ(placeholder, c.placeholder);
        } else {
            EXPECT_EQ(placeholder, nullptr);
        }
        EXPECT_EQ(family->IsModel(c.value), c.model);
    }
    EXPECT_EQ(ChannelFamily().Find(26), nullptr);
    EXPECT_EQ(ChannelFamily().Find(0), nullptr);
}

TEST(ChannelTable, LimiterInstants) {
    RealParams A{};
    A[171] = Store6(2.5L);
    A[174] = Store6(1.0L);  // 2.5 + 1 = 3.5: halves to the even 4
    int64_t n = -1;
    ASSERT_TRUE(LimiterSamples(A, n));
    EXPECT_EQ(n, 4);
    EXPECT_EQ(LimiterInstants(A), 4.0L);
    A[174] = Store6(0.0L);
    EXPECT_FALSE(LimiterSamples(A, n));
    EXPECT_EQ(LimiterInstants(A), 0.0L);
    A[171] = Store6(-5.0L);
    A[174] = Store6(1.0L);
    ASSERT_TRUE(LimiterSamples(A, n));
    EXPECT_EQ(n, 0);
}
