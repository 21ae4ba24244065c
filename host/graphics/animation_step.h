#pragma once
#include <cstdint>

#include "host/graphics/surfaces/dib_surface.h"

namespace zent {

// One animation step of every wait: advances animated sprite cells, ticks layer plug-ins and
// the Lua animation callback, and shows what changed.
void UpdateAnimation();

// One step of a surface's cell animation at `now`; true when it shows another cell.
bool AdvanceCell(DIBSurface& surface, uint32_t now);
// How long the current cell stays: the surface's delay, or the cell's own with per-cell delays.
int32_t CurrentCellDelay(const DIBSurface& surface);

}  // namespace zent
