#include "host/core/dispatch/dll_cache.h"

#include <array>
#include <optional>
#include <string>

#include "include/zent/host_exports.h"
#include "platform/system/dynamic_library.h"
#include "platform/window/window.h"

namespace zent {
namespace {

constexpr size_t kDllCacheSlots = 256;

struct DllSlot {
    void* module = nullptr;
    std::optional<std::string> name;  // exactly as the caller gave it
};

struct DllCache {
    std::array<DllSlot, kDllCacheSlots> slots;
};

DllCache& Cache() {
    static DllCache cache;
    return cache;
}

DllSlot* SlotFor(std::string_view dllFileName) {
    for (DllSlot& slot : Cache().slots) {
        if (!slot.name) {
            slot.name = std::string(dllFileName);
            slot.module = platform::LoadLibrary(dllFileName);
            return &slot;
        }
        if (*slot.name == dllFileName) return &slot;
    }
    return nullptr;
}

}  // namespace

void* GetDllProc(std::string_view dllFileName, const char* procName) {
    DllSlot* slot = SlotFor(dllFileName);
    return slot ? platform::LibrarySymbol(slot->module, procName) : nullptr;
}

void FreeDllCache() {
    for (DllSlot& slot : Cache().slots) {
        if (slot.name) platform::FreeLibrary(slot.module);
        slot = DllSlot{};
    }
}

}  // namespace zent

namespace {

// What a plug-in holds as the main window: a token that stays the same for the whole run.
struct MainWindowToken {};

}  // namespace

// Given to every plug-in entry the engine calls, so it lives with the calls.
extern "C" void* ZentGetWindow() {
    static MainWindowToken token;
    return platform::MainWindowExists() ? &token : nullptr;
}
