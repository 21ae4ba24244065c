// Screen capture into an AVI file, the picture tools authors use while preparing a game, and
// the extra archive folder.
#include <span>
#include <string>

#include "host/commands/command_families.h"
#include "host/core/dispatch/dispatcher.h"
#include "host/core/engine/fatal_error.h"
#include "host/core/script/command_arguments.h"
#include "host/core/script/readers.h"
#include "host/graphics/composition/screen.h"
#include "host/graphics/tools/bitmap_tools.h"
#include "host/graphics/tools/image_analysis.h"
#include "host/graphics/tools/mask_conversion.h"
#include "host/graphics/transitions/picture_tools.h"
#include "host/sound/avi_writer.h"
#include "host/storage/archives/archives.h"
#include "platform/system/codepage.h"
#include "platform/system/sjis_text.h"

namespace zent {
namespace {

constexpr size_t kMaxArchiveFolder = 255;

// --- AVI capture of the screen ---------------------------------------------------------

[[noreturn]] void AviWriteFailed() { FatalScriptError(SJ("エラー"), SJ("AVIファイルへの書き込みに失敗しました。")); }

// All three arguments are read before an earlier capture is touched. AviWriteClose has to report
// success when nothing is open, or the first capture of a program would end in the error.
int CommandAviWriteOpen() {
    const std::string fileName = ReadStrExpr();
    ExpectComma();
    const int32_t rate = ReadIntExpr();
    ExpectComma();
    const int32_t frames = ReadIntExpr();
    // A capture still open is finished first, and fails as its own aviwriteclose would.
    if (!AviWriteClose()) AviWriteFailed();
    // The screen's own header describes the frames, because CommandAviWrite hands over the bits of
    // that same surface unconverted.
    if (!AviWriteOpen(fileName, rate, frames, Screens().screen.desc.infoHeader))
        FatalScriptError(SJ("エラー"), SJ("書き込み先AVIファイルを開けませんでした。"));
    return 0;
}

int CommandAviWrite() {
    const int32_t index = ReadIntExpr();
    const DIBDescriptor& screen = Screens().screen.desc;
    // A screen without pixels gives an empty span, so a null pointer is never paired with a
    // length.
    const std::span<const uint8_t> pixels(screen.bits, screen.bits ? static_cast<size_t>(screen.imageBytes) : 0);
    if (!AviWriteFrame(pixels, index)) AviWriteFailed();
    return 0;
}

int CommandAviWriteClose() {
    if (!AviWriteClose()) AviWriteFailed();
    return 0;
}

// --- Picture tools ---------------------------------------------------------------------

int CommandGrpTest() {
    GrpTest(ReadStrExpr());
    return 0;
}

// `bw2a` and `bw2a2` run the same tool and differ only in the WhiteInput they pass; `bw2a3` has a
// function of its own.
int CommandBw2a() {
    Bw2a(ReadStrExpr(), WhiteInput::File);
    return 0;
}

int CommandBw2a2() {
    Bw2a(ReadStrExpr(), WhiteInput::PlainWhite);
    return 0;
}

int CommandBw2a3() {
    Bw2a3(ReadStrExpr());
    return 0;
}

int CommandConvGif() {
    ConvGif(ReadStrExpr());
    return 0;
}

int CommandFont2Bmp() {
    // The arguments go into variables one by one, since each read moves the script cursor and must
    // follow the script's order.
    const std::string face = ReadStrExpr();
    ExpectComma();
    const int32_t width = ReadIntExpr();
    ExpectComma();
    const int32_t height = ReadIntExpr();
    Font2Bmp(face, width, height);
    return 0;
}

int CommandBmpCut() {
    const std::string tag = ReadStrExpr();
    ExpectComma();
    const int32_t columns = ReadIntExpr();
    ExpectComma();
    const int32_t rows = ReadIntExpr();
    BmpCut(tag, columns, rows);
    return 0;
}

int CommandChainBmp() {
    ChainBmp(ReadStrExpr());
    return 0;
}

// --- Archive folder -------------------------------------------------------------------

// One trailing '\' goes; a '\' that is the trail byte of a two-byte character stays.
std::string WithoutTrailingBackslash(std::string folder) {
    // The walk goes by whole characters, and `last` ends as the index where the final one starts.
    // For `dat\` that is 3, equal to size - 1, so the '\' goes. For a name ending in the two-byte
    // character 0x95 0x5C it is size - 2, so nothing is removed. The test for an empty name comes
    // first because size() - 1 would wrap around and back() needs a character.
    size_t last = 0;
    for (size_t i = 0; i < folder.size(); i += platform::SjisCharWidth(folder, i)) last = i;
    if (!folder.empty() && last == folder.size() - 1 && folder.back() == '\\') folder.pop_back();
    return folder;
}

int CommandAddZtaDir() {
    const std::string folder = ReadStrExpr();
    // The limit counts bytes, not characters, and applies before the trailing '\' is removed.
    if (folder.size() > kMaxArchiveFolder) FatalScriptError(SJ("エラー"), SJ("ディレクトリ名が長すぎます"));
    SetAddZtaFolder(WithoutTrailingBackslash(folder));
    return 0;
}

constexpr CommandRow kCommonRows[] = {
    {"aviwriteopen", CommandAviWriteOpen},
    {"aviwrite", CommandAviWrite},
    {"aviwriteclose", CommandAviWriteClose},
    {"grptest", CommandGrpTest},
    {"bw2a", CommandBw2a},
    {"bw2a2", CommandBw2a2},
    {"bw2a3", CommandBw2a3},
    {"convgif", CommandConvGif},
    {"font2bmp", CommandFont2Bmp},
    {"bmpcut", CommandBmpCut},
    {"chainbmp", CommandChainBmp},
    {"addztadir", CommandAddZtaDir},
};

}  // namespace

// These keywords go into the Common group, whereas the background, drawing and Sprite2 commands
// register under Game.
void RegisterMediaToolCommands() { RegisterCommands(CommandGroup::Common, kCommonRows); }

}  // namespace zent
