/*
 * Expands 4-bit ADPCM in the IMA and MS variants into interleaved 16-bit PCM. A public decoder has
 * CheckLayout vet the layout, then ForEachBlock cuts up the data and the block decoder appends its
 * samples to one output vector. A block restarts its channels from its own header, so only that
 * vector carries over between blocks. The block decoders index without checks of their own,
 * relying on at most two channels and a complete header.
 */
#include "platform/sound/adpcm.h"

#include <algorithm>
#include <array>
#include <cstdint>

namespace platform {

namespace {

int16_t Le16(const uint8_t* p) { return static_cast<int16_t>(uint16_t(p[0] | p[1] << 8)); }
int16_t Clamp16(int64_t v) { return static_cast<int16_t>(std::clamp<int64_t>(v, -32768, 32767)); }

// A block must be longer than its headers: stereo IMA has 2 * 4 = 8 header bytes, so a blockAlign
// of 8 is refused and 9 passes. This also rules out 0, with which ForEachBlock would never
// advance. The error pointer must not be null.
bool CheckLayout(const AdpcmLayout& l, uint32_t headerPerChannel, std::string* error) {
    if ((l.channels != 1 && l.channels != 2) || l.bitsPerSample != 4 ||
        l.blockAlign <= headerPerChannel * l.channels) {
        *error = "unsupported ADPCM layout";
        return false;
    }
    return true;
}

// ---- IMA ----

constexpr std::array<int16_t, 89> kImaSteps = {
    7,     8,     9,     10,    11,    12,    13,    14,    16,    17,    19,    21,    23,    25,    28,
    31,    34,    37,    41,    45,    50,    55,    60,    66,    73,    80,    88,    97,    107,   118,
    130,   143,   157,   173,   190,   209,   230,   253,   279,   307,   337,   371,   408,   449,   494,
    544,   598,   658,   724,   796,   876,   963,   1060,  1166,  1282,  1411,  1552,  1707,  1878,  2066,
    2272,  2499,  2749,  3024,  3327,  3660,  4026,  4428,  4871,  5358,  5894,  6484,  7132,  7845,  8630,
    9493,  10442, 11487, 12635, 13899, 15289, 16818, 18500, 20350, 22385, 24623, 27086, 29794, 32767};
constexpr std::array<int8_t, 16> kImaIndexMoves = {-1, -1, -1, -1, 2, 4, 6, 8, -1, -1, -1, -1, 2, 4, 6, 8};

struct ImaChannel {
    int32_t predictor = 0;
    int32_t index = 0;

    // The shifts truncate one by one and must stay separate: at index 0 the step is 7, and nibble
    // 7 adds 0 + 1 + 3 + 7 = 11, where a single 7 * 15 / 8 would give 13 and drift from the
    // encoder. The index then moves up by 8 for the next sample.
    int16_t Next(uint8_t nibble) {
        int32_t step = kImaSteps[index];
        int32_t diff = step >> 3;
        if (nibble & 1) diff += step >> 2;
        if (nibble & 2) diff += step >> 1;
        if (nibble & 4) diff += step;
        predictor = Clamp16(nibble & 8 ? predictor - diff : predictor + diff);
        index = std::clamp(index + kImaIndexMoves[nibble], 0, 88);
        return static_cast<int16_t>(predictor);
    }
};

// One block: a 4-byte header per channel, then per channel 4 bytes (8 samples) in turn.
void DecodeImaBlock(std::span<const uint8_t> block, uint16_t channels, std::vector<int16_t>& out) {
    std::array<ImaChannel, 2> state;
    for (uint16_t c = 0; c < channels; ++c) {
        state[c].predictor = Le16(&block[4 * c]);
        state[c].index = std::min<int32_t>(block[4 * c + 2], 88);  // a corrupt index must not leave the table
        out.push_back(static_cast<int16_t>(state[c].predictor));
    }
    size_t groupBytes = 4u * channels;
    // Bytes short of a whole group are dropped. A mono block of 256 bytes has (256 - 4) / 4 = 63
    // groups and gives 1 + 63 * 8 = 505 frames, the first being the header's predictor.
    size_t groups = (block.size() - groupBytes) / groupBytes;
    std::array<int16_t, 8> decoded{};
    size_t base = out.size();
    out.resize(base + groups * 8 * channels);
    for (size_t g = 0; g < groups; ++g) {
        for (uint16_t c = 0; c < channels; ++c) {
            const uint8_t* bytes = &block[groupBytes * (g + 1) + 4 * c];
            for (int i = 0; i < 4; ++i) {
                decoded[2 * i] = state[c].Next(bytes[i] & 0x0F);
                decoded[2 * i + 1] = state[c].Next(bytes[i] >> 4);
            }
            for (int i = 0; i < 8; ++i) out[base + (g * 8 + i) * channels + c] = decoded[i];
        }
    }
}

// ---- MS ----

constexpr std::array<int32_t, 16> kMsAdapt = {230, 230, 230, 230, 307, 409, 512, 614,
                                              768, 614, 512, 409, 307, 230, 230, 230};
// In units of 1/256: {512, -256} predicts 2 * sample1 - sample2, a straight line through the last
// two samples.
constexpr std::array<std::array<int16_t, 2>, 7> kMsStandardCoefficients = {
    {{256, 0}, {512, -256}, {0, 0}, {192, 64}, {240, 0}, {460, -208}, {392, -232}}};
constexpr uint32_t kMsHeaderPerChannel = 7;

using Coefficients = std::vector<std::array<int16_t, 2>>;

// The table from the format record (count at bytes 2..3 of the extra bytes), or the standard one.
std::optional<Coefficients> MsCoefficients(std::span<const uint8_t> extra) {
    if (extra.size() < 4) return Coefficients(kMsStandardCoefficients.begin(), kMsStandardCoefficients.end());
    uint16_t count = uint16_t(extra[2] | extra[3] << 8);
    if (count == 0 || extra.size() < 4 + 4u * count) return std::nullopt;
    Coefficients table(count);
    for (uint16_t i = 0; i < count; ++i) table[i] = {Le16(&extra[4 + 4 * i]), Le16(&extra[6 + 4 * i])};
    return table;
}

// Crafted blocks can push the prediction and the step past 32 bits (a run of large nibbles
// triples the step each sample), so both are worked out in 64 bits and the step stops at the
// 32-bit limit; a real stream never comes near either and decodes exactly as before.
struct MsChannel {
    int32_t c1 = 0, c2 = 0, delta = 0, sample1 = 0, sample2 = 0;

