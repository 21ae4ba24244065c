// The defaults the authors' page gives in parentheses for an effect keyword are the keyword's
// own: the keyword alone and the keyword with its defaults written out draw the same pixels.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include "tests/e2e/bmp_file.h"
#include "tests/e2e/game_runner.h"
#include "tests/e2e/shot.h"
#include "tests/support/commands_page.h"

namespace e2e {
namespace {

constexpr int kWidth = 64, kHeight = 48;  // each picture's colour part
constexpr int kPitchX = 70, kPitchY = 52, kColumns = 11;

// Smooth gradients, a hard-edged square and scattered dark dots: every parameter of a filter
// shows somewhere.
uint32_t Pattern(int x, int y) {
    if (x >= 20 && x < 36 && y >= 12 && y < 30) return 0xF0F028;
    if ((x * 7 + y * 13) % 29 == 0) return 0x0A0A0A;
    const uint32_t red = (x * 4) % 256, green = (y * 5) % 256;
    const uint32_t blue = 128 + static_cast<int>(100 * std::sin(x * 0.3 + y * 0.2));
    return red << 16 | green << 8 | blue;
}

// The pattern with its alpha mask beside it: opaque inside a disc, fading out around it.
uint32_t PatternWithMask(int x, int y) {
    if (x < kWidth) return Pattern(x, y);
    const double distance = std::hypot(x - kWidth - kWidth / 2.0, y - kHeight / 2.0);
    const uint32_t level = distance < 16 ? 0 : distance > 22 ? 255 : static_cast<uint32_t>((distance - 16) * 40);
    return level * 0x010101;
}

struct DefaultCase {
    std::string keyword;
    std::string defaults;  // the argument text the page gives in parentheses
};

// Rows of the effect table whose arguments cell gives its defaults as an argument text: "(`...`)".
std::vector<DefaultCase> StatedDefaults() {
    const std::string page = commands_page::ReadPage(ZENT_COMMANDS_PAGE);
    std::vector<DefaultCase> cases;
    for (const commands_page::Row& row :
         commands_page::TableRows(commands_page::Section(page, "### Effect keywords"))) {
        if (row.cells.size() < 2) continue;
        const size_t open = row.cells[1].find("(`");
        if (open == std::string::npos) continue;
        const size_t close = row.cells[1].find('`', open + 2);
        for (const std::string& keyword : row.names)
            cases.push_back({keyword, row.cells[1].substr(open + 2, close - open - 2)});
    }
    return cases;
}

// Each case draws on a plain picture (sprite 10 + 2i) and on one with an alpha mask (11 + 2i);
// an invert follows, so that effects that only protect pixels show what they protect. The last
// pair is left as it is but for the invert.
std::string Game(const std::vector<DefaultCase>& cases, bool writtenOut) {
    std::string script = ";mode800\n*define\nsetlayer 0, 0, \"ZTMorrow.dll\"\ngame\n*start\nbg \"#808080\", 1\n";
    for (size_t i = 0; i <= cases.size(); ++i) {
        const int x = static_cast<int>(i % kColumns) * kPitchX, y = static_cast<int>(i / kColumns) * kPitchY;
        const std::string plain = std::to_string(10 + 2 * i), masked = std::to_string(11 + 2 * i);
        script += "lsp " + plain + ", \":c;pattern.bmp\", " + std::to_string(x) + ", " + std::to_string(y) + "\n";
        script += "lsp " + masked + ", \":a;masked.bmp\", " + std::to_string(x) + ", " + std::to_string(y) + "\n";
        script += "vsp " + masked + ", 0\n";
        const std::string effect =
            i == cases.size() ? "" : cases[i].keyword + (writtenOut ? "@" + cases[i].defaults : "") + ";";
        script += "layermessage 0, \"[" + plain + "]" + effect + "invert;[" + masked + "]" + effect + "invert\"\n";
    }
    return script + "print 1\nclick\n";
}

// The pixels of case i's plain picture, then (shown in its place in a second shot) its masked one.
std::vector<uint32_t> PixelsOf(const ShotPicture& shot, size_t i) {
    std::vector<uint32_t> pixels;
    const int left = static_cast<int>(i % kColumns) * kPitchX, top = static_cast<int>(i / kColumns) * kPitchY;
    for (int y = top; y < top + kHeight; ++y)
        for (int x = left; x < left + kWidth; ++x) pixels.push_back(shot.Rgb(x, y));
    return pixels;
}

struct Shots {
    std::string plain, masked;  // paths: the plain pictures, then the masked ones in their place
};

// Runs the game; the second shot is taken after the masked sprites took the plain ones' place.
Shots RunGame(const GameFolder& game, const std::string& script, size_t count) {
    std::string swap;
    for (size_t i = 0; i <= count; ++i)
        swap += "vsp " + std::to_string(10 + 2 * i) + ", 0 : vsp " + std::to_string(11 + 2 * i) + ", 1\n";
    game.WriteBytes("ztlua.dll", "");
    game.WriteBytes("pattern.bmp", Bmp24(kWidth, kHeight, Pattern));
    game.WriteBytes("masked.bmp", Bmp24(2 * kWidth, kHeight, PatternWithMask));
    game.WriteScript("0.txt", script + swap + "print 1\nclick\nend\n");
    const RunResult run =
        RunEngineWithInput(game, "3000 shot plain\n3100 click 1 1\n4000 shot masked\n4100 click 1 1\n");
    EXPECT_EQ(run.exitCode, 0) << run.err;
    // The plug-in's error boxes have no caption, or its name for one.
    const bool complained = run.err.starts_with(": ") || run.err.find("\n: ") != std::string::npos ||
                            run.err.find("ZTMorrow") != std::string::npos;
    EXPECT_FALSE(complained) << run.err;
    return {game.Path() + "/plain.png", game.Path() + "/masked.png"};
}

TEST(CommandsPageDefaultsE2E, EachKeywordAloneDrawsAsItsDefaultsWrittenOut) {
    const std::vector<DefaultCase> cases = StatedDefaults();
    ASSERT_FALSE(cases.empty()) << "no defaults under \"### Effect keywords\" of " << ZENT_COMMANDS_PAGE;
    GameFolder alone, writtenOut;
    const Shots aloneShots = RunGame(alone, Game(cases, false), cases.size());
    const Shots writtenShots = RunGame(writtenOut, Game(cases, true), cases.size());
    const ShotPicture alonePlain(aloneShots.plain), aloneMasked(aloneShots.masked);
    const ShotPicture writtenPlain(writtenShots.plain), writtenMasked(writtenShots.masked);
    ASSERT_TRUE(alonePlain.Loaded() && aloneMasked.Loaded() && writtenPlain.Loaded() && writtenMasked.Loaded());

    for (size_t i = 0; i < cases.size(); ++i) {
        const std::string both = cases[i].keyword + " and " + cases[i].keyword + "@" + cases[i].defaults;
        EXPECT_EQ(PixelsOf(alonePlain, i), PixelsOf(writtenPlain, i)) << both << " differ on a plain picture";
        EXPECT_EQ(PixelsOf(aloneMasked, i), PixelsOf(writtenMasked, i)) << both << " differ on a masked picture";
    }
    // The effects ran: a blur changed the picture that the last pair shows untouched.
    for (size_t i = 0; i < cases.size(); ++i) {
        if (cases[i].keyword == "blur") {
            EXPECT_NE(PixelsOf(alonePlain, i), PixelsOf(alonePlain, cases.size())) << "blur drew nothing";
        }
    }
}

}  // namespace
}  // namespace e2e
