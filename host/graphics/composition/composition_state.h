#pragma once
#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "host/graphics/composition/screen.h"
#include "host/graphics/surfaces/dib_surface.h"
#include "host/graphics/surfaces/sprite_tables.h"

namespace zent {

constexpr int32_t kDefaultHumanZ = 499;
constexpr int32_t kNoHiddenFirst = 9999;  // with kNoHiddenLast: no sprite lies in the range
constexpr int32_t kNoHiddenLast = -9999;
constexpr size_t kTagTextSize = 256;

// `nega` modes: invert the picture before or after the monochrome filter.
constexpr int32_t kNegaOff = 0;
constexpr int32_t kNegaBeforeMonochrome = 1;
constexpr int32_t kNegaAfterMonochrome = 2;

// Where the background picture sits on the screen (`bgalia`); x -1: it covers the screen.
struct BackgroundArea {
    int32_t x = -1;
    int32_t y = 0;
    int32_t width = 0;
    int32_t height = 0;
};

// Draws the text window (background and text layer) into the new picture inside `area`, the
// rectangle every drawing step of a compose clips to (inclusive edges); the text window
// module installs it.
using TextLayerHook = void (*)(const ScreenRect& area);

// The settings and flags the composition reads; the commands set them.
struct CompositionState {
    int32_t humanz = kDefaultHumanZ;  // sprites above it are drawn below the standing images
    int32_t hiddenFirst = kNoHiddenFirst;  // `sphide` range, both ends inclusive
    int32_t hiddenLast = kNoHiddenLast;
    bool allSpritesHidden = false;  // `allsphide`
    bool allSprite2Hidden = false;  // `allsp2hide`
    std::string humanOrder;         // `humanorder`: letters l, c, r; the first one ends on top
    BackgroundArea backgroundArea;  // `bgalia`
    bool windowBack = false;        // sprites humanz..0 cover the text window
    bool notEraseMan = false;       // standing images stay under `allsphide`
    bool modeBria = false;
    int32_t nega = kNegaOff;
    bool monochrome = false;
    uint8_t tintRed = 0;
    uint8_t tintGreen = 0;
    uint8_t tintBlue = 0;
    bool tinted = false;                // TintScreen has run
    bool textWindowShown = false;
    bool transitionRunning = false;     // set while an effect argument's transition runs
    bool windowHiddenCompose = false;   // the system menu's hide-window compose
    TextLayerHook compositeTextLayer = nullptr;
};

CompositionState& Composition();

constexpr int kStandingLeft = 0;
constexpr int kStandingCentre = 1;
constexpr int kStandingRight = 2;
constexpr int kStandingImageCount = 3;

// A standing (character) image of the `ld` command.
struct StandingImage {
    char tag[kTagTextSize] = {};  // empty: no image at this position
    int32_t x = 0;
    int32_t y = 0;
    DIBSurface surface;
};

// The tag texts of a table's entries. They are written only through Set, which notes the
// entry: a save point copies only the tags written since it last took them, so that its cost
// does not grow with the number of sprites loaded.
template <size_t kEntries>
class TagTexts {
    static_assert(kEntries <= 65536, "entries are noted in 16 bits");

public:
    using Text = std::array<char, kTagTextSize>;

    const Text& operator[](size_t n) const { return texts_[n]; }

    void Set(size_t n, std::string_view text) {
        CopyTextBounded(texts_[n], text);
        if (written_[n]) return;
        written_[n] = true;
        writtenEntries_.push_back(static_cast<uint16_t>(n));
    }

    // Hands each entry written since the last call to `take`, once, and forgets them.
    template <typename Take>
    void TakeWritten(Take take) {
        for (const uint16_t n : writtenEntries_) {
            written_[n] = false;
            take(static_cast<size_t>(n));
        }
        writtenEntries_.clear();
    }

private:
    std::array<Text, kEntries> texts_{};
    std::array<bool, kEntries> written_{};
    std::vector<uint16_t> writtenEntries_;
};

// What the composition draws besides the surfaces of the sprite tables: the sprites' tag
// texts (a moved sprite keeps its tag while its surface's name is emptied) and the standing
// images.
struct SceneState {
    TagTexts<kSpriteCount> spriteTags;
    std::array<StandingImage, kStandingImageCount> standing;
};

SceneState& Scene();

}  // namespace zent
