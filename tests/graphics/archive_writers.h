#pragma once
// Test-only encoders and packers that make archive fixtures for the readers.
#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <vector>

#include "host/storage/archives/archive_index.h"

namespace zent::test {

// Packs fields most significant bit first, as the decoders read them.
class BitWriter {
public:
    void Put(uint32_t value, int count);
    std::vector<uint8_t> Finish();  // the last byte padded with zero bits

private:
    std::vector<uint8_t> bytes_;
    uint32_t pending_ = 0;
    int pendingBits_ = 0;
};

// Greedy LZSS over the 256-byte ring; never refers to ring bytes the stream has not written
// other than the blanks at 0..238, so any decoder of the format gives the same bytes.
std::vector<uint8_t> EncodeLzss(std::span<const uint8_t> data);

// `bgr` holds width x height pixels of blue, green, red, the top row first, unpadded.
std::vector<uint8_t> EncodePlaneImage(int width, int height, std::span<const uint8_t> bgr);

struct ZtaFixtureEntry {
    std::string name;
    ZtaEntryType type = ZtaEntryType::Stored;
    std::vector<uint8_t> stored;
    uint32_t expandedSize = 0;
};
ZtaFixtureEntry StoredEntry(std::string name, std::vector<uint8_t> bytes);
ZtaFixtureEntry LzssEntry(std::string name, const std::vector<uint8_t>& bytes);
ZtaFixtureEntry PlaneEntry(std::string name, int width, int height, std::span<const uint8_t> bgr);

// `prefix` bytes of filler come first when the archives are read with a prefix.
std::vector<uint8_t> WriteZtaArchive(const std::vector<ZtaFixtureEntry>& entries, int prefix = 0);

struct NamedBytes {
    std::string name;
    std::vector<uint8_t> bytes;
};
std::vector<uint8_t> WriteSimpleArchive(const std::vector<NamedBytes>& entries);
std::vector<uint8_t> WriteZt2Archive(const std::vector<NamedBytes>& entries);

std::vector<uint8_t> Bytes(std::string_view text);

// A fresh game folder made the current directory for one test, removed afterwards.
class TempGameFolder {
public:
    TempGameFolder();
    ~TempGameFolder();
    TempGameFolder(const TempGameFolder&) = delete;
    TempGameFolder& operator=(const TempGameFolder&) = delete;
    void Write(const std::string& name, std::span<const uint8_t> bytes) const;
    const std::string& path() const { return path_; }

private:
    std::string path_;
    std::string previous_;
};

// Runs `action`, which must end the script; returns the message of the fatal error (without
// the script excerpt), or "<no fatal error>".
std::string FatalMessageOf(const std::function<void()>& action);

}  // namespace zent::test
