/*
 * Builds sound files in memory and checks what the WAVE, Ogg Vorbis and MP3 decoders make of them,
 * good and damaged. Put and Tag write single fields, FormatChunk and the extension helpers a
 * format record, and Riff the container; As16 turns decoded bytes back into samples to compare.
 * ADPCM input comes from a small encoder here or from hand-made blocks. Ogg input comes from
 * VorbisEncoder, which loads the system's libraries at run time, and its tests skip when those are
 * absent. HeadThenNothing adds a long empty tail and counts reads, to bound the work of an open.
 */
#include <dlfcn.h>
#include <gtest/gtest.h>
#include <ogg/ogg.h>
#include <vorbis/codec.h>

#include <algorithm>
#include <cmath>
#include <csignal>
#include <cstring>
#include <string>
#include <vector>

#include "platform/sound/sound_decoders.h"
#include "platform/system/end_signals.h"

namespace platform {
namespace {

using Bytes = std::vector<uint8_t>;

// Appends the low `n` bytes of `v`, lowest first as RIFF stores numbers; higher bytes are dropped.
void Put(Bytes& b, uint32_t v, int n) {
    for (int i = 0; i < n; ++i) b.push_back(uint8_t(v >> (8 * i)));
}
// Reads exactly four characters, so a shorter id needs its trailing space, as in "fmt ".
void Tag(Bytes& b, const char* t) {
    for (int i = 0; i < 4; ++i) b.push_back(uint8_t(t[i]));
}

Bytes FormatChunk(uint16_t tag, uint16_t channels, uint32_t rate, uint16_t bits, uint16_t blockAlign,
                  const Bytes& extra = {}) {
    Bytes f;
    Put(f, tag, 2);
    Put(f, channels, 2);
    Put(f, rate, 4);
    // The average bytes a second: 22050 Hz with 4-byte blocks gives 88200.
    Put(f, rate * blockAlign, 4);
    Put(f, blockAlign, 2);
    Put(f, bits, 2);
    // Plain PCM (tag 1) without an extension ends after 16 bytes. Other tags get the 2-byte
    // extension size even when it is 0, so their record has at least 18 bytes.
    if (!extra.empty() || tag != 1) {
        Put(f, uint32_t(extra.size()), 2);
        f.insert(f.end(), extra.begin(), extra.end());
    }
    return f;
}

// Chunks in order: (id, body, size written in the header).
struct Chunk {
    const char* id;
    Bytes body;
    // When set, goes into the chunk header in place of the body's true length, for files that
    // state a wrong size.
    std::optional<uint32_t> statedSize = std::nullopt;
};
Bytes Riff(const std::vector<Chunk>& chunks) {
    Bytes b;
    Tag(b, "RIFF");
    // A placeholder; the real size is written over it once the chunks are in.
    Put(b, 0, 4);
    Tag(b, "WAVE");
    for (const Chunk& c : chunks) {
        Tag(b, c.id);
        Put(b, c.statedSize.value_or(uint32_t(c.body.size())), 4);
        b.insert(b.end(), c.body.begin(), c.body.end());
        // Chunks start on even offsets. The pad byte is not counted in the chunk's own size but is
        // counted in the RIFF size below.
        if (c.body.size() % 2) b.push_back(0);
    }
    uint32_t riffSize = uint32_t(b.size() - 8);
    // Copied in the machine's own byte order, which matches the file's on a little-endian machine;
    // As16 expects the same.
    std::memcpy(&b[4], &riffSize, 4);
    return b;
}

Bytes Samples16(const std::vector<int16_t>& s) {
    Bytes b;
    for (int16_t v : s) Put(b, uint16_t(v), 2);
    return b;
}
std::vector<int16_t> As16(const Bytes& b) {
    std::vector<int16_t> s(b.size() / 2);
    std::memcpy(s.data(), b.data(), s.size() * 2);
    return s;
}

TEST(SoundWaveDecoder, PcmComesOutAsStoredPastOtherAndOddSizedChunks) {
    Bytes pcm = Samples16({1, -1, 300, -300, 32767, -32768});
    // The 5-byte LIST body is followed by a pad byte, so the data chunk is found only by a reader
    // that steps over 6 bytes.
    Bytes file = Riff({{"fmt ", FormatChunk(1, 2, 22050, 16, 4)}, {"LIST", Bytes(5, 'x')}, {"data", pcm}});
    DecodeResult r = DecodeSoundFile(file);
    ASSERT_TRUE(r.sound) << r.error;
    EXPECT_EQ(r.sound->format, (PcmFormat{2, 22050, 16}));
    EXPECT_EQ(r.sound->pcm, pcm);
}

TEST(SoundWaveDecoder, DataLongerThanTheFileIsCutAndAPartialBlockDropped) {
    Bytes file = Riff({{"fmt ", FormatChunk(1, 1, 8000, 8, 1)}, {"data", {1, 2, 3}, 1000}});
    DecodeResult r = DecodeWaveFile(file);
    ASSERT_TRUE(r.sound) << r.error;
    EXPECT_EQ(r.sound->pcm.size(), 4u) << "three bytes and the pad byte the writer added";
    // Seven bytes hold one whole 4-byte stereo block; the other three are dropped.
    Bytes stereo = Riff({{"fmt ", FormatChunk(1, 2, 8000, 16, 4)}, {"data", Bytes(7, 0)}});
    EXPECT_EQ(DecodeWaveFile(stereo).sound->pcm.size(), 4u);
}

TEST(SoundWaveDecoder, MalformedFilesGiveErrors) {
    Bytes good = Riff({{"fmt ", FormatChunk(1, 1, 8000, 8, 1)}, {"data", Bytes(16, 0x80)}});
    struct Case {
        const char* what;
        Bytes file;
    } cases[] = {
        {"empty", {}},
        {"no data chunk", Riff({{"fmt ", FormatChunk(1, 1, 8000, 8, 1)}})},
        {"short fmt", Riff({{"fmt ", Bytes(10, 0)}, {"data", Bytes(4, 0)}})},
        {"nine channels", Riff({{"fmt ", FormatChunk(1, 9, 8000, 16, 18)}, {"data", Bytes(36, 0)}})},
        {"rate zero", Riff({{"fmt ", FormatChunk(1, 1, 0, 16, 2)}, {"data", Bytes(12, 0)}})},
        {"unknown tag", Riff({{"fmt ", FormatChunk(0x31, 1, 8000, 0, 65)}, {"data", Bytes(65, 0)}})},
        {"12-bit pcm", Riff({{"fmt ", FormatChunk(1, 1, 8000, 12, 2)}, {"data", Bytes(12, 0)}})},
    };
    for (const Case& c : cases) {
        DecodeResult r = DecodeWaveFile(c.file);
        EXPECT_FALSE(r.sound) << c.what;
        EXPECT_FALSE(r.error.empty()) << c.what;
    }
    for (size_t cut = 0; cut < good.size(); ++cut)  // every truncation parses or fails cleanly
        DecodeWaveFile(std::span(good).first(cut));
}

// An extensible record's extension naming `speakers`, its sub-format 16-bit integer PCM.
Bytes SpeakerExtension(uint32_t speakers) {
    // 22 bytes in all: the valid bits, the mask, then the 16-byte sub-format id made of tag 1 and
    // its fixed tail.
    Bytes extra;
    Put(extra, 16, 2);
    Put(extra, speakers, 4);
    Put(extra, 1, 2);
    for (uint8_t b : {0x00, 0x00, 0x00, 0x00, 0x10, 0x00, 0x80, 0x00, 0x00, 0xAA, 0x00, 0x38, 0x9B, 0x71})
        extra.push_back(b);
    return extra;
}

// Each side is the rounded sum of its channels at their weights (1, 1/sqrt(2) for the centre and
// surrounds, 1/2 for a back centre, 0 for the low-frequency channel), all scaled down alike
// where the fuller side's weights add up to more than 1: channels within full scale never clip.
TEST(SoundWaveDecoder, ThreeToEightChannelsFoldDownToStereoWithinFullScale) {
    // In the first row left is (1000 + 0.7071 * 1001 + 0.7071 * 2000) / 2.4142 = 1293.2 and right
    // (-2000 + 707.8 - 4.9) / 2.4142 = -537.3; the low-frequency 30000 counts for nothing. Exact
    // weights would give 32767 in the quad row and 16384 in the -6 dBFS rows; the table's values
    // lie two nearer to zero, so the weights in use add up to slightly less than 1.
    struct Case {
        const char* what;
        uint16_t channels;
        // 0x103 names front left, front right and back centre, so left is (-3 - 500.5) / 1.5 =
        // -335.7. With 0x3 the third and fourth channels have no speaker and are left out.
        std::optional<uint32_t> speakers;  // an extensible record's mask; none: plain PCM
        std::vector<int16_t> frame;
        int16_t left, right;
    } cases[] = {
        {"5.1 by default, scaled by 1 + 2/sqrt(2)", 6, {}, {1000, -2000, 1001, 30000, 2000, -7}, 1293, -537},
        {"quad at full scale stays within it", 4, {}, {32767, -32768, 32767, -32768}, 32765, -32766},
        {"5.1 at -6 dBFS in every channel", 6, {}, std::vector<int16_t>(6, 16384), 16382, 16382},
        {"7.1 at -6 dBFS in every channel", 8, {}, std::vector<int16_t>(8, 16384), 16382, 16382},
        {"fronts and back centre, scaled by 1.5", 3, 0x103, {-3, 5, -1001}, -336, -330},
        {"a mask naming fewer speakers than channels", 4, 0x3, {100, 200, 300, 400}, 100, 200},
        {"7.1 by default, sides only", 8, {}, {0, 0, 0, 0, 0, 0, 16384, -16384}, 3711, -3711},
    };
    for (const Case& c : cases) {
        const uint16_t block = uint16_t(2 * c.channels);
        const Bytes format = c.speakers
                                 ? FormatChunk(0xFFFE, c.channels, 8000, 16, block, SpeakerExtension(*c.speakers))
                                 : FormatChunk(1, c.channels, 8000, 16, block);
        DecodeResult r = DecodeWaveFile(Riff({{"fmt ", format}, {"data", Samples16(c.frame)}}));
        ASSERT_TRUE(r.sound) << c.what << ": " << r.error;
        EXPECT_EQ(r.sound->format, (PcmFormat{2, 8000, 16})) << c.what;
        EXPECT_EQ(As16(r.sound->pcm), (std::vector<int16_t>{c.left, c.right})) << c.what;
    }
    // Eight-bit samples are widened first: 0x80 is silence. Fronts and centre: scaled by 1 + 1/sqrt(2).
    DecodeResult r = DecodeWaveFile(Riff({{"fmt ", FormatChunk(1, 3, 8000, 8, 3)}, {"data", {0x81, 0x7F, 0x82}}}));
    ASSERT_TRUE(r.sound) << r.error;
    // The samples widen to 256, -256 and 512. Left is (256 + 362) / 1.7071 = 362 and right (-256 +
    // 362) / 1.7071 = 62.
    EXPECT_EQ(As16(r.sound->pcm), (std::vector<int16_t>{362, 62}));
}

TEST(SoundWaveDecoder, WideAndCompandedSamplesBecomeSixteenBits) {
    // Two little-endian samples, 0x123400 and -1: the lowest of the three bytes is dropped, which
    // leaves 0x1234 and -1.
    Bytes s24 = {0x00, 0x34, 0x12, 0xFF, 0xFF, 0xFF};
    DecodeResult r = DecodeWaveFile(Riff({{"fmt ", FormatChunk(1, 1, 8000, 24, 3)}, {"data", s24}}));
    ASSERT_TRUE(r.sound) << r.error;
    EXPECT_EQ(As16(r.sound->pcm), (std::vector<int16_t>{0x1234, -1}));

    // 0.5 times 32768 is 16384; -2 lies outside the range and is held at -32768.
    float f[] = {0.5f, -2.0f};
    Bytes floats(8);
    std::memcpy(floats.data(), f, 8);
    r = DecodeWaveFile(Riff({{"fmt ", FormatChunk(3, 1, 8000, 32, 4)}, {"data", floats}}));
    ASSERT_TRUE(r.sound) << r.error;
    EXPECT_EQ(As16(r.sound->pcm), (std::vector<int16_t>{16384, -32768}));

    // Tag 7 is mu-law, where 0xFF is zero and 0x00 and 0x80 are the two extremes.
    r = DecodeWaveFile(Riff({{"fmt ", FormatChunk(7, 1, 8000, 8, 1)}, {"data", {0xFF, 0x00, 0x80}}}));
    ASSERT_TRUE(r.sound) << r.error;
    EXPECT_EQ(As16(r.sound->pcm), (std::vector<int16_t>{0, -32124, 32124}));
    // Tag 6 is A-law, which has no code for zero: 0xD5 and 0x55 are the values nearest to it, 8
    // and -8.
    r = DecodeWaveFile(Riff({{"fmt ", FormatChunk(6, 1, 8000, 8, 1)}, {"data", {0xD5, 0x55, 0x2A}}}));
    ASSERT_TRUE(r.sound) << r.error;
    EXPECT_EQ(As16(r.sound->pcm), (std::vector<int16_t>{8, -8, -32256}));
}

// The extension after the size field: valid bits, the speaker mask, then the 16-byte sub-format
// id, whose first two bytes are the real tag when the rest is the standard tail.
Bytes Extension(uint16_t validBits, uint16_t subTag, uint8_t tailFirst = 0x00) {
    Bytes e;
    Put(e, validBits, 2);
    // The mask names front left and front right. The mono cases carry it too, so a mask with more
    // speakers than channels must be accepted.
    Put(e, 3, 4);
    Put(e, subTag, 2);
    const uint8_t tail[] = {tailFirst, 0x00, 0x00, 0x00, 0x10, 0x00, 0x80, 0x00, 0x00, 0xAA, 0x00, 0x38, 0x9B, 0x71};
    e.insert(e.end(), std::begin(tail), std::end(tail));
    return e;
}

TEST(SoundWaveDecoder, ExtensibleRecordsDecodeAsTheirSubFormat) {
    float f[] = {0.5f, -2.0f};
    Bytes floats(8);
    std::memcpy(floats.data(), f, 8);
    // The same bytes serve a mono and a stereo case, as two mono frames or one stereo frame. One
    // and two channels keep their count, and the output has 16 bits whatever went in.
    struct Case {
        const char* what;
        uint16_t subTag, channels, bits;
        Bytes data;
        std::vector<int16_t> expected;
    } cases[] = {
        {"16-bit mono", 1, 1, 16, Samples16({0x1234, -1}), {0x1234, -1}},
        {"16-bit stereo", 1, 2, 16, Samples16({0x1234, -1}), {0x1234, -1}},
        {"24-bit mono", 1, 1, 24, {0x00, 0x34, 0x12, 0xFF, 0xFF, 0xFF}, {0x1234, -1}},
        {"24-bit stereo", 1, 2, 24, {0x00, 0x34, 0x12, 0xFF, 0xFF, 0xFF}, {0x1234, -1}},
        {"float mono", 3, 1, 32, floats, {16384, -32768}},
        {"float stereo", 3, 2, 32, floats, {16384, -32768}},
    };
    for (const Case& c : cases) {
        const auto block = uint16_t(c.channels * c.bits / 8);
        DecodeResult r = DecodeWaveFile(
            Riff({{"fmt ", FormatChunk(0xFFFE, c.channels, 44100, c.bits, block, Extension(c.bits, c.subTag))},
                  {"data", c.data}}));
        ASSERT_TRUE(r.sound) << c.what << ": " << r.error;
        EXPECT_EQ(r.sound->format, (PcmFormat{c.channels, 44100, 16})) << c.what;
        EXPECT_EQ(As16(r.sound->pcm), c.expected) << c.what;
    }
    // A sub-format outside the standard set is not taken for the tag its first bytes spell.
    DecodeResult other = DecodeWaveFile(
        Riff({{"fmt ", FormatChunk(0xFFFE, 1, 44100, 16, 2, Extension(16, 1, 0x01))}, {"data", Samples16({1})}}));
    // The first two bytes still spell tag 1, but the third is 0x01 instead of 0, so the id as a
    // whole is another one.
    EXPECT_FALSE(other.sound);
}

// ---- ADPCM ----

// A reference IMA encoder (the usual one), to check decoding against the signal it came from.
Bytes EncodeImaMono(const std::vector<int16_t>& samples, uint16_t blockAlign) {
    static const int steps[89] = {7, 8, 9, 10, 11, 12, 13, 14, 16, 17, 19, 21, 23, 25, 28, 31, 34, 37, 41, 45, 50, 55, 60,
                                  66, 73, 80, 88, 97, 107, 118, 130, 143, 157, 173, 190, 209, 230, 253, 279, 307, 337, 371,
                                  408, 449, 494, 544, 598, 658, 724, 796, 876, 963, 1060, 1166, 1282, 1411, 1552, 1707, 1878,
                                  2066, 2272, 2499, 2749, 3024, 3327, 3660, 4026, 4428, 4871, 5358, 5894, 6484, 7132, 7845,
                                  8630, 9493, 10442, 11487, 12635, 13899, 15289, 16818, 18500, 20350, 22385, 24623, 27086,
                                  29794, 32767};
    // How far the low three bits of a code move the step index: small differences shrink the step
    // slowly, large ones grow it fast.
    static const int moves[8] = {-1, -1, -1, -1, 2, 4, 6, 8};
    // Four header bytes, then two samples a byte, plus the one sample held in the header: 36 bytes
    // give 32 * 2 + 1 = 65. Samples that do not fill a last block are left out.
    size_t perBlock = (blockAlign - 4) * 2 + 1;
    Bytes out;
    for (size_t start = 0; start + perBlock <= samples.size(); start += perBlock) {
        // Each block starts over from an exact sample at step index 0, so it can be decoded
        // without the blocks before it.
        int predictor = samples[start], index = 0;
        Put(out, uint16_t(predictor), 2);
        out.push_back(0);
        out.push_back(0);
        uint8_t pending = 0;
        for (size_t i = 1; i < perBlock; ++i) {
            // The code's bits stand for sign (8), a whole step (4), half (2) and a quarter (1),
            // and `delta` is what a decoder rebuilds from them. With step 7 and a difference of
            // 10: 4 is set and 3 remain, 2 is set and 0 remain, so the code is 6, delta is 0 + 7 +
            // 3 = 10 and the index moves up by 6.
            int step = steps[index], diff = samples[start + i] - predictor, code = 0;
            if (diff < 0) code = 8, diff = -diff;
            int delta = step >> 3;
            if (diff >= step) code |= 4, diff -= step, delta += step;
            if (diff >= step >> 1) code |= 2, diff -= step >> 1, delta += step >> 1;
            if (diff >= step >> 2) code |= 1, delta += step >> 2;
            // Follows what a decoder will hold, not the true sample, so that later codes make good
            // the errors of earlier ones instead of letting them add up.
            predictor = std::clamp(code & 8 ? predictor - delta : predictor + delta, -32768, 32767);
            index = std::clamp(index + moves[code & 7], 0, 88);
            // The earlier sample goes into the low four bits. A block has an even number of codes,
            // 64 for 36 bytes, so none is left pending at its end.
            if (i % 2) pending = uint8_t(code);
            else out.push_back(uint8_t(pending | code << 4));
        }
    }
    return out;
}

TEST(SoundWaveDecoder, ImaAdpcmFollowsTheSignalItWasEncodedFrom) {
    const uint16_t blockAlign = 36;  // 65 samples a block
    // Four whole blocks, so the encoder leaves nothing out and the lengths can be compared.
    std::vector<int16_t> sine(65 * 4);
    for (size_t i = 0; i < sine.size(); ++i) sine[i] = int16_t(8000 * std::sin(i * 0.2));
    Bytes extra;
    Put(extra, 65, 2);
    Bytes file = Riff({{"fmt ", FormatChunk(0x11, 1, 11025, 4, blockAlign, extra)}, {"data", EncodeImaMono(sine, blockAlign)}});
    DecodeResult r = DecodeWaveFile(file);
    ASSERT_TRUE(r.sound) << r.error;
    EXPECT_EQ(r.sound->format, (PcmFormat{1, 11025, 16}));
    std::vector<int16_t> decoded = As16(r.sound->pcm);
    ASSERT_EQ(decoded.size(), sine.size());
    for (size_t i = 0; i < sine.size(); ++i) {
        if (i % 65 == 0) {
            EXPECT_EQ(decoded[i], sine[i]) << "block headers carry exact samples";
        } else if (i % 65 > 20) {  // every block starts at step index 0, so its first samples catch up
            ASSERT_NEAR(decoded[i], sine[i], 400) << i;
        }
    }
}

TEST(SoundWaveDecoder, MsAdpcmKnownBlockAndBadPredictor) {
    // Predictor 0 (256, 0), delta 16, sample1 100, sample2 50; nibbles 1, 2, then -1 and 7.
    Bytes block = {0};
    Put(block, 16, 2);
    // sample1 is the later of the two samples in the header, so it comes out second: 50, then 100.
    Put(block, 100, 2);
    Put(block, 50, 2);
    block.insert(block.end(), {0x12, 0xF7});
    Bytes extra;
    Put(extra, 6, 2);  // samples a block
    Put(extra, 7, 2);  // coefficient count
    for (int c : {256, 0, 512, -256, 0, 0, 192, 64, 240, 0, 460, -208, 392, -232}) Put(extra, uint16_t(c), 2);
    DecodeResult r = DecodeWaveFile(Riff({{"fmt ", FormatChunk(2, 1, 8000, 4, 9, extra)}, {"data", block}}));
    ASSERT_TRUE(r.sound) << r.error;
    // Predictor 0 repeats the last sample, and a nibble adds itself times the step: 100 + 1 * 16 =
    // 116, 116 + 2 * 16 = 148, 148 - 16 = 132, 132 + 7 * 16 = 244. After the small nibbles the
    // step would shrink to 14 but is held at its least value, 16.
    EXPECT_EQ(As16(r.sound->pcm), (std::vector<int16_t>{50, 100, 116, 148, 132, 244}));

    // Seven pairs are numbered 0 to 6, so 7 names none, and the decode fails instead of giving
    // part of a sound.
    block[0] = 7;
    r = DecodeWaveFile(Riff({{"fmt ", FormatChunk(2, 1, 8000, 4, 9, extra)}, {"data", block}}));
    EXPECT_FALSE(r.sound);
    Bytes shortTable = extra;
    // Leaves the two count fields and one and a half pairs, while the count still names 7.
    shortTable.resize(10);
    r = DecodeWaveFile(Riff({{"fmt ", FormatChunk(2, 1, 8000, 4, 9, shortTable)}, {"data", block}}));
    EXPECT_FALSE(r.sound);
}

// Crafted blocks whose arithmetic leaves 32 bits: the step after a long run of the largest
// nibble, and a prediction from the most negative coefficients and samples. Each saturates.
TEST(SoundWaveDecoder, MsAdpcmCraftedBlocksSaturateInsteadOfOverflowing) {
    Bytes extra;
    // The samples-a-block field is 0, yet 82 samples are expected below: their number has to come
    // from the block's size, 7 header bytes with two samples and 40 bytes of two nibbles.
    Put(extra, 0, 2);
    Put(extra, 1, 2);  // one coefficient pair
    Put(extra, 0x8000, 2);
    Put(extra, 0x8000, 2);
    Bytes block = {0};
    Put(block, 0x7FFF, 2);  // delta
    Put(block, 0x8000, 2);  // sample1
    Put(block, 0x8000, 2);  // sample2
    block.insert(block.end(), 40, 0x00);
    const uint16_t blockAlign = uint16_t(block.size());
    DecodeResult r = DecodeWaveFile(Riff({{"fmt ", FormatChunk(2, 1, 8000, 4, blockAlign, extra)}, {"data", block}}));
    ASSERT_TRUE(r.sound) << r.error;
    std::vector<int16_t> decoded = As16(r.sound->pcm);
    ASSERT_EQ(decoded.size(), 2u + 80u);
    // (-32768 * -32768 * 2) >> 8 is far above full scale.
    EXPECT_EQ(decoded[2], 32767);

    Bytes standard;  // no table: the standard one, predictor 0 passes the last sample on
    Bytes growing = {0};
    Put(growing, 16, 2);
    Put(growing, 0, 2);
    Put(growing, 0, 2);
    growing.insert(growing.end(), 60, 0x77);  // +7 each time, the step growing 2.4 times a sample
    r = DecodeWaveFile(Riff({{"fmt ", FormatChunk(2, 1, 8000, 4, uint16_t(growing.size()), standard)},
                             {"data", growing}}));
    ASSERT_TRUE(r.sound) << r.error;
    decoded = As16(r.sound->pcm);
    ASSERT_EQ(decoded.size(), 2u + 120u);
    // The step goes 16, 38, 91, 218 and on, and seven times its running sum passes 32767 at the
    // seventh nibble. From sample 20 on the output must stay pinned at the top, however far the
    // step would have grown.
    EXPECT_EQ(std::vector<int16_t>(decoded.begin() + 20, decoded.end()), std::vector<int16_t>(102, 32767));
}

TEST(SoundWaveDecoder, FloatSamplesOutsideTheRangeSaturateAndNaNIsSilence) {
    // NaN compares false with everything, so a clamp built from comparisons can let it through,
    // and converting it to an integer is undefined; it needs a case of its own. 0.25 gives 0.25 *
    // 32768 = 8192.
    const float f[] = {std::nanf(""), -std::nanf(""), INFINITY, -INFINITY, 1e30f, 0.25f};
    Bytes floats(sizeof f);
    std::memcpy(floats.data(), f, sizeof f);
    DecodeResult r = DecodeWaveFile(Riff({{"fmt ", FormatChunk(3, 1, 8000, 32, 4)}, {"data", floats}}));
    ASSERT_TRUE(r.sound) << r.error;
    EXPECT_EQ(As16(r.sound->pcm), (std::vector<int16_t>{0, 0, 32767, -32768, 32767, 8192}));
}

// ---- Ogg Vorbis, encoded in the test with the system's encoder when it is installed ----

struct VorbisEncoder {
    void* enc = dlopen("libvorbisenc.so.2", RTLD_NOW);
    void* vorbis = dlopen("libvorbis.so.0", RTLD_NOW);
    void* ogg = dlopen("libogg.so.0", RTLD_NOW);
    bool Available() const { return enc && vorbis && ogg; }
    template <class F>
    F* Get(void* lib, const char* name) {
        // `F` is the function type as the library's header declares it. dlsym knows names only, so
        // a signature spelled wrongly at a call is not caught by the compiler.
        return reinterpret_cast<F*>(dlsym(lib, name));
    }

