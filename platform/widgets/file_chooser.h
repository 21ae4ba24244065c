#pragma once
// The modal file and folder chooser, drawn over the game window like the other dialogs.
//
// It shows the folder's subfolders (".." goes up) beside its files, a name field, the
// filter list and OK/Cancel. Automated runs drive it with the input file: `type` writes
// into the name field, `set 1121 N` enters the Nth folder of the folder list, `set 1120 N`
// chooses the Nth file (in the multiple-selection mode it adds or removes it), `set 1136 N`
// chooses a filter, and `answer ok|cancel` presses OK or Cancel.
#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace platform {

namespace file_chooser_id {
constexpr int kFileList = 1120;
constexpr int kFolderList = 1121;
constexpr int kFilterList = 1136;
constexpr int kNameField = 1152;
}  // namespace file_chooser_id

enum class FileChooserMode {
    Open,      // one file
    Save,      // one file, new or to be replaced
    OpenMany,  // one or more files of one folder
    Folder,    // a folder; the name field takes a folder's name or path
};

struct FileFilter {
    std::string cp932Description;
    std::string cp932Patterns;  // "*.txt;*.log"
};

// What the player chose, as code page 932 text with '/' between components: the real
// Linux path, which the engine's own file functions open as it is.
struct FileChoice {
    std::string folder;              // absolute, no '/' at its end unless it is the root
    std::vector<std::string> names;  // one for Open and Save, one or more for OpenMany, none for Folder
};

struct FileChooserRequest {
    FileChooserMode mode = FileChooserMode::Open;
    std::string cp932Title;           // empty: the mode's own title
    std::vector<FileFilter> filters;  // none: every file shows
    int filterIndex = 1;              // counted from 1; out of range means the first
    // Code page 932, relative to the game folder or absolute; empty or not a folder: the
    // game folder.
    std::string cp932InitialFolder;
    std::string cp932InitialName;  // may lead with a folder, which the chooser then opens
    std::string cp932DefaultExtension;  // given to a typed name without an extension
    bool fileMustExist = false;
    bool confirmOverwrite = false;
    // Asked on OK; false keeps the chooser open (the caller tells the player why).
    std::function<bool(const FileChoice&)> accept;
};

// The folder and a name joined into one path.
std::string ChosenPath(const FileChoice& choice, size_t nameIndex = 0);

// Nothing when the player cancelled.
std::optional<FileChoice> RunFileChooser(const FileChooserRequest& request);

}  // namespace platform
