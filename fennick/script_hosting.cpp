// This system has no VBScript or JScript engine to hand a script to, so every script ends as
// one whose engine cannot be created: the player learns it did not run, and the game goes on.
#include "fennick/script_hosting.h"

#include <string>

#include "fennick/plugin_state.h"
#include "platform/system/sjis_text.h"

namespace fennick {
namespace {

std::string CouldNotRunText(bool jscript, const std::string& script) {
    std::string text = jscript ? zent::SJ("JScriptを実行できませんでした。\n-----------\n")
                               : zent::SJ("VBScriptを実行できませんでした。\n-----------\n");
    return text + script;
}

}  // namespace

void LuaRunSystemScript(LuaCall& call) {
    if (!call.Given(1)) return;
    const std::string script = call.Text(1);
    const bool jscript = call.ArgumentCount() >= 2 && call.Text(2) == "js";
    ShowPluginMessage(CouldNotRunText(jscript, script));
}

}  // namespace fennick
