/*
 * Moves a whole GameStateRecord through a SaveStream, in either direction, with one sequence of
 * calls: each field is passed by reference, so the same line writes it or fills it.
 * SerializeGameState sets the order and hands groups of fields to the Transfer helpers. The order
 * of the calls, and of the names inside each braced list, is the byte layout, so moving, adding or
 * dropping one makes existing slots read wrongly. Apart from the call stack, no list stores its
 * length here, so a record must already have its sizes before it is read.
 */
#include "host/saves/game_state_record.h"

#include <span>

#include "host/core/script/call_stack.h"

namespace zent {
namespace {

// The span's length decides how many words move, and no count goes into the stream: a reader with
// a different length would shift every field after it.
void Ints(SaveStream& s, std::span<int32_t> values) {
    for (int32_t& v : values) s.Int(v);
}

void TransferTextWindow(SaveStream& s, GameStateRecord& r) {
    for (int32_t* v : {&r.bold, &r.shadow, &r.historyLineLength, &r.rightClickMode, &r.red, &r.green, &r.blue})
        s.Int(*v);
    s.String(r.interpreterTag);
    s.String(r.historyTag);
    s.Int(r.windowEffect);
    s.Int(r.windowEffectTime);
    s.String(r.windowEffectImage);
    for (int32_t* v : {&r.textLeft, &r.textTop, &r.charsPerLine, &r.lines, &r.fontWidth, &r.fontHeight, &r.xPitch,
                       &r.yPitch, &r.windowColour, &r.speed, &r.windowLeft, &r.windowTop, &r.windowRight,
                       &r.windowBottom})
        s.Int(*v);
    s.String(r.windowImage);
    Ints(s, r.cursor);
}

// The standing images go field by field across the three of them.
void TransferStandingImages(SaveStream& s, GameStateRecord& r) {
    for (SavedStandingImage& image : r.standing) s.String(image.tag);
    for (SavedStandingImage& image : r.standing) s.Int(image.x);
    for (SavedStandingImage& image : r.standing) s.Int(image.y);
    for (SavedStandingImage& image : r.standing) s.Int(image.cell);
    for (SavedStandingImage& image : r.standing) s.Int(image.animStep);
}

void TransferSprites(SaveStream& s, GameStateRecord& r) {
    // Unlike the standing images, each sprite goes whole, tag first and then its five words.
    for (SavedSprite& sprite : r.sprites) {
        s.String(sprite.tag);
        for (int32_t* v : {&sprite.x, &sprite.y, &sprite.visible, &sprite.cell, &sprite.animStep}) s.Int(*v);
    }
}

void TransferVariables(SaveStream& s, GameStateRecord& r) {
    // The size of numbers also bounds the index into strings, so strings must be at least as long.
    for (size_t i = 0; i < r.numbers.size(); ++i) {
        s.Int(r.numbers[i]);
        s.String(r.strings[i]);
    }
}

bool TransferCallStack(SaveStream& s, GameStateRecord& r) {
    // When writing, this is the real depth; when reading, the stored word replaces it. The range
    // check has to come before the resize, since a stored -1 would turn into a huge size_t.
    int32_t depth = static_cast<int32_t>(r.callStack.size());
    s.Int(depth);
    if (depth < 0 || depth > kCallStackSize) return false;
    r.callStack.resize(static_cast<size_t>(depth));
    Ints(s, r.callStack);
    return true;
}

void TransferOverlays(SaveStream& s, GameStateRecord& r) {
    for (BarSlot& b : r.bars)
        for (int32_t* v : {&b.value, &b.x, &b.y, &b.width, &b.height, &b.maximum, &b.colour}) s.Int(*v);
    for (NumberSlot& n : r.numberDisplays)
        for (int32_t* v : {&n.value, &n.x, &n.y, &n.width, &n.height, &n.colour}) s.Int(*v);
}

void TransferSprite2(SaveStream& s, GameStateRecord& r) {
    for (SavedSprite2& e : r.sprite2) {
        s.String(e.tag);
        for (int32_t* v : {&e.centreX, &e.centreY, &e.scaleX, &e.scaleY, &e.rotation, &e.alpha, &e.cell, &e.visible})
            s.Int(*v);
    }
}

}  // namespace

RecordFault SerializeGameState(SaveStream& s, GameStateRecord& r) {
    if (s.Writing()) r.version = kGameStateVersion;
    s.Int(r.version);
    TransferTextWindow(s, r);
    s.String(r.background);
    TransferStandingImages(s, r);
    TransferSprites(s, r);
    TransferVariables(s, r);
    if (!TransferCallStack(s, r)) return RecordFault::CallStackTooDeep;
    for (int32_t* v : {&r.monochrome, &r.tintRed, &r.tintGreen, &r.tintBlue, &r.nega}) s.Int(*v);
    for (std::string& text : r.appTexts) s.String(text);
    Ints(s, r.appWords);
    s.Int(r.keptFlag);
    s.String(r.keptText);
    s.Int(r.eraseMode);
    s.Int(r.textMode);
    // A record read with version 0 has no overlay words, so the bars and number displays keep what
    // they held.
    if (r.version > 0) TransferOverlays(s, r);
    for (int32_t* v : {&r.reserved, &r.allSpritesHidden, &r.historyOn}) s.Int(*v);
    s.String(r.extraSurfaceTag);
    Ints(s, r.arrayElements);
    s.Int(r.effectSpeed);
    s.Int(r.keepErased);
    s.String(r.loopIntro);
    s.String(r.loopPart);
    for (int32_t* v : {&r.rubyAlways, &r.rubyWidth, &r.rubyHeight}) s.Int(*v);
    s.String(r.rubyFace);
    s.Int(r.rubyWhenParen);
    TransferSprite2(s, r);
    // Two words go in twice; on reading the later copy is the one kept.
    for (int32_t* v : {&r.historyTagSet, &r.tagJustRead, &r.historyFlushed, &r.historyTagSet, &r.allSpritesHidden,
                       &r.allSprite2Hidden, &r.savedMusic})
        s.Int(*v);
    s.String(r.musicFile);
    s.Int(r.displayModeInverse);
    Ints(s, r.humanPositions);
    s.Int(r.underline);
    // Damage is looked at once, after the last field, and whatever kind the stream noted comes
    // back as Truncated.
    return s.Damage() == StreamDamage::None ? RecordFault::None : RecordFault::Truncated;
}

}  // namespace zent
