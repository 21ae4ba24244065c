// Between the running game and its save record: what a save point takes, and what a load
// puts back.
#include <algorithm>
#include <string_view>

#include "host/core/dispatch/interpreter_state.h"
#include "host/core/engine/app_context.h"
#include "host/core/script/call_stack.h"
#include "host/core/script/variables.h"
#include "host/core/state/history_log.h"
#include "host/core/state/menu_state.h"
#include "host/graphics/composition/composition_state.h"
#include "host/graphics/composition/overlays.h"
#include "host/graphics/composition/screen.h"
#include "host/graphics/composition/text_layer.h"
#include "host/graphics/picture_state.h"
#include "host/graphics/surfaces/image_loader.h"
#include "host/graphics/surfaces/sprite_tables.h"
#include "host/graphics/text/text_drawing.h"
#include "host/graphics/text/text_window.h"
#include "host/graphics/transitions/effect_settings.h"
#include "host/saves/game_state_record.h"
#include "host/sound/sound_services.h"

namespace zent {
namespace {

// The widths of the fixed string fields other engines read the record with; a longer text
// would not load there, so it is cut (never inside a two-byte character) when captured.
constexpr size_t kTagField = 256;
// The widths count the closing zero: a name may have at most one byte less.
constexpr size_t kMusicNameField = 260;
constexpr size_t kMusicFileField = 64;

// The capture and apply loops below use one index for both the record and the sprite table.
static_assert(kSavedSpriteCount == kSpriteCount, "the record holds every sprite");

// A string sprite is made by a command, not by its tag: a loaded game leaves that slot empty.
constexpr std::string_view kStringSpriteTag = "bklg";

void Fit(std::string& field, std::string_view text, size_t width) {
    // Strictly less, to leave room for the closing zero: in a field of 64, a text of 63 bytes is
    // taken whole and one of 64 goes through the cutting copy.
    if (text.size() < width) {  // the common case, taken without filling the field first
        field.assign(text);
        return;
    }
    // The string is filled first because the bounded copy writes into it as into a fixed buffer.
    // The second resize then drops what the copy did not use.
    field.assign(width, '\0');
    field.resize(CopyTextBounded(field, text));
}

// A tag held in a fixed buffer; most are empty, and are taken without measuring them.
void FitTag(std::string& field, const char* tag) {
    if (tag[0] == '\0') field.clear();
    else Fit(field, tag, kTagField);
}

// The record keeps switches as integers, and the apply functions read any value but 0 as true.
int32_t Flag(bool on) { return on ? 1 : 0; }

// Variables from the border up are shared between games and stay out of a slot. The clamp keeps
// the copies inside the store: with 4000 variables, a border of 200 saves 200, one of 5000 saves
// 4000 and one of -1 saves none.
int StringVariablesSaved() { return std::clamp(Variables().globalBorder, 0, Variables().count); }

// The elements of the declared arrays lie one after the other in the record, in the order of
// declaredArrays. Capture and apply both walk that order, so it must be the same in both.
size_t ArrayElementCount() {
    size_t total = 0;
    for (int n : Variables().declaredArrays) total += Variables().arrays[static_cast<size_t>(n)].values.size();
    return total;
}

// --- Capture ---

void CaptureTextWindow(GameStateRecord& r) {
    const TextWindow& w = TextWin();
    r.bold = Flag(w.bold);
    r.shadow = Flag(w.shadow);
    // Just the length is kept, not the text. StandInForHistoryLine makes a line of that length
    // again on loading.
    r.historyLineLength = static_cast<int32_t>(History().currentLine.size());
    r.rightClickMode = SystemMenu().rightClickMode;
    r.red = w.red;
    r.green = w.green;
    r.blue = w.blue;
    Fit(r.interpreterTag, Interpreter().currentTag, kTagField);
    Fit(r.historyTag, History().currentTag, kTagField);
    r.windowEffect = w.windowEffect;
    r.windowEffectTime = w.windowEffectTime;
    Fit(r.windowEffectImage, w.windowEffectImage, kTagField);
    r.textLeft = w.textLeft;
    r.textTop = w.textTop;
    r.charsPerLine = w.charsPerLine;
    r.lines = w.lines;
    r.fontWidth = w.fontWidth;
    r.fontHeight = w.fontHeight;
    r.xPitch = w.xPitch;
    r.yPitch = w.yPitch;
    r.windowColour = w.windowColour;
    r.speed = w.speed;
    r.windowLeft = w.windowLeft;
    r.windowTop = w.windowTop;
    r.windowRight = w.windowRight;
    r.windowBottom = w.windowBottom;
    Fit(r.windowImage, w.windowImage, kTagField);
    // The order is fixed by ApplyTextWindow, which reads these six by index. StandInForHistoryLine
    // also takes the first two as column and line.
    r.cursor = {w.column, w.line, w.savedColumn, w.savedLine, w.lastGlyphColumn, w.lastGlyphLine};
    r.eraseMode = Flag(w.eraseWithEffect);
    r.textMode = w.textMode;
    r.keepErased = Flag(w.keepErased);
    r.rubyAlways = Flag(w.rubyAlways);
    r.rubyWidth = w.rubyWidth;
    r.rubyHeight = w.rubyHeight;
    Fit(r.rubyFace, w.rubyFace, kTagField);
    r.rubyWhenParen = Flag(w.rubyWhenParen);
    r.underline = w.underline;
}

void CapturePictures(GameStateRecord& r) {
    Fit(r.background, Picture().backgroundName, kTagField);
    const SceneState& scene = Scene();
    for (size_t i = 0; i < r.standing.size(); ++i) {
        const StandingImage& image = scene.standing[i];
        SavedStandingImage& saved = r.standing[i];
        FitTag(saved.tag, image.tag);
        saved.x = image.x;
        saved.y = image.y;
        saved.cell = image.surface.cell;
        saved.animStep = image.surface.animStep;
    }
    Scene().spriteTags.TakeWritten([&](size_t i) {
        const char* tag = scene.spriteTags[i].data();
        // A string sprite gets an empty tag, and ApplyPictures empties the surface of a slot saved
        // that way. Its position and visibility are still stored below. The whole tag has to
        // match, so a longer tag that merely begins this way is kept.
        FitTag(r.sprites[i].tag, tag[0] != '\0' && std::string_view(tag) == kStringSpriteTag ? "" : tag);
    });
    const SpriteTable& table = Sprites();
    for (size_t i = 0; i < r.sprites.size(); ++i) {
        SavedSprite& saved = r.sprites[i];
        saved.x = table.x[i];
        saved.y = table.y[i];
        saved.visible = table.visible[i];
        saved.cell = table.surfaces[i].cell;
        saved.animStep = table.surfaces[i].animStep;
    }
    const auto& rotated = Sprite2Table();
    // The animation direction and the blend operation of these sprites are not recorded.
    // ApplyPictures gives them fixed values.
    for (size_t i = 0; i < r.sprite2.size(); ++i) {
        const Sprite2& sprite = rotated[i];
        SavedSprite2& saved = r.sprite2[i];
        FitTag(saved.tag, sprite.name);
        saved.centreX = sprite.centreX;
        saved.centreY = sprite.centreY;
        saved.scaleX = sprite.scaleX;
        saved.scaleY = sprite.scaleY;
        saved.rotation = sprite.rotation;
        saved.alpha = sprite.surface.alpha;
        saved.cell = sprite.surface.cell;
        saved.visible = sprite.visible;
    }
    const CompositionState& c = Composition();
    r.monochrome = Flag(c.monochrome);
    r.tintRed = c.tintRed;
    r.tintGreen = c.tintGreen;
    r.tintBlue = c.tintBlue;
    r.nega = c.nega;
    r.allSpritesHidden = Flag(c.allSpritesHidden);
    r.allSprite2Hidden = Flag(c.allSprite2Hidden);
    r.bars = Overlays().bars;
    r.numberDisplays = Overlays().numbers;
    // ApplyFilters reads the three positions back in this order.
    r.humanPositions = {Screen().quarter, Screen().half, Screen().threeQuarters};
}

void CaptureInterpreterState(GameStateRecord& r) {
    r.appTexts = {App().windowProcTextA, App().windowProcTextB};
    std::copy(App().windowProcWords.begin(), App().windowProcWords.end(), r.appWords.begin());
    r.historyOn = Flag(History().on);
    r.historyTagSet = Flag(History().tagSet);
    r.historyFlushed = Flag(History().flushed);
    r.tagJustRead = Flag(Interpreter().tagJustRead);
    r.effectSpeed = Transitions().effectSpeed;
    const MusicState& music = Music();
    // Music is kept by name, and each name is cut to the width of its field.
    Fit(r.loopIntro, music.loopIntro, kMusicNameField);
    Fit(r.loopPart, music.loopPart, kMusicNameField);
    r.savedMusic = music.savedMusic;
    Fit(r.musicFile, music.musicFile, kMusicFileField);
}

// --- Apply ---

void ApplyTextWindow(const GameStateRecord& r) {
    // Must run before ApplyPictures, which looks at the window colour and image set here to decide
    // whether the window has a picture to load.
    TextWindow& w = TextWin();
    w.bold = r.bold != 0;
    w.shadow = r.shadow != 0;
    SystemMenu().rightClickMode = r.rightClickMode;
    // The record holds the colours as wider integers, and the cast keeps the low byte: a saved 255
    // comes back as 255.
    w.red = static_cast<uint8_t>(r.red);
    w.green = static_cast<uint8_t>(r.green);
    w.blue = static_cast<uint8_t>(r.blue);
    // The history's tag is not set here but with the rest of the history in ApplyScriptState.
    Interpreter().currentTag = r.interpreterTag;
    w.windowEffect = r.windowEffect;
    w.windowEffectTime = r.windowEffectTime;
    w.windowEffectImage = r.windowEffectImage;
    w.textLeft = r.textLeft;
    w.textTop = r.textTop;
    w.charsPerLine = r.charsPerLine;
    w.lines = r.lines;
    w.fontWidth = r.fontWidth;
    w.fontHeight = r.fontHeight;
    w.xPitch = r.xPitch;
    w.yPitch = r.yPitch;
    w.windowColour = r.windowColour;
    w.speed = r.speed;
    w.windowLeft = r.windowLeft;
    w.windowTop = r.windowTop;
    w.windowRight = r.windowRight;
    w.windowBottom = r.windowBottom;
    w.windowImage = r.windowImage;
    // The indexes follow the order in which CaptureTextWindow lists the cursor.
    w.column = r.cursor[0];
    w.line = r.cursor[1];
    w.savedColumn = r.cursor[2];
    w.savedLine = r.cursor[3];
    w.lastGlyphColumn = r.cursor[4];
    w.lastGlyphLine = r.cursor[5];
    w.eraseWithEffect = r.eraseMode != 0;
    w.textMode = r.textMode;
    w.keepErased = r.keepErased != 0;
    w.rubyAlways = r.rubyAlways != 0;
    w.rubyWidth = r.rubyWidth;
    w.rubyHeight = r.rubyHeight;
    w.rubyFace = r.rubyFace;
    w.rubyWhenParen = r.rubyWhenParen != 0;
    w.underline = r.underline;
}

// The saved cell of a picture that may have fewer cells now, and a direction that is one.
void RestoreAnimation(DIBSurface& surface, int32_t cell, int32_t animStep) {
    // Has to follow the reload, which settles cellCount. A saved cell 3 in a picture that now has
    // two cells becomes 1. With a cell count of 0 the inner max keeps the upper bound at 0,
    // because clamp must not get a bound below its lower one.
    surface.cell = std::clamp(cell, 0, std::max(surface.cellCount - 1, 0));
    // Anything but -1, a saved 0 included, becomes 1, so the animation has a direction to step in.
    surface.animStep = animStep == -1 ? -1 : 1;
}

// The surface is loaded again from its tag, or emptied for an empty one. Emptied first in
// either case: a plug-in or a drawing command may have changed the pixels since the save, and
// the loader keeps a surface whose name is already the tag as it is.
void ReloadSurface(DIBSurface& surface, const std::string& tag) {
    // For an empty tag this is the whole work, and the slot stays empty.
    SurfaceReset(surface);
    if (!tag.empty()) LoadSurfaceImage(surface, tag);
}

void ApplyPictures(const GameStateRecord& r) {
    // For each picture the order matters: the tag, then the reload, then the cell, which is
    // checked against the picture just loaded.
    for (size_t i = 0; i < r.standing.size(); ++i) {
        StandingImage& image = Scene().standing[i];
        const SavedStandingImage& saved = r.standing[i];
        CopyTextBounded(image.tag, saved.tag);
        ReloadSurface(image.surface, saved.tag);
        image.x = saved.x;
        image.y = saved.y;
        RestoreAnimation(image.surface, saved.cell, saved.animStep);
    }
    SpriteTable& table = Sprites();
    for (size_t i = 0; i < r.sprites.size(); ++i) {
        const SavedSprite& saved = r.sprites[i];
        Scene().spriteTags.Set(i, saved.tag);
        ReloadSurface(table.surfaces[i], saved.tag);
        table.x[i] = saved.x;
        table.y[i] = saved.y;
        table.visible[i] = saved.visible;
        RestoreAnimation(table.surfaces[i], saved.cell, saved.animStep);
    }
    for (size_t i = 0; i < r.sprite2.size(); ++i) {
        Sprite2& sprite = Sprite2Table()[i];
        const SavedSprite2& saved = r.sprite2[i];
        CopyTextBounded(sprite.name, saved.tag);
        ReloadSurface(sprite.surface, saved.tag);
        sprite.centreX = saved.centreX;
        sprite.centreY = saved.centreY;
        sprite.scaleX = saved.scaleX;
        sprite.scaleY = saved.scaleY;
        sprite.rotation = saved.rotation;
        // Set after the reload, which empties and refills the same surface.
        sprite.surface.alpha = saved.alpha;
        sprite.visible = saved.visible;
        sprite.blendOp = 0;  // the record has no place for it
        // The record holds no direction for these sprites, so they start forwards.
        RestoreAnimation(sprite.surface, saved.cell, 1);
    }
    const TextWindow& w = TextWin();
    // A window that is a plain colour passes an empty name, which empties a picture left over from
    // the game before the load.
    ReloadSurface(TextWindowPicture(), w.windowColour == kWindowIsImage ? w.windowImage : std::string());
    // A copied background has no file to load it from. In that case the name is put back and the
    // surface is left alone. Otherwise it is emptied first, for the same reason as in
    // ReloadSurface.
    if (r.background != kCopiedBackgroundName) {
        SurfaceReset(Screens().background);
        RestoreBackground(r.background);
    } else {
        Picture().backgroundName = r.background;
    }
}

void ApplyFilters(const GameStateRecord& r) {
    CompositionState& c = Composition();
    c.monochrome = r.monochrome != 0;
    c.tintRed = static_cast<uint8_t>(r.tintRed);
    c.tintGreen = static_cast<uint8_t>(r.tintGreen);
    c.tintBlue = static_cast<uint8_t>(r.tintBlue);
    c.nega = r.nega;
    c.allSpritesHidden = r.allSpritesHidden != 0;
    c.allSprite2Hidden = r.allSprite2Hidden != 0;
    // Off whatever was shown at the save, since the text itself is not recorded and ApplyGameState
    // empties the text layer.
    c.textWindowShown = false;
    Overlays().bars = r.bars;
    Overlays().numbers = r.numberDisplays;
    Screen().quarter = r.humanPositions[0];
    Screen().half = r.humanPositions[1];
    Screen().threeQuarters = r.humanPositions[2];
}

// The slot keeps the length of the history line being collected, not its bytes. Blanks stand
// for the text, which the loaded game no longer shows either; a line feed ends them where the
// text cursor stands at the start of a new line, as the text's own line end did.
std::string StandInForHistoryLine(const GameStateRecord& r) {
    // The length comes from the record, so it is held between 0 and the size of the history text
    // before a string is made from it.
    const int32_t length = std::clamp(r.historyLineLength, 0, static_cast<int32_t>(kHistoryTextBytes));
    std::string line(static_cast<size_t>(length), ' ');
    const bool lineEnded = r.cursor[0] == 0 && r.cursor[1] > 0;
    // The line feed replaces the last blank so that the length stays as saved. An empty line has
    // no last character to replace.
    if (lineEnded && !line.empty()) line.back() = '\n';
    return line;
}

// The record must have the shape ShapeForScript gives it for the running script. The array loop
// takes as many elements as the declared arrays have, without comparing that with the record.
void ApplyScriptState(const GameStateRecord& r) {
    VariableStore& v = Variables();
    // Variables beyond the saved ones, the shared ones, keep the values they have now.
    std::copy(r.numbers.begin(), r.numbers.end(), v.numbers.begin());
    std::copy(r.strings.begin(), r.strings.end(), v.strings.begin());
    auto element = r.arrayElements.begin();
    // With declared arrays of 10 and 5 elements, the first takes elements 0 to 9 of the record and
    // the second 10 to 14.
    for (int n : v.declaredArrays) {
        std::vector<int32_t>& values = v.arrays[static_cast<size_t>(n)].values;
        std::copy_n(element, values.size(), values.begin());
        element += static_cast<ptrdiff_t>(values.size());
    }
    CallStack& calls = Calls();
    // Emptied first, so that no entry and no pending right-click return of the running game
    // outlives the load.
    calls = CallStack{};
    calls.depth = static_cast<int32_t>(r.callStack.size());
    std::copy(r.callStack.begin(), r.callStack.end(), calls.entries.begin());
    App().windowProcTextA = r.appTexts[0];
    App().windowProcTextB = r.appTexts[1];
    std::copy(r.appWords.begin(), r.appWords.end(), App().windowProcWords.begin());
    HistoryLog& history = History();
    history.on = r.historyOn != 0;
    history.currentLine = StandInForHistoryLine(r);
    history.currentTag = r.historyTag;
    history.tagSet = r.historyTagSet != 0;
    history.flushed = r.historyFlushed != 0;
    Interpreter().tagJustRead = r.tagJustRead != 0;
    Transitions().effectSpeed = r.effectSpeed;
    // Puts back what the record says about the music. Nothing is played from here.
    MusicState& music = Music();
    music.loopIntro = r.loopIntro;
    music.loopPart = r.loopPart;
    music.savedMusic = r.savedMusic;
    music.musicFile = r.musicFile;
}

// Pictures a loaded game names may have gone from the disk since; they come back blank.
class BlankForMissingPictures {
public:
    // The loader's setting is shared with the rest of the program, so the old value is kept and
    // the destructor puts it back, also when loading a picture throws.
    BlankForMissingPictures() : before_(ImageLoader().dummyOnMissing) { ImageLoader().dummyOnMissing = true; }
    ~BlankForMissingPictures() { ImageLoader().dummyOnMissing = before_; }
    BlankForMissingPictures(const BlankForMissingPictures&) = delete;
    BlankForMissingPictures& operator=(const BlankForMissingPictures&) = delete;

private:
    bool before_;
};

}  // namespace

// Sizes the variable parts for what the running script declares. Values already in the record
// stay, surplus ones are dropped, and added ones are 0 or empty.
void ShapeForScript(GameStateRecord& r) {
    const size_t saved = static_cast<size_t>(StringVariablesSaved());
    r.numbers.resize(saved);
    r.strings.resize(saved);
    r.arrayElements.resize(ArrayElementCount());
}

// Takes what can be read from the running game as it is. The variables are captured separately,
// because they may have changed since the save point, and the call stack is not taken here either.
void CaptureScene(GameStateRecord& r) {
    CaptureTextWindow(r);
    CapturePictures(r);
    CaptureInterpreterState(r);
}

void CaptureVariablesAtSavePoint(GameStateRecord& r) {
    const VariableStore& v = Variables();
    // The copies below write into the vectors without growing them, so they need their sizes
    // first.
    ShapeForScript(r);
    std::copy_n(v.numbers.begin(), r.numbers.size(), r.numbers.begin());
    std::copy_n(v.strings.begin(), r.strings.size(), r.strings.begin());
    auto element = r.arrayElements.begin();
    for (int n : v.declaredArrays) {
        const std::vector<int32_t>& values = v.arrays[static_cast<size_t>(n)].values;
        // std::copy returns the place after the last element written, which is where the next
        // array begins.
        element = std::copy(values.begin(), values.end(), element);
    }
    // The values copied so far are the present ones. This takes back the changes made since the
    // save point: a variable that was 1 there and is 7 now goes into the record as 1.
    UndoSinceSavePoint(r.numbers, r.strings, r.arrayElements);
}

void ApplyGameState(const GameStateRecord& r) {
    // The text window comes before the pictures, which depend on its settings.
    ApplyTextWindow(r);
    ApplyFilters(r);
    ApplyScriptState(r);
    {
        BlankForMissingPictures blank;
        ApplyPictures(r);
    }
    // The text on the screen belongs to the game before the load. The whole screen is then marked
    // as changed, so that nothing of the old picture is kept when it is composed again.
    ClearTextLayer();
    AddDirtyRect(0, Screen().width, 0, Screen().height);
}

}  // namespace zent
