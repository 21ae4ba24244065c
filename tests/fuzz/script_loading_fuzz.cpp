// Loads a game's script files as start-up does: numbered text files in text mode, or a
// scrambled container with its numbered parts, then the first line's settings and the label
// table, and finds places in the joined text as the error reports and saves do. The first byte
// picks the layout, the rest holds the files (see SplitParts). Every input must load or end in
// the engine's own fatal error; never a crash, a read out of bounds or a hang.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "host/core/engine/fatal_error.h"
#include "host/core/script/script_text.h"
#include "platform/system/program_exit.h"
#include "platform/window/window.h"
#include "tests/fuzz/fuzz_support.h"

namespace {

enum class Layout { NumberedText, TwoDigitText, ZatContainer, DatContainer, LuaFirstLine };

std::string Scrambled(std::string_view bytes, unsigned char key) {
    std::string out(bytes);
    for (char& c : out) c = static_cast<char>(static_cast<unsigned char>(c) ^ key);
    return out;
}

// Each part is one file; the inputs hold the plain text and the files the scrambled bytes.
void WriteFiles(Layout layout, const std::vector<std::string_view>& parts) {
    for (size_t i = 0; i < parts.size() && i <= zent::kScriptFileCount; ++i) {
        switch (layout) {
        case Layout::NumberedText: zent::fuzz::WriteInput(zent::Format("%zu.txt", i), parts[i]); break;
        case Layout::TwoDigitText: zent::fuzz::WriteInput(zent::Format("%02zu.txt", i), parts[i]); break;
        case Layout::ZatContainer:
            if (i == 0) zent::fuzz::WriteInput("zentipt.zat", Scrambled(parts[i], 0x9D));
            break;
        default:
            zent::fuzz::WriteInput(i == 0 ? std::string("zentipt.dat") : zent::Format("%02zu.np", i - 1),
                                   Scrambled(parts[i], 0x5B));
            break;
        }
    }
}

// What the error reports and the save points ask of the joined text.
void FindPlaces() {
    const int32_t length = zent::Script().length;
    for (int32_t position : {0, length / 3, length / 2, length}) {
        zent::LocateScriptPosition(position);
        int32_t line = 0, colons = 0;
        zent::CountLinesTo(position, line, colons);
        zent::FindSavedPosition(line, colons);
        zent::FindSavedPosition(line + 1, colons + 1);
    }
}

void Load(Layout layout, std::string_view files) {
    zent::Limits() = zent::ScriptLimits{};
    if (layout == Layout::LuaFirstLine) {
        zent::FirstLineError error;
        zent::ApplyFirstLineSettings(files, true, error);
        return;
    }
    WriteFiles(layout, zent::fuzz::SplitParts(files));
    zent::LoadScript();
    zent::BuildLabelTable();
    FindPlaces();
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    zent::fuzz::EnterScratchFolder();
    platform::InitDisplay(true);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0) return 0;
    zent::fuzz::ClearScratchFolder();
    const auto layout = static_cast<Layout>(data[0] % 5);
    try {
        Load(layout, std::string_view(reinterpret_cast<const char*>(data + 1), size - 1));
    } catch (const platform::ProgramExit&) {
    }
    return 0;
}
