#pragma once
#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace zent {

constexpr size_t kColourTableSize = 256;
constexpr size_t kMenuSpeedCount = 3;  // slow, middle, fast
constexpr int32_t kAutomaticRubySize = -1;
constexpr int32_t kFollowPlayerSpeed = -1;
constexpr int32_t kTakeTextButtonStart = -2000;  // the automatic text-button id restarts here
constexpr int32_t kWindowIsImage = -1;
constexpr int32_t kNoStringSpriteFont = -1;

// Where the click cursor of one wait kind is drawn; relative: added to the position after
// the last character.
struct ClickCursorPlace {
    int32_t x = 0;
    int32_t y = 0;
    bool relative = true;
};

// A text subroutine (`textgosub`) takes over the click and page waits of the text.
struct TextSubroutine {
    std::string label;      // empty: no text subroutine
    bool pending = false;   // a wait was handed over and `texec` has not ended it yet
    int32_t waitKind = 0;   // 0 click wait, 1 page wait
    bool lineEndFollows = false;
    bool pageClearPending = false;  // `texec2`: the page is cleared when the next text starts
};

// The font of string sprites (`spfont`); width kNoStringSpriteFont: the text window's font.
struct StringSpriteFont {
    std::string face;
    int32_t fontWidth = kNoStringSpriteFont;
    int32_t fontHeight = 0;
    int32_t xPitch = 0;
    int32_t yPitch = 0;
    bool bold = false;
    bool shadow = false;
};

// The text settings of the right-click menu (`menusetwindow`).
struct MenuTextSettings {
    bool active = false;
    int32_t fontWidth = 0;
    int32_t fontHeight = 0;
    int32_t xPitch = 0;
    int32_t yPitch = 0;
    bool bold = false;
    bool shadow = false;
    uint32_t colour = 0xFFFFFF;
};

// The text window's settings and cursor. Every start-up pass starts from these defaults; the
// window picture of an image background lives with the text layer.
struct TextWindow {
    // Layout (`setwindow`): pixels of the game screen.
    int32_t textLeft = 8;
    int32_t textTop = 16;
    int32_t charsPerLine = 23;  // columns in vertical text
    int32_t lines = 16;         // characters per column in vertical text
    int32_t fontWidth = 26;
    int32_t fontHeight = 26;
    int32_t xPitch = 26;
    int32_t yPitch = 28;
    int32_t speed = 40;  // ms per character; 0 at once; kFollowPlayerSpeed
    bool bold = false;
    bool shadow = true;
    int32_t windowColour = 0x999999;  // 0xRRGGBB, or kWindowIsImage
    std::string windowImage;          // the image tag of an image background
    int32_t windowLeft = 0;           // inclusive on all four sides
    int32_t windowTop = 0;
    int32_t windowRight = 639;
    int32_t windowBottom = 479;

    // Cursor.
    int32_t column = 0;
    int32_t line = 0;
    int32_t savedColumn = 0;  // where the last click wait stopped (`getcursorpos2`)
    int32_t savedLine = 0;
    int32_t lastGlyphColumn = 0;
    int32_t lastGlyphLine = 0;
    bool verticalNow = false;
    bool verticalRequested = false;  // `tateyoko`: taken over at the start of a page

    // Visibility.
    int32_t textMode = 1;         // 0: the window is set to hidden and may not be written
    bool textHidden = false;      // `texthide`: the layer is not blended
    bool eraseWithEffect = false;  // `erasetextwindow`
    bool keepErased = false;
    int32_t windowEffect = 1;
    int32_t windowEffectTime = 0;
    std::string windowEffectImage;
    std::vector<int32_t> windowSprites;  // `windowchip`: sprites shown and hidden with the window

    // Letters.
    uint8_t red = 255;
    uint8_t green = 255;
    uint8_t blue = 255;
    bool shadowOffsetOn = false;  // `shadedistance`
    int32_t shadowDx = 0;
    int32_t shadowDy = 0;
    std::string face;         // code page 932, what glyphs are drawn in; a new page returns it to defaultFace
    std::string defaultFace;  // `defaultfont`, `font`
    int32_t mojitype = 0;     // 1 plain, 2 outline, anything else smoothed
    std::array<uint32_t, kColourTableSize> colourTable{};  // `setcolor`, read by `&n`
    uint32_t linkColour = 0xAAAAAA;
    uint32_t linkHoverColour = 0xFFFFFF;
    int32_t underline = 0;  // `underline`; kept in the save data

    // Ruby.
    bool rubyAlways = false;     // `rubyon`
    bool rubyWhenParen = false;  // `rubyon2`
    int32_t rubyWidth = kAutomaticRubySize;
    int32_t rubyHeight = kAutomaticRubySize;
    std::string rubyFace;

    // Line breaking.
    bool englishMode = false;
    bool heartMode = false;
    std::string hyphenBreaks;  // `hyphen`: bytes a word may be broken before without a hyphen
    int32_t indent = 0;
    std::string lineStartProhibited;  // two-byte characters that may not begin a line
    std::string lineEndProhibited;    // two-byte characters that may not end a line
    bool kinsokuOff = false;

    // Waits.
    std::string autoWaitChars;  // `clickstr`
    int32_t autoWaitLines = 0;
    bool clickSkipPage = false;
    bool skipToPageEnd = false;
    bool clickPerPage = false;  // the menu's page mode: click waits are passed
    std::array<int32_t, kMenuSpeedCount> menuSpeeds{80, 40, 10};  // `defaultspeed`
    int32_t speedIndex = 1;                 // the player's choice among menuSpeeds
    int32_t scriptDefaultSpeed = kFollowPlayerSpeed;  // `settextspeed`; `!sd` and `textspeeddefault`
    ClickCursorPlace lineCursor;
    ClickCursorPlace pageCursor;
    bool textAbort = false;  // a wait's menu reset the game or loaded a save: the text ends
    TextSubroutine textSubroutine;

    // Text buttons.
    int32_t textButtonStart = 1;  // `textbtnstart`
    int32_t nextTextButtonId = kTakeTextButtonStart;

    StringSpriteFont stringSpriteFont;
    MenuTextSettings menuText;

    TextWindow();
};

TextWindow& TextWin();

// Every start-up pass: the defaults above with the built-in kinsoku lists and a window over
// the whole screen.
void ResetTextWindow();

// The settings as the start-up pass left them, and a game reset copying the `setwindow`
// settings, the letter colour and the click-cursor places back over the current ones (the
// window picture with them), with the cursor at the window's start and no wait left to a text
// subroutine.
void KeepTextWindowDefaults();
void RestoreDefaultTextWindow();

// The face glyphs are drawn in: the current face, else the default face.
std::string_view CurrentFace(const TextWindow& window);
// 0xRRGGBB of the current text colour, and setting it.
uint32_t TextColour(const TextWindow& window);
void SetTextColour(TextWindow& window, uint32_t rrggbb);
// The speed a character takes now: the script's speed, or the player's choice for
// kFollowPlayerSpeed.
int32_t EffectiveSpeed(const TextWindow& window);

}  // namespace zent
