#include "host/graphics/archives/lzss.h"

#include <algorithm>
#include <array>

#include "host/graphics/archives/bit_reader.h"

namespace zent {
namespace {

constexpr uint8_t kRingStart = 239;
constexpr uint8_t kBlank = 0x20;
constexpr int kLiteralBits = 8;
constexpr int kCopyBits = 12;  // 8-bit ring position, 4-bit length
constexpr uint32_t kMinCopyLength = 2;

}  // namespace

uint64_t MaxLzssOutput(uint64_t storedBytes) {
    constexpr uint64_t kCopyTokenBits = 1 + kCopyBits;
    constexpr uint64_t kLongestCopy = 15 + kMinCopyLength;
    return storedBytes * 8 / kCopyTokenBits * kLongestCopy + 1;
}

std::vector<uint8_t> LZSSDecode(std::span<const uint8_t> stored, size_t expandedSize) {
    // The index's expanded size is only a claim: never reserve more than the stream can give.
    size_t limit = static_cast<size_t>(std::min<uint64_t>(expandedSize, MaxLzssOutput(stored.size())));
    std::vector<uint8_t> out(limit);
    // The whole ring starts blank, so a stream that reads positions 239..255 before writing
    // them gets blanks rather than whatever an earlier entry left there.
    std::array<uint8_t, 256> ring;
    ring.fill(kBlank);
    uint8_t write = kRingStart;
    size_t produced = 0;
    BitReader bits(stored);
    uint32_t flag = 0;
    uint32_t field = 0;
    while (produced < limit && bits.Read(1, flag)) {
        if (flag) {
            if (!bits.Read(kLiteralBits, field)) break;
            uint8_t byte = static_cast<uint8_t>(field);
            out[produced++] = byte;
            ring[write++] = byte;
            continue;
        }
        if (!bits.Read(kCopyBits, field)) break;
        uint8_t from = static_cast<uint8_t>(field >> 4);
        size_t length = std::min<size_t>((field & 0xF) + kMinCopyLength, limit - produced);
        for (size_t k = 0; k < length; ++k) {
            uint8_t byte = ring[from++];
            out[produced++] = byte;
            ring[write++] = byte;
        }
    }
    out.resize(produced);
    return out;
}

}  // namespace zent
