#include "host/storage/archives/lzss.h"

#include <algorithm>
#include <array>
#include <chrono>
#include <cstring>

#include "host/storage/archives/bit_reader.h"

namespace zent {
namespace {

constexpr uint8_t kRingStart = 239;
constexpr uint8_t kBlank = 0x20;
constexpr int kLiteralBits = 8;
constexpr int kCopyBits = 12;  // 8-bit ring position, 4-bit length
constexpr uint32_t kMinCopyLength = 2;
constexpr uint32_t kMaxCopyLength = 15 + kMinCopyLength;
constexpr size_t kRingSize = 256;

size_t OutputLimit(std::span<const uint8_t> stored, size_t expandedSize) {
    // The index's expanded size is only a claim: never reserve more than the stream can give.
    return static_cast<size_t>(std::min<uint64_t>(expandedSize, MaxLzssOutput(stored.size())));
}

// The ring always holds the last 256 bytes written, each at (239 + its output position) mod
// 256, and blanks where nothing was written yet. So a copy from ring position `from` reads the
// output `distance` bytes back, or a blank before the start.
size_t CopyDistance(size_t produced, uint32_t from) {
    const size_t distance = (kRingStart + produced - from) & (kRingSize - 1);
    return distance == 0 ? kRingSize : distance;
}

// Fields read most significant bit first from a 64-bit window kept full from the top, eight
// bytes at a time while eight remain; near the end, byte by byte as the plain reader does.
class WideBits {
public:
    explicit WideBits(std::span<const uint8_t> bytes) : next_(bytes.data()), end_(bytes.data() + bytes.size()) {}

    // At least 56 bits are then held: four tokens of at most 13 bits.
    bool CanRefillFast() const { return end_ - next_ >= 8; }
    void RefillFast() {
        uint64_t word;
        std::memcpy(&word, next_, sizeof word);
        window_ |= __builtin_bswap64(word) >> held_;
        next_ += (63 - held_) >> 3;
        held_ |= 56;
    }

    // False, with nothing consumed, when fewer than `count` bits are left in the stream.
    bool Read(int count, uint32_t& value) {
        while (held_ < 56 && next_ != end_) {
            window_ |= static_cast<uint64_t>(*next_++) << (56 - held_);
            held_ += 8;
        }
        if (held_ < count) return false;
        value = Take(count);
        return true;
    }

