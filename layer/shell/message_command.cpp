/*
 * Turns a message into effect slots and, for sprite targets, applies them on the spot. The text is
 * split at ';'; commands for a layer go into that layer's state and wait for Draw, while commands
 * for a sprite are collected in a list that RunSpritePass works through after parsing. The pass
 * gathers effects in state 0, its scratch state, and FlushPendingEffects runs them over the
 * sprite's cells with ApplyEffectChain. All of it shares the one EffectStateRecord, whose states
 * must exist before a message can record anything.
 */
#include "layer/shell/message_command.h"

#include <algorithm>
#include <optional>
#include <regex>
#include <string>

#include "layer/effects/chain.h"
#include "layer/effects/kernels/kernel_conventions.h"
#include "layer/shell/lua_glue.h"
#include "layer/shell/message_command_pass.h"
#include "layer/shell/plugin_bindings.h"
#include "platform/system/program_exit.h"

namespace zent::morrow {
namespace {

// What one message has seen so far while its commands are parsed.
struct MessageParse {
    // -1 until a sprite prefix is met; from then on the message's commands are collected for the
    // sprite pass.
    int32_t target = -1;
    int32_t targetCell = -1;
    bool seenCommand = false;
    int32_t changed = 0;
    int32_t stateIndex = -1;  // -1: the command names a layer state that does not exist
};

// The pointer is good only as long as the list of states is not resized.
SpriteEffectState* StateAt(int32_t index) {
    EffectStates& record = EffectStateRecord();
    if (index < 0 || index >= static_cast<int32_t>(record.states.size())) return nullptr;
    return &record.states[index];
}

void CollectSpriteCommand(EffectSlot slot) {
    EffectStates& record = EffectStateRecord();
    // Slots beyond the limit are dropped silently, which also bounds what RunPassSlot can put into
    // state 0.
    if (record.spriteCommandCount >= kMaxRecordedSlots) return;
    record.spriteCommandSlots[record.spriteCommandCount++] = std::move(slot);
}

// The product is taken in double and then stored: 20 gives 0.2f, which reads back as 20.
float StrengthOf(const std::ssub_match& percent) {
    // Empty parentheses mean full strength. A lone "-" or a number too large for int makes stoi
    // throw, which RunMessage reports as a parse error.
    return percent.length() == 0 ? 1.0f : static_cast<float>(std::stoi(percent.str()) * 0.01);
}

// "[n]", "[n,m]" or "[!n]" in front of a command; cmd keeps the rest.
void TakeTargetPrefix(MessageParse& parse, std::string& cmd) {
    static const std::regex prefix(R"(^\[(!?)([\d]+),?([\d]*)\]([\s\S]*)$)");
    std::smatch fields;
    if (!std::regex_search(cmd, fields, prefix)) {
        // A first command without a prefix addresses layer state 1 and resets it. Later ones
        // without a prefix keep whatever target is current.
        if (!parse.seenCommand) {
            parse.stateIndex = 1;
            if (SpriteEffectState* layer = StateAt(1)) {
                layer->Reset();
                parse.changed = 1;
            } else {
                parse.stateIndex = -1;
            }
        }
        return;
    }
    const bool bang = fields[1].length() > 0;
    const int32_t number = std::stoi(fields[2].str());
    // Copied before cmd changes: the match fields are iterators into cmd, and assigning to it
    // would invalidate them.
    const std::string rest = fields[4].str();
    if (bang && parse.target < 0) {
        const int32_t lastLayer = static_cast<int32_t>(EffectStateRecord().states.size()) - 1;
        // With states 0 to 3, "[!9]" is taken as 3 and "[!0]" as 1; state 0 is out of reach here.
        parse.stateIndex = lastLayer < 1 ? -1 : std::clamp(number, 1, lastLayer);
        if (SpriteEffectState* layer = StateAt(parse.stateIndex)) {
            if (layer->Reset()) parse.changed = 1;
            RunLuaDeferrable(ClearMirrorText(MirrorReset::kLayerReset, layer->spriteNumber));
        }
    } else {
        parse.stateIndex = 0;
        if (parse.target < 0) {
            // Safe to dereference because RunMessage returns early when there are no states.
            // Scratch state and mirror are cleared at the first sprite prefix of a message, not at
            // each one.
            SpriteEffectState& scratch = *StateAt(0);
            scratch.Reset();
            RunLuaDeferrable(ClearMirrorText(MirrorReset::kFirstSpritePrefix, scratch.spriteNumber));
        }
        parse.target = number;
        parse.targetCell = fields[3].length() == 0 ? -1 : std::stoi(fields[3].str());
        // "[sp]" marks a change of target inside the collected list. It cannot clash with an
        // effect, as ParseItem accepts only letters in a name.
        if (!bang) CollectSpriteCommand({"[sp]", 1.0f, std::to_string(number), parse.targetCell});
    }
    cmd = rest;
}

// "name(percent) @args" or "name @args"; nothing when the command names no effect.
std::optional<EffectSlot> ParseItem(const std::string& cmd) {
    static const std::regex withStrength(R"(^\s*([A-Za-z]+)\((\-?\d*)\)\s*@?([\s\S]*)$)");
    static const std::regex plain(R"(^\s*([A-Za-z]+)\s*@?([\s\S]*)$)");
    std::smatch fields;
    // Tried first, because the plain form would match too and take "(20) @1,2" as arguments. For
    // "name(20) @1,2" this gives strength 0.2 and arguments "1,2".
    if (std::regex_search(cmd, fields, withStrength)) {
        return EffectSlot{fields[1].str(), StrengthOf(fields[2]), fields[3].str(), -1};
    }
    if (std::regex_search(cmd, fields, plain)) return EffectSlot{fields[1].str(), 1.0f, fields[2].str(), -1};
    return std::nullopt;
}

void ParseCommand(MessageParse& parse, std::string cmd) {
    TakeTargetPrefix(parse, cmd);
    // Set after the prefix is handled, since TakeTargetPrefix uses it to recognise the first
    // command.
    parse.seenCommand = true;
    SpriteEffectState* state = StateAt(parse.stateIndex);
    if (state == nullptr) return;
    state->effectText += cmd;
    // Layer commands reach the mirror as written, even when ParseItem then finds no effect in
    // them. Sprite commands are not mirrored here.
    if (parse.target < 0) RunLuaDeferrable(AppendCommandText(state->spriteNumber, cmd));
    std::optional<EffectSlot> slot = ParseItem(cmd);
    if (!slot) return;
    if (parse.target < 0) {
        if (state->Append(std::move(*slot))) parse.changed = 1;
    } else {
        slot->cell = parse.targetCell;
        CollectSpriteCommand(std::move(*slot));
    }
}

// *returnValue: -2 until the first command is found, then -1.
void ParseMessage(const std::string& text, MessageParse& parse, int* returnValue) {
    // A ';' ends a command wherever it stands, even inside arguments. Leading blanks are dropped,
    // and "a;;b" yields just "a" and "b".
    static const std::regex splitter(R"(\s*([^;]+)\s*;?)");
    int scratch = 0;
    int& result = returnValue != nullptr ? *returnValue : scratch;
    result = -2;
    for (auto it = std::sregex_iterator(text.begin(), text.end(), splitter); it != std::sregex_iterator(); ++it) {
        result = -1;
        ParseCommand(parse, (*it)[1].str());
    }
}

// Empties the slots of all states, the scratch state included, and returns 1 when at least one
// state is active.
int32_t ClearAllStates() {
    bool anyActive = false;
    for (SpriteEffectState& state : EffectStateRecord().states) {
        state.ClearSlots();
        anyActive = anyActive || state.active;
    }
    return anyActive ? 1 : 0;
}

// One slot of the pass; the effects gathered so far are applied before a switch of target and
// before a sub-command.
void RunPassSlot(SpritePass& pass, const EffectSlot& slot) {
    SpriteEffectState& pending = EffectStateRecord().states[0];
    const bool switchesTarget = slot.name == "[sp]";
    if ((switchesTarget || IsSpriteSubCommand(slot.name)) && pending.usedCount > 0) {
        FlushPendingEffects(pass);
        // The flush stops the pass when the sprite's picture cannot be read; the slot at hand is
        // then skipped as well.
        if (pass.stopped) return;
    }
    if (switchesTarget) {
        pass.SwitchTarget(std::stoi(slot.args), slot.cell);
        RunLuaDeferrable(AppendTargetText(pass.target, pass.cell));
    } else if (IsSpriteSubCommand(slot.name)) {
        RunSpriteSubCommand(pass, slot);
    } else if (!slot.name.empty()) {
        pending.slots[pending.usedCount++] = slot;  // at most 255 were collected
    }
}

void RunSpritePass(int32_t target) {
    EffectStates& record = EffectStateRecord();
    record.states[0].usedCount = 0;
    SpritePass pass;
    // A provisional value: the parser hands over the last target named, but the first collected
    // slot is "[sp]", which switches to the first target before an effect runs.
    pass.target = target;
    pass.cell = record.spriteCommandCount > 0 ? record.spriteCommandSlots[0].cell : -1;
    for (int32_t i = 0; i < record.spriteCommandCount && !pass.stopped; ++i) {
        const EffectSlot& slot = record.spriteCommandSlots[i];
        try {
            RunPassSlot(pass, slot);
        } catch (const platform::ProgramExit&) {
            throw;  // the program's end is no fault of the command
        } catch (...) {
            // Drops the effects gathered so far, so that none is left in the scratch state. The
            // remaining slots of the message are not run.
            record.states[0].usedCount = 0;
            RunLuaNow(SpriteErrorText(slot.name, slot.strength, slot.args));
            return;
        }
    }
    if (!pass.stopped && record.states[0].usedCount > 0) FlushPendingEffects(pass);
    if (pass.anyAreaUsed) RunLuaDeferrable(AppendAreaInitText(pass.target));
}

}  // namespace

// Gives the new sprite a fresh area and first-run flag, so nothing carries over from the sprite
// before. anyAreaUsed is kept, as it speaks for the whole pass.
void SpritePass::SwitchTarget(int32_t sprite, int32_t targetCell) {
    target = sprite;
    cell = targetCell;
    firstRun = true;
    areaUsed = false;
    areaLeftMargin = 0;
    areaTop = 0;
    areaRightMargin = 999999;
    areaBottom = 999999;
}

std::optional<SpriteImage> ReadSpriteImage(int32_t sprite) {
    SpriteImage image;
    if (sprite == kDirectCallTarget) {
        const DirectCallBuffer& call = EffectStateRecord().directCall;
        // The direct-call buffer is treated as a single cell with its mask beside it, hence a
        // bitmap twice the cell width.
        image = {call.bits, call.cellWidth * 2, call.cellWidth, call.height, 1, 0, true};
    } else {
        DibInfo dib{};
        HostGetSpriteDIB(sprite, &dib);
        HostGetSpriteData(sprite, &image.cellWidth, &image.height, &image.cellCount);
        image.bits = static_cast<uint8_t*>(dib.bits);
        image.bitmapWidth = dib.width;
        // The mask is recognised by width alone: 4 cells of 50 pixels have one in a bitmap 400
        // wide and none in one 200 wide.
        image.maskBeside = dib.width == 2 * image.cellCount * image.cellWidth;
        if (dib.height < image.height) return std::nullopt;
    }
    // Checks that all cells, masks included, fit into a bitmap row before an effect touches the
    // pixels. The product is taken in 64 bits so that odd sizes cannot overflow it.
    const bool consistent = image.bits != nullptr && image.bitmapWidth >= 1 && image.cellWidth >= 1 &&
                            image.height >= 1 && image.cellCount >= 1 &&
                            static_cast<int64_t>(image.cellWidth) * image.cellCount * (image.maskBeside ? 2 : 1) <=
                                image.bitmapWidth;
    if (!consistent) return std::nullopt;
    image.stride = kernels::Stride24(image.bitmapWidth);
    return image;
}

void FlushPendingEffects(SpritePass& pass) {
    SpriteEffectState& pending = EffectStateRecord().states[0];
    // Read again at each flush; no pixel pointer is kept from one flush to the next.
    const std::optional<SpriteImage> image = ReadSpriteImage(pass.target);
    if (!image) {
        pending.usedCount = 0;
        pass.stopped = true;
        return;
    }
    const int32_t first = pass.cell < 0 ? 0 : pass.cell;
    // A cell beyond the last gives an empty range: cell 9 of 4 runs from 9 to 3, so nothing is
    // drawn and the slots are still discarded.
    const int32_t last = pass.cell < 0 ? image->cellCount - 1 : std::min(pass.cell, image->cellCount - 1);
    for (int32_t c = first; c <= last; ++c) {
        const int32_t left = kernels::CellLeft(c, image->cellWidth, image->maskBeside);
        // Right and bottom edges are inclusive: a cell 50 wide starting at 100 ends at 149.
        DrawArea area{left, 0, left + image->cellWidth - 1, image->height - 1};
        EffectContext context{pass.target,
                              image->maskBeside,
                              image->cellWidth,
                              image->height,
                              image->cellCount,
                              c,
                              first,
                              last,
                              image->stride,
                              false,
                              pass.firstRun,
                              pass.areaUsed,
                              pass.areaLeftMargin,
                              pass.areaTop,
                              pass.areaRightMargin,
                              pass.areaBottom};
        ApplyEffectChain(image->bits, &area, &context);
        // An effect may change the area through the context; copying it back hands it to the next
        // cell and to later flushes on the same target.
        pass.areaUsed = context.areaUsed;
        pass.anyAreaUsed = pass.anyAreaUsed || context.areaUsed;
        pass.areaLeftMargin = context.areaLeftMargin;
        pass.areaTop = context.areaTop;
        pass.areaRightMargin = context.areaRightMargin;
        pass.areaBottom = context.areaBottom;
    }
    pass.firstRun = false;
    // A direct call draws into a buffer, so there is no host sprite to redraw.
    if (pass.target != kDirectCallTarget) RunLuaDeferrable(RedrawSpriteText(pass.target));
    pending.usedCount = 0;
}

int32_t RunMessage(const char* text, int* returnValue) {
    const std::string message = text != nullptr ? text : "";
    EffectStates& record = EffectStateRecord();
    // Null and empty text both clear the states; *returnValue is left as it was.
    if (message.empty()) return ClearAllStates();
    if (record.states.empty()) return 0;  // not initialised: there is nowhere to record effects
    MessageParse parse;
    // Otherwise sprite commands of the previous message would run again.
    record.spriteCommandCount = 0;
    try {
        ParseMessage(message, parse, returnValue);
    } catch (const platform::ProgramExit&) {
        throw;  // the program's end is no fault of the message
    } catch (...) {
        RunLuaNow(ParseErrorText(message));
        return 0;
    }
    record.chainReady = true;
    // A message without a sprite target returns whether a layer state changed and leaves the
    // drawing to Draw.
    if (parse.target < 0) return parse.changed;
    RunSpritePass(parse.target);
    return 0;
}

}  // namespace zent::morrow

extern "C" int Message(const char* text, int* returnValue, char*) {
    return zent::morrow::RunMessage(text, returnValue);
}
