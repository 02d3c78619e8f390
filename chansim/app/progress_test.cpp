#include "app/progress.h"

#include <gtest/gtest.h>

#include <string>

namespace {

TEST(Progress, DurationTexts) {
    const std::pair<long double, const char*> cases[] = {
        {0.0L, "0 s"},           {59.4L, "59 s"},         {59.6L, "1 min 0 s"},
        {3599.0L, "59 min 59 s"}, {3600.0L, "1 h 0 min"}, {12345.0L, "3 h 25 min"},
    };
    for (const auto& c : cases) {
        char text[48];
        DurationText(c.first, text, sizeof text);
        EXPECT_EQ(std::string(text), c.second) << static_cast<double>(c.first);
    }
}

}  // namespace
