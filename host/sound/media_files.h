#pragma once
#include <initializer_list>
#include <optional>
#include <string>
#include <string_view>

namespace zent {

// The file a player opens for a script's sound name: on disk as named, else expanded from the
// archives into a temporary file; a format the player cannot read is first turned into a file
// it can by the audio plug-in that `audiokegplgin` names for the extension.

enum class MediaFileStatus {
    Ready,
    Skipped,          // a load error the script silenced: the command does nothing
    NoExpandEntry,    // the plug-in library has no `expand`
};

struct MediaFile {
    MediaFileStatus status = MediaFileStatus::Ready;
    std::string path;       // the file to open
    std::string temporary;  // made on the way, deleted when the player lets go of it; may be empty
};

// `playable`: the extensions the player reads itself (lower case); `convertedName`: the
// plug-in's output in the temporary folder. A name that cannot be found or converted is the
// load error "ファイル%sを開けません。", fatal unless silenced.
MediaFile PrepareMediaFile(const std::string& name, std::initializer_list<std::string_view> playable,
                           const char* convertedName);

// A player that reads every format: the file on disk as named, else expanded from the archives
// into a temporary file kept in `tempFile` (an earlier one is deleted first). Nothing when the
// silenced load error skips it; otherwise the same fatal error.
std::optional<std::string> FindOrExtractMediaFile(const std::string& name, std::string& tempFile);

// The audio plug-in library `audiokegplgin` names for an extension (any case), or "".
std::string AudioPluginFor(std::string_view extension);

// Deletes a temporary file made by PrepareMediaFile and forgets it.
void RemoveTemporary(std::string& temporary);

}  // namespace zent
