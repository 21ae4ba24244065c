#pragma once
#include <string>
#include <string_view>

#include "platform/system/files.h"

namespace platform {

// A file written piece by piece that takes the place of `name` only when committed: until
// then the pieces go to a temporary file beside it, so a crash mid-write leaves the previous
// file whole. A writer destroyed without a commit throws its pieces away. A device or a FIFO at
// the name takes the pieces as they come instead (ReplacementFile).
class StreamedFileWriter {
public:
    StreamedFileWriter() = default;
    ~StreamedFileWriter();
    StreamedFileWriter(const StreamedFileWriter&) = delete;
    StreamedFileWriter& operator=(const StreamedFileWriter&) = delete;

    // Starts an empty file for `name` (code page 932, relative to the game folder).
    bool Open(std::string_view name);
    bool IsOpen() const { return file_.IsOpen(); }
    // False once any piece failed to be written.
    bool Write(std::string_view bytes);
    // Flushes the pieces to disk, renames them over `name` and flushes its folder; closes the
    // writer.
    bool Commit();
    void Discard();

private:
    bool FlushPending();

    ReplacementFile file_;
    std::string pending_;  // pieces not yet written, gathered so small pieces cost no call each
};

}  // namespace platform
