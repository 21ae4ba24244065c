/*
 * Turns a script's sound name into a file that a player can open, extracting it from the archives
 * or converting it through a plug-in where needed. PrepareMediaFile does both and returns the path
 * with any temporary file made; FindOrExtractMediaFile only extracts. Whoever receives a temporary
 * file owns it and passes it to RemoveTemporary once the player is done with it.
 */
#include "host/sound/media_files.h"

#include "host/core/dispatch/dll_cache.h"
#include "host/core/engine/fatal_error.h"
#include "host/graphics/surfaces/image_loader.h"
#include "host/sound/sound_settings.h"
#include "host/storage/archives/archives.h"
#include "platform/system/ascii_text.h"
#include "platform/system/files.h"
#include "platform/system/sjis_text.h"

namespace zent {
namespace {

extern "C" typedef int (*AudioExpandProc)(const char* source, const char* destination);

MediaFile CannotOpen(const std::string& name) {
    // The same switch that silences image load errors covers sounds.
    if (ImageLoader().noLoadError) return {MediaFileStatus::Skipped, {}, {}};
    FatalScriptError(SJ("ロードエラー"), Format(SJ("ファイル%sを開けません。").c_str(), name.c_str()));
}

// The plug-in's output replaces the file it was made from.
bool Convert(const std::string& library, const char* convertedName, MediaFile& file) {
    const auto expand = reinterpret_cast<AudioExpandProc>(GetDllProc(library, "expand"));
    if (!expand) return false;
    const std::string output = platform::NewTemporaryFileName(convertedName);
    const std::string source = platform::FindPath(file.path).value_or(file.path);
    expand(source.c_str(), platform::PathForWriting(output).c_str());
    // An extracted source is needed until `expand` has read it; after that only the output remains
    // to be cleaned up.
    RemoveTemporary(file.temporary);
    file.path = file.temporary = output;
    return true;
}

}  // namespace

MediaFile PrepareMediaFile(const std::string& name, std::initializer_list<std::string_view> playable,
                           const char* convertedName) {
    MediaFile file{MediaFileStatus::Ready, name, {}};
    if (!platform::FileExists(name)) {
        // Extraction puts the temporary file's path in place of the name in `file.path`.
        if (!ExtractToTempFile(file.path)) return CannotOpen(name);
        file.temporary = file.path;
    }
    // Taken from the script's name, not from the path of the extracted file.
    const std::string extension = LowerExtension(name);
    for (std::string_view readable : playable)
        if (extension == readable) return file;
    const std::string library = AudioPluginFor(extension);
    if (library.empty()) {
        // Deleted first, because the fatal error in CannotOpen does not return.
        RemoveTemporary(file.temporary);
        return CannotOpen(name);
    }
    if (!Convert(library, convertedName, file)) {
        RemoveTemporary(file.temporary);
        return {MediaFileStatus::NoExpandEntry, {}, {}};
    }
    return file;
}

std::optional<std::string> FindOrExtractMediaFile(const std::string& name, std::string& tempFile) {
    // Deletes the file of the previous call, so the player must have let go of it already.
    RemoveTemporary(tempFile);
    if (platform::FileExists(name)) return name;
    std::string expanded = name;
    if (ExtractToTempFile(expanded)) return tempFile = expanded;
    CannotOpen(name);  // returns only when the script silenced it
    return std::nullopt;
}

// Entries read "library|extension": "conv.dll|mp3" gives "conv.dll" for "MP3". The first match
// wins, and entries without a bar are passed over.
std::string AudioPluginFor(std::string_view extension) {
    const std::string wanted = AsciiLower(extension);
    for (const std::string& entry : SoundPrefs().audioPlugins) {
        const size_t bar = entry.find('|');
        if (bar != std::string::npos && AsciiLower(std::string_view(entry).substr(bar + 1)) == wanted)
            return entry.substr(0, bar);
    }
    return {};
}

// Clearing the name makes a second call, or one for a file that needed no temporary, do nothing.
void RemoveTemporary(std::string& temporary) {
    if (!temporary.empty()) platform::RemoveFile(temporary);
    temporary.clear();
}

}  // namespace zent
