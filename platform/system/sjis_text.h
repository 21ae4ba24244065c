#pragma once
#include <string>
#include <string_view>

#include "platform/system/codepage.h"

namespace zent {

// The engine's messages are written in the source as UTF-8 and used as code page 932 bytes,
// like every other text the engine holds. Messages are rare, so converting on use is cheap.
inline std::string SJ(std::string_view utf8) { return platform::Utf8ToCp932(utf8); }

}  // namespace zent
