#pragma once
#include <string>
#include <string_view>

namespace zent {

// Where the save slots and the player's files live: set by `savedir` and "envdata";
// empty means the current folder.
struct SaveFolderSetting {
    std::string folder;
};

SaveFolderSetting& SaveFolder();

// `fileName` inside the save folder ("%s\\name"), or the plain name when none is set.
std::string InSaveFolder(std::string_view fileName);
// "save%d.dat" of a slot, inside the save folder.
std::string SaveSlotFileName(int slot);

}  // namespace zent
