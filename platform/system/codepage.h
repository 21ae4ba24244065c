#pragma once
#include <cstddef>
#include <string>
#include <string_view>

namespace platform {

// Engine text is code page 932 bytes; these convert at the platform edge only, and every
// conversion of the engine and its plug-ins goes through them. A character that does not
// convert becomes one '?' so a bad name never aborts a message, and the character after it is
// read whole: an unmapped two-byte code never takes its neighbour with it.
std::string Cp932ToUtf8(std::string_view cp932);
std::string Utf8ToCp932(std::string_view utf8);
std::u32string Cp932ToUtf32(std::string_view cp932);

// True for a first byte of a two-byte code page 932 character.
inline bool IsSjisLeadByte(unsigned char c) { return (c >= 0x81 && c <= 0x9F) || (c >= 0xE0 && c <= 0xFC); }
// True for a byte that may follow a lead byte as the second byte of its character.
inline bool IsSjisTrailByte(unsigned char c) { return c >= 0x40 && c <= 0xFC && c != 0x7F; }

// The bytes of the character at `offset`: 2 for a lead byte and its trail byte, else 1. A
// lead byte that ends the text has no trail byte and stands alone as one byte.
inline size_t SjisCharWidth(std::string_view text, size_t offset) {
    return IsSjisLeadByte(static_cast<unsigned char>(text[offset])) && offset + 1 < text.size() ? 2 : 1;
}

// The longest start of `text` within `maxBytes` that never parts a lead byte from its trail
// byte: what a field, a buffer or a message of that size keeps. It holds whole characters
// only, so a lead byte that ends the text is left out too: a reader that takes a lead byte
// and the byte after it never runs past the kept text (or its terminating NUL).
std::string_view SjisPrefix(std::string_view text, size_t maxBytes);

}  // namespace platform
