#pragma once
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace platform {

// Installed families to try for a face name (UTF-8, without the vertical '@'), best first:
// the name itself, the Japanese family that stands in for a Windows face of that name, and
// the fallback for the requested pitch (the low two bits of a LOGFONT pitch-and-family byte).
std::vector<std::string> CandidateFamilies(std::string_view utf8Face, uint8_t pitchAndFamily);

// The Windows face name a font list shows for an installed family that stands in for one.
std::optional<std::string_view> WindowsFaceForFamily(std::string_view family);

}  // namespace platform
