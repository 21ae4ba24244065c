/*
 * Decodes LZSS streams, built by hand, at random or by the test encoder, and compares the result
 * with known bytes. A stream is a run of bit-packed tokens: a literal is flag 1 and a byte, a copy
 * is flag 0, an 8-bit ring position and a 4-bit length. The ring holds 256 bytes, reads as blanks
 * until written, and is written from position 239 on. Decoding ends when the claimed size is
 * reached or the stream has no whole token left.
 */
#include "host/storage/archives/lzss.h"

#include <gtest/gtest.h>

#include "tests/graphics/archive_writers.h"

namespace zent {
namespace {

using test::BitWriter;

// A literal takes 9 bits and a copy 13. Four length bits holding length - 2 allow copies of 2 to
// 17 bytes.
struct Token {
    bool literal;
    uint32_t a;  // literal byte, or ring position
    uint32_t b;  // copy length - 2
};

// Packs the tokens in order, then adds extraBits zero bits to imitate a padded or cut stream. Nine
// of them, for example, read as the flag and position of a copy whose length is missing.
std::vector<uint8_t> Stream(std::initializer_list<Token> tokens, int extraBits = 0) {
    BitWriter bits;
    for (const Token& t : tokens) {
        bits.Put(t.literal ? 1 : 0, 1);
        bits.Put(t.a, 8);
        if (!t.literal) bits.Put(t.b, 4);
    }
    bits.Put(0, extraBits);
    return bits.Finish();
}

// The cast through uint8_t keeps a char above 0x7F from being sign-extended into more than 8 bits.
Token Lit(char c) { return {true, static_cast<uint8_t>(c), 0}; }
// The length must be 2 to 17. A smaller one would wrap below zero, and a larger one does not fit
// the 4-bit field.
Token Copy(uint32_t from, uint32_t length) { return {false, from, length - 2}; }

struct HandMadeCase {
    const char* what;
    std::vector<uint8_t> stream;
    std::string expected;
};

class LzssHandMade : public ::testing::TestWithParam<HandMadeCase> {};

TEST_P(LzssHandMade, DecodesExactly) {
    const HandMadeCase& c = GetParam();
    // 1000 is more than any of these streams can give, so it is the end of the stream that stops
    // the decoder.
    std::vector<uint8_t> out = LZSSDecode(c.stream, 1000);
    EXPECT_EQ(std::string(out.begin(), out.end()), c.expected) << c.what;
}

// In the self-reading case 'A' goes to 239 and the copy reads 239, 240 and on, each written just
// before, giving five in all. In the wrap case 'a' to 'q' fill 239 to 255 and 'r' lands at 0. The
// copy from 0 then reads that 'r', writes it to 1 and reads it again, so the text ends in three.
INSTANTIATE_TEST_SUITE_P(
    Streams, LzssHandMade,
    ::testing::Values(
        HandMadeCase{"zero flag, position 0, length field 0 gives two blanks", Stream({Copy(0, 2)}), "  "},
        HandMadeCase{"a copy reads the bytes it writes", Stream({Lit('A'), Copy(239, 4)}), "AAAAA"},
        // Positions 239..255 are never blank-filled by the old decoder; valid streams never
        // read them before writing, and ours reads blanks there instead of stale bytes.
        HandMadeCase{"unwritten positions past 238 read blank", Stream({Copy(250, 3)}), "   "},
        HandMadeCase{"the write position wraps from 255 to 0",
                     Stream({Lit('a'), Lit('b'), Lit('c'), Lit('d'), Lit('e'), Lit('f'), Lit('g'), Lit('h'),
                             Lit('i'), Lit('j'), Lit('k'), Lit('l'), Lit('m'), Lit('n'), Lit('o'), Lit('p'),
                             Lit('q'), Lit('r'), Copy(0, 2)}),
                     "abcdefghijklmnopqrrr"},
        HandMadeCase{"a copy's source wraps past 255", Stream({Lit('x'), Copy(255, 3)}), "x   "},
        HandMadeCase{"trailing pad bits give nothing", Stream({Lit('Z')}, 6), "Z"},
        HandMadeCase{"a literal cut short stops", std::vector<uint8_t>{0xFF}, ""},
        HandMadeCase{"a copy whose length is cut short stops", Stream({Copy(0, 2)}, 9), "  "},
        HandMadeCase{"a copy whose position is cut short stops", std::vector<uint8_t>{0x00}, ""},
        HandMadeCase{"an empty stream", std::vector<uint8_t>{}, ""}));

TEST(LzssDecode, NeverWritesPastTheExpandedSize) {
    // One literal and two copies of 17 make 35 bytes. A claimed size of 5 stops in the middle of
    // the first copy.
    std::vector<uint8_t> stream = Stream({Lit('a'), Copy(239, 17), Copy(239, 17)});
    EXPECT_EQ(LZSSDecode(stream, 35).size(), 35u);
    std::vector<uint8_t> cut = LZSSDecode(stream, 5);
    EXPECT_EQ(std::string(cut.begin(), cut.end()), "aaaaa");
    EXPECT_TRUE(LZSSDecode(stream, 0).empty());
}

TEST(LzssDecode, AHugeClaimedSizeAllocatesOnlyWhatTheStreamCanGive) {
    std::vector<uint8_t> stream = Stream({Lit('a'), Lit('b')});
    // The claimed size is only an upper limit. Reserving it outright would fail here, so the
    // allocation has to be bounded by the length of the stream.
    std::vector<uint8_t> out = LZSSDecode(stream, SIZE_MAX);
    EXPECT_EQ(std::string(out.begin(), out.end()), "ab");
    EXPECT_LE(out.capacity(), MaxLzssOutput(stream.size()));
}

// Longest copies give the most output for their bits: 13 bits for 15 + 2 = 17 bytes. Eight such
// tokens fill exactly 13 bytes and decode to 136. At other counts the padding is under 8 bits, too
// short for another token.
TEST(LzssDecode, TheOutputBoundHoldsForAllCopyStreams) {
    for (size_t tokens = 0; tokens < 40; ++tokens) {
        BitWriter bits;
        for (size_t i = 0; i < tokens; ++i) {
            bits.Put(0, 1);
            bits.Put(0, 8);
            bits.Put(15, 4);
        }
        std::vector<uint8_t> stream = bits.Finish();
        EXPECT_EQ(LZSSDecode(stream, SIZE_MAX).size(), tokens * 17);
        EXPECT_GE(MaxLzssOutput(stream.size()), tokens * 17);
    }
}

// Random token streams (any positions, so copies from near, far and before the start) cut at
// every kind of claimed size: every build of the fast decoder the processor runs gives the
// plain ring loop's bytes, whichever of them the dispatcher chose.
TEST(LzssDecode, MatchesThePlainRingLoopOnRandomStreams) {
    uint32_t seed = 11;
    // A fixed seed makes each run produce the same streams, and the unsigned product wraps without
    // harm. The shift drops the weaker low bits.
    auto next = [&seed] { return (seed = seed * 214013 + 2531011) >> 16; };
    for (int round = 0; round < 200; ++round) {
        BitWriter bits;
        const int tokens = static_cast<int>(next() % 3000);
        // 0 gives copies alone, 4 gives literals alone, and 1 to 3 give that many literals in four
        // on average.
        const uint32_t literalShare = next() % 5;  // of four: all literals too, the long runs of new bytes
        for (int i = 0; i < tokens; ++i) {
            const bool literal = next() % 4 < literalShare;
            bits.Put(literal ? 1 : 0, 1);
            bits.Put(next() & 0xFF, 8);
            if (!literal) bits.Put(next() & 0xF, 4);
        }
        // Up to seven odd bits let the stream stop anywhere within a byte. With the final padding
        // they may even form one more token, which the decoders must treat alike.
        bits.Put(next() & 0x7F, static_cast<int>(next() % 8));
        const std::vector<uint8_t> stream = bits.Finish();
        // Covers no output at all, one byte less than the ring, a cut at a random place, and no
        // limit but the stream itself.
        for (size_t claimed : {size_t{0}, size_t{255}, static_cast<size_t>(next() % 20000), SIZE_MAX}) {
            const std::vector<uint8_t> expected = reference::LZSSDecode(stream, claimed);
            ASSERT_EQ(LZSSDecode(stream, claimed), expected) << "round " << round;
            ASSERT_EQ(baseline::LZSSDecode(stream, claimed), expected) << "round " << round;
            // This build is called only where the processor supports it. Elsewhere the check is
            // skipped.
            if (bitextract::Supported()) {
                ASSERT_EQ(bitextract::LZSSDecode(stream, claimed), expected) << "round " << round;
            }
        }
    }
}

std::vector<uint8_t> PseudoRandomBytes(size_t count, uint32_t seed) {
    std::vector<uint8_t> out(count);
    for (uint8_t& b : out) {
        seed = seed * 214013 + 2531011;
        b = static_cast<uint8_t>(seed >> 16);
    }
    return out;
}

std::vector<uint8_t> Repeat(std::string_view text, size_t times) {
    std::vector<uint8_t> out;
    for (size_t i = 0; i < times; ++i) out.insert(out.end(), text.begin(), text.end());
    return out;
}

// The counter wraps at 256, so each value returns exactly one ring length later, at the farthest
// distance the ring can hold.
std::vector<uint8_t> AllByteValues() {
    std::vector<uint8_t> out;
    for (int i = 0; i < 600; ++i) out.push_back(static_cast<uint8_t>(i));
    return out;
}

struct RoundTripCase {
    const char* what;
    std::vector<uint8_t> data;
};

class LzssRoundTrip : public ::testing::TestWithParam<RoundTripCase> {};

// The decoder gets the original size, since the packed bytes do not carry it.
TEST_P(LzssRoundTrip, DecodesWhatTheEncoderPacked) {
    const std::vector<uint8_t>& data = GetParam().data;
    std::vector<uint8_t> packed = test::EncodeLzss(data);
    EXPECT_EQ(LZSSDecode(packed, data.size()), data);
}

// Cases are named by their index because GoogleTest does not accept blanks in test names, and the
// descriptions contain them.
INSTANTIATE_TEST_SUITE_P(
    Data, LzssRoundTrip,
    ::testing::Values(RoundTripCase{"empty", {}}, RoundTripCase{"one byte", {0x7F}},
                      RoundTripCase{"blanks", Repeat(" ", 40)}, RoundTripCase{"a long run", Repeat("a", 5000)},
                      RoundTripCase{"code page 932 text", Repeat("\x83\x41\x83\x5C\x82\xA0 text\r\n", 300)},
                      RoundTripCase{"every byte value", AllByteValues()},
                      RoundTripCase{"noise", PseudoRandomBytes(4000, 7)}),
    [](const auto& info) { return std::to_string(info.index); });

TEST(LzssRoundTrip, RepetitiveDataShrinks) {
    // 1800 bytes must pack into fewer than 450. Copies of full length would need about 106 tokens
    // of 13 bits, some 172 bytes, so the limit leaves the encoder ample room.
    std::vector<uint8_t> data = Repeat("abcabcabd", 200);
    EXPECT_LT(test::EncodeLzss(data).size(), data.size() / 4);
}

}  // namespace
}  // namespace zent
