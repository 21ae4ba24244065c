// INI files as the engine reads them: a game's settings file through getini's reader and the
// registry stand-in "registry.ini", each asked for a few keys. Every input must give a value
// or nothing; never a crash or a read out of bounds.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "platform/system/ini_file.h"
#include "platform/system/registry.h"
#include "tests/fuzz/fuzz_support.h"

namespace {

constexpr std::string_view kSections[] = {"Game", "game", "Software\\Maker\\Game", "Software/Maker//Game/", ""};
constexpr std::string_view kKeys[] = {"key", "KEY", "@", "", "InstallPath"};

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    zent::fuzz::EnterScratchFolder();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    zent::fuzz::WriteInput("game.ini", bytes);
    zent::fuzz::WriteInput("registry.ini", bytes);
    const platform::IniDocument document = platform::ParseIni(bytes);
    for (const platform::IniSection& section : document)
        for (const platform::IniEntry& entry : section.entries) platform::FindIniValue(document, section.name, entry.key);
    for (std::string_view section : kSections) {
        for (std::string_view key : kKeys) {
            platform::ReadIniValue("game.ini", section, key);
            platform::ReadUserRegistryString(section, key == "@" ? std::string_view() : key, 16);
        }
    }
    return 0;
}
