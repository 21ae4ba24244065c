/*
 * Builds save file paths from one folder setting shared by the whole process and read on each
 * call, so changing it affects only names built afterwards.
 */
#include "host/storage/save_folder.h"

#include "host/core/engine/fatal_error.h"

namespace zent {

SaveFolderSetting& SaveFolder() {
    static SaveFolderSetting setting;
    return setting;
}

std::string InSaveFolder(std::string_view fileName) {
    const std::string& folder = SaveFolder().folder;
    if (folder.empty()) return std::string(fileName);
    return folder + "\\" + std::string(fileName);
}

std::string SaveSlotFileName(int slot) { return InSaveFolder(Format("save%d.dat", slot)); }

}  // namespace zent
