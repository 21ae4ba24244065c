// Lua functions that read a command's arguments from the script line at the read position,
// so that a Lua-defined command reads its line as a built-in one does.
#include "host/bridge/lua_api_support.h"
#include "host/core/engine/fatal_error.h"
#include "host/core/script/readers.h"
#include "host/core/script/script_text.h"
#include "platform/system/sjis_text.h"

namespace zent {
namespace {

// The number of the variable written as `marker` followed by an integer expression.
int32_t ReadVariableReference(char marker, const char* utf8Missing) {
    if (SkipBlanks() != marker) FatalScriptError(SJ("エラー"), SJ(utf8Missing));
    ++Script().position;
    return ReadIntExpr();
}

int ZTPopInt(LuaStateHandle L) { return ReturnInteger(L, ReadIntExpr()); }

int ZTPopIntRef(LuaStateHandle L) {
    return ReturnInteger(L, ReadVariableReference('%', "数値変数が来るべきところに数値変数が来ませんでした。"));
}

int ZTPopStr(LuaStateHandle L) { return ReturnString(L, ReadStrExpr()); }

int ZTPopStrRef(LuaStateHandle L) {
    return ReturnInteger(L, ReadVariableReference('$', "文字列変数が来るべきところに文字列変数が来ませんでした。"));
}

int ZTPopID(LuaStateHandle L) { return ReturnString(L, ReadToken()); }

// Written with its '*', the form ZTGoto and ZTGosub take.
int ZTPopLabel(LuaStateHandle L) { return ReturnString(L, "*" + ReadLabel()); }

int ZTPopComma(LuaStateHandle L) {
    ExpectComma();
    return ReturnNothing(L);
}

int ZTCheckComma(LuaStateHandle L) { return ReturnBoolean(L, SkipBlanks() == ','); }

constexpr LuaFunctionRow kRows[] = {
    {"ZTPopInt", LuaEntry<ZTPopInt>},       {"ZTPopIntRef", LuaEntry<ZTPopIntRef>},
    {"ZTPopStr", LuaEntry<ZTPopStr>},       {"ZTPopStrRef", LuaEntry<ZTPopStrRef>},
    {"ZTPopID", LuaEntry<ZTPopID>},         {"ZTPopLabel", LuaEntry<ZTPopLabel>},
    {"ZTPopComma", LuaEntry<ZTPopComma>},   {"ZTCheckComma", LuaEntry<ZTCheckComma>},
};

}  // namespace

std::span<const LuaFunctionRow> LuaScriptReadingFunctions() { return kRows; }

}  // namespace zent
