// Lua functions over the outside Ogg player, the game's files and archives, further Lua text
// and functions of other libraries.
#include "host/bridge/lua_api_files.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <optional>
#include <set>
#include <utility>
#include <vector>

#include "host/core/dispatch/dll_cache.h"
#include "host/core/script/script_text.h"
#include "host/sound/ogg_player.h"
#include "host/storage/archives/archives.h"
#include "platform/system/files.h"
#include "platform/system/sjis_text.h"

namespace zent {
namespace {

constexpr size_t kMaxModuleName = 255;

struct LuaFileState {
    std::set<std::string> loadedModules;  // kept across game resets, gone with the interpreter
};

LuaFileState& LuaFiles() {
    static LuaFileState state;
    return state;
}

// --- Locating files ---------------------------------------------------------------------

// Where a file's bytes are: the file itself (offset and size 0), or an entry of an archive.
struct FileLocation {
    std::string path;
    int64_t offset = 0;
    int32_t size = 0;
    bool archived = false;
    std::optional<int32_t> lzssExpandedSize{};  // a ZTA entry stored compressed
};

enum class ArchiveOrder { Zt2First, ZtaFirst };

std::optional<FileLocation> InZt2Set(std::string_view name) {
    std::optional<Zt2Location> entry = ZT2FindEntry(name);
    if (!entry) return std::nullopt;
    return FileLocation{entry->archiveName, entry->offset, entry->size, true, std::nullopt};
}

std::optional<FileLocation> InZtaSet(std::string_view name) {
    std::optional<ZtaLocation> entry = ZTAFindEntry(name);
    if (!entry) return std::nullopt;
    FileLocation location{entry->archivePath, entry->dataPosition, entry->storedSize, true, std::nullopt};
    if (entry->type == ZtaEntryType::Lzss) location.lzssExpandedSize = entry->expandedSize;
    return location;
}

// The players look on disk, then in the ZT2 set, then in the ZTA set; Lua files look in the
// ZTA set before the ZT2 set.
std::optional<FileLocation> LocateFile(std::string_view name, ArchiveOrder order) {
    if (platform::FileExists(name)) return FileLocation{.path = std::string(name)};
    std::optional<FileLocation> first = order == ArchiveOrder::Zt2First ? InZt2Set(name) : InZtaSet(name);
    if (first) return first;
    return order == ArchiveOrder::Zt2First ? InZtaSet(name) : InZt2Set(name);
}

// --- Lua text from files ----------------------------------------------------------------

// An entry's bytes; an archive shorter than its index claims gives what is there.
std::optional<std::string> ReadArchiveEntry(const FileLocation& at) {
    FILE* file = platform::OpenFile(at.path, "rb");
    if (!file) return std::nullopt;
    std::string bytes(static_cast<size_t>(std::max(at.size, 0)), '\0');
    size_t read = 0;
    if (fseeko(file, static_cast<off_t>(at.offset), SEEK_SET) == 0)
        read = std::fread(bytes.data(), 1, bytes.size(), file);
    std::fclose(file);
    bytes.resize(read);
    if (!at.lzssExpandedSize) return bytes;
    // Kept compressed, a Lua file would only reach the compiler as noise.
    const std::vector<uint8_t> stored(bytes.begin(), bytes.end());
    const std::vector<uint8_t> expanded = LZSSDecode(stored, static_cast<size_t>(std::max(*at.lzssExpandedSize, 0)));
    return std::string(expanded.begin(), expanded.end());
}

std::optional<std::string> ReadLuaFile(const FileLocation& at) {
    return at.archived ? ReadArchiveEntry(at) : platform::ReadWholeFile(at.path, platform::kLargestTextFile);
}

// A file found nowhere is passed over; one that fails to run ends the program (the bridge
// has reported the Lua error by then).
void RunLuaFile(std::string_view name) {
    std::optional<FileLocation> location = LocateFile(name, ArchiveOrder::ZtaFirst);
    if (!location) return;
    std::optional<std::string> source = ReadLuaFile(*location);
    if (!source) return;
    if (!LuaEntries().dofiletext(FilterLuaSource(*source).c_str(), std::string(name).c_str())) platform::EndProgram(-1);
}

// The name a module is known by: lower case, at most 255 bytes (never half a character),
// with ".lua" when it names no extension.
std::string ModuleFileName(std::string_view name) {
    size_t end = 0;
    while (end < name.size()) {
        const bool pair = platform::IsSjisLeadByte(static_cast<unsigned char>(name[end])) && end + 1 < name.size();
        const size_t next = end + (pair ? 2 : 1);
        if (next > kMaxModuleName) break;
        end = next;
    }
    std::string module = LowerCaseSjis(name.substr(0, end));
    if (module.find('.') == std::string::npos) module += ".lua";
    return module;
}

// --- File and Lua functions ---------------------------------------------------------------

int ZTGetFileInfo(LuaStateHandle L) {
    CheckLuaArguments(L, {LuaArg::String}, "ZTGetFileInfo", "ZTGetFileInfo(filename)");
    std::optional<FileLocation> location = LocateFile(LuaStringArgument(L, 1), ArchiveOrder::Zt2First);
    if (!location) return ReturnNothing(L);
    const LuaBridgeEntries& zl = LuaEntries();
    zl.settop(L, 0);
    zl.pushstring(L, location->path.c_str());
    zl.pushnumber(L, static_cast<double>(location->offset));
    zl.pushinteger(L, location->size);
    return 3;
}

int ZL_dofile(LuaStateHandle L) {
    CheckLuaArguments(L, {LuaArg::String}, "ZL_dofile", "ZL_dofile(luafilename)");
    RunLuaFile(LuaStringArgument(L, 1));
    return ReturnNothing(L);
}

// A module enters the set before it is looked for, so one found nowhere is never looked for
// again either.
int ZL_require(LuaStateHandle L) {
    CheckLuaArguments(L, {LuaArg::String}, "ZL_require", "ZL_require(str)");
    const std::string module = ModuleFileName(LuaStringArgument(L, 1));
    if (LuaFiles().loadedModules.insert(module).second) RunLuaFile(module);
    return ReturnNothing(L);
}

// A failure is the chunk's own affair; the program's end reached inside it goes on.
int ZL_dostring(LuaStateHandle L) {
    CheckLuaArguments(L, {LuaArg::String}, "ZL_dostring", "ZL_dostring(str)");
    LuaEntries().dostring(FilterLuaSource(LuaStringArgument(L, 1)).c_str());
    platform::ResumeHeldProgramEnd();
    return ReturnNothing(L);
}

// A plug-in's export is bound through a trampoline of the host's own: an export may leave
// the program's end held (Lua it ran reached it) or throw it, and either way the end unwinds
// the Lua text that called the export at once, as it does out of a host function.
constexpr size_t kBoundExportSlots = 256;

struct BoundExports {
    std::array<LuaHostFunction, kBoundExportSlots> entries{};
    size_t used = 0;
};

BoundExports& Bound() {
    static BoundExports bound;
    return bound;
}

template <size_t Slot>
int BoundExport(LuaStateHandle L) {
    int pushed = 0;
    try {
        pushed = Bound().entries[Slot](L);
    } catch (const platform::ProgramExit& exit) {
        HoldProgramEnd(exit.code);
    }
    if (platform::ProgramEndHeld()) RaiseProgramEnd(L);
    return pushed;
}

template <size_t... Slots>
constexpr std::array<LuaHostFunction, sizeof...(Slots)> MakeTrampolines(std::index_sequence<Slots...>) {
    return {BoundExport<Slots>...};
}

constexpr std::array<LuaHostFunction, kBoundExportSlots> kTrampolines =
    MakeTrampolines(std::make_index_sequence<kBoundExportSlots>{});

// An export bound again keeps its slot; with every slot taken it is bound as it is.
LuaHostFunction TrampolineFor(LuaHostFunction entry) {
    BoundExports& bound = Bound();
    for (size_t i = 0; i < bound.used; ++i)
        if (bound.entries[i] == entry) return kTrampolines[i];
    if (bound.used == kBoundExportSlots) return entry;
    bound.entries[bound.used] = entry;
    return kTrampolines[bound.used++];
}

int ZL_bind(LuaStateHandle L) {
    CheckLuaArguments(L, {LuaArg::String, LuaArg::String, LuaArg::String}, "ZL_bind",
                      "ZL_bind(dllname,dllfuncname,luafuncname)");
    const std::string library = LuaStringArgument(L, 1);
    const std::string function = LuaStringArgument(L, 2);
    const std::string luaName = LuaStringArgument(L, 3);
    void* entry = GetDllProc(library, function.c_str());
    if (!entry)
        RaiseLuaError(L, SJ("DLL関数のバインドに失敗しました。") + luaName + " <- " + library + "::" + function);
    LuaEntries().registerFunction(luaName.c_str(), TrampolineFor(reinterpret_cast<LuaHostFunction>(entry)));
    return ReturnNothing(L);
}

// --- Ogg player functions ---------------------------------------------------------------------

// The player bound with the sound device at start-up, or null.
const OggLibraries* OggPlayer() {
    const OggLibraries& libs = OggLibs();
    return libs.player == OggPlayerKind::None ? nullptr : &libs;
}

int ZTOggLoad(LuaStateHandle L) {
    CheckLuaArguments(L, {LuaArg::Number, LuaArg::String}, "ZTOggLoad", "ZTOggLoad(num,filename)");
    const int channel = LuaIntegerArgument(L, 1);
    const std::string name = LuaStringArgument(L, 2);
    const OggLibraries* player = OggPlayer();
    if (!player || player->player != OggPlayerKind::Newer) RaiseLuaError(L, SJ("ztogg2.dllがロードされていません。"));
    std::optional<FileLocation> location = LocateFile(name, ArchiveOrder::Zt2First);
    if (!location) RaiseLuaError(L, SJ("ZTOggLoadのエラー：ファイル\"") + name + SJ("\"が見つかりません。"));
    OggPlayerOpenAt(channel, location->path, location->offset, location->size);
    return ReturnNothing(L);
}

// Without a player nothing can have been loaded through ZTOggLoad, so the calls that work on
// a loaded channel have nothing to do.
int ZTOggPlay(LuaStateHandle L) {
    CheckLuaArguments(L, {LuaArg::Number, LuaArg::Boolean}, "ZTOggPlay", "ZTOggPlay(num,isloop)");
    const int channel = LuaIntegerArgument(L, 1);
    const bool loop = LuaEntries().toboolean(L, 2) != 0;
    if (const OggLibraries* player = OggPlayer()) player->play(channel, loop ? 1 : 0);
    return ReturnNothing(L);
}

int ZTOggPlay2(LuaStateHandle L) {
    CheckLuaArguments(L, {LuaArg::Number, LuaArg::Number}, "ZTOggPlay2", "ZTOggPlay2(num,looppoint)");
    const int channel = LuaIntegerArgument(L, 1);
    const double loopPoint = LuaEntries().tonumber(L, 2);
    if (const OggLibraries* player = OggPlayer()) player->play2(channel, loopPoint);
    return ReturnNothing(L);
}

int ZTOggClose(LuaStateHandle L) {
    CheckLuaArguments(L, {LuaArg::Number}, "ZTOggClose", "ZTOggClose(num)");
    const int channel = LuaIntegerArgument(L, 1);
    OggPlayerClose(channel);
    return ReturnNothing(L);
}

int ZTOggVolume(LuaStateHandle L) {
    CheckLuaArguments(L, {LuaArg::Number, LuaArg::Number}, "ZTOggVolume", "ZTOggVolume(num,volume)");
    const int channel = LuaIntegerArgument(L, 1);
    const int volume = LuaIntegerArgument(L, 2);
    if (const OggLibraries* player = OggPlayer()) player->volume(channel, volume);
    return ReturnNothing(L);
}

// The older player has no fade of its own.
int ZTOggFade(LuaStateHandle L) {
    CheckLuaArguments(L, {LuaArg::Number, LuaArg::Number, LuaArg::Number, LuaArg::Number, LuaArg::Boolean}, "ZTOggFade",
                      "ZTOggFade(num,startvol,endvol,time,closeflag)");
    const int channel = LuaIntegerArgument(L, 1);
    const int startVolume = LuaIntegerArgument(L, 2);
    const int endVolume = LuaIntegerArgument(L, 3);
    const int time = LuaIntegerArgument(L, 4);
    const bool close = LuaEntries().toboolean(L, 5) != 0;
    const OggLibraries* player = OggPlayer();
    if (player && player->fade) player->fade(channel, startVolume, endVolume, time, close ? 1 : 0);
    return ReturnNothing(L);
}

int ZTOggIsPlaying(LuaStateHandle L) {
    CheckLuaArguments(L, {LuaArg::Number}, "ZTOggIsPlaying", "ZTOggIsPlaying(num)");
    const int channel = LuaIntegerArgument(L, 1);
    const OggLibraries* player = OggPlayer();
    return ReturnBoolean(L, player && player->isPlaying(channel));
}

constexpr LuaFunctionRow kOggRows[] = {
    {"ZTOggLoad", LuaEntry<ZTOggLoad>},           {"ZTOggPlay", LuaEntry<ZTOggPlay>},
    {"ZTOggPlay2", LuaEntry<ZTOggPlay2>},         {"ZTOggClose", LuaEntry<ZTOggClose>},
    {"ZTOggVolume", LuaEntry<ZTOggVolume>},       {"ZTOggFade", LuaEntry<ZTOggFade>},
    {"ZTOggIsPlaying", LuaEntry<ZTOggIsPlaying>},
};

constexpr LuaFunctionRow kFileRows[] = {
    {"ZL_dofile", LuaEntry<ZL_dofile>},         {"ZL_dostring", LuaEntry<ZL_dostring>}, {"ZL_bind", LuaEntry<ZL_bind>},
    {"ZTGetFileInfo", LuaEntry<ZTGetFileInfo>}, {"ZL_require", LuaEntry<ZL_require>},
};

}  // namespace

std::string FilterLuaSource(std::string_view text) {
    std::string out;
    out.reserve(text.size() + text.size() / 8);
    bool inString = false;
    bool escaped = false;
    for (size_t i = 0; i < text.size(); ++i) {
        const unsigned char c = static_cast<unsigned char>(text[i]);
        if (c == '"') {
            if (!escaped) inString = !inString;
            escaped = false;
        } else if (c == '\n') {
            inString = false;
            escaped = false;
        } else {
            escaped = c == '\\' && !escaped;
        }
        if (inString && platform::IsSjisLeadByte(c) && i + 1 < text.size()) {
            const char trail = text[++i];  // the trail byte leaves the quote and escape state alone
            out += static_cast<char>(c);
            out += trail;
            if (trail == '\\') out += '\\';
        } else if (c != '\r') {
            out += static_cast<char>(c);
        }
    }
    return out;
}

std::span<const LuaFunctionRow> LuaOggFunctions() { return kOggRows; }
void ForgetLoadedLuaModules() { LuaFiles().loadedModules.clear(); }

std::span<const LuaFunctionRow> LuaFileFunctions() { return kFileRows; }

}  // namespace zent
