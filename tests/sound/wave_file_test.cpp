/*
 * Feeds hand-built RIFF images to `ParseWaveFile` and checks the format record and sample bytes it
 * returns, or that it returns nothing for a broken file.
 */
#include <gtest/gtest.h>

#include "host/sound/wave_file.h"
#include "tests/sound/wave_fixtures.h"

namespace zent::test {
namespace {

TEST(WaveFileTest, FindsTheChunksPastOthersAndReadsTheFormat) {
    const std::string data = TonePcm(10);
    // The LIST body is 13 bytes and `Chunk` adds no pad byte, so the format mark lies at an odd
    // offset and must still be found.
    const std::string file = RiffWave(Chunk("LIST", "INFOsomething") + Chunk("fmt ", PcmFormatBody()) +
                                      Chunk("fact", "1234") + Chunk("data", data));
    const std::optional<WaveFile> wave = ParseWaveFile(file);
    ASSERT_TRUE(wave);
    EXPECT_EQ(wave->format.formatTag, 1);
    EXPECT_EQ(wave->format.channels, 2);
    EXPECT_EQ(wave->format.samplesPerSecond, 44100u);
    EXPECT_EQ(wave->format.bitsPerSample, 16);
    EXPECT_EQ(std::string(wave->data.begin(), wave->data.end()), data);
}

TEST(WaveFileTest, BrokenFilesGiveNothing) {
    // A good format record shared by the cases, so that those using it fail only for the reason
    // they name.
    const std::string format = Chunk("fmt ", PcmFormatBody());
    struct Case {
        const char* what;
        std::string bytes;
    };
    const Case cases[] = {
        {"no fmt mark", RiffWave(Chunk("data", "abcd"))},
        {"no data mark", RiffWave(format)},
        {"data length cut off", RiffWave(format) + "da" + "ta" + "\x04"},
        {"format record too short", RiffWave(Chunk("fmt ", "\x01\x00") + Chunk("data", "abcd"))},
        // The data mark is searched only after the format record.
        {"data only before fmt", RiffWave(Chunk("data", "abcd") + format)},
    };
    for (const Case& c : cases) EXPECT_FALSE(ParseWaveFile(c.bytes)) << c.what;
}

TEST(WaveFileTest, LengthsPastTheEndAreCutToTheFile) {
    std::string file = RiffWave(Chunk("fmt ", PcmFormatBody()));
    file += "data";
    // The samples start at byte 44, and 44 + 0xFFFFFFF0 would wrap round to 28 in 32 bits. The
    // length has to be cut to the 8 bytes that follow.
    PutU32(file, 0xFFFFFFF0u);
    file += "abcdefgh";
    const std::optional<WaveFile> wave = ParseWaveFile(file);
    ASSERT_TRUE(wave);
    EXPECT_EQ(wave->data.size(), 8u);
}

TEST(WaveFileTest, AnOverlongFormatChunkIsCutAndTheDataStillFound) {
    std::string body = PcmFormatBody();
    PutU16(body, 300);  // claims 300 codec bytes
    // The filler contains no chunk mark, so a search for the data cannot stop inside it.
    body += std::string(300, '\x7f');
    const std::optional<WaveFile> wave = ParseWaveFile(RiffWave(Chunk("fmt ", body) + Chunk("data", "abcd")));
    ASSERT_TRUE(wave);
    EXPECT_LE(wave->format.extra.size(), kMaxWaveFormatBytes);
    EXPECT_EQ(std::string(wave->data.begin(), wave->data.end()), "abcd");
}

}  // namespace
}  // namespace zent::test
