/*
 * Checks that ProcessorsOfCpuMax turns a quota and period into a processor count rounded up, and
 * gives no value for text without a usable quota.
 */
#include "platform/system/processors.h"

#include <gtest/gtest.h>

#include <optional>

namespace platform {
namespace {

TEST(Processors, ACpuQuotaCountsTheProcessorsItAllowsRoundedUp) {
    struct Case {
        const char* text;
        std::optional<int32_t> processors;
    };
    // A quota of 150000 in a period of 100000 is 1.5 processors, hence 2; 50000 is half of one,
    // hence 1.
    const Case cases[] = {
        {"100000 100000\n", 1},         {"150000 100000", 2},        {"50000 100000", 1}, {"400000 100000\n", 4},
        {"max 100000\n", std::nullopt}, {"-1 100000", std::nullopt},  // no quota, in v2 and v1 form
        {"0 100000", std::nullopt},     {"100000", std::nullopt},    {"", std::nullopt},  {"1x 100000", std::nullopt},
        {"100000 0", std::nullopt},
    };
    for (const Case& c : cases) EXPECT_EQ(ProcessorsOfCpuMax(c.text), c.processors) << '"' << c.text << '"';
}

}  // namespace
}  // namespace platform
