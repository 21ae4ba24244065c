#include "platform/system/system_libraries.h"

#include <dlfcn.h>

namespace platform {

// The libraries stay open for the program's life: the entries found in them are kept.
SystemLibraries::SystemLibraries(std::initializer_list<const char*> sonames) {
    loaded_ = sonames.size() <= kMaxLibraries;
    for (const char* soname : sonames) {
        if (!loaded_) break;
        handles_[count_] = ::dlopen(soname, RTLD_NOW | RTLD_LOCAL);
        loaded_ = handles_[count_] != nullptr;
        if (loaded_) ++count_;
    }
}

void* SystemLibraries::Entry(const char* name) const {
    if (!loaded_) return nullptr;
    for (int i = 0; i < count_; ++i)
        if (void* entry = ::dlsym(handles_[i], name)) return entry;
    return nullptr;
}

}  // namespace platform
