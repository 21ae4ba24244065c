// The Lua texts through which the effects plug-in keeps the game's mirror of each sprite's
// effect text (ZTZTsprite[n].effect), re-creates and moves host sprites, redraws and reports
// errors, and the rule that runs them at once or holds them back while streaming works.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace zent::morrow {

// Mirror upkeep. Every text tests that ZTZTsprite and its entry exist and otherwise does
// nothing, so a game without the table never sees a Lua error. Commands travel in level-7
// long strings and need no escaping.
enum class MirrorReset { kFirstSpritePrefix, kLayerReset };
std::string ClearMirrorText(MirrorReset which, int32_t sprite);
std::string AppendCommandText(int32_t sprite, std::string_view command);
std::string AppendTargetText(int32_t sprite, int32_t cell);  // cell -1: none given
std::string AppendAreaInitText(int32_t sprite);
std::string AppendSaveText(int32_t sprite, std::string_view name, std::string_view args);
// What the effect chain records for each slot it applies to a sprite.
std::string AppendAppliedEffectText(int32_t sprite, std::string_view name, float strength, std::string_view args);

// Host sprites through the host's own Lua functions.
std::string RedrawSpriteText(int32_t sprite);
std::string RecreateSpriteText(int32_t sprite, int32_t cells, int32_t width, int32_t height, bool withMask);
std::string HideSpriteText(int32_t sprite);
std::string MoveSpriteText(int32_t sprite, int32_t x, int32_t y, int32_t alpha);

// Errors go to the game's own `alert`(text, caption).
std::string ParseErrorText(std::string_view message);
std::string SpriteErrorText(std::string_view name, float strength, std::string_view args);

// The strength as scripts wrote it: x 100, truncated.
int32_t StrengthPercent(float strength);

// Texts that the plug-in reads the result of right away, and error reports.
void RunLuaNow(const std::string& text);
// Mirror and redraw texts: queued while the streaming worker is in working mode.
void RunLuaDeferrable(std::string text);

void SetStreamWorking(bool working);
bool IsStreamWorking();
// Runs the queued texts, oldest first; texts queued meanwhile run in the same call.
void RunDeferredLua();

}  // namespace zent::morrow
