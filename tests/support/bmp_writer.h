#pragma once
// BMP files made by code, of the kinds image tools write, for the unit and end-to-end tests.
#include <algorithm>
#include <cstdint>
#include <cstring>
#include <functional>
#include <vector>

#include "host/graphics/surfaces/bmp_headers.h"

namespace zent::test {

// A BMP file image. `pixel(x, y)` (y from the top) gives a palette index, 0xRRGGBB at 24 bits,
// or the stored pixel value at 16 and 32 bits. Compression 1 and 2 code the rows as run-length
// 8 and 4 bits. The header fields a test breaks on purpose are open.
struct BmpSpec {
    int bitCount = 24;
    int width = 2;
    int height = 2;  // the picture's height; `topDown` stores it negated
    bool topDown = false;
    uint32_t infoSize = 40;
    uint32_t compression = 0;
    uint32_t clrUsed = 0;
    std::vector<uint32_t> palette = {};  // 0xRRGGBB, written as B, G, R, 0
    // Red, green, blue (and alpha) masks, at the place they have behind the first 40 bytes of
    // the info header: inside a later header, or between a 40-byte one and the palette.
    std::vector<uint32_t> masks = {};
    size_t gapBeforeRows = 0;  // bytes between the palette and the rows
    std::function<uint32_t(int, int)> pixel = [](int x, int y) { return static_cast<uint32_t>(x * 40 + y * 3); };
};

constexpr uint32_t kBmpRle8 = 1;
constexpr uint32_t kBmpRle4 = 2;
constexpr uint32_t kBmpBitFields = 3;

inline void Put(std::vector<uint8_t>& out, const void* data, size_t size) {
    const auto* p = static_cast<const uint8_t*>(data);
    out.insert(out.end(), p, p + size);
}

inline size_t BmpRowBytes(int bitCount, int width) { return (static_cast<size_t>(bitCount) * width + 31) / 32 * 4; }

// The picture's rows y = 0.. in the order the file stores them.
inline std::vector<int> StoredRowOrder(const BmpSpec& spec) {
    std::vector<int> order;
    for (int i = 0; i < spec.height; ++i) order.push_back(spec.topDown ? i : spec.height - 1 - i);
    return order;
}

inline std::vector<uint8_t> PlainRows(const BmpSpec& spec) {
    const size_t stride = BmpRowBytes(spec.bitCount, spec.width);
    std::vector<uint8_t> rows;
    for (int y : StoredRowOrder(spec)) {
        std::vector<uint8_t> row(stride);
        for (int x = 0; x < spec.width; ++x) {
            const uint32_t v = spec.pixel(x, y);
            switch (spec.bitCount) {
            case 32: std::memcpy(&row[4 * x], &v, 4); break;
            case 24: row[3 * x] = v & 0xFF, row[3 * x + 1] = v >> 8 & 0xFF, row[3 * x + 2] = v >> 16 & 0xFF; break;
            case 16: row[2 * x] = v & 0xFF, row[2 * x + 1] = v >> 8 & 0xFF; break;
            case 8: row[x] = static_cast<uint8_t>(v); break;
            case 4: row[x / 2] |= static_cast<uint8_t>((v & 0xF) << (x % 2 ? 0 : 4)); break;
            case 1: row[x / 8] |= static_cast<uint8_t>((v & 1) << (7 - x % 8)); break;
            default: break;  // a depth no reader takes: the rows stay zero
            }
        }
        rows.insert(rows.end(), row.begin(), row.end());
    }
    return rows;
}

// Runs of one index, each row closed by an end-of-line mark and the last by the end mark. A
// 4-bit run repeats its index in both halves of the byte.
inline std::vector<uint8_t> RunLengthRows(const BmpSpec& spec) {
    std::vector<uint8_t> coded;
    for (int y : StoredRowOrder(spec)) {
        for (int x = 0; x < spec.width;) {
            const uint32_t index = spec.pixel(x, y);
            int run = 1;
            while (x + run < spec.width && run < 255 && spec.pixel(x + run, y) == index) ++run;
            const uint8_t value = spec.compression == kBmpRle4 ? static_cast<uint8_t>((index & 0xF) * 0x11)
                                                               : static_cast<uint8_t>(index);
            coded.insert(coded.end(), {static_cast<uint8_t>(run), value});
            x += run;
        }
        coded.insert(coded.end(), {0, 0});
    }
    coded.back() = 1;
    return coded;
}

inline std::vector<uint8_t> MakeBmp(const BmpSpec& spec) {
    const bool runLength = spec.compression == kBmpRle8 || spec.compression == kBmpRle4;
    const std::vector<uint8_t> rows = runLength ? RunLengthRows(spec) : PlainRows(spec);
    constexpr size_t kMasksStart = sizeof(BitmapFileHeader) + kBitmapInfoHeaderSize;
    const size_t masksEnd = spec.masks.empty() ? 0 : kMasksStart + 4 * spec.masks.size();
    const size_t headEnd = std::max<size_t>(14 + spec.infoSize, masksEnd);
    const uint32_t rowsStart = static_cast<uint32_t>(headEnd + 4 * spec.palette.size() + spec.gapBeforeRows);
    BitmapFileHeader file{kBitmapType, static_cast<uint32_t>(rowsStart + rows.size()), 0, 0, rowsStart};
    BitmapInfoHeader info{};
    info.size = spec.infoSize;
    info.width = spec.width;
    info.height = spec.topDown ? -spec.height : spec.height;
    info.planes = 1;
    info.bitCount = static_cast<uint16_t>(spec.bitCount);
    info.compression = spec.compression;
    info.sizeImage = runLength ? static_cast<uint32_t>(rows.size()) : 0;
    info.clrUsed = spec.clrUsed;
    std::vector<uint8_t> out;
    Put(out, &file, sizeof file);
    Put(out, &info, sizeof info);
    out.resize(headEnd, 0);  // the fields of the later headers stay zero
    if (!spec.masks.empty()) std::memcpy(out.data() + kMasksStart, spec.masks.data(), 4 * spec.masks.size());
    for (uint32_t c : spec.palette) {
        const uint32_t entry = c & 0xFFFFFF;  // B, G, R, 0 in the file's byte order
        Put(out, &entry, 4);
    }
    out.resize(out.size() + spec.gapBeforeRows, 0xEE);
    Put(out, rows.data(), rows.size());
    return out;
}

}  // namespace zent::test
