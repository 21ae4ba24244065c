#include <gtest/gtest.h>

#include <cstddef>

#include "platform/system/system_libraries.h"

namespace {

// A feature whose library is not installed finds no entries, and the program goes on.
TEST(SystemLibraries, AMissingLibraryOrEntryLeavesTheFeatureWithout) {
    const platform::SystemLibraries missing{"libc.so.6", "libzent-not-installed.so.0"};
    EXPECT_FALSE(missing.Loaded());
    EXPECT_EQ(missing.Entry("strlen"), nullptr);
    const platform::SystemLibraries present{"libc.so.6"};
    ASSERT_TRUE(present.Loaded());
    size_t (*length)(const char*) = nullptr;
    EXPECT_TRUE(present.Find("strlen", length));
    EXPECT_EQ(length("four"), 4u);
    EXPECT_FALSE(present.Find("zent_no_such_entry", length));
    EXPECT_EQ(length, nullptr);
}

}  // namespace
