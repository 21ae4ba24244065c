/*
 * Encodes 8-bit RGB or RGBA pixels as a PNG in memory and hands the finished bytes to the atomic
 * file writers. EncodePng appends signature and header to one string, then tries five filters on
 * each row and passes the most promising result to DataChunks, which deflates it and appends IDAT
 * chunks to that same string. The compressor must be finished before the closing IEND chunk goes
 * in. An empty string stands for every failure, a stop asked for by `goOn` included, and the
 * writers then leave the file alone.
 */
#include "platform/gdi/png_file.h"

#include <zlib.h>

#include <algorithm>
#include <cstdlib>
#include <string>
#include <vector>

#include "platform/system/files.h"

namespace platform {
namespace {

constexpr std::string_view kSignature{"\x89PNG\r\n\x1a\n", 8};
// What deflate gives before it goes out as one IDAT chunk.
constexpr size_t kDataChunkBytes = 1 << 16;
constexpr int kFilterCount = 5;  // none, sub, up, average, Paeth

// Most significant byte first, as PNG stores its integers: 258 becomes 0, 0, 1, 2.
void AppendBigEndian32(std::string& out, uint32_t value) {
    const char bytes[4] = {static_cast<char>(value >> 24), static_cast<char>(value >> 16),
                           static_cast<char>(value >> 8), static_cast<char>(value)};
    out.append(bytes, 4);
}

void AppendChunk(std::string& png, std::string_view type, std::string_view data) {
    AppendBigEndian32(png, static_cast<uint32_t>(data.size()));
    // The checksum covers type and data but not the length before them, so its start is noted
    // here. IEND, with no data, has length 0 and a checksum over its four type bytes.
    const size_t typeAt = png.size();
    png.append(type);
    png.append(data);
    // Taken only after both appends, because either may move the string's storage.
    const auto* checked = reinterpret_cast<const Bytef*>(png.data() + typeAt);
    AppendBigEndian32(png, static_cast<uint32_t>(crc32(crc32(0, nullptr, 0), checked, png.size() - typeAt)));
}

std::string HeaderData(int width, int height, int channels) {
    std::string header;
    AppendBigEndian32(header, static_cast<uint32_t>(width));
    AppendBigEndian32(header, static_cast<uint32_t>(height));
    // Colour type 6 is RGB with alpha, 2 is plain RGB; the zeros select deflate, the standard
    // filter set and no interlacing.
    const char rest[5] = {8, static_cast<char>(channels == 4 ? 6 : 2), 0, 0, 0};  // depth, colour type, ...
    header.append(rest, 5);
    return header;
}

// Predicts a byte from whichever neighbour lies nearest to left + up - upLeft. With 10, 20 and 15
// the estimate is 15, so upLeft wins. Ties go to left, then up; a decoder repeats the same choice,
// so the order must not change. The estimate can run from -255 to 510, hence int.
uint8_t Paeth(int left, int up, int upLeft) {
    const int estimate = left + up - upLeft;
    const int toLeft = std::abs(estimate - left), toUp = std::abs(estimate - up),
              toUpLeft = std::abs(estimate - upLeft);
    if (toLeft <= toUp && toLeft <= toUpLeft) return static_cast<uint8_t>(left);
    return static_cast<uint8_t>(toUp <= toUpLeft ? up : upLeft);
}

// One row filtered by `filter` into out[1..], its type in out[0]; `above` is null on the first
// row. The first pixel has nothing on its left, and each filter runs its own loop: the encoding
// of the largest pictures is mostly this.
void FilterRow(int filter, const uint8_t* row, const uint8_t* above, size_t rowBytes, size_t channels, uint8_t* out) {
    // Written before the first-row substitution below, so the row keeps the type asked for. A
    // decoder takes the missing row above as zeros and reaches the same pixels.
    out[0] = static_cast<uint8_t>(filter);
    uint8_t* to = out + 1;
    const size_t first = std::min(channels, rowBytes);
    if (!above) {
        if (filter == 2) filter = 0;       // up of nothing is none
        else if (filter == 4) filter = 1;  // Paeth of nothing above is sub
    }
    switch (filter) {
        case 1:
            for (size_t i = 0; i < first; ++i) to[i] = row[i];
            // Differences wrap modulo 256 and the decoder adds them back the same way: 3 - 5 is
            // stored as 254.
            for (size_t i = first; i < rowBytes; ++i) to[i] = static_cast<uint8_t>(row[i] - row[i - channels]);
            return;
        case 2:
            for (size_t i = 0; i < rowBytes; ++i) to[i] = static_cast<uint8_t>(row[i] - above[i]);
            return;
        case 3:
            for (size_t i = 0; i < first; ++i) to[i] = static_cast<uint8_t>(row[i] - (above ? above[i] : 0) / 2);
            // The sum is formed in int, so it cannot wrap before halving: neighbours 200 and 100
            // predict 150.
            for (size_t i = first; i < rowBytes; ++i)
                to[i] = static_cast<uint8_t>(row[i] - (row[i - channels] + (above ? above[i] : 0)) / 2);
            return;
        case 4:
            // With left and upLeft both zero the Paeth predictor comes out as the byte above, so
            // the call is spared.
            for (size_t i = 0; i < first; ++i) to[i] = static_cast<uint8_t>(row[i] - above[i]);
            for (size_t i = first; i < rowBytes; ++i)
                to[i] = static_cast<uint8_t>(row[i] - Paeth(row[i - channels], above[i], above[i - channels]));
            return;
        default: std::copy(row, row + rowBytes, to);
    }
}

// The filtered row whose bytes, read as signed, sum smallest: it usually deflates smallest.
uint64_t SignedSum(const std::vector<uint8_t>& filtered) {
    uint64_t sum = 0;
    // Starts at 1 to leave out the filter type byte. A stored 254 reads as -2 and adds 2.
    for (size_t i = 1; i < filtered.size(); ++i)
        sum += static_cast<uint64_t>(std::abs(static_cast<int8_t>(filtered[i])));
    return sum;
}

// Deflates into IDAT chunks of the PNG as the rows come.
class DataChunks {
public:
    explicit DataChunks(std::string& png) : png_(png) {
        started_ = deflateInit(&stream_, Z_DEFAULT_COMPRESSION) == Z_OK;
    }
    ~DataChunks() {
        if (started_) deflateEnd(&stream_);
    }
    // zlib's internal state points back to its z_stream, so a copy would not work and would be
    // ended twice.
    DataChunks(const DataChunks&) = delete;
    DataChunks& operator=(const DataChunks&) = delete;

