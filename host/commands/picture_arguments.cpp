/*
 * Reads arguments that several picture commands have in common: sprite numbers, a position letter
 * and a screen effect. The number readers share one range check that either returns the number or
 * stops with a script error, and the effect readers pass what they parsed on to ShowWithEffect.
 * They read at the script's current position, so a command must call them in the order of its
 * arguments.
 */
#include "host/commands/picture_arguments.h"

#include <cstdint>

#include "host/core/engine/fatal_error.h"
#include "host/core/script/command_arguments.h"
#include "host/core/script/readers.h"
#include "host/core/script/script_text.h"
#include "host/graphics/composition/composition_state.h"
#include "host/graphics/transitions/effect_settings.h"
#include "platform/system/sjis_text.h"

namespace zent {
namespace {

int CheckedSlot(int32_t n, int count, bool allowMinusOne, const char* utf8Format) {
    // With a count of 256, 255 passes and 256 stops the script. An allowed -1 comes back as it is,
    // so the caller must deal with it before indexing.
    if ((n >= 0 && n < count) || (allowMinusOne && n == -1)) return n;
    FatalScriptError(SJ("エラー"), Format(SJ(utf8Format).c_str(), n));
}

constexpr char kSpriteRange[] = "スプライト番号%dは0～999です。";
constexpr char kSprite2Range[] = "スプライト２番号%dは0～255です。";

// The effect argument at the read position: "number" names a defined effect, while
// "type,duration[,image]" gives one directly. Nothing for the number 0 alone, which leaves
// the screen as it is.
std::optional<DefinedEffect> ReadEffectArgument() {
    const int32_t number = ReadIntExpr();
    // The comma decides the meaning: `10` looks up effect 10, `10,500` is type 10 with duration
    // 500, and `0,500` is a direct effect too, not "nothing".
    if (!StepOverListComma()) {
        if (number == kEffectNone) return std::nullopt;
        return EffectOfSlot(number);
    }
    DefinedEffect effect;
    effect.type = number;
    effect.duration = ReadIntExpr();
    if (StepOverListComma()) effect.image = ReadStrExpr();
    return effect;
}

}  // namespace

int ReadSpriteNumber() { return CheckedSlot(ReadIntExpr(), kSpriteCount, false, kSpriteRange); }
int ReadSprite2Number() { return CheckedSlot(ReadIntExpr(), kSprite2Count, false, kSprite2Range); }
int ReadSpriteNumberOrMinusOne() { return CheckedSlot(ReadIntExpr(), kSpriteCount, true, kSpriteRange); }
int ReadSprite2NumberOrMinusOne() { return CheckedSlot(ReadIntExpr(), kSprite2Count, true, kSprite2Range); }

char ReadPositionLetter() {
    ScriptCursor& s = Script();
    const char c = SkipBlanks();
    // The end of the statement is not stepped over, so the caller still finds it there.
    if (IsStatementEnd(c)) return '\0';
    ++s.position;
    return static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
}

int ApplyEffectArg() {
    // Without an effect nothing is composed or shown.
    if (const std::optional<DefinedEffect> effect = ReadEffectArgument()) ShowWithEffect(*effect);
    return 0;
}

int ShowWithEffectArgument() {
    ExpectComma();
    return ApplyEffectArg();
}

}  // namespace zent
