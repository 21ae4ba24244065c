#include "platform/system/streamed_file.h"

#include <unistd.h>

#include <cstdio>

#include "platform/system/files.h"

namespace platform {

StreamedFileWriter::~StreamedFileWriter() { Discard(); }

bool StreamedFileWriter::Open(std::string_view name) {
    Discard();
    target_ = PathForWriting(name);
    temporary_ = target_ + ".tmp" + std::to_string(::getpid());
    file_ = std::fopen(temporary_.c_str(), "wb");
    failed_ = false;
    return file_ != nullptr;
}

bool StreamedFileWriter::Write(std::string_view bytes) {
    if (!file_) return false;
    if (std::fwrite(bytes.data(), 1, bytes.size(), file_) != bytes.size()) failed_ = true;
    return !failed_;
}

bool StreamedFileWriter::Commit() {
    if (!file_) return false;
    bool ok = !failed_ && std::fflush(file_) == 0 && ::fsync(::fileno(file_)) == 0;
    ok = std::fclose(file_) == 0 && ok;
    file_ = nullptr;
    if (ok && std::rename(temporary_.c_str(), target_.c_str()) == 0) return true;
    std::remove(temporary_.c_str());
    return false;
}

void StreamedFileWriter::Discard() {
    if (!file_) return;
    std::fclose(file_);
    file_ = nullptr;
    std::remove(temporary_.c_str());
}

}  // namespace platform
