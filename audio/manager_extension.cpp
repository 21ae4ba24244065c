#include <dlfcn.h>

#include "audio/resource_manager.h"
#include "include/zent/host_exports.h"

namespace zentrel {
namespace {

template <typename Function>
Function* HostExport(void* program, const char* name) {
    return program ? reinterpret_cast<Function*>(dlsym(program, name)) : nullptr;
}

}  // namespace

void HostModule::Bind() {
    // The running program is the host: its exports are found in it by name.
    static void* const program = dlopen(nullptr, RTLD_LAZY);
    doEvents = HostExport<decltype(ZentDoEvents)>(program, "ZentDoEvents");
    getArchiveFile = HostExport<decltype(ZTAGetFile)>(program, "ZTAGetFile");
}

CResourceManagerZentrelExtension::CResourceManagerZentrelExtension(const HostModule& host) : host_(host) { Initialize(); }

bool CResourceManagerZentrelExtension::Load(const std::string& name, const std::string& file, int mode) {
    std::lock_guard guard(lock_);
    if (!CResourceManager::Load(name, file, mode) && !LoadFromArchives(name, file, mode)) return false;
    ApplyLoopFile(name, file);
    return true;
}

// The first archive that holds the name decides: a failed open there is not retried elsewhere.
bool CResourceManagerZentrelExtension::LoadFromArchives(const std::string& name, const std::string& file, int mode) {
    if (!host_.getArchiveFile) return false;
    SoundEntry& entry = EntryForLoad(name);
    for (const std::string& archive : ArchiveFilesHere()) {
        int offset = 0, size = 0;
        if (!host_.getArchiveFile(file.c_str(), archive.c_str(), &offset, &size)) continue;
        // A size of 0 would open the whole archive as the sound.
        const bool opened = offset >= 0 && size > 0 &&
                            OpenSoundEntry(entry, archive, static_cast<uint32_t>(offset), static_cast<uint32_t>(size), mode);
        if (!opened) break;
        entry.fileName = file;
        return true;
    }
    Erase(name);
    return false;
}

void CResourceManagerZentrelExtension::ApplyLoopFile(const std::string& name, const std::string& file) {
    const SourcePtr loopFile = OpenSourceFile(file + ".sli", host_.getArchiveFile);
    const auto found = sounds_.find(name);
    if (loopFile && found != sounds_.end()) ParseLoopFile(ReadWholeSource(*loopFile), *found->second->reader);
}

}  // namespace zentrel
