#pragma once
#include <string>
#include <string_view>

namespace platform {

// Engine text is code page 932 bytes; these convert at the platform edge only.
// Bytes that do not convert become '?' so a bad name never aborts a message.
std::string Cp932ToUtf8(std::string_view cp932);
std::string Utf8ToCp932(std::string_view utf8);
std::u32string Cp932ToUtf32(std::string_view cp932);

// True for a first byte of a two-byte code page 932 character.
inline bool IsSjisLeadByte(unsigned char c) { return (c >= 0x81 && c <= 0x9F) || (c >= 0xE0 && c <= 0xFC); }

}  // namespace platform
