#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "tests/e2e/bmp_file.h"
#include "tests/e2e/game_runner.h"
#include "tests/e2e/shot.h"

namespace e2e {
namespace {

constexpr uint8_t kStored = 0;
constexpr uint8_t kLzss = 2;

std::string BigEndian(uint32_t value, int bytes) {
    std::string out;
    for (int shift = 8 * (bytes - 1); shift >= 0; shift -= 8) out += static_cast<char>(value >> shift & 0xFF);
    return out;
}

std::string LittleEndian32(uint32_t value) {
    std::string out;
    for (int shift = 0; shift < 32; shift += 8) out += static_cast<char>(value >> shift & 0xFF);
    return out;
}

// An LZSS stream of literals only: a 1 bit before each byte, most significant bit first.
std::string LiteralLzss(const std::string& data) {
    std::string out;
    uint32_t pending = 0;
    int bits = 0;
    const auto put = [&](uint32_t value, int count) {
        for (int i = count - 1; i >= 0; --i) {
            pending = pending << 1 | (value >> i & 1);
            if (++bits == 8) {
                out += static_cast<char>(pending);
                pending = 0;
                bits = 0;
            }
        }
    };
    for (unsigned char c : data) {
        put(1, 1);
        put(c, 8);
    }
    if (bits > 0) out += static_cast<char>(pending << (8 - bits));
    return out;
}

struct ZtaEntry {
    std::string name;
    uint8_t type;
    std::string stored;
    uint32_t expandedSize;
};

// "arc.zta": the big-endian count and base, each entry's name, type, offset and sizes, then
// the data from the base on.
std::string ZtaArchive(const std::vector<ZtaEntry>& entries) {
    std::string index;
    uint32_t offset = 0;
    for (const ZtaEntry& e : entries) {
        index += e.name + '\0' + static_cast<char>(e.type) + BigEndian(offset, 4) +
                 BigEndian(static_cast<uint32_t>(e.stored.size()), 4) + BigEndian(e.expandedSize, 4);
        offset += static_cast<uint32_t>(e.stored.size());
    }
    std::string out = BigEndian(static_cast<uint32_t>(entries.size()), 2) +
                      BigEndian(static_cast<uint32_t>(2 + 4 + index.size()), 4) + index;
    for (const ZtaEntry& e : entries) out += e.stored;
    return out;
}

// "00.zt2" with one entry: the data start, the quoted name and size, 'e', then the data.
std::string Zt2WithOneEntry(const std::string& name, const std::string& data) {
    const uint32_t dataStart = 4 + static_cast<uint32_t>(name.size() + 2 + 4) + 1;
    return LittleEndian32(dataStart) + '"' + name + '"' + LittleEndian32(static_cast<uint32_t>(data.size())) + 'e' +
           data;
}

std::string GreenBmp() {
    return Bmp24(640, 480, [](int, int) { return 0x00C000u; });
}

RunResult RunShowing(const GameFolder& game, const std::string& definitions, const std::string& picture) {
    game.WriteScript("0.txt", "*define\n" + definitions + "game\n*start\nbg \"" + picture + "\",1\n"
                              "wait 2000\nend\n");
    return RunEngineWithInput(game, "1500 shot shown\n");
}

// `zta` switches the archives on: a compressed BMP inside is shown.
TEST(ArchivePicturesE2E, ZtaCommandEnablesTheArchives) {
    GameFolder game;
    const std::string bmp = GreenBmp();
    game.WriteBytes("arc.zta", ZtaArchive({{"green.bmp", kLzss, LiteralLzss(bmp), static_cast<uint32_t>(bmp.size())}}));
    RunResult run = RunShowing(game, "zta\n", "green.bmp");
    ASSERT_EQ(run.exitCode, 0) << run.err;
    ShotPicture shown(game.Path() + "/shown.png");
    ASSERT_TRUE(shown.Loaded());
    EXPECT_EQ(shown.Rgb(320, 240), 0x00C000u);
}

// An index that counts more entries than it holds runs into its data, and one cut short ends
// inside an entry: the game starts all the same, with the entries read before the damage and
// the archives after the damaged one.
TEST(ArchivePicturesE2E, ADamagedIndexKeepsWhatItHeldBeforeTheDamage) {
    const std::string green = GreenBmp();
    const std::string blue = Bmp24(640, 480, [](int, int) { return 0x0000FFu; });
    const std::string red = Bmp24(640, 480, [](int, int) { return 0xFF0000u; });
    std::string countingMore = ZtaArchive({{"green.bmp", kLzss, LiteralLzss(green), static_cast<uint32_t>(green.size())}});
    countingMore[1] = 3;
    std::string cutShort = ZtaArchive({{"blue.bmp", kLzss, LiteralLzss(blue), static_cast<uint32_t>(blue.size())}});
    cutShort.resize(12);
    const std::string whole = ZtaArchive({{"red.bmp", kLzss, LiteralLzss(red), static_cast<uint32_t>(red.size())}});
    const std::pair<const char*, uint32_t> shown[] = {{"green.bmp", 0x00C000u}, {"red.bmp", 0xFF0000u}};
    for (const auto& [picture, colour] : shown) {
        SCOPED_TRACE(picture);
        GameFolder game;
        game.WriteBytes("arc.zta", countingMore);
        game.WriteBytes("arc1.zta", cutShort);
        game.WriteBytes("arc2.zta", whole);
        RunResult run = RunShowing(game, "zta\n", picture);
        ASSERT_EQ(run.exitCode, 0) << run.err;
        EXPECT_EQ(run.err, "");
        ShotPicture shownPicture(game.Path() + "/shown.png");
        ASSERT_TRUE(shownPicture.Loaded());
        EXPECT_EQ(shownPicture.Rgb(320, 240), colour);
    }
}

// Each source keeps its own rules: a ZTA BMP must be compressed, the ZT2 set serves BMP, JPEG
// and PNG only, and a kind of file no archive serves is simply missing.
TEST(ArchivePicturesE2E, EachSourceReportsWhatItCannotServe) {
    struct Case {
        const char* name;
        const char* definitions;
        const char* picture;
        const char* message;
    };
    const Case cases[] = {
        {"stored ZTA bitmap", "zta\n", "plain.bmp", "エラー: BMPが圧縮されていません\n"},
        {"ZT2 text file", "", "notes.txt", "エラー: ZT2形式はBMP,JPEG,PNG以外には対応していません。\n"},
        {"unknown kind with archives on", "zta\n", "absent.xyz", "ロードエラー: ファイルabsent.xyzを開けません。\n"},
        {"missing bitmap with archives on", "zta\n", "absent.bmp",
         "エラー: ZTAアーカイブからファイルabsent.bmpがみつかりません\n"},
    };
    for (const Case& c : cases) {
        GameFolder game;
        const std::string bmp = GreenBmp();
        game.WriteBytes("arc.zta", ZtaArchive({{"plain.bmp", kStored, bmp, static_cast<uint32_t>(bmp.size())}}));
        game.WriteBytes("00.zt2", Zt2WithOneEntry("notes.txt", "some notes"));
        RunResult run = RunShowing(game, c.definitions, c.picture);
        EXPECT_NE(run.exitCode, 0) << c.name;
        EXPECT_EQ(run.err.substr(0, run.err.find('\n') + 1), c.message) << c.name << "\n" << run.err;
    }
}

}  // namespace
}  // namespace e2e
