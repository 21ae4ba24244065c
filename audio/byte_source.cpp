#include "audio/byte_source.h"

#include <algorithm>
#include <cctype>
#include <filesystem>

#include "platform/system/files.h"

namespace zentrel {

CFileAdapter::~CFileAdapter() {
    if (file_) std::fclose(file_);
}

bool CFileAdapter::Open(const std::string& file, uint32_t base, uint32_t size) {
    file_ = platform::OpenFile(file, "rb");
    if (!file_) return false;
    if (size == 0) {
        std::fseek(file_, 0, SEEK_END);
        const long whole = std::ftell(file_);
        size = whole > 0 ? static_cast<uint32_t>(std::min<long>(whole, UINT32_MAX)) : 0;
    }
    size_ = size;
    base_ = base;
    return std::fseek(file_, static_cast<long>(base_), SEEK_SET) == 0;
}

uint32_t CFileAdapter::Read(void* buffer, uint32_t bytes) {
    const uint32_t position = Tell();
    // A seek from the current place may have gone past the end: nothing is left there.
    const uint32_t left = position < size_ ? size_ - position : 0;
    bytes = std::min(bytes, left);
    return bytes == 0 ? 0 : static_cast<uint32_t>(std::fread(buffer, 1, bytes, file_));
}

bool CFileAdapter::Seek(int64_t offset, bool fromCurrent) {
    if (!file_) return false;
    if (fromCurrent) return std::fseek(file_, static_cast<long>(offset), SEEK_CUR) == 0;
    const int64_t clamped = std::clamp<int64_t>(offset, 0, size_);
    return std::fseek(file_, static_cast<long>(base_ + clamped), SEEK_SET) == 0;
}

uint32_t CFileAdapter::Tell() const {
    if (!file_) return 0;
    const long at = std::ftell(file_);
    return at > static_cast<long>(base_) ? static_cast<uint32_t>(at - static_cast<long>(base_)) : 0;
}

namespace {

bool IsArchiveName(std::string name) {
    std::transform(name.begin(), name.end(), name.begin(), [](unsigned char c) { return std::tolower(c); });
    return name.size() >= 7 && name.starts_with("arc") && name.ends_with(".zta");
}

}  // namespace

std::vector<std::string> ArchiveFilesHere() {
    std::vector<std::string> names;
    std::error_code error;
    for (const auto& item : std::filesystem::directory_iterator(".", error)) {
        const std::string name = item.path().filename().string();
        if (item.is_regular_file(error) && IsArchiveName(name)) names.push_back(name);
    }
    std::sort(names.begin(), names.end());
    return names;
}

SourcePtr OpenSourceFile(const std::string& name, ArchiveLookup lookup) {
    auto disk = std::make_shared<CFileAdapter>();
    if (disk->Open(name, 0, 0)) return disk;
    if (!lookup) return nullptr;
    for (const std::string& archive : ArchiveFilesHere()) {
        int offset = 0, size = 0;
        if (!lookup(name.c_str(), archive.c_str(), &offset, &size) || offset < 0 || size < 0) continue;
        auto entry = std::make_shared<CFileAdapter>();
        // A size of 0 would read the whole archive: an empty entry is an empty region.
        if (size > 0 && entry->Open(archive, static_cast<uint32_t>(offset), static_cast<uint32_t>(size))) return entry;
    }
    return nullptr;
}

std::string ReadWholeSource(IAudio_ReadFile& source) {
    // A loop file is a line of text: one of more bytes than any settings text is damaged, and
    // reads as no text at all rather than being held whole.
    if (source.GetSize() > platform::kLargestTextFile) return {};
    std::string text(source.GetSize(), '\0');
    source.Seek(0, false);
    text.resize(source.Read(text.data(), static_cast<uint32_t>(text.size())));
    return text.substr(0, text.find('\0'));
}

}  // namespace zentrel