    // With c1 512, c2 -256, sample1 100, sample2 50 and delta 16, the prediction is 38400 >> 8 =
    // 150, nibble 15 stands for -1, and the sample is 150 - 16 = 134. The next step, 230 * 16 >> 8
    // = 14, is raised to 16 so that it cannot shrink to nothing.
    int16_t Next(uint8_t nibble) {
        const int64_t signedNibble = nibble & 8 ? nibble - 16 : nibble;
        const int64_t predicted = (int64_t{sample1} * c1 + int64_t{sample2} * c2) >> 8;
        const int16_t sample = Clamp16(predicted + signedNibble * delta);
        sample2 = sample1;
        sample1 = sample;
        delta = static_cast<int32_t>(std::clamp<int64_t>((int64_t{kMsAdapt[nibble]} * delta) >> 8, 16, INT32_MAX));
        return sample;
    }
};

bool DecodeMsBlock(std::span<const uint8_t> block, uint16_t channels, const Coefficients& table,
                   std::vector<int16_t>& out) {
    std::array<MsChannel, 2> state;
    for (uint16_t c = 0; c < channels; ++c) {
        uint8_t predictor = block[c];
        if (predictor >= table.size()) return false;
        state[c].c1 = table[predictor][0];
        state[c].c2 = table[predictor][1];
        // Header fields are grouped by kind, not by channel: in stereo the predictors take bytes 0
        // to 1, the steps 2 to 5, sample1 6 to 9 and sample2 10 to 13.
        state[c].delta = Le16(&block[channels + 2 * c]);
        state[c].sample1 = Le16(&block[3 * channels + 2 * c]);
        state[c].sample2 = Le16(&block[5 * channels + 2 * c]);
    }
    // sample2 is the older of the two header samples, so its frame goes out first.
    for (uint16_t c = 0; c < channels; ++c) out.push_back(static_cast<int16_t>(state[c].sample2));
    for (uint16_t c = 0; c < channels; ++c) out.push_back(static_cast<int16_t>(state[c].sample1));
    // Nibbles run high first through the channels in turn.
    uint16_t c = 0;
    for (uint8_t byte : block.subspan(kMsHeaderPerChannel * channels)) {
        out.push_back(state[c].Next(byte >> 4));
        c = static_cast<uint16_t>((c + 1) % channels);
        out.push_back(state[c].Next(byte & 0x0F));
        c = static_cast<uint16_t>((c + 1) % channels);
    }
    return true;
}

// The last block may be short, but a tail below the minimum is skipped, as its header would be
// incomplete. With blockAlign 512, 1000 bytes give blocks of 512 and 488. The position can step
// past the end, so it is compared with the size before the unsigned subtraction, which would wrap.
template <class DecodeBlock>
void ForEachBlock(std::span<const uint8_t> data, uint32_t blockAlign, uint32_t minimum, DecodeBlock decode) {
    for (size_t at = 0; at < data.size() && data.size() - at >= minimum; at += blockAlign)
        if (!decode(data.subspan(at, std::min<size_t>(blockAlign, data.size() - at)))) return;
}

}  // namespace

std::optional<std::vector<int16_t>> DecodeImaAdpcm(const AdpcmLayout& layout, std::span<const uint8_t> data,
                                                   std::string* error) {
    if (!CheckLayout(layout, 4, error)) return std::nullopt;
    std::vector<int16_t> out;
    ForEachBlock(data, layout.blockAlign, 4u * layout.channels, [&](std::span<const uint8_t> block) {
        DecodeImaBlock(block, layout.channels, out);
        return true;
    });
    return out;
}

std::optional<std::vector<int16_t>> DecodeMsAdpcm(const AdpcmLayout& layout, std::span<const uint8_t> data,
                                                  std::string* error) {
    if (!CheckLayout(layout, kMsHeaderPerChannel, error)) return std::nullopt;
    std::optional<Coefficients> table = MsCoefficients(layout.extra);
    if (!table) {
        *error = "bad MS ADPCM coefficient table";
        return std::nullopt;
    }
    std::vector<int16_t> out;
    bool ok = true;
    ForEachBlock(data, layout.blockAlign, kMsHeaderPerChannel * layout.channels, [&](std::span<const uint8_t> block) {
        // Returning false ends the walk, and ok tells the code below that it ended early. One bad
        // block discards the samples of the blocks before it too.
        ok = DecodeMsBlock(block, layout.channels, *table, out);
        return ok;
    });
    if (!ok) {
        *error = "bad MS ADPCM predictor";
        return std::nullopt;
    }
    return out;
}

}  // namespace platform
