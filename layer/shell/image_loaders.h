// Picture glyphs ("@EMOJI" memory sprites from a folder of PNG files), host sprites made from an
// image file, and the edits scripts make to the list of layer states that Draw walks.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "include/zent/dib_info.h"

namespace zent::morrow {

// What an emoji file name says: "12_a4.png" is emoji 12, colour and mask side by side, 4 cells.
struct EmojiFileName {
    std::string number;     // may be empty
    bool hasMask = true;    // false only for the "c" (colour only) form
    std::string cellCount;  // empty: square cells as tall as the picture
};
std::optional<EmojiFileName> ParseEmojiFileName(const std::string& fileName);

struct EmojiCells {
    int32_t cellCount = 0;
    int32_t cellWidth = 0;
};
// The cells of a decoded picture `width` pixels wide (mask half included); nothing when the
// name's cell count is not a positive number or leaves no pixel to a cell.
std::optional<EmojiCells> EmojiCellLayout(const EmojiFileName& name, int32_t width, int32_t height);

// Stores the decoded picture (colour half, then mask half) as memory sprite "@EMOJI" + number,
// each cell followed by its mask cell. False when the picture cannot hold the cells.
bool StoreEmojiSprite(const EmojiFileName& name, const DibInfo& picture);

// Loads every emoji PNG of the folder; files that do not load or name no usable cells are
// skipped.
void LoadEmojiFolder(const std::string& cp932Folder);

// The Lua text that makes host sprite `sprite` a white width x height canvas with its mask
// beside the colour, in `cells` cells.
std::string BlankMaskedSpriteText(int32_t sprite, int32_t cells, int32_t width, int32_t height);

// Loads the image file through the host and copies its pixels into host sprite `sprite`,
// re-created at the picture's size.
void LoadImageIntoSprite(int32_t sprite, const std::string& cp932File, int32_t cells);

// The layer-state list. Positions count from state 0, which stays the sprite pass's own and
// is never inserted before, removed or switched.
bool InsertScreenState(int32_t position, bool active, int32_t sprite);  // 1 ... count
void RemoveScreenState(int32_t position);                               // 0 is taken as 1, beyond the last as the last
void ResetScreenStates();
bool SetScreenStateVisible(int32_t position, bool shown);  // 1 ... count - 1

}  // namespace zent::morrow
