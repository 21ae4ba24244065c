#pragma once
#include <cstdint>
#include <optional>
#include <string>

#include "glyph/text_encoding.h"

namespace glyph {

// One whole `Font` call short of showing its failure: binds the host's sprite exports, parses
// the parameters, makes both fonts and draws. Returns the failure's message in the build's
// encoding; nothing when the text was drawn or a glyph query ended it quietly. Pixels drawn
// before a failure stay.
std::optional<std::string> DrawMarkedText(uint8_t* pixels, int32_t bufWidth, int32_t bufHeight, const char* params,
                                          TextEncoding encoding);

// The one message box every failure ends in, with no owner window.
void ShowFailure(const std::string& message, TextEncoding encoding);

}  // namespace glyph
