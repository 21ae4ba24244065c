#pragma once
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "host/graphics/surfaces/dib_surface.h"

namespace zent {

constexpr size_t kMaxListButtons = 511;  // the 512th definition is refused
constexpr int32_t kExtendedButtonBase = -1000;
constexpr int32_t kNoMouseOver = -1;
constexpr int32_t kNoMask = -1;
constexpr int32_t kNoCutX = -1;
constexpr int32_t kNoButtonArea = 0;
constexpr int32_t kButtonDownOff = 0;
constexpr int32_t kButtonDownOverNothing = -9999;  // `btn0down`
constexpr int32_t kNoWaitTimeout = -1;
constexpr int32_t kTimeoutMode = 0;            // `btntime`, `btntimer`
constexpr int32_t kTimeoutAfterVoiceMode = 1;  // `btntime2`
constexpr int32_t kNoTextButtonChosen = -1;

// One button of the btnwait family. The source fields say what it is: a source y of -1000 or
// less an extended button over sprite -1000 - y, another negative y a sprite button over
// sprite -1 - y, a negative source x the custom choice ~x, anything else a piece of the
// button image at (source x, source y).
struct ListButton {
    int32_t number = 0;
    int32_t left = 0;  // the rectangle is inclusive on all four sides
    int32_t top = 0;
    int32_t right = 0;
    int32_t bottom = 0;
    int32_t width = 0;
    int32_t height = 0;
    int32_t sourceX = 0;
    int32_t sourceY = 0;
    std::string spec;        // run as the extended button is hovered
    std::string choiceText;  // what a custom-choice button shows
};

enum class ListButtonKind { Extended, Sprite, CustomChoice, Plain };

ListButtonKind KindOf(const ListButton& button);
// The sprite a negative source y names (extended or sprite button), counted in 64 bits.
int64_t SourceSprite(int32_t sourceY);
// The sprite an extended or sprite button stands over.
std::optional<int> SpriteOf(const ListButton& button);
// The source y that marks a button over sprite `n`.
inline int32_t SpriteButtonSource(int n) { return -1 - n; }
inline int32_t ExtendedButtonSource(int n) { return kExtendedButtonBase - n; }

// Where the wait's companion sound plays (`dwave_dd`): empty file, none.
struct CompanionSound {
    int32_t channel = 0;
    std::string file;
    int32_t volume = 0;  // hundredths of a decibel, 0 loudest
};

// The colours of the selection menu and the custom-choice buttons (`selectcolor`).
struct SelectionColours {
    uint32_t first = 0xFFFFFF;   // hovered
    uint32_t second = 0x888888;  // normal
};

// What `btndef` sets back: the buttons and the wait's report switches.
struct ButtonDefinitions {
    std::vector<ListButton> entries;
    int32_t mouseOverLow = kNoMouseOver;
    int32_t mouseOverHigh = kNoMouseOver;
    int32_t buttonDownMode = kButtonDownOff;
    bool spaceIsNoCode = false;  // `spclclk`
    bool pageKeys = false;       // `getpage`
    bool pageUpKey = false;      // `getpageup`
    bool insertKey = false;
    bool zxcKeys = false;
    bool cursorKeys = false;  // `getcursor`
    bool tabKey = false;
    bool skipOffReport = false;    // `getskipoff`
    bool middleClick = false;      // `getmclick`
    bool cursorToSelect = false;   // `usecursortoselect`
    bool escMovesPointer = false;  // `escoutcursor`
    int32_t escPointerX = 0;
    int32_t escPointerY = 0;
    int32_t maskValue = kNoMask;
    int32_t areaLine = kNoButtonArea;
    int32_t cutX = kNoCutX;           // `adhock_btndowncutx`
    std::string defaultExtendedSpec;  // `exbtn_d`
    int32_t timeoutMs = kNoWaitTimeout;
    int32_t timeoutMode = kTimeoutMode;
    bool textButtonMode = true;  // `textbtnoff` turns it off
};

// The switches of the definition block that only the button wait reads.
struct ButtonWaitSwitches {
    bool useWheel = false;            // `usewheel`
    bool transparentButtons = false;  // `transbtn`; `btndef` clears it as well
    bool noWindowErase = false;       // `btnnowindowerase`
    bool noSyntheticMove = false;     // `mode_selune`
    CompanionSound companion;
    SelectionColours selectColours;
};

// The btnwait family's state. `useescspc`, `getenter` and `getfunction` live with the player
// input, where the window procedure reads them as well.
struct ButtonListState {
    ButtonDefinitions defs;
    DIBSurface image;  // `btndef`: the looks of the plain buttons, also the source of `blt`
    ButtonWaitSwitches switches;
    bool textWait = false;  // set by each wait command before the wait
    bool selectWait = false;
    int32_t lastWaitMs = 0;                          // `getbtntimer`
    int32_t chosenTextButton = kNoTextButtonChosen;  // `erasetextbtn`
};

ButtonListState& ButtonList();

// `btndef`: the definitions, `transbtn`, `getenter` and `getfunction` back to their start. The
// button image and the other switches stay.
void ResetButtonList();
// Appends a button; the 512th definition, or a sprite outside the table, is a fatal script
// error.
void AppendListButton(ListButton button);
// The sprite's cell width and height at its current place, with its source fields.
ListButton ButtonOverSprite(int sprite, int32_t number, int32_t sourceY);

}  // namespace zent
