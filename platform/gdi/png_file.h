#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace platform {

// Asked between rows while a picture is encoded: false abandons the encoding.
using PngGoOn = bool (*)();

// Encodes a picture of `channels` bytes a pixel (3: red, green, blue; 4: with alpha), rows top
// first and `stride` bytes apart, as PNG. Empty when the picture cannot be encoded or `goOn`
// (when given) said to stop.
std::string EncodePng(const uint8_t* pixels, int width, int height, int channels, ptrdiff_t stride,
                      PngGoOn goOn = nullptr);
// Encodes as EncodePng and replaces the named file (code page 932) whole. False when nothing
// could be encoded or written; an encoding abandoned leaves the file as it was.
bool WritePngFile(std::string_view cp932Name, const uint8_t* pixels, int width, int height, int channels,
                  ptrdiff_t stride, PngGoOn goOn = nullptr);
// The same for an on-disk (UTF-8) path a person named, a shot's under --shots: a link there is
// written through (NameChosenBy::Person).
bool WritePngFileAtPath(const std::string& utf8Path, const uint8_t* pixels, int width, int height, int channels,
                        ptrdiff_t stride);

}  // namespace platform
