/*
 * Checks the save stream's byte format and its handling of bad input by passing one small record
 * through the same transfer function in both directions. The round trip feeds the written bytes to
 * a reading stream, while the damage cases read hand-made bytes and check which fields survive.
 * The last test fills a write buffer until one more integer becomes a fatal error.
 */
#include "host/core/state/save_stream.h"

#include <gtest/gtest.h>

#include <string>

#include "tests/interpreter/script_fixture.h"

namespace zent::test {
namespace {

using namespace std::string_literals;

// A record of a few fields, transferred the one way both directions go.
struct SmallRecord {
    int32_t a = 0;
    std::string name;
    int32_t b = 0;
    std::string empty;
};

// The order of these calls is the byte layout, so a field moved here moves for writing and reading
// alike.
void Transfer(SaveStream& stream, SmallRecord& r, size_t maxLength = kUnboundedString) {
    stream.Int(r.a);
    stream.String(r.name, maxLength);
    stream.Int(r.b);
    stream.String(r.empty, maxLength);
}

TEST(SaveStreamTest, WritesLittleEndianIntegersAndTerminatedStrings) {
    SmallRecord record{-2, "\x82\xA0z", 0x01020304, ""};
    SaveStream stream = SaveStream::ForWriting();
    Transfer(stream, record);
    // The s suffix keeps the embedded NULs in the expected bytes; the final one is all that the
    // empty string takes.
    EXPECT_EQ(std::string(stream.Bytes()), "\xFE\xFF\xFF\xFF\x82\xA0z\0\x04\x03\x02\x01\0"s);
}

TEST(SaveStreamTest, ReadingBackGivesTheSameRecord) {
    SmallRecord written{-2147483647 - 1, std::string(300, 'x'), 2147483647, ""};
    SaveStream out = SaveStream::ForWriting();
    Transfer(out, written);
    SaveStream in = SaveStream::ForReading(std::string(out.Bytes()));
    // Stale values show that reading replaces every field, even with an empty string.
    SmallRecord read{7, "old", 7, "old"};
    Transfer(in, read);
    EXPECT_EQ(read.a, written.a);
    EXPECT_EQ(read.name, written.name);
    EXPECT_EQ(read.b, written.b);
    EXPECT_EQ(read.empty, "");
    EXPECT_EQ(in.Damage(), StreamDamage::None);
    EXPECT_TRUE(in.AtEnd());
}

TEST(SaveStreamTest, RewindStartsTheNextRecordAtTheBufferStart) {
    SaveStream stream = SaveStream::ForWriting();
    int32_t value = 5;
    stream.Int(value);
    stream.Rewind();
    stream.Int(value);
    // Without the rewind the two integers would take 8 bytes.
    EXPECT_EQ(stream.Size(), 4u);
}

struct DamageCase {
    // Becomes part of the test's name, so it must be unique and hold only letters, digits and
    // underscores.
    const char* name;
    std::string bytes;
    // Counts the terminator: with 4, "abc" and its NUL fit, while "abcd" is too long.
    size_t maxLength;
    StreamDamage damage;
    int32_t a;
    std::string text;
};

class SaveStreamDamageTest : public ::testing::TestWithParam<DamageCase> {};

// What was read before the damage stays; what follows it is 0 and "".
TEST_P(SaveStreamDamageTest, ReadingStopsWithoutOverrunning) {
    const DamageCase& c = GetParam();
    SaveStream in = SaveStream::ForReading(c.bytes);
    SmallRecord read{9, "old", 9, "old"};
    Transfer(in, read, c.maxLength);
    EXPECT_EQ(in.Damage(), c.damage);
    EXPECT_EQ(read.a, c.a);
    EXPECT_EQ(read.name, c.text);
    // Holds for the undamaged case too, whose bytes for b are zeros.
    EXPECT_EQ(read.b, 0);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, SaveStreamDamageTest,
    ::testing::Values(DamageCase{"empty", "", 16, StreamDamage::Truncated, 0, ""},
                      DamageCase{"int_cut", "\x01\x02\x03"s, 16, StreamDamage::Truncated, 0, ""},
                      DamageCase{"string_without_terminator", "\x01\0\0\0abc"s, 16, StreamDamage::Truncated, 1, "abc"},
                      DamageCase{"string_at_its_bound", "\x01\0\0\0abcd"s, 4, StreamDamage::StringTooLong, 1, "abcd"},
                      DamageCase{"string_one_below_its_bound", "\x01\0\0\0abc\0\0\0\0\0\0"s, 4, StreamDamage::None, 1,
                                 "abc"}),
    [](const auto& info) { return info.param.name; });

class SaveStreamLimitTest : public ScriptFixture {};

TEST_F(SaveStreamLimitTest, AWriteThatWouldFillTheBufferIsAnErrorAndStoresNothing) {
    SaveStream stream = SaveStream::ForWriting();
    // With its NUL the string leaves room for exactly one integer, which would fill the buffer.
    std::string big(kSaveStreamBufferSize - 5, 'x');
    stream.String(big);
    int32_t value = 1;
    FatalReport report = ExpectFatal([&] { stream.Int(value); });
    EXPECT_EQ(report.caption, "エラー");
    EXPECT_EQ(report.text.substr(0, report.text.find('\n')), "セーブデータが大きすぎます");
    // Still the string's size - 5 characters plus its NUL, so the refused integer left nothing
    // behind.
    EXPECT_EQ(stream.Size(), kSaveStreamBufferSize - 4);
}

}  // namespace
}  // namespace zent::test