    uint64_t Window() const { return window_; }
    uint32_t Take(int count) {
        const uint32_t value = static_cast<uint32_t>(window_ >> (64 - count));
        window_ <<= count;
        held_ -= count;
        return value;
    }

private:
    const uint8_t* next_;
    const uint8_t* end_;
    uint64_t window_ = 0;
    int held_ = 0;
};

// One token by the careful path: any position, any distance, the end of the output in reach.
// False when the stream has no whole token left.
bool DecodeTokenCarefully(WideBits& bits, uint8_t* out, size_t& produced, size_t limit) {
    uint32_t flag = 0, field = 0;
    if (!bits.Read(1, flag)) return false;
    if (flag) {
        if (!bits.Read(kLiteralBits, field)) return false;
        out[produced++] = static_cast<uint8_t>(field);
        return true;
    }
    if (!bits.Read(kCopyBits, field)) return false;
    const size_t distance = CopyDistance(produced, field >> 4);
    const size_t end = produced + std::min<size_t>((field & 0xF) + kMinCopyLength, limit - produced);
    for (; produced < end; ++produced) out[produced] = produced >= distance ? out[produced - distance] : kBlank;
    return true;
}

// Four tokens with no checks: the caller keeps 256 bytes of output behind and room for four
// longest copies plus a 16-byte overshoot ahead. A copy from at least 16 bytes back moves as
// one 16-byte block and a last byte, whatever its length; the bytes past its end are written
// over by the tokens after it. Copies from nearer repeat their bytes one at a time.
[[gnu::always_inline]] inline void DecodeFourTokens(WideBits& bits, uint8_t* out, size_t& produced) {
#pragma GCC unroll 4
    for (int token = 0; token < 4; ++token) {
        const uint64_t window = bits.Window();
        if (window >> 63) {
            out[produced++] = static_cast<uint8_t>(window >> 55);
            bits.Take(1 + kLiteralBits);
            continue;
        }
        const uint32_t field = static_cast<uint32_t>(window >> 51) & 0xFFF;
        bits.Take(1 + kCopyBits);
        const size_t distance = CopyDistance(produced, field >> 4);
        const size_t length = (field & 0xF) + kMinCopyLength;
        uint8_t* d = out + produced;
        const uint8_t* s = d - distance;
        if (distance >= 16) {
            std::memcpy(d, s, 16);
            d[16] = s[16];
        } else {
            for (size_t k = 0; k < length; ++k) d[k] = s[k];
        }
        produced += length;
    }
}

// Runs of new bytes are common (picture rows, fresh text): when the window starts with six
// literals, their 54 bits are taken as one step and the bytes go out in one store, two
// bytes of overshoot that the next tokens write over.
constexpr int kRunLiterals = 6;
constexpr uint64_t kRunFlags = 1ull << 63 | 1ull << 54 | 1ull << 45 | 1ull << 36 | 1ull << 27 | 1ull << 18;

// The bits of the run's literals chosen by `which` (bit k: literal k), once the literals have
// moved `moved(k)` bits up from where the window holds them.
template <typename Moved>
constexpr uint64_t RunLiteralBits(unsigned which, Moved moved) {
    uint64_t bits = 0;
    for (int k = 0; k < kRunLiterals; ++k)
        if (which >> k & 1) bits |= 0xFFull << (64 - (1 + kLiteralBits) * (k + 1) + moved(k));
    return bits;
}

// Literal k must move k + 1 bits up to close the gaps the flags leave; three steps of shifts
// and masks move them all (1 each, 1 more for the odd ones, then 2 or 4 for the later pairs),
// and the byte swap puts the first literal first in memory.
[[gnu::always_inline]] inline uint64_t RunLiteralBytes(uint64_t window) {
    constexpr auto asRead = [](int) { return 0; };
    constexpr auto oneUp = [](int) { return 1; };
    constexpr auto pairs = [](int k) { return 1 + (k & 1); };
    uint64_t x = (window & RunLiteralBits(0x3F, asRead)) << 1;
    x = (x & RunLiteralBits(0x15, oneUp)) | (x & RunLiteralBits(0x2A, oneUp)) << 1;
    x = (x & RunLiteralBits(0x03, pairs)) | (x & RunLiteralBits(0x0C, pairs)) << 2 | (x & RunLiteralBits(0x30, pairs)) << 4;
    return __builtin_bswap64(x);
}

// The same six bytes by one parallel bit extract, where the processor has a fast one. Written
// as the instruction itself: the callers are built for the baseline and only run it once the
// processor is known to have it.
inline uint64_t RunLiteralBytesByExtract(uint64_t window) {
    constexpr auto asRead = [](int) { return 0; };
    constexpr uint64_t kLiterals = RunLiteralBits(0x3F, asRead);
    uint64_t packed;
    asm("pextq %2, %1, %0" : "=r"(packed) : "r"(window), "r"(kLiterals));
    return __builtin_bswap64(packed << 16);
}

template <bool kExtract>
[[gnu::always_inline]] inline bool DecodeLiteralRun(WideBits& bits, uint8_t* out, size_t& produced) {
    const uint64_t window = bits.Window();
    if ((window & kRunFlags) != kRunFlags) return false;
    uint64_t bytes;
    if constexpr (kExtract)
        bytes = RunLiteralBytesByExtract(window);
    else
        bytes = RunLiteralBytes(window);
    std::memcpy(out + produced, &bytes, sizeof bytes);
    produced += kRunLiterals;
    bits.Take(kRunLiterals * (1 + kLiteralBits));
    return true;
}

// The whole stream into `out` (room for `limit` bytes); the count of bytes written.
template <bool kExtract>
[[gnu::always_inline]] inline size_t DecodeStream(std::span<const uint8_t> stored, uint8_t* out, size_t limit) {
    constexpr size_t kFastReach = 4 * kMaxCopyLength + 16;
    WideBits bits(stored);
    size_t produced = 0;
    while (produced < limit) {
        const bool fast = produced >= kRingSize && limit - produced >= kFastReach && bits.CanRefillFast();
        if (fast) {
            bits.RefillFast();
            if (!DecodeLiteralRun<kExtract>(bits, out, produced)) DecodeFourTokens(bits, out, produced);
        } else if (!DecodeTokenCarefully(bits, out, produced, limit)) {
            break;
        }
    }
    return produced;
}

size_t DecodeByShifts(std::span<const uint8_t> stored, uint8_t* out, size_t limit) {
    return DecodeStream<false>(stored, out, limit);
}

// Built for BMI2 as a whole, so the window's variable shifts are single instructions too.
[[gnu::target("bmi2")]] size_t DecodeByExtract(std::span<const uint8_t> stored, uint8_t* out, size_t limit) {
    return DecodeStream<true>(stored, out, limit);
}

using StreamDecoder = size_t (*)(std::span<const uint8_t> stored, uint8_t* out, size_t limit);

bool HasBitExtract() {
    static const bool has = (__builtin_cpu_init(), __builtin_cpu_supports("bmi2"));
    return has;
}

// The best of a few timed runs of `decode` over `stored`.
std::chrono::steady_clock::duration QuickestRun(StreamDecoder decode, std::span<const uint8_t> stored, std::vector<uint8_t>& out) {
    auto best = std::chrono::steady_clock::duration::max();
    for (int run = 0; run < 5; ++run) {
        const auto start = std::chrono::steady_clock::now();
        decode(stored, out.data(), out.size());
        best = std::min(best, std::chrono::steady_clock::now() - start);
    }
    return best;
}

// The bit extract is one quick instruction on some processors and microcode on others, far
// slower than the shifts, and no feature flag tells which: both decoders are timed once on a
// stream of literal runs, where they differ, and the quicker is kept. Either gives the same
// bytes, so the choice only ever changes the time.
bool ExtractDecodesFaster() {
    static const bool faster = [] {
        if (!HasBitExtract()) return false;
        const std::vector<uint8_t> literals(8192, 0xFF);  // every token a literal 0xFF
        std::vector<uint8_t> out(MaxLzssOutput(literals.size()));
        const auto shifts = QuickestRun(DecodeByShifts, literals, out);
        return QuickestRun(DecodeByExtract, literals, out) < shifts;
    }();
    return faster;
}

std::vector<uint8_t> DecodeAll(StreamDecoder decode, std::span<const uint8_t> stored, size_t expandedSize) {
    const size_t limit = OutputLimit(stored, expandedSize);
    std::vector<uint8_t> out(limit);
    out.resize(decode(stored, out.data(), limit));
    return out;
}

}  // namespace

uint64_t MaxLzssOutput(uint64_t storedBytes) {
    constexpr uint64_t kCopyTokenBits = 1 + kCopyBits;
    return storedBytes * 8 / kCopyTokenBits * kMaxCopyLength + 1;
}

std::vector<uint8_t> LZSSDecode(std::span<const uint8_t> stored, size_t expandedSize) {
    return DecodeAll(ExtractDecodesFaster() ? DecodeByExtract : DecodeByShifts, stored, expandedSize);
}

namespace baseline {
std::vector<uint8_t> LZSSDecode(std::span<const uint8_t> stored, size_t expandedSize) {
    return DecodeAll(DecodeByShifts, stored, expandedSize);
}
}  // namespace baseline

namespace bitextract {
bool Supported() { return HasBitExtract(); }
bool Chosen() { return ExtractDecodesFaster(); }
std::vector<uint8_t> LZSSDecode(std::span<const uint8_t> stored, size_t expandedSize) {
    return DecodeAll(DecodeByExtract, stored, expandedSize);
}
}  // namespace bitextract

namespace reference {

std::vector<uint8_t> LZSSDecode(std::span<const uint8_t> stored, size_t expandedSize) {
    const size_t limit = OutputLimit(stored, expandedSize);
    std::vector<uint8_t> out(limit);
    // The whole ring starts blank, so a stream that reads positions 239..255 before writing
    // them gets blanks rather than whatever an earlier entry left there.
    std::array<uint8_t, kRingSize> ring;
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

}  // namespace reference
}  // namespace zent
