#pragma once
#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "host/core/state/save_stream.h"
#include "host/graphics/composition/overlays.h"

namespace zent {

constexpr int32_t kGameStateVersion = 2;
constexpr int kSavedSpriteCount = 1000;
constexpr int kSavedSprite2Count = 256;
constexpr int kSavedStandingCount = 3;

struct SavedSprite {
    std::string tag;
    int32_t x = 0;
    int32_t y = 0;
    int32_t visible = 0;
    int32_t cell = 0;
    int32_t animStep = 1;
};

struct SavedStandingImage {
    std::string tag;
    int32_t x = 0;
    int32_t y = 0;
    int32_t cell = 0;
    int32_t animStep = 1;
};

struct SavedSprite2 {
    std::string tag;
    int32_t centreX = 0;
    int32_t centreY = 0;
    int32_t scaleX = 0;
    int32_t scaleY = 0;
    int32_t rotation = 0;
    int32_t alpha = -1;
    int32_t cell = 0;
    int32_t visible = 0;
};

// Everything a save slot keeps of the running game, as plain values: a save point captures
// it, a load reads a whole one before anything of the running game changes. The words marked
// "kept" have no setting of their own in this engine: they are written as the format wants
// them and passed over on reading.
struct GameStateRecord {
    int32_t version = kGameStateVersion;

    // The text window.
    int32_t bold = 0;
    int32_t shadow = 0;
    int32_t historyLineLength = 0;
    int32_t rightClickMode = 0;
    int32_t red = 0;
    int32_t green = 0;
    int32_t blue = 0;
    std::string interpreterTag;
    std::string historyTag;
    int32_t windowEffect = 0;
    int32_t windowEffectTime = 0;
    std::string windowEffectImage;
    int32_t textLeft = 0;
    int32_t textTop = 0;
    int32_t charsPerLine = 0;
    int32_t lines = 0;
    int32_t fontWidth = 0;
    int32_t fontHeight = 0;
    int32_t xPitch = 0;
    int32_t yPitch = 0;
    int32_t windowColour = 0;
    int32_t speed = 0;
    int32_t windowLeft = 0;
    int32_t windowTop = 0;
    int32_t windowRight = 0;
    int32_t windowBottom = 0;
    std::string windowImage;
    std::array<int32_t, 6> cursor{};  // column, line, saved column and line, last glyph column and line

    // Pictures.
    std::string background;
    std::array<SavedStandingImage, kSavedStandingCount> standing;
    std::vector<SavedSprite> sprites = std::vector<SavedSprite>(kSavedSpriteCount);

    // Variables below the global border and every declared array's elements; their sizes come
    // from the script, which must be the one that wrote the slot.
    std::vector<int32_t> numbers;
    std::vector<std::string> strings;
    std::vector<int32_t> callStack;
    std::vector<int32_t> arrayElements;

    int32_t monochrome = 0;
    int32_t tintRed = 0;
    int32_t tintGreen = 0;
    int32_t tintBlue = 0;
    int32_t nega = 0;

    std::array<std::string, 2> appTexts;
    std::array<int32_t, 5> appWords{};
    int32_t keptFlag = 0;   // kept
    std::string keptText;   // kept

    int32_t eraseMode = 0;
    int32_t textMode = 0;
    std::array<BarSlot, kOverlaySlotCount> bars;
    std::array<NumberSlot, kOverlaySlotCount> numberDisplays;
    int32_t reserved = 0;
    int32_t allSpritesHidden = 0;
    int32_t historyOn = 0;
    std::string extraSurfaceTag;  // kept

    int32_t effectSpeed = 0;
    int32_t keepErased = 0;
    std::string loopIntro;
    std::string loopPart;
    int32_t rubyAlways = 0;
    int32_t rubyWidth = 0;
    int32_t rubyHeight = 0;
    std::string rubyFace;
    int32_t rubyWhenParen = 0;

    std::vector<SavedSprite2> sprite2 = std::vector<SavedSprite2>(kSavedSprite2Count);

    int32_t historyTagSet = 0;
    int32_t tagJustRead = 0;
    int32_t historyFlushed = 0;
    int32_t allSprite2Hidden = 0;
    int32_t savedMusic = 0;
    std::string musicFile;
    int32_t displayModeInverse = 0;  // kept
    std::array<int32_t, 3> humanPositions{};
    int32_t underline = 0;
};

// Why a stored record cannot be used.
enum class RecordFault { None, Truncated, CallStackTooDeep };

// One routine transfers the record both ways, so the order of its calls is the file format.
// Before reading, the record must be shaped for the running script (`ShapeForScript`). A
// fault stops the transfer; the fields not reached keep what they held.
RecordFault SerializeGameState(SaveStream& stream, GameStateRecord& record);

// Sizes the variable and array parts for the running script.
void ShapeForScript(GameStateRecord& record);
// The scene: everything but the variables and the call stack, which only commands beyond
// variables and jumps, text and waits change. Sprite tags are copied only where written since
// the last capture, so every capture must go into the same record (the save point's).
void CaptureScene(GameStateRecord& record);
// The variables and array elements as they were at the last save point (see SavePointJournal).
void CaptureVariablesAtSavePoint(GameStateRecord& record);
// Puts a whole record into the running game and loads its pictures again.
void ApplyGameState(const GameStateRecord& record);

}  // namespace zent
