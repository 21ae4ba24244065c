#pragma once
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace platform {

// One pointer picture: 0xAARRGGBB pixels, top row first.
struct CursorImage {
    int32_t width = 0;
    int32_t height = 0;
    int32_t hotX = 0;
    int32_t hotY = 0;
    std::vector<uint32_t> argb;
};

// An animated pointer: the pictures and the order they are shown in, each step lasting
// `jiffies` sixtieths of a second.
struct CursorAnimation {
    struct Step {
        uint32_t frame = 0;
        uint32_t jiffies = 0;
    };
    std::vector<CursorImage> frames;
    std::vector<Step> steps;
};

// A Windows cursor or icon file (first image only). Nothing when the file is malformed or
// holds a PNG image, which is not supported.
std::optional<CursorImage> DecodeCursor(std::span<const uint8_t> file);
// A RIFF "ACON" animated cursor file; nothing when malformed.
std::optional<CursorAnimation> DecodeAnimatedCursor(std::span<const uint8_t> file);
// The bytes of a cursor, icon or animated cursor file (a code page 932 name), its RIFF header
// read first; nothing when missing or larger than any pointer's pictures make a file.
std::optional<std::string> ReadCursorFile(std::string_view name);

// The pointers the system draws itself.
enum class SystemCursor { Arrow, SizeWestEast, SizeNorthSouth, SizeNorthwestSoutheast, SizeNortheastSouthwest };

// Replaces the custom pointer with a .cur or .ani file (a code page 932 name) and shows it;
// false, with the previous pointer kept, when the file cannot be read or decoded. The file
// shown last is kept decoded, so showing it again costs nothing. Headless the file is still
// checked but no pointer is made.
bool UseCursorFile(std::string_view name);
// Forgets the custom pointer and shows the arrow.
void UseArrowCursor();
// Shows a system pointer; the custom one stays decoded for its next use.
void UseSystemCursor(SystemCursor cursor);
void ShowPointer(bool visible);
// The picture of the custom pointer on screen now; null while a system pointer shows or the
// pointer is hidden.
const CursorImage* ShownCursorImage();
// The file of the custom pointer on screen now; empty while a system pointer shows.
std::string ShownCursorFile();
// Moves an animated pointer on to the step that is due; the message pump calls it.
void AnimateCursor();

}  // namespace platform