    bool Started() const { return started_; }
    // The row is fully consumed on return, so the caller may reuse its buffer at once.
    bool Add(const std::vector<uint8_t>& row) { return Deflate(row.data(), row.size(), Z_NO_FLUSH); }
    bool Finish() {
        if (!Deflate(nullptr, 0, Z_FINISH)) return false;
        // Sends the last, partly filled buffer; without it the end of the stream would be lost.
        Emit();
        return true;
    }

private:
    bool Deflate(const uint8_t* bytes, size_t size, int flush) {
        stream_.next_in = const_cast<Bytef*>(bytes);
        stream_.avail_in = static_cast<uInt>(size);
        for (;;) {
            // Output continues behind what earlier rows left, so a chunk may span many rows.
            stream_.next_out = out_.data() + used_;
            stream_.avail_out = static_cast<uInt>(out_.size() - used_);
            const int result = deflate(&stream_, flush);
            // Z_BUF_ERROR is let through: it only means this call could make no progress, which
            // can happen after the buffer filled exactly as the input ran out.
            if (result == Z_STREAM_ERROR) return false;
            used_ = out_.size() - stream_.avail_out;
            if (used_ == out_.size()) Emit();
            // Finishing needs repeated calls until the stream end is reported. Otherwise the input
            // must be used up with output space left over, since a full buffer may mean that
            // deflate still holds more.
            if (flush == Z_FINISH ? result == Z_STREAM_END : stream_.avail_in == 0 && stream_.avail_out != 0)
                return true;
        }
    }
    void Emit() {
        // An empty buffer is normal here, when the final bytes filled the previous chunk exactly.
        if (used_ > 0) AppendChunk(png_, "IDAT", {reinterpret_cast<const char*>(out_.data()), used_});
        used_ = 0;
    }

    std::string& png_;
    z_stream stream_{};
    std::vector<uint8_t> out_ = std::vector<uint8_t>(kDataChunkBytes);
    size_t used_ = 0;
    bool started_ = false;
};

bool CanEncode(const uint8_t* pixels, int width, int height, int channels, ptrdiff_t stride) {
    // Rows are top first and may be padded: 5 pixels of 3 channels need a stride of at least 15,
    // and 16 works too. A negative stride is refused.
    return pixels && width > 0 && height > 0 && (channels == 3 || channels == 4) &&
           stride >= static_cast<ptrdiff_t>(width) * channels;
}

}  // namespace

std::string EncodePng(const uint8_t* pixels, int width, int height, int channels, ptrdiff_t stride, PngGoOn goOn) {
    if (!CanEncode(pixels, width, height, channels, stride)) return {};
    std::string png(kSignature);
    AppendChunk(png, "IHDR", HeaderData(width, height, channels));
    DataChunks data(png);
    if (!data.Started()) return {};
    const size_t rowBytes = static_cast<size_t>(width) * channels;
    std::vector<uint8_t> best(rowBytes + 1), candidate(rowBytes + 1);
    for (int y = 0; y < height; ++y) {
        // Asked once before each row; a refusal discards what has been encoded so far.
        if (goOn && !goOn()) return {};
        const uint8_t* row = pixels + y * stride;
        const uint8_t* above = y > 0 ? row - stride : nullptr;
        FilterRow(0, row, above, rowBytes, static_cast<size_t>(channels), best.data());
        uint64_t bestSum = SignedSum(best);
        for (int filter = 1; filter < kFilterCount; ++filter) {
            FilterRow(filter, row, above, rowBytes, static_cast<size_t>(channels), candidate.data());
            const uint64_t sum = SignedSum(candidate);
            // Only a strictly smaller sum wins, so a tie keeps the lower filter number. Swapping
            // exchanges the buffers without copying the row.
            if (sum < bestSum) bestSum = sum, best.swap(candidate);
        }
        if (!data.Add(best)) return {};
    }
    if (!data.Finish()) return {};
    AppendChunk(png, "IEND", {});
    return png;
}

bool WritePngFile(std::string_view cp932Name, const uint8_t* pixels, int width, int height, int channels,
                  ptrdiff_t stride, PngGoOn goOn) {
    const std::string png = EncodePng(pixels, width, height, channels, stride, goOn);
    return !png.empty() && WriteFileAtomic(cp932Name, png);
}

bool WritePngFileAtPath(const std::string& utf8Path, const uint8_t* pixels, int width, int height, int channels,
                        ptrdiff_t stride) {
    const std::string png = EncodePng(pixels, width, height, channels, stride);
    return !png.empty() && WriteFileAtomicAtPath(utf8Path, png, NameChosenBy::Person);
}

}  // namespace platform
