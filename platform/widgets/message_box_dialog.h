#pragma once

namespace platform {

// From now on message boxes over the main window are dialogs of the widget layer: the caption
// in their title bar and the text in the layer's font, as every other dialog of the engine.
void DrawMessageBoxesOverTheWindow();

}  // namespace platform
