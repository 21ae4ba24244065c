/*
 * Builds archive bytes for tests out of plain data, and lends tests a scratch folder and a way to
 * catch fatal errors. The entry makers turn raw bytes or pixels into a stored form plus the size
 * it expands to; the archive writers then lay out an index followed by the stored bytes in the
 * same order. Both coders send their fields through a BitWriter, whose Finish must come last
 * because it flushes the partial byte. The LZSS coder keeps its own copy of the decoder's ring and
 * must push all it emits, or later copy positions would point at wrong bytes.
 */
#include "tests/graphics/archive_writers.h"

#include <unistd.h>

#include <array>
#include <cstdio>
#include <filesystem>
#include <stdexcept>

#include "host/core/engine/fatal_error.h"
#include "platform/system/files.h"
#include "platform/system/program_exit.h"

namespace zent::test {
namespace {

constexpr uint8_t kRingStart = 239;
// The length travels as length - 2 in 4 bits, so 15 + 2 = 17 is the most a copy can say.
constexpr size_t kLongestCopy = 17;

// Keeps the low `bytes` bytes, highest first: 0x0102 in 2 bytes gives 01 02, and higher bits are
// dropped.
void PutBigEndian(std::vector<uint8_t>& out, uint32_t value, int bytes) {
    for (int i = bytes - 1; i >= 0; --i) out.push_back(static_cast<uint8_t>(value >> (8 * i)));
}

void PutLittleEndian32(std::vector<uint8_t>& out, uint32_t value) {
    for (int i = 0; i < 4; ++i) out.push_back(static_cast<uint8_t>(value >> (8 * i)));
}

struct LzssRing {
    std::array<uint8_t, 256> bytes;
    std::array<bool, 256> known;
    // The 8-bit type wraps from 255 to 0, which is what makes the buffer a ring.
    uint8_t write = kRingStart;

    LzssRing() {
        bytes.fill(0x20);
        for (size_t i = 0; i < known.size(); ++i) known[i] = i < kRingStart;
    }

    void Push(uint8_t byte) {
        bytes[write] = byte;
        known[write] = true;
        ++write;
    }

