/*
 * Binds the Ogg library a game ships and passes channel calls on to it. BindOggLibraries has to
 * run first: it fills the shared OggLibraries entry points and sets `player`, which the channel
 * functions test before they call through a pointer. Opening a sound records in `owned` whether
 * the player took the channel, and OggPlayerOwns answers from that record.
 */
#include "host/sound/ogg_player.h"

#include <optional>

#include "host/core/dispatch/dll_cache.h"
#include "host/sound/sound_services.h"
#include "host/storage/archives/archives.h"
#include "platform/system/dynamic_library.h"
#include "platform/system/files.h"

namespace zent {
namespace {

// A game that ships one of these libraries asks for Ogg sound; ours beside the engine stand in
// then, and only then, so a game that never shipped one keeps the sound it was made with. The
// players come first, in this order; the plain decoder only without one.
struct ShippedPlayer {
    const char* library;
    OggPlayerKind kind;
};
constexpr ShippedPlayer kShippedPlayers[] = {
    {"dll\\ztogg2.dll", OggPlayerKind::Newer}, {"ztogg2.dll", OggPlayerKind::Newer}, {"ztogg.dll", OggPlayerKind::Older}};
constexpr const char* kShippedDecoder = "oggdec.dll";

// The cast checks nothing, so the procedure types in the header must match the library's real
// entries. BindPlayer and OggDecoderBound test the pointers for null afterwards.
template <typename Proc>
void Bind(Proc& entry, const char* library, const char* name) {
    entry = reinterpret_cast<Proc>(GetDllProc(library, name));
}

bool BindPlayer(const char* library, OggPlayerKind kind) {
    OggLibraries& libs = OggLibs();
    Bind(libs.initialize, library, "Initialize");
    if (!libs.initialize) return false;
    Bind(libs.finalize, library, "Finalize");
    Bind(libs.open, library, "Open");
    Bind(libs.close, library, "Close");
    Bind(libs.play, library, "Play");
    Bind(libs.play2, library, "Play2");
    Bind(libs.isPlaying, library, "IsPlaying");
    Bind(libs.volume, library, "Volume");
    Bind(libs.fade, library, "Fade");
    // A player missing any entry the channels call is no player at all.
    const bool fadeMissing = kind == OggPlayerKind::Newer && !libs.fade;
    // Fade is demanded only of the newer kind; Play2 is demanded of both, as music with a loop
    // point starts through it.
    if (!libs.finalize || !libs.open || !libs.close || !libs.play || !libs.play2 || !libs.isPlaying || !libs.volume ||
        fadeMissing) {
        // Wipes the entries already bound, so no half-filled table remains for the next candidate,
        // while `bound` stays true to keep the search from running again.
        libs = OggLibraries{.bound = true};
        return false;
    }
    libs.player = kind;
    libs.owned.fill(0);
    // The player mixes on the platform's shared device itself, so it gets no device of ours.
    libs.initialize(nullptr);
    return true;
}

void BindDecoder() {
    OggLibraries& libs = OggLibs();
    Bind(libs.decoderOpen, kShippedDecoder, "OggOpen");
    Bind(libs.decoderDecode, kShippedDecoder, "OggDecode");
    Bind(libs.decoderClose, kShippedDecoder, "OggClose");
}

}  // namespace

OggLibraries& OggLibs() {
    static OggLibraries libs;
    return libs;
}

void BindOggLibraries() {
    if (OggLibs().bound) return;
    // Set before the search, so a search that finds nothing is not repeated either.
    OggLibs().bound = true;
    for (const ShippedPlayer& player : kShippedPlayers)
        if (platform::GameShipsLibrary(player.library) && BindPlayer(player.library, player.kind)) return;
    if (platform::GameShipsLibrary(kShippedDecoder)) BindDecoder();
}

bool OggPlayerOwns(int channel) {
    const OggLibraries& libs = OggLibs();
    // The range test must stand before the index, because `owned` has just 200 entries.
    return libs.player != OggPlayerKind::None && IsSoundChannel(channel) && libs.owned[static_cast<size_t>(channel)] != 0;
}

bool OggPlayerOpenAt(int channel, const std::string& file, int64_t offset, int32_t size) {
    OggLibraries& libs = OggLibs();
    if (libs.player == OggPlayerKind::None || !IsSoundChannel(channel)) return false;
    const std::string path = platform::FindPath(file).value_or(file);
    const bool opened = libs.open(channel, path.c_str(), static_cast<int>(offset), size) != 0;
    // A refusal also clears an earlier claim: if channel 199 held an Ogg and is then given a WAV
    // the player refuses, OggPlayerOwns(199) turns false.
    libs.owned[static_cast<size_t>(channel)] = opened ? 1 : 0;
    return opened;
}

// Archive entries are not extracted: the player gets the archive's own path and a byte range. An
// entry of 1000 bytes at 4096 is read from bytes 4096 to 5095. The first place that has the name
// decides, so a refused file on disk is not looked for again in the archives.
PlayerOpen OggPlayerOpen(int channel, const std::string& name) {
    if (OggLibs().player == OggPlayerKind::None) return PlayerOpen::NoPlayer;
    auto outcome = [](bool opened) { return opened ? PlayerOpen::Opened : PlayerOpen::Refused; };
    if (platform::FileExists(name)) return outcome(OggPlayerOpenAt(channel, name, 0, 0));
    if (std::optional<Zt2Location> entry = ZT2FindEntry(name))
        return outcome(OggPlayerOpenAt(channel, entry->archiveName, entry->offset, entry->size));
    if (std::optional<ZtaLocation> entry = ZTAFindEntry(name))
        return outcome(OggPlayerOpenAt(channel, entry->archivePath, entry->dataPosition, entry->storedSize));
    // A name found nowhere gives up the channel as well, though the library itself is not told to
    // close it.
    if (IsSoundChannel(channel)) OggLibs().owned[static_cast<size_t>(channel)] = 0;
    return PlayerOpen::NoFile;
}

void OggPlayerClose(int channel) {
    OggLibraries& libs = OggLibs();
    if (libs.player == OggPlayerKind::None || !IsSoundChannel(channel)) return;
    libs.close(channel);
    libs.owned[static_cast<size_t>(channel)] = 0;
}

bool OggDecoderBound() {
    const OggLibraries& libs = OggLibs();
    // A decoder missing one of its three entries counts as not bound; BindDecoder itself does not
    // check.
    return libs.decoderOpen && libs.decoderDecode && libs.decoderClose;
}

// 40 gives -1000 and 99 gives -2475; the next step drops straight to -10000.
int32_t AttenuationToLevel(int32_t attenuation) { return attenuation >= 100 ? -10000 : -25 * attenuation; }

bool OggPlayerBound() { return OggLibs().player != OggPlayerKind::None; }

// The bound test goes first because isPlaying is null without a player.
int OggIsPlaying(int slot) { return OggPlayerBound() && OggLibs().isPlaying(slot) ? 1 : 0; }

bool OggPlayerTakesVolume(int channel) { return OggPlayerOwns(channel); }

void OggSetVolume(int channel, int32_t level) {
    if (OggPlayerBound()) OggLibs().volume(channel, level);
}

void FinalizeOggPlayer() {
    if (OggPlayerBound()) OggLibs().finalize();
}

}  // namespace zent
