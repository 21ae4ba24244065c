#pragma once
#include <stdexcept>
#include <string>

namespace glyph {

// Ends one `Font` call with a message for the player, in the build's encoding.
class GlyphFailure : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

}  // namespace glyph
