/*
 * Gathers small pieces in memory and hands them to the replacement file in blocks of at least
 * 65536 bytes, with any remainder following at commit.
 */
#include "platform/system/streamed_file.h"

#include <fcntl.h>

namespace platform {
namespace {

constexpr size_t kPendingBytes = 65536;

}  // namespace

StreamedFileWriter::~StreamedFileWriter() { Discard(); }

bool StreamedFileWriter::Open(std::string_view name) {
    Discard();
    return file_.Create(AT_FDCWD, PathForWriting(name));
}

bool StreamedFileWriter::Write(std::string_view bytes) {
    if (!file_.IsOpen()) return false;
    pending_.append(bytes);
    // Below the threshold, an empty write supplies the result while the pieces stay gathered.
    return pending_.size() < kPendingBytes ? file_.Write({}) : FlushPending();
}

bool StreamedFileWriter::FlushPending() {
    const bool ok = file_.Write(pending_);
    pending_.clear();
    return ok;
}

bool StreamedFileWriter::Commit() {
    if (!file_.IsOpen()) return false;
    // Must precede the file's commit, or the last gathered pieces would be missing.
    FlushPending();
    return file_.Commit(true);
}

void StreamedFileWriter::Discard() {
    pending_.clear();
    file_.Discard();
}

}  // namespace platform
