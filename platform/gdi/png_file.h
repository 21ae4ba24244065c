#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace platform {

// Encodes a picture of `channels` bytes a pixel (3: red, green, blue; 4: with alpha), rows top
// first and `stride` bytes apart, as PNG and replaces the named file (code page 932) whole.
// False when nothing could be encoded or written.
bool WritePngFile(std::string_view cp932Name, const uint8_t* pixels, int width, int height, int channels,
                  ptrdiff_t stride);
// The same for an on-disk (UTF-8) path a person named, a shot's under --shots: a link there is
// written through (NameChosenBy::Person).
bool WritePngFileAtPath(const std::string& utf8Path, const uint8_t* pixels, int width, int height, int channels,
                        ptrdiff_t stride);

}  // namespace platform
