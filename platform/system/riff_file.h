#pragma once
#include <cstdint>
#include <string>
#include <string_view>

namespace platform {

// A RIFF file (a wave, an animated cursor) names its own length in its 12-byte header: "RIFF",
// the length of what follows that field, the form type. Its readers read the header first, so
// that a file that is no RIFF, or one that is more than its kind can be, is refused before its
// body costs any memory, and what lies past the length it names (a tool's leftovers, or
// gigabytes of junk) is never read.
enum class RiffFault {
    None,
    Missing,      // missing, or not a regular file
    NotRiff,      // no RIFF header
    TooLarge,     // more than the reader's bound
    OutOfMemory,  // no room to hold it
};

struct RiffRead {
    // The header and the body: as long as the header says, or cut where a shorter file ends
    // (the chunk readers take a cut last chunk, which old tools left behind).
    std::string bytes;
    RiffFault fault = RiffFault::None;
};

// At most `largestFile` bytes, header included. A long read can be ended by the player
// (EndIfAskedDuringLongWork runs between its pieces).
RiffRead ReadRiffFile(std::string_view name, uint64_t largestFile);
// For a reader that also takes files of other kinds: a RIFF file is read as above, any other
// whole, within the same bound.
RiffRead ReadRiffOrOtherFile(std::string_view name, uint64_t largestFile);

}  // namespace platform