    // How many bytes of `rest` a copy from ring position `from` reproduces, reading bytes the
    // copy itself writes as the decoder does.
    size_t MatchLength(uint8_t from, std::span<const uint8_t> rest) const {
        size_t limit = std::min(kLongestCopy, rest.size());
        size_t k = 0;
        for (; k < limit; ++k) {
            uint8_t source = static_cast<uint8_t>(from + k);
            // Distance ahead of the write position, modulo 256. Below k, the copy has already
            // overwritten this position with rest[sinceWrite]. With one 'A' at 239 and `write` at
            // 240, a copy from 239 over "AAA" reads the ring once, then its own output, and
            // matches 3.
            size_t sinceWrite = static_cast<uint8_t>(source - write);
            uint8_t byte;
            if (sinceWrite < k) byte = rest[sinceWrite];
            else if (known[source]) byte = bytes[source];
            else break;
            if (byte != rest[k]) break;
        }
        return k;
    }
};

struct PlaneGroupCode {
    uint32_t code;
    int extraBit;  // -1: none
    int width;
};

// Widths 1 and 2 share code 7 and differ in the extra bit; widths 3 to 8 become codes 1 to 6. Code
// 0 stays free for a group without change, which EncodePlane writes itself.
PlaneGroupCode CodeForWidth(int width) {
    if (width == 1) return {7, 0, 1};
    if (width == 2) return {7, 1, 2};
    return {static_cast<uint32_t>(width - 2), -1, width};
}

// The narrowest field that codes the step from `from` to `to`: a width w < 8 reaches
// -(2^(w-1) - 1) .. +2^(w-1).
int WidthForDelta(uint8_t from, uint8_t to) {
    // The step is taken modulo 256 and read as signed, so 250 to 5 is +11; that needs width 5,
    // which reaches -15 to 16.
    int delta = static_cast<int8_t>(static_cast<uint8_t>(to - from));
    for (int width = 1; width < 8; ++width) {
        int half = 1 << (width - 1);
        if (delta <= half && delta >= -(half - 1)) return width;
    }
    return 8;
}

// Folds the sign into the number: steps 0, 1, -1, 2 become 0, 1, 2, 3, which fills a field of the
// given width exactly. Width 8 carries the new value itself, not a step.
uint32_t DeltaField(uint8_t from, uint8_t to, int width) {
    if (width == 8) return to;
    int delta = static_cast<int8_t>(static_cast<uint8_t>(to - from));
    return delta > 0 ? static_cast<uint32_t>(2 * delta - 1) : static_cast<uint32_t>(-2 * delta);
}

std::vector<uint8_t> PlaneInCoderOrder(int width, int height, std::span<const uint8_t> bgr, int plane) {
    std::vector<uint8_t> values;
    for (int y = 0; y < height; ++y) {
        for (int i = 0; i < width; ++i) {
            // Odd rows run right to left, so consecutive values are neighbours in the picture:
            // width 3 gives pixels 0 1 2, then 5 4 3.
            int x = y % 2 == 0 ? i : width - 1 - i;
            values.push_back(bgr[static_cast<size_t>((y * width + x) * 3 + plane)]);
        }
    }
    return values;
}

void EncodePlane(BitWriter& bits, const std::vector<uint8_t>& values) {
    // Needs at least one value, so the picture's width and height must be above zero.
    uint8_t value = values[0];
    bits.Put(value, 8);
    for (size_t at = 1; at < values.size(); at += 4) {
        uint8_t group[4];
        // A short last group is filled up with the last value, which adds steps of zero and cannot
        // widen the field.
        for (size_t i = 0; i < 4; ++i) group[i] = at + i < values.size() ? values[at + i] : values.back();
        int width = 0;
        uint8_t previous = value;
        for (uint8_t next : group) {
            // Equal neighbours are skipped because WidthForDelta answers 1 even for a step of 0.
            // Width 0 then means that all four values equal the one before the group.
            if (next != previous) width = std::max(width, WidthForDelta(previous, next));
            previous = next;
        }
        if (width == 0) {
            bits.Put(0, 3);
            continue;
        }
        PlaneGroupCode code = CodeForWidth(width);
        bits.Put(code.code, 3);
        if (code.extraBit >= 0) bits.Put(static_cast<uint32_t>(code.extraBit), 1);
        for (uint8_t next : group) {
            bits.Put(DeltaField(value, next, width), width);
            value = next;
        }
    }
}

std::vector<uint8_t> WriteIndexed(const std::vector<ZtaFixtureEntry>& entries, int prefix, bool ztaLayout) {
    std::vector<uint8_t> out(static_cast<size_t>(prefix), 0xA5);
    // Index size without the prefix: 6 bytes for count and base, then per entry the name, its NUL
    // and 13 bytes (type and three numbers) or 8 (two numbers). One ZTA entry named "a" gives 6 +
    // 1 + 1 + 13 = 21.
    uint32_t base = 6;
    for (const ZtaFixtureEntry& e : entries) base += static_cast<uint32_t>(e.name.size() + 1 + (ztaLayout ? 13 : 8));
    PutBigEndian(out, static_cast<uint32_t>(entries.size()), 2);
    PutBigEndian(out, base, 4);
    // Offsets count from the base, so the data below must follow in the order of the index.
    uint32_t offset = 0;
    for (const ZtaFixtureEntry& e : entries) {
        out.insert(out.end(), e.name.begin(), e.name.end());
        out.push_back(0);
        if (ztaLayout) out.push_back(static_cast<uint8_t>(e.type));
        PutBigEndian(out, offset, 4);
        PutBigEndian(out, static_cast<uint32_t>(e.stored.size()), 4);
        if (ztaLayout) PutBigEndian(out, e.expandedSize, 4);
        offset += static_cast<uint32_t>(e.stored.size());
    }
    for (const ZtaFixtureEntry& e : entries) out.insert(out.end(), e.stored.begin(), e.stored.end());
    return out;
}

struct FatalCapture {
    std::string message;
};

FatalCapture& Capture() {
    static FatalCapture capture;
    return capture;
}

}  // namespace

// Bits gather in pending_ and leave at every eighth. Put(1, 1) then Put(0x41, 8) emits 0xA0 and
// keeps a single 1, which Finish turns into 0x80.
void BitWriter::Put(uint32_t value, int count) {
    for (int i = count - 1; i >= 0; --i) {
        pending_ = pending_ << 1 | ((value >> i) & 1);
        if (++pendingBits_ == 8) {
            bytes_.push_back(static_cast<uint8_t>(pending_));
            pending_ = 0;
            pendingBits_ = 0;
        }
    }
}

std::vector<uint8_t> BitWriter::Finish() {
    if (pendingBits_ > 0) bytes_.push_back(static_cast<uint8_t>(pending_ << (8 - pendingBits_)));
    pending_ = 0;
    pendingBits_ = 0;
    return std::move(bytes_);
}

std::vector<uint8_t> EncodeLzss(std::span<const uint8_t> data) {
    BitWriter bits;
    LzssRing ring;
    for (size_t at = 0; at < data.size();) {
        std::span<const uint8_t> rest = data.subspan(at);
        size_t bestLength = 0;
        uint8_t bestFrom = 0;
        // Stops early at a longest copy; on equal lengths the lowest position wins. `from` is an
        // int because a uint8_t could not reach 256.
        for (int from = 0; from < 256 && bestLength < kLongestCopy; ++from) {
            size_t length = ring.MatchLength(static_cast<uint8_t>(from), rest);
            if (length > bestLength) {
                bestLength = length;
                bestFrom = static_cast<uint8_t>(from);
            }
        }
        // A copy costs 13 bits and a literal 9, so a copy pays from length 2 on.
        if (bestLength < 2) {
            bits.Put(1, 1);
            bits.Put(data[at], 8);
            ring.Push(data[at]);
            ++at;
            continue;
        }
        bits.Put(0, 1);
        bits.Put(bestFrom, 8);
        bits.Put(static_cast<uint32_t>(bestLength - 2), 4);
        for (size_t k = 0; k < bestLength; ++k) ring.Push(data[at + k]);
        at += bestLength;
    }
    return bits.Finish();
}

std::vector<uint8_t> EncodePlaneImage(int width, int height, std::span<const uint8_t> bgr) {
    BitWriter bits;
    bits.Put(static_cast<uint32_t>(width), 16);
    bits.Put(static_cast<uint32_t>(height), 16);
    // The planes share one bit stream, with no byte alignment between them.
    for (int plane = 0; plane < 3; ++plane) EncodePlane(bits, PlaneInCoderOrder(width, height, bgr, plane));
    return bits.Finish();
}

ZtaFixtureEntry StoredEntry(std::string name, std::vector<uint8_t> bytes) {
    // Taken before the move: the braced list is evaluated left to right, so a size read there
    // would come from an emptied vector.
    uint32_t size = static_cast<uint32_t>(bytes.size());
    return {std::move(name), ZtaEntryType::Stored, std::move(bytes), size};
}

ZtaFixtureEntry LzssEntry(std::string name, const std::vector<uint8_t>& bytes) {
    return {std::move(name), ZtaEntryType::Lzss, EncodeLzss(bytes), static_cast<uint32_t>(bytes.size())};
}

ZtaFixtureEntry PlaneEntry(std::string name, int width, int height, std::span<const uint8_t> bgr) {
    return {std::move(name), ZtaEntryType::PlaneImage, EncodePlaneImage(width, height, bgr),
            static_cast<uint32_t>(bgr.size())};
}

std::vector<uint8_t> WriteZtaArchive(const std::vector<ZtaFixtureEntry>& entries, int prefix) {
    return WriteIndexed(entries, prefix, true);
}

std::vector<uint8_t> WriteSimpleArchive(const std::vector<NamedBytes>& entries) {
    std::vector<ZtaFixtureEntry> indexed;
    for (const NamedBytes& e : entries) indexed.push_back(StoredEntry(e.name, e.bytes));
    return WriteIndexed(indexed, 0, false);
}

std::vector<uint8_t> WriteZt2Archive(const std::vector<NamedBytes>& entries) {
    // 4 bytes for this number itself and 1 for the closing 'e'. One file named "a" adds 1 + 2 + 4,
    // giving 12. No offsets are stored, so positions follow from the sizes in order.
    uint32_t dataStart = 4 + 1;
    for (const NamedBytes& e : entries) dataStart += static_cast<uint32_t>(e.name.size() + 2 + 4);
    std::vector<uint8_t> out;
    PutLittleEndian32(out, dataStart);
    for (const NamedBytes& e : entries) {
        out.push_back('"');
        out.insert(out.end(), e.name.begin(), e.name.end());
        out.push_back('"');
        PutLittleEndian32(out, static_cast<uint32_t>(e.bytes.size()));
    }
    out.push_back('e');
    for (const NamedBytes& e : entries) out.insert(out.end(), e.bytes.begin(), e.bytes.end());
    return out;
}

std::vector<uint8_t> Bytes(std::string_view text) { return std::vector<uint8_t>(text.begin(), text.end()); }

TempGameFolder::TempGameFolder() {
    std::string pattern = (std::filesystem::temp_directory_path() / "zent-archives-XXXXXX").string();
    // mkdtemp replaces the X's inside `pattern`, which then holds the real path.
    if (!::mkdtemp(pattern.data())) throw std::runtime_error("mkdtemp failed");
    path_ = pattern;
    previous_ = std::filesystem::current_path().string();
    platform::EnterGameFolder(path_);
}

TempGameFolder::~TempGameFolder() {
    // Leaves the folder before deleting it; the error_code overload keeps a failed removal from
    // throwing out of the destructor.
    platform::EnterGameFolder(previous_);
    std::error_code ignored;
    std::filesystem::remove_all(path_, ignored);
}

void TempGameFolder::Write(const std::string& name, std::span<const uint8_t> bytes) const {
    std::filesystem::path file = std::filesystem::path(path_) / name;
    std::filesystem::create_directories(file.parent_path());
    FILE* out = std::fopen(file.c_str(), "wb");
    if (!out) throw std::runtime_error("cannot write " + file.string());
    if (!bytes.empty()) std::fwrite(bytes.data(), 1, bytes.size(), out);  // an empty span may hold no pointer
    std::fclose(out);
}

std::string FatalMessageOf(const std::function<void()>& action) {
    // Set first, so that a message from an earlier call cannot be returned.
    Capture().message = "<no fatal error>";
    SetFatalErrorObserver([](std::string_view, std::string_view text) {
        // Keeps the text before the first blank line, or all of it when there is none.
        Capture().message = std::string(text.substr(0, text.find("\n\n")));
    });
    try {
        action();
    } catch (const platform::ProgramExit&) {
    }
    SetFatalErrorObserver(nullptr);
    return Capture().message;
}

}  // namespace zent::test
