#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "tests/e2e/captured_mix.h"
#include "tests/e2e/game_runner.h"
#include "tests/e2e/shot.h"

// The bundled demo tour, clicked through headless by the timed input the build made from the
// tour's marks, as `./run demo` runs it: what a player sees at each stop and what they hear.
namespace e2e {
namespace {

namespace fs = std::filesystem;

std::string ReadText(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// A fresh copy of the game the build made: its scripts, pictures, sounds and pages of lines,
// without the saves and settings that a run of `./run demo` may have left beside them.
void CopyDemo(const GameFolder& game) {
    const std::set<std::string> made = {".txt", ".lua", ".bmp", ".wav", ".dll"};
    for (const fs::directory_entry& entry : fs::directory_iterator(ZENT_DEMO_DIR)) {
        if (entry.is_regular_file() && made.count(entry.path().extension().string()))
            game.WriteBytes(entry.path().filename().string(), ReadText(entry.path().string()));
    }
    for (const fs::directory_entry& entry : fs::directory_iterator(std::string(ZENT_DEMO_DIR) + "/lines"))
        game.WriteBytes("lines/" + entry.path().filename().string(), ReadText(entry.path().string()));
}

// The input's comment "# stop NN NAME START" gives the clock time at which a stop begins.
uint32_t StopStart(const std::string& input, const std::string& name) {
    std::istringstream lines(input);
    for (std::string line; std::getline(lines, line);) {
        std::istringstream words(line);
        std::string hash, stop, number, stopName;
        uint32_t start = 0;
        if (words >> hash >> stop >> number >> stopName >> start && hash == "#" && stop == "stop" && stopName == name)
            return start;
    }
    ADD_FAILURE() << "no stop " << name << " in the tour's input";
    return 0;
}

// Every shot the input asks for, by name.
std::vector<std::string> ShotNames(const std::string& input) {
    std::vector<std::string> names;
    std::istringstream lines(input);
    for (std::string line; std::getline(lines, line);) {
        const size_t at = line.find(" shot ");
        if (line.rfind("#", 0) != 0 && at != std::string::npos) names.push_back(line.substr(at + 6));
    }
    return names;
}

struct TourRun {
    GameFolder game;
    RunResult result;
    std::string input;
    std::map<std::string, std::unique_ptr<ShotPicture>> shots;

    const ShotPicture& Shot(const std::string& name) const { return *shots.at(name); }
};

std::unique_ptr<TourRun> RunTour() {
    auto run = std::make_unique<TourRun>();
    CopyDemo(run->game);
    run->input = ReadText(ZENT_DEMO_INPUT);
    RunOptions options;
    options.timeLimitMs = 600000;
    options.extraArgs = {"--audio-out", run->game.Path() + "/mix.wav"};
    run->result = RunEngineWithInput(run->game, run->input, options);
    for (const std::string& name : ShotNames(run->input))
        run->shots[name] = std::make_unique<ShotPicture>(run->game.Path() + "/" + name + ".png");
    return run;
}

uint32_t Channel(uint32_t rgb, int shift) { return rgb >> shift & 0xFF; }

// Pixels of [left, right) x [top, bottom) that pass `test`.
int Count(const ShotPicture& shot, int left, int top, int right, int bottom, const std::function<bool(uint32_t)>& test) {
    int count = 0;
    for (int y = top; y < bottom; ++y)
        for (int x = left; x < right; ++x) count += test(shot.Rgb(x, y));
    return count;
}

bool White(uint32_t c) { return Channel(c, 16) > 200 && Channel(c, 8) > 200 && Channel(c, 0) > 200; }
bool Lit(uint32_t c) { return Channel(c, 16) > 128 && Channel(c, 8) > 128 && Channel(c, 0) > 128; }
bool Yellowish(uint32_t c) { return Channel(c, 16) > 200 && Channel(c, 8) > 160 && Channel(c, 0) < 120; }
bool Gold(uint32_t c) { return Channel(c, 16) > 200 && Channel(c, 8) > 120 && Channel(c, 8) < 220 && Channel(c, 0) < 80; }

// The amplitude of one frequency in the captured left channel between two times (a
// Hann-windowed single-bin transform), so that the music's low A can be followed under a voice.
double ToneAmplitude(const CapturedMix& mix, double hz, uint32_t fromMs, uint32_t toMs) {
    const std::string& bytes = mix.Bytes();
    const size_t first = size_t{fromMs} * 441 / 10, count = size_t{toMs - fromMs} * 441 / 10;
    double re = 0, im = 0, weights = 0;
    for (size_t i = 0; i < count && first + i < mix.Frames(); ++i) {
        const size_t at = 44 + (first + i) * 4;
        const double sample = static_cast<int16_t>(static_cast<uint8_t>(bytes[at]) | static_cast<uint8_t>(bytes[at + 1]) << 8);
        const double weight = 0.5 - 0.5 * std::cos(2 * M_PI * static_cast<double>(i) / static_cast<double>(count));
        const double phase = 2 * M_PI * hz * static_cast<double>(i) / 44100.0;
        re += weight * sample * std::cos(phase);
        im += weight * sample * std::sin(phase);
        weights += weight;
    }
    return weights > 0 ? 2 * std::hypot(re, im) / weights : 0;
}

// Text window rows: 24-pixel letters on a 38-pixel pitch from (60, 440), 26 cells of 26 pixels;
// while ruby is on, each row's letters sit 14 pixels lower, under the ruby band.
constexpr int kTextLeft = 60, kCell = 26, kLetter = 24;
int RowTop(int row, bool ruby = false) { return 440 + 38 * row + (ruby ? 14 : 0); }
int LettersInRow(const ShotPicture& shot, int row, bool ruby = false, int firstCell = 0, int cells = 26) {
    const int left = kTextLeft + kCell * firstCell;
    return Count(shot, left, RowTop(row, ruby), left + kCell * cells, RowTop(row, ruby) + kLetter, Lit);
}

// What a player sees and hears at each stop.
void CheckPagesOfLines(const TourRun& tour) {
    int pages = 0;
    for (const auto& [name, shot] : tour.shots) {
        SCOPED_TRACE(name);
        if (name.find("-window") == std::string::npos) {
            EXPECT_EQ(shot->Width(), 800);
            EXPECT_EQ(shot->Height(), 600);
        }
        if (name.size() < 6 || name.substr(name.size() - 6) != "-lines") continue;
        ++pages;
        // The dark page, the caption in yellow at the top, the lines in white and green below.
        EXPECT_EQ(shot->Rgb(790, 5), 0x101828u);
        EXPECT_GT(Count(*shot, 20, 24, 780, 44, Yellowish), 100);
        EXPECT_GT(Count(*shot, 20, 77, 780, 590, Lit), 300);
    }
    EXPECT_EQ(pages, 10);
}

void CheckTextWindow(const TourRun& tour) {
    const ShotPicture& title = tour.Shot("00-title-title");
    EXPECT_GT(Count(title, 148, 220, 652, 262, White), 500) << "the title's string sprite";
    EXPECT_GT(LettersInRow(title, 0), 300);
    EXPECT_GT(LettersInRow(title, 1), 300);

    // The reading of 漢字 (cells 11 and 12) stands in the ruby band above its base only.
    const ShotPicture& typed = tour.Shot("01-text-typed");
    EXPECT_GT(Count(typed, kTextLeft + kCell * 11, 440, kTextLeft + kCell * 13, 453, Lit), 20);
    EXPECT_EQ(Count(typed, kTextLeft, 440, kTextLeft + kCell * 10, 453, Lit), 0);
    EXPECT_GT(LettersInRow(typed, 0, true), 500);
    EXPECT_GT(Count(typed, kTextLeft, RowTop(0, true), 760, RowTop(0, true) + kLetter, Gold), 30)
        << "the click-wait cursor after the last letter";

    // 。 may not start a line, so the letter before it went down with it: row 1 stops a cell
    // short, and row 2 begins with those two.
    const ShotPicture& kinsoku = tour.Shot("01-text-kinsoku");
    EXPECT_GT(LettersInRow(kinsoku, 1, true, 24, 1), 20);
    EXPECT_EQ(LettersInRow(kinsoku, 1, true, 25, 1), 0);
    EXPECT_GT(LettersInRow(kinsoku, 2, true, 0, 1), 20);
    EXPECT_GT(LettersInRow(kinsoku, 2, true, 1, 1), 5);
    EXPECT_EQ(Count(kinsoku, kTextLeft, 440, 760, 580, Yellowish), 0);

    // The wheel opened the backlog: the earlier page again, in the backlog's yellow.
    EXPECT_GT(Count(tour.Shot("01-text-backlog"), kTextLeft, 440, 760, 580, Yellowish), 300);
}

void CheckPictures(const TourRun& tour) {
    const uint32_t day = tour.Shot("00-title-title").Rgb(620, 120);  // the sun
    const ShotPicture& scene = tour.Shot("02-pictures-scene");
    const uint32_t night = scene.Rgb(620, 120);
    const uint32_t fading = tour.Shot("02-pictures-fade").Rgb(620, 120);
    EXPECT_EQ(day, 0xFFE890u);
    for (int shift : {16, 8, 0})
        EXPECT_TRUE(Channel(fading, shift) > std::min(Channel(day, shift), Channel(night, shift)) &&
                    Channel(fading, shift) < std::max(Channel(day, shift), Channel(night, shift)))
            << std::hex << fading << " between " << day << " and " << night;

    // The iris wipe has opened over the face but not yet down to the hem.
    const ShotPicture& wipe = tour.Shot("02-pictures-wipe");
    EXPECT_EQ(wipe.Rgb(400, 260), 0xF4D2B0u);
    EXPECT_NE(wipe.Rgb(400, 590), 0xC04060u);
    EXPECT_EQ(scene.Rgb(400, 590), 0xC04060u);
    EXPECT_EQ(scene.Rgb(400, 260), 0xF4D2B0u);

    // Shaken, the picture leaves a black strip along its top or bottom edge.
    const ShotPicture& quake = tour.Shot("02-pictures-quake");
    const auto black = [](uint32_t c) { return c == 0; };
    EXPECT_TRUE(Count(quake, 0, 0, 800, 1, black) == 800 || Count(quake, 0, 599, 800, 600, black) == 800);
    EXPECT_LT(Count(scene, 0, 0, 800, 1, black), 800);
}

void CheckSprites(const TourRun& tour) {
    const ShotPicture& shot = tour.Shot("03-sprites-sprites");
    const auto blade = [](uint32_t c) { return c == 0xF05050 || c == 0xFFC040; };
    EXPECT_GT(Count(shot, 352, 160, 448, 256, blade), 500) << "the pinwheel";
    // The orb's white heart is on Lua's ellipse, not where it was loaded.
    const auto bright = [](uint32_t c) { return Channel(c, 16) >= 0xF0 && Channel(c, 8) >= 0xF0 && Channel(c, 0) >= 0xF0; };
    EXPECT_GT(Count(shot, 178, 116, 622, 300, bright), 8);
    EXPECT_EQ(Count(shot, 0, 0, 64, 64, bright), 0);
    // The board at alpha 128 lies half way between the sky and white.
    const uint32_t sky = tour.Shot("00-title-title").Rgb(720, 330);
    const uint32_t board = shot.Rgb(720, 330);
    for (int shift : {16, 8, 0})
        EXPECT_NEAR(static_cast<int>(Channel(board, shift)), static_cast<int>((Channel(sky, shift) + 255) / 2), 3)
            << std::hex << board;
}

// Pixels of a card that differ sharply from their neighbour across (dx) or down (dy).
int HardEdges(const ShotPicture& shot, int left, int dx, int dy) {
    int count = 0;
    for (int y = 40; y < 175 - dy; ++y)
        for (int x = left; x < left + 180 - dx; ++x) {
            const uint32_t a = shot.Rgb(x, y), b = shot.Rgb(x + dx, y + dy);
            int difference = 0;
            for (int shift : {16, 8, 0})
                difference += std::abs(static_cast<int>(Channel(a, shift)) - static_cast<int>(Channel(b, shift)));
            count += difference > 60;
        }
    return count;
}

// Pixels of a card equal to the one below them.
int FlatDown(const ShotPicture& shot, int left) {
    int count = 0;
    for (int y = 40; y < 174; ++y)
        for (int x = left; x < left + 180; ++x) count += shot.Rgb(x, y) == shot.Rgb(x, y + 1);
    return count;
}

void CheckEffects(const TourRun& tour) {
    const ShotPicture& shot = tour.Shot("04-effects-effects");
    constexpr int kOriginal = 20, kBlurred = 215, kSepia = 410, kGlass = 605;
    EXPECT_GT(HardEdges(shot, kOriginal, 1, 0), 100);
    EXPECT_LT(HardEdges(shot, kBlurred, 1, 0) * 4, HardEdges(shot, kOriginal, 1, 0)) << "the blur softens the edges";
    const auto warm = [](uint32_t c) { return Channel(c, 16) >= Channel(c, 8) && Channel(c, 8) >= Channel(c, 0); };
    EXPECT_EQ(Count(shot, kSepia, 40, kSepia + 180, 175, warm), 180 * 135) << "every sepia pixel is warm";
    EXPECT_LT(Count(shot, kOriginal, 40, kOriginal + 180, 175, warm), 180 * 135 / 2);
    // The glass's cells are flat where the sky's gradient changes from row to row.
    EXPECT_GT(FlatDown(shot, kGlass), 2 * FlatDown(shot, kOriginal));
    // The glyph renderer's text runs from red at the top to yellow at the bottom.
    const auto red = [](uint32_t c) { return Channel(c, 16) > 200 && Channel(c, 8) < 130 && Channel(c, 0) < 130; };
    EXPECT_GT(Count(shot, 20, 220, 780, 280, red), 200);
    EXPECT_GT(Count(shot, 20, 280, 780, 340, Yellowish), 200);
}

void CheckSound(const TourRun& tour) {
    const CapturedMix mix(tour.game.ReadBytes("mix.wav"));
    const uint32_t s = StopStart(tour.input, "sound");
    ASSERT_GT(mix.Frames(), size_t{s + 15000} * 441 / 10);
    constexpr double kBass = 110.0;  // only the loop part of the music holds it
    const double full = ToneAmplitude(mix, kBass, s + 2000, s + 2400);
    EXPECT_GT(full, 6000);
    EXPECT_LT(ToneAmplitude(mix, kBass, s + 200, s + 1400), full / 50) << "the intro comes first";
    EXPECT_GT(mix.Peak(s + 200, s + 1400), 3000);
    // The loop part lasts two seconds and comes round again without a gap.
    EXPECT_NEAR(ToneAmplitude(mix, kBass, s + 4000, s + 4400), full, full / 20);
    EXPECT_LT(mix.LongestQuietRun(s + 1700, s + 4900), 441u);
    // While the voice speaks the music sinks to half its volume, -12.5 dB, and comes back.
    EXPECT_NEAR(ToneAmplitude(mix, kBass, s + 5500, s + 6300), full * std::pow(10.0, -12.5 / 20), full / 20);
    EXPECT_GT(mix.Peak(s + 5500, s + 6300), 5000) << "the voice itself";
    EXPECT_NEAR(ToneAmplitude(mix, kBass, s + 7000, s + 7400), full, full / 20);
    // The bell on its channel.
    EXPECT_GT(ToneAmplitude(mix, 1568.0, s + 7500, s + 7700), 3000);
    // The fade-out falls for one and a half seconds down to silence.
    const double early = ToneAmplitude(mix, kBass, s + 8550, s + 8750);
    const double middle = ToneAmplitude(mix, kBass, s + 9100, s + 9300);
    const double late = ToneAmplitude(mix, kBass, s + 9600, s + 9800);
    EXPECT_GT(early, full / 2);
    EXPECT_LT(middle, early * 0.9);
    EXPECT_LT(late, middle * 0.9);
    EXPECT_GT(late, 10);
    EXPECT_LT(mix.Peak(s + 10100, s + 10450), 10);
    // The audio plug-in's streamed chord.
    EXPECT_GT(ToneAmplitude(mix, 329.63, s + 11500, s + 13500), 1500);
    EXPECT_LT(ToneAmplitude(mix, kBass, s + 11500, s + 13500), 30);

    EXPECT_GT(LettersInRow(tour.Shot("05-sound-voice"), 1), 300);
}

void CheckChoices(const TourRun& tour) {
    const ShotPicture& choice = tour.Shot("06-choices-choice");
    EXPECT_GT(Count(choice, kTextLeft, RowTop(1), 760, RowTop(1) + kLetter, White), 100) << "the choice under the pointer";
    EXPECT_EQ(Count(choice, kTextLeft, RowTop(2), 760, RowTop(2) + kLetter, White), 0);
    EXPECT_GT(LettersInRow(choice, 2), 50);

    const ShotPicture& buttons = tour.Shot("06-choices-buttons");
    EXPECT_EQ(buttons.Rgb(81, 301), 0xFFD040u) << "the forest button under the pointer";
    EXPECT_EQ(buttons.Rgb(561, 301), 0x202040u);
    // White labels to the right of each button's mark.
    EXPECT_GT(Count(buttons, 175, 305, 235, 335, White), 30) << "the forest button's label";
    EXPECT_GT(Count(buttons, 655, 305, 715, 335, White), 30) << "the sea button's label";
    EXPECT_GT(LettersInRow(tour.Shot("06-choices-pressed"), 1), 300) << "the pressed button's answer";
}

void CheckSaves(const TourRun& tour) {
    EXPECT_GT(Count(tour.Shot("07-saves-menu"), 330, 222, 470, 400, Lit), 500) << "the five items";
    // Slot 1's row: dashes through its middle while empty, the date's letters once saved.
    const auto dateTop = [](const ShotPicture& shot, int slot) {
        return Count(shot, 310, 248 + 26 * slot, 620, 255 + 26 * slot, Lit);
    };
    const ShotPicture& save = tour.Shot("07-saves-save");
    EXPECT_EQ(dateTop(save, 0), 0);
    // The sixth slot, grey while empty, stands above the text window's top edge (y 410).
    const auto grey = [](uint32_t c) {
        return Channel(c, 16) > 100 && std::abs(static_cast<int>(Channel(c, 16)) - static_cast<int>(Channel(c, 0))) < 16;
    };
    EXPECT_GT(Count(save, 200, 380, 620, 410, grey), 50);
    EXPECT_EQ(Count(save, 200, 410, 620, 440, grey), 0);
    EXPECT_GT(dateTop(tour.Shot("07-saves-load"), 0), 100);
    EXPECT_EQ(dateTop(tour.Shot("07-saves-load"), 1), 0);
    EXPECT_TRUE(tour.game.Exists("save/save1.dat"));
    EXPECT_GT(LettersInRow(tour.Shot("07-saves-loaded"), 0), 300) << "the game came back after the load";
}

void CheckMenus(const TourRun& tour) {
    // Below the text rows: the grass, darkened by the window only while it is there.
    EXPECT_GT(Channel(tour.Shot("08-menus-hidden").Rgb(100, 560), 8), 100u);
    // The same page shot 600 ms into its typing at each speed: at the normal 30 ms a letter
    // the first row is not yet full; at the fast 10 ms both rows are out.
    const ShotPicture& normal = tour.Shot("08-menus-normal");
    const ShotPicture& fast = tour.Shot("08-menus-fast");
    EXPECT_LT(Channel(fast.Rgb(100, 560), 8), 40u);
    EXPECT_GT(LettersInRow(normal, 0, false, 0, 16), 300);
    EXPECT_EQ(LettersInRow(normal, 0, false, 22, 4), 0);
    EXPECT_EQ(LettersInRow(normal, 1), 0);
    EXPECT_GT(LettersInRow(fast, 0, false, 22, 4), 100);
    EXPECT_GT(LettersInRow(fast, 1), 300);
}

void CheckUtility(const TourRun& tour) {
    const ShotPicture& list = tour.Shot("09-utility-list");
    EXPECT_EQ(list.Rgb(290, 190), 0x203060u) << "the list's own background";
    EXPECT_NE(list.Rgb(250, 92), 0x203060u) << "the clicked row is highlighted";
    EXPECT_GT(Count(list, 62, 62, 318, 82, Lit), 50) << "the first item's letters";

    const ShotPicture& window = tour.Shot("09-utility-window");
    EXPECT_EQ(window.Width(), 1200);
    EXPECT_EQ(window.Height(), 900);
    EXPECT_EQ(window.Rgb(930, 180), 0xFFE890u) << "the sun at one and a half times its place";
    EXPECT_GT(Count(window, 90, 660, 1140, 700, Lit), 300) << "the text, scaled too";
}

TEST(DemoTourE2E, EachStopShowsAndPlaysWhatItTeachesTheSameEveryRun) {
    const std::unique_ptr<TourRun> tour = RunTour();
    ASSERT_EQ(tour->result.exitCode, 0) << tour->result.err;
    ASSERT_GE(tour->shots.size(), 30u);
    for (const auto& [name, shot] : tour->shots) ASSERT_TRUE(shot->Loaded()) << name;
    const std::pair<const char*, void (*)(const TourRun&)> stops[] = {
        {"pages of lines", CheckPagesOfLines}, {"text window", CheckTextWindow}, {"pictures", CheckPictures},
        {"sprites", CheckSprites},      {"effects", CheckEffects},        {"sound", CheckSound},
        {"choices", CheckChoices},      {"saves", CheckSaves},            {"menus", CheckMenus},
        {"utility", CheckUtility},
    };
    for (const auto& [name, check] : stops) {
        SCOPED_TRACE(name);
        check(*tour);
    }

    // The virtual clock makes the tour the same every time: each shot and the whole mix. Only
    // the load menu shows the wall clock's date.
    const std::unique_ptr<TourRun> again = RunTour();
    ASSERT_EQ(again->result.exitCode, 0) << again->result.err;
    for (const auto& [name, shot] : tour->shots) {
        if (name == "07-saves-load") continue;
        ASSERT_TRUE(again->shots.at(name)->Loaded()) << name;
        EXPECT_EQ(again->shots.at(name)->Checksum(), shot->Checksum()) << name;
    }
    EXPECT_TRUE(again->game.ReadBytes("mix.wav") == tour->game.ReadBytes("mix.wav"));
}

}  // namespace
}  // namespace e2e
