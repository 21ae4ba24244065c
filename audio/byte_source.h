#pragma once
#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

namespace zentrel {

// A readable region of bytes. Sources are shared by reference count: the sound entry's open
// and the reader that keeps reading from it each hold one.
class IAudio_ReadFile {
public:
    virtual ~IAudio_ReadFile() = default;
    virtual uint32_t Read(void* buffer, uint32_t bytes) = 0;
    virtual bool Seek(int64_t offset, bool fromCurrent) = 0;
    virtual uint32_t GetSize() const = 0;
    virtual uint32_t Tell() const = 0;
};

using SourcePtr = std::shared_ptr<IAudio_ReadFile>;

// A region of a file: a whole sound on disk, or one entry inside an archive file.
class CFileAdapter final : public IAudio_ReadFile {
public:
    CFileAdapter() = default;
    ~CFileAdapter() override;
    CFileAdapter(const CFileAdapter&) = delete;
    CFileAdapter& operator=(const CFileAdapter&) = delete;

    // `size` 0 takes the file's whole size.
    bool Open(const std::string& file, uint32_t base, uint32_t size);
    uint32_t Read(void* buffer, uint32_t bytes) override;
    bool Seek(int64_t offset, bool fromCurrent) override;
    uint32_t GetSize() const override { return size_; }
    uint32_t Tell() const override;

private:
    FILE* file_ = nullptr;
    uint32_t base_ = 0;
    uint32_t size_ = 0;
};

// The host's archive lookup (ZTAGetFile): non-zero with the entry's offset and size.
using ArchiveLookup = int (*)(const char* name, const char* archiveFile, int* offset, int* size);

// The "arc*.zta" files of the current folder, in listing order.
std::vector<std::string> ArchiveFilesHere();

// Disk first, then every archive that holds the name and opens; null when none does.
SourcePtr OpenSourceFile(const std::string& name, ArchiveLookup lookup);

// The region's bytes up to the first zero byte; nothing for a region larger than a text can be.
std::string ReadWholeSource(IAudio_ReadFile& source);

}  // namespace zentrel
