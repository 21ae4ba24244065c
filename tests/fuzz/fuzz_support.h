#pragma once
// What the fuzz targets over the engine's files share: the engine wired as the program wires it,
// fatal errors reported to nobody, and a scratch folder made the current one, where each input
// is written as the file it stands for.
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

#include "host/app/engine_hooks_install.h"
#include "host/core/engine/fatal_error.h"
#include "host/core/script/script_text.h"
#include "host/core/script/variables.h"

namespace zent::fuzz {

inline void IgnoreReport(std::string_view, std::string_view) {}

// Entered once per run; the folder is left behind in /tmp for a look at the last input.
inline void EnterScratchFolder() {
    char pattern[] = "/tmp/zent-fuzz-XXXXXX";
    InstallEngineHooks();
    if (!::mkdtemp(pattern) || ::chdir(pattern) != 0) std::abort();
    SetFatalErrorObserver(IgnoreReport);
}

inline void WriteInput(const char* name, const uint8_t* data, size_t size) {
    FILE* file = std::fopen(name, "wb");
    if (!file) std::abort();
    if (size) std::fwrite(data, 1, size, file);
    std::fclose(file);
}

inline void WriteInput(const std::string& name, std::string_view bytes) {
    WriteInput(name.c_str(), reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size());
}

// Empties the scratch folder, so that no file an earlier input left stands in for this one's.
inline void ClearScratchFolder() {
    std::error_code error;
    for (const auto& entry : std::filesystem::directory_iterator(".", error)) std::filesystem::remove_all(entry.path(), error);
}

// An input that stands for several files holds them one after another, each ended by this line.
inline constexpr std::string_view kPartSeparator = "\n--next--\n";

inline std::vector<std::string_view> SplitParts(std::string_view input) {
    std::vector<std::string_view> parts;
    for (size_t end = input.find(kPartSeparator); end != std::string_view::npos; end = input.find(kPartSeparator)) {
        parts.push_back(input.substr(0, end));
        input.remove_prefix(end + kPartSeparator.size());
    }
    parts.push_back(input);
    return parts;
}

// The script of the small game the seed files were written by (save slot, globals, logs,
// settings), so that the seeds load whole.
inline constexpr const char* kSeedGameScript =
    "*define\nglobalon\nlabellog\nfilelog\ngame\n*start\nmov %1,1\nmov %2,2:mov %3,3\n"
    "mov %250,42:mov $250,\"abc\"\nbg \"pic.bmp\",1\n*second\nsavegame 1\nend\n";

// The seed game's script with its labels and the engine's usual variables.
inline void InstallSeedGameScript() {
    Limits() = ScriptLimits{};
    InstallScriptText(kSeedGameScript);
    Script().fileEnds.fill(Script().length);
    AllocateVariables(Limits().variableCount, Limits().globalBorder);
    Labels().maxCount = Limits().maxLabels;
    BuildLabelTable();
}

}  // namespace zent::fuzz