    // Gives one complete Ogg stream holding the same half-scale sine in each channel. Streams that
    // are to be joined need different serials.
    Bytes EncodeSine(int channels, long rate, int frames, int serial = 1) {
        vorbis_info vi;
        vorbis_comment vc;
        vorbis_dsp_state vd;
        vorbis_block vb;
        ogg_stream_state os;
        ogg_page page;
        ogg_packet packet, comment, code;
        Get<void(vorbis_info*)>(vorbis, "vorbis_info_init")(&vi);
        Get<int(vorbis_info*, long, long, float)>(enc, "vorbis_encode_init_vbr")(&vi, channels, rate, 0.4f);
        Get<void(vorbis_comment*)>(vorbis, "vorbis_comment_init")(&vc);
        Get<int(vorbis_dsp_state*, vorbis_info*)>(vorbis, "vorbis_analysis_init")(&vd, &vi);
        Get<int(vorbis_dsp_state*, vorbis_block*)>(vorbis, "vorbis_block_init")(&vd, &vb);
        Get<int(ogg_stream_state*, int)>(ogg, "ogg_stream_init")(&os, serial);
        auto packetIn = Get<int(ogg_stream_state*, ogg_packet*)>(ogg, "ogg_stream_packetin");
        auto pageOut = Get<int(ogg_stream_state*, ogg_page*)>(ogg, "ogg_stream_pageout");
        auto flush = Get<int(ogg_stream_state*, ogg_page*)>(ogg, "ogg_stream_flush");
        Bytes out;
        // A page points into the stream's own buffers, which later calls may reuse, so its bytes
        // are copied at once.
        auto append = [&] {
            out.insert(out.end(), page.header, page.header + page.header_len);
            out.insert(out.end(), page.body, page.body + page.body_len);
        };
        // A Vorbis stream opens with three header packets, identification, comment and setup,
        // which must go in in this order.
        Get<int(vorbis_dsp_state*, vorbis_comment*, ogg_packet*, ogg_packet*, ogg_packet*)>(vorbis, "vorbis_analysis_headerout")(
            &vd, &vc, &packet, &comment, &code);
        packetIn(&os, &packet);
        packetIn(&os, &comment);
        // The flush that follows gives out pages even when they are not full, so the headers end
        // their page and the audio starts on a fresh one, as the format requires.
        packetIn(&os, &code);
        while (flush(&os, &page)) append();
        auto buffer = Get<float**(vorbis_dsp_state*, int)>(vorbis, "vorbis_analysis_buffer");
        auto wrote = Get<int(vorbis_dsp_state*, int)>(vorbis, "vorbis_analysis_wrote");
        auto blockOut = Get<int(vorbis_dsp_state*, vorbis_block*)>(vorbis, "vorbis_analysis_blockout");
        auto analyse = Get<int(vorbis_block*, ogg_packet*)>(vorbis, "vorbis_analysis");
        auto addBlock = Get<int(vorbis_block*)>(vorbis, "vorbis_bitrate_addblock");
        auto flushPacket = Get<int(vorbis_dsp_state*, ogg_packet*)>(vorbis, "vorbis_bitrate_flushpacket");
        float** in = buffer(&vd, frames);
        for (int c = 0; c < channels; ++c)
            for (int i = 0; i < frames; ++i) in[c][i] = 0.5f * std::sin(i * 0.05f);
        wrote(&vd, frames);
        // Zero frames mark the end of the input, which lets the encoder finish its last block and
        // record the true length; the length checks depend on it.
        wrote(&vd, 0);
        while (blockOut(&vd, &vb) == 1) {
            // With no packet given, the block goes on to the bitrate manager, and flushPacket
            // takes the finished packets from there.
            analyse(&vb, nullptr);
            addBlock(&vb);
            while (flushPacket(&vd, &packet)) {
                packetIn(&os, &packet);
                while (pageOut(&os, &page)) append();
            }
        }
        while (flush(&os, &page)) append();
        Get<int(ogg_stream_state*)>(ogg, "ogg_stream_clear")(&os);
        // The block is cleared before the state it belongs to, and the state before the
        // vorbis_info it points to.
        Get<int(vorbis_block*)>(vorbis, "vorbis_block_clear")(&vb);
        Get<void(vorbis_dsp_state*)>(vorbis, "vorbis_dsp_clear")(&vd);
        Get<void(vorbis_comment*)>(vorbis, "vorbis_comment_clear")(&vc);
        Get<void(vorbis_info*)>(vorbis, "vorbis_info_clear")(&vi);
        return out;
    }
};

TEST(SoundOggDecoder, DecodesAnEncodedSineWithItsLengthAndSeeks) {
    VorbisEncoder encoder;
    if (!encoder.Available()) GTEST_SKIP() << "libvorbisenc is not installed";
    Bytes file = encoder.EncodeSine(2, 22050, 11025);
    DecodeResult r = DecodeSoundFile(file);
    ASSERT_TRUE(r.sound) << r.error;
    EXPECT_EQ(r.sound->format, (PcmFormat{2, 22050, 16}));
    ASSERT_EQ(r.sound->pcm.size(), 11025u * 4);
    std::vector<int16_t> s = As16(r.sound->pcm);
    // Looks at the left channel, at half of full scale (16384); 800 leaves room for what lossy
    // coding changes.
    for (int i = 2000; i < 2100; ++i) ASSERT_NEAR(s[2 * i], 16384 * std::sin(i * 0.05), 800) << i;

    std::string error;
    auto reader = OpenOggReader(file, &error);
    ASSERT_TRUE(reader) << error;
    EXPECT_EQ(reader->LengthFrames(), 11025u);
    ASSERT_TRUE(reader->SeekFrame(2000));
    Bytes frame(4);
    ASSERT_EQ(reader->Read(frame), 4u);
    // The left sample of frame 2000 sits at 2 * 2000 in the interleaved whole decode, so the seek
    // has to land on exactly that frame.
    EXPECT_EQ(As16(frame)[0], s[4000]);
}

TEST(SoundOggDecoder, DamagedStreamsFailWithoutCrashing) {
    VorbisEncoder encoder;
    if (!encoder.Available()) GTEST_SKIP() << "libvorbisenc is not installed";
    Bytes file = encoder.EncodeSine(1, 44100, 4410);
    for (size_t cut : {size_t(0), size_t(4), size_t(30), file.size() / 3, file.size() - 1}) {
        DecodeResult r = DecodeOggFile(std::span(file).first(cut));
        // A cut stream may still decode as far as it goes; what is checked is that a failure comes
        // with a message.
        if (!r.sound) {
            EXPECT_FALSE(r.error.empty()) << cut;
        }
    }
    Bytes scribbled = file;
    for (size_t i = scribbled.size() / 2; i < scribbled.size(); i += 7) scribbled[i] ^= 0x5A;
    DecodeOggFile(scribbled);
}

// A stream of 25 links of 0.05 s: the library searches for each link's end in a window far
// larger than the link, and the open's reading grows with the links it finds.
TEST(SoundOggDecoder, AChainOfShortLinksOpensWhole) {
    VorbisEncoder encoder;
    if (!encoder.Available()) GTEST_SKIP() << "libvorbisenc is not installed";
    constexpr int kLinks = 25, kFrames = 2205;
    Bytes chain;
    for (int link = 0; link < kLinks; ++link) {
        // The links of a chain are told apart by their serials, hence a new one for each.
        const Bytes one = encoder.EncodeSine(1, 44100, kFrames, 100 + link);
        chain.insert(chain.end(), one.begin(), one.end());
    }
    std::string error;
    auto reader = OpenOggReader(chain, &error);
    ASSERT_TRUE(reader) << error;
    // 25 * 2205 = 55125 frames, the sum over the links and not the length of one.
    EXPECT_EQ(reader->LengthFrames(), uint64_t{kLinks} * kFrames);
    DecodeResult r = ReadAll(*reader);
    ASSERT_TRUE(r.sound) << r.error;
    EXPECT_EQ(r.sound->pcm.size(), size_t{kLinks} * kFrames * 2);
}

// An Ogg stream's first pages, then `tailBytes` of nothing made up as they are read, as a
// sparse file holds them. It counts the bytes read of it, and raises an end signal at the
// first read of its tail when asked to.
class HeadThenNothing final : public ByteStream {
public:
    HeadThenNothing(Bytes head, uint64_t tailBytes, bool signalInTail)
        : head_(std::move(head)), size_(head_.size() + tailBytes), signalInTail_(signalInTail) {}
    size_t Read(void* out, size_t bytes) override {
        // Worked out before `at_` moves, and from the bytes asked for: a read that begins in the
        // head and runs over its end counts too.
        const bool reachesTail = at_ + bytes > head_.size();
        // At the end of the stream a read gives 0. Neither Read nor Seek moves `at_` past `size_`,
        // so the subtraction cannot wrap.
        const size_t n = static_cast<size_t>(std::min<uint64_t>(bytes, size_ - at_));
        auto* into = static_cast<uint8_t*>(out);
        for (size_t i = 0; i < n; ++i) into[i] = at_ + i < head_.size() ? head_[at_ + i] : 0;
        at_ += n;
        read_ += n;
        // The signal is raised once. The count is stored first and includes this read, so anything
        // read afterwards shows as a difference between the two counters.
        if (signalInTail_ && reachesTail && !signalled_) {
            signalled_ = true;
            readBeforeSignal_ = read_;
            std::raise(SIGTERM);
        }
        return n;
    }
    bool Seek(int64_t offset, int whence) override {
        const int64_t from = whence == SEEK_SET ? 0 : whence == SEEK_CUR ? int64_t(at_) : int64_t(size_);
        // The end itself is a valid position. A refused seek leaves the position as it was.
        if (from + offset < 0 || uint64_t(from + offset) > size_) return false;
        at_ = uint64_t(from + offset);
        return true;
    }
    int64_t Tell() const override { return int64_t(at_); }
    uint64_t Size() const { return size_; }
    uint64_t BytesRead() const { return read_; }
    // What had been read by the end of the read that raised the signal.
    uint64_t BytesReadBeforeSignal() const { return readBeforeSignal_; }

private:
    // Must stay declared before `size_`, whose first value is computed from this member: members
    // are initialised in the order of their declaration.
    Bytes head_;
    uint64_t size_;
    bool signalInTail_;
    bool signalled_ = false;
    uint64_t at_ = 0, read_ = 0, readBeforeSignal_ = 0;
};

// Behind a long damaged stretch the library scans back from the end, each step reading up to
// the end again: the open gives up once it has read the stream twice over, never reading the
// square of its length.
TEST(SoundOggDecoder, AnOpenGivesUpOnALongDamagedTail) {
    VorbisEncoder encoder;
    if (!encoder.Available()) GTEST_SKIP() << "libvorbisenc is not installed";
    // 0.1 s of sound, then 8 MiB of zero bytes. The limit checked below is twice the whole stream
    // with 1 MiB to spare.
    HeadThenNothing stream(encoder.EncodeSine(1, 44100, 4410), uint64_t{8} << 20, false);
    std::string error;
    EXPECT_FALSE(OpenOggStream(stream, nullptr, &error));
    EXPECT_FALSE(error.empty());
    EXPECT_LE(stream.BytesRead(), 2 * stream.Size() + (uint64_t{1} << 20));
}

// An end signal (kill, Ctrl+C) that comes while an open scans ends the scan at the next read:
// the open fails as for a damaged file, and the signal is left for the engine to serve.
TEST(SoundOggDecoder, AnEndSignalEndsAnOpenAtItsNextRead) {
    VorbisEncoder encoder;
    if (!encoder.Available()) GTEST_SKIP() << "libvorbisenc is not installed";
    HeadThenNothing stream(encoder.EncodeSine(1, 44100, 4410), uint64_t{8} << 20, true);
    // The handler has to be in place before the open, since an unhandled SIGTERM would end the
    // test program.
    InstallEndSignals();
    std::string error;
    const bool opened = OpenOggStream(stream, nullptr, &error) != nullptr;
    // Taken before the handlers are put back and before the checks, so that no signal is left over
    // for a later test.
    const bool signalLeft = TakeEndSignal();
    std::signal(SIGTERM, SIG_DFL);
    std::signal(SIGINT, SIG_DFL);
    EXPECT_FALSE(opened);
    EXPECT_TRUE(signalLeft);
    EXPECT_GT(stream.BytesReadBeforeSignal(), 0u);
    EXPECT_EQ(stream.BytesRead(), stream.BytesReadBeforeSignal()) << "read on after the signal";
}

TEST(SoundMp3Decoder, NonMpegBytesGiveAnError) {
    // No bytes at all, too few for a 4-byte frame header, zeros without a sync pattern, and an ID3
    // tag that claims 2^28 - 1 bytes (four size bytes of 7 bits each) where the input ends after
    // its 10-byte header.
    for (Bytes bytes : {Bytes{}, Bytes(3, 0xFF), Bytes(4096, 0), Bytes{'I', 'D', '3', 4, 0, 0, 0x7F, 0x7F, 0x7F, 0x7F}}) {
        DecodeResult r = DecodeMp3File(bytes);
        EXPECT_FALSE(r.sound);
        EXPECT_FALSE(r.error.empty());
    }
}

}  // namespace
}  // namespace platform
