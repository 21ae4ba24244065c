#pragma once
#include <initializer_list>

namespace platform {

// The installed shared libraries a feature needs, opened by their sonames on first use rather
// than at exec: the heavy media libraries pull in a hundred more, which a game that plays no
// movie or MIDI never needs. Only the runtime packages are needed, not the development links.
class SystemLibraries {
public:
    // Opens every library; Loaded() tells whether all of them opened.
    explicit SystemLibraries(std::initializer_list<const char*> sonames);
    bool Loaded() const { return loaded_; }
    // The entry of that name in any of the libraries; null when none has it.
    void* Entry(const char* name) const;
    // Sets `entry` to the entry of that name; false when none has it.
    template <typename Function>
    bool Find(const char* name, Function*& entry) const {
        entry = reinterpret_cast<Function*>(Entry(name));
        return entry != nullptr;
    }

private:
    static constexpr int kMaxLibraries = 8;
    void* handles_[kMaxLibraries] = {};
    int count_ = 0;
    bool loaded_ = false;
};

}  // namespace platform
