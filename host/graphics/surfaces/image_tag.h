#pragma once
#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace zent {

// Options block "<b128 rgb255,0,0>": applied to the first cell after loading.
struct ImageTagOptions {
    std::optional<int32_t> brightness;
    std::optional<std::array<int32_t, 3>> filter;  // red, green, blue
};

// "/count;" or "/count,delay,mode;" or "/count,<d1,...,dn>,mode;".
struct CellTiming {
    int32_t count = 1;
    int32_t delay = 0;             // -1 = per-cell delays
    std::vector<int32_t> delays;   // `count` entries with delay -1
    int32_t mode = 0;
};

// ":s[/w,h,xspacing[,extra];]#rrggbb...text": what the string-sprite renderer needs.
struct StringSpriteTag {
    std::vector<uint32_t> colours;  // 0xRRGGBB, one cell each, 1 to 11
    std::string text;               // "$n" already replaced by string variable n
    bool sized = false;             // without the size part the string-sprite font applies
    int32_t fontWidth = 0;
    int32_t fontHeight = 0;
    int32_t xPitch = 0;             // font width + x spacing
    std::optional<int32_t> extra;
};

// File name ">w,h,#rrggbb...": vertical bands of equal width, left to right.
struct ColourBands {
    int32_t width = 0;
    int32_t height = 0;
    std::vector<uint32_t> colours;  // 0xRRGGBB, 1 to 32
};

struct ImageTag {
    ImageTagOptions options;
    std::optional<int32_t> transMode;  // none: the default of the transmode command
    std::optional<uint32_t> keyColour;  // ":#rrggbb"
    std::optional<int32_t> keyIndex;    // ":!n"
    std::optional<std::string> maskFile;  // ":mmask.bmp": mode 1 built from two files
    std::optional<CellTiming> cells;
    std::optional<StringSpriteTag> stringSprite;
    std::string fileName;
    std::optional<ColourBands> bands;
};

constexpr size_t kMaxStringSpriteColours = 11;
constexpr size_t kMaxColourBands = 32;

// Parses everything but the layer form "*n". Malformed tags end the script with the loader's
// messages.
ImageTag ParseImageTag(std::string_view tag);

}  // namespace zent
