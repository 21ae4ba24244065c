#pragma once

#include "host/graphics/surfaces/dib_surface.h"

namespace zent {

// Stretches the whole of a 24-bit `source` over the whole of a 24-bit `target`. Each target
// pixel takes the average of the source pixels its area covers, so a shrunk picture keeps
// thin lines and text readable instead of dropping rows; an enlarged one repeats pixels.
// Does nothing unless both surfaces are 24-bit pictures.
void StretchHalftone(DIBSurface& target, const DIBSurface& source);

}  // namespace zent
