// Paints the demo game's pictures and synthesises its sounds, and writes them as BMP and WAV
// files into the folder given as the only argument, so that no asset is kept in the repository.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <initializer_list>
#include <string>
#include <vector>

#include "host/graphics/surfaces/bmp_io.h"
#include "host/graphics/surfaces/dib_surface.h"

namespace {

// --- Pictures -------------------------------------------------------------------------------

using Painter = std::function<uint32_t(int x, int y)>;  // 0xRRGGBB, y from the top

bool WritePicture(const std::string& path, int width, int height, const Painter& paint) {
    zent::DIBDescriptor desc;
    if (!zent::CreateDIB24(desc, width, height)) return false;
    for (int y = 0; y < height; ++y) {
        uint8_t* row = zent::WritableBits(desc) + zent::SurfaceRowAddress(desc, y);
        for (int x = 0; x < width; ++x) {
            const uint32_t c = paint(x, y);
            row[3 * x] = static_cast<uint8_t>(c);
            row[3 * x + 1] = static_cast<uint8_t>(c >> 8);
            row[3 * x + 2] = static_cast<uint8_t>(c >> 16);
        }
    }
    return zent::WriteBMPFile(desc, path);
}

// A picture of `cells` cells side by side, each painted by `cell(index, x, y)`.
Painter Cells(int cellWidth, const std::function<uint32_t(int, int, int)>& cell) {
    return [=](int x, int y) { return cell(x / cellWidth, x % cellWidth, y); };
}

uint32_t Mix(uint32_t from, uint32_t to, int step, int steps) {
    uint32_t out = 0;
    for (int shift = 0; shift <= 16; shift += 8) {
        const int a = static_cast<int>(from >> shift & 0xFF), b = static_cast<int>(to >> shift & 0xFF);
        out |= static_cast<uint32_t>(a + (b - a) * step / steps) << shift;
    }
    return out;
}

uint32_t Grey(int level) {
    const auto v = static_cast<uint32_t>(std::clamp(level, 0, 255));
    return v << 16 | v << 8 | v;
}

bool Inside(int x, int y, int cx, int cy, int r) { return (x - cx) * (x - cx) + (y - cy) * (y - cy) <= r * r; }

constexpr int kScreenWidth = 800, kScreenHeight = 600, kHorizon = 400;
constexpr uint32_t kKey = 0xFF00FF;  // the transparent colour of the pictures that carry one

int HillTop(int x) { return kHorizon - static_cast<int>(30 * std::sin(x * M_PI / kScreenWidth * 3)); }

// A sky fading towards the horizon over rolling green hills, with a sun.
uint32_t Landscape(int x, int y) {
    const int hill = HillTop(x);
    if (y >= hill) return Mix(0x58B048, 0x2E6A2A, y - hill, kScreenHeight - hill);
    if (Inside(x, y, 620, 120, 50)) return 0xFFE890;
    return Mix(0x3060C8, 0xB8D8F0, y, kHorizon);
}

// The same hills at night under a moon and a scatter of stars.
uint32_t NightLandscape(int x, int y) {
    const int hill = HillTop(x);
    if (y >= hill) return Mix(0x1C3A2A, 0x0C1A12, y - hill, kScreenHeight - hill);
    if (Inside(x, y, 180, 110, 40)) return Inside(x, y, 198, 98, 36) ? Mix(0x0A1030, 0x283868, y, kHorizon) : 0xF4F0D8;
    const uint32_t hash = (static_cast<uint32_t>(x) * 73856093u) ^ (static_cast<uint32_t>(y) * 19349663u);
    if (hash % 997 == 0) return 0xFFFFF0;
    return Mix(0x0A1030, 0x283868, y, kHorizon);
}

// A figure on the transparent key colour (the picture's top-left pixel).
uint32_t Figure(int x, int y) {
    if (Inside(x, y, 120, 80, 55)) return Inside(x, y, 120, 80, 51) ? 0xF4D2B0 : 0x402818;
    if (y >= 140 && y < 420) {
        const int half = 40 + (y - 140) * 50 / 280;  // a dress widening towards the hem
        if (x >= 120 - half && x < 120 + half) return y < 160 ? 0xFFFFFF : 0xC04060;
    }
    return kKey;
}

// The soft wipe's rule: dark in the middle, light at the corners, so the new picture opens
// from the centre like an iris.
uint32_t IrisRule(int x, int y) {
    const double dx = x - kScreenWidth / 2.0, dy = y - kScreenHeight / 2.0;
    return Grey(static_cast<int>(std::hypot(dx, dy) * 255 / 500));
}

// The click-wait cursor: a small gold triangle pointing down that bobs over four cells.
constexpr int kCursorSide = 24;
uint32_t CursorCell(int cell, int x, int y) {
    static constexpr int kBob[] = {0, 2, 4, 2};
    const int top = 4 + kBob[cell];
    const int row = y - top;
    if (row < 0 || row >= 12) return kKey;
    const int half = 10 - row * 10 / 12;
    return std::abs(x - kCursorSide / 2) <= half ? (row < 2 ? 0xFFF0A0 : 0xE0A020) : kKey;
}

// A pinwheel of four two-tone blades turning a quarter round over its eight cells.
constexpr int kPinwheelSide = 96, kPinwheelCells = 8;
uint32_t PinwheelCell(int cell, int x, int y) {
    const double dx = x - kPinwheelSide / 2.0 + 0.5, dy = y - kPinwheelSide / 2.0 + 0.5;
    const double r = std::hypot(dx, dy);
    if (r < 5) return 0x404040;
    if (r > 44) return kKey;
    const double turn = cell * (M_PI / 2) / kPinwheelCells;
    double angle = std::atan2(dy, dx) - turn;
    angle = std::fmod(angle + 8 * M_PI, M_PI / 2);  // one blade every quarter turn
    const double along = angle / (M_PI / 2);
    if (along > r / 44 * 0.9) return kKey;  // each blade widens towards its tip
    return along < r / 44 * 0.45 ? 0xF05050 : 0xFFC040;
}

// A glowing orb with an alpha mask beside it: 255 minus the alpha, so 0 where it is solid.
constexpr int kOrbSide = 64;
uint32_t Orb(int x, int y) {
    const bool mask = x >= kOrbSide;
    const double r = std::hypot(x % kOrbSide - kOrbSide / 2.0 + 0.5, y - kOrbSide / 2.0 + 0.5) / (kOrbSide / 2.0);
    const double alpha = std::clamp(1.0 - r, 0.0, 1.0);
    if (mask) return Grey(255 - static_cast<int>(255 * std::sqrt(alpha)));
    return Mix(0xFFFFFF, 0x60C0FF, static_cast<int>(r * 100), 100);
}

// A small picture for the effects: the landscape with a red-roofed house and a tree.
constexpr int kCardWidth = 180, kCardHeight = 135;
uint32_t Card(int x, int y) {
    const int sx = x * kScreenWidth / kCardWidth, sy = y * kScreenHeight / kCardHeight;
    if (x >= 45 && x < 83 && y >= 75 && y < 105) return (x >= 58 && x < 69 && y >= 88) ? 0x603018 : 0xF0E0C0;
    if (y >= 57 && y < 75 && std::abs(x - 64) <= (y - 57) * 24 / 18) return 0xC03020;
    if (x >= 124 && x < 131 && y >= 82 && y < 109) return 0x6A4020;
    if (Inside(x, y, 127, 72, 17)) return Inside(x, y, 122, 67, 6) ? 0x60B050 : 0x2C8030;
    return Landscape(sx, sy);
}

// A two-cell sprite button, 160 x 40 a cell: the plain look, then a brighter one with a gold rim
// for the pointer over it. A small mark at the left tells the two buttons apart; the script puts
// each one's label to the right of it.
constexpr int kButtonCellWidth = 160, kButtonHeight = 40, kButtonMarkX = 24;

uint32_t ButtonCell(int x, int y, uint32_t face, uint32_t mark, bool square) {
    const bool hovered = x >= kButtonCellWidth;
    x %= kButtonCellWidth;
    const bool rim = x < 3 || y < 3 || x >= kButtonCellWidth - 3 || y >= kButtonHeight - 3;
    if (rim) return hovered ? 0xFFD040 : 0x202040;
    const int cx = kButtonMarkX, cy = kButtonHeight / 2;
    const bool onMark = square ? std::abs(x - cx) <= 10 && std::abs(y - cy) <= 10 : Inside(x, y, cx, cy, 11);
    if (onMark) return mark;
    return hovered ? Mix(face, 0xFFFFFF, 1, 2) : face;
}

uint32_t ForestButton(int x, int y) { return ButtonCell(x, y, 0x2E7A3A, 0xF0F0E0, true); }
uint32_t SeaButton(int x, int y) { return ButtonCell(x, y, 0x2A5AB0, 0xF0F0E0, false); }

bool WritePictures(const std::string& folder) {
    const auto path = [&](const char* name) { return folder + "/demo_" + name + ".bmp"; };
    return WritePicture(path("bg"), kScreenWidth, kScreenHeight, Landscape) &&
           WritePicture(path("bg_night"), kScreenWidth, kScreenHeight, NightLandscape) &&
           WritePicture(path("chara"), 240, 420, Figure) &&
           WritePicture(path("rule"), kScreenWidth, kScreenHeight, IrisRule) &&
           WritePicture(path("cursor"), 4 * kCursorSide, kCursorSide, Cells(kCursorSide, CursorCell)) &&
           WritePicture(path("pinwheel"), kPinwheelCells * kPinwheelSide, kPinwheelSide,
                        Cells(kPinwheelSide, PinwheelCell)) &&
           WritePicture(path("orb"), 2 * kOrbSide, kOrbSide, Orb) &&
           WritePicture(path("card"), kCardWidth, kCardHeight, Card) &&
           WritePicture(path("button_forest"), 2 * kButtonCellWidth, kButtonHeight, ForestButton) &&
           WritePicture(path("button_sea"), 2 * kButtonCellWidth, kButtonHeight, SeaButton);
}

// --- Sounds ---------------------------------------------------------------------------------

constexpr int kSoundRate = 22050;
using Samples = std::vector<double>;  // -1 .. 1

// A plain 16-bit mono PCM WAVE file.
bool WriteSound(const std::string& path, const Samples& samples) {
    auto le32 = [](std::string& out, uint32_t v) { for (int i = 0; i < 4; ++i) out += static_cast<char>(v >> 8 * i); };
    auto le16 = [](std::string& out, uint16_t v) { out += static_cast<char>(v); out += static_cast<char>(v >> 8); };
    const uint32_t dataBytes = static_cast<uint32_t>(2 * samples.size());
    std::string out = "RIFF";
    le32(out, 36 + dataBytes);
    out += "WAVEfmt ";
    le32(out, 16);
    le16(out, 1);  // PCM
    le16(out, 1);  // mono
    le32(out, kSoundRate);
    le32(out, 2 * kSoundRate);
    le16(out, 2);
    le16(out, 16);
    out += "data";
    le32(out, dataBytes);
    for (double s : samples) le16(out, static_cast<uint16_t>(static_cast<int16_t>(std::lround(std::clamp(s, -1.0, 1.0) * 32767))));
    FILE* file = std::fopen(path.c_str(), "wb");
    if (!file) return false;
    const bool written = std::fwrite(out.data(), 1, out.size(), file) == out.size();
    return std::fclose(file) == 0 && written;
}

size_t SampleCount(double seconds) { return static_cast<size_t>(std::lround(seconds * kSoundRate)); }

// Adds a bell-like note from `startSeconds`: a quick attack, then dying away.
void AddNote(Samples& out, double startSeconds, double seconds, double hz, double loudness, double decay) {
    const size_t start = SampleCount(startSeconds);
    const size_t count = SampleCount(seconds);
    if (out.size() < start + count) out.resize(start + count, 0.0);
    for (size_t i = 0; i < count; ++i) {
        const double t = static_cast<double>(i) / kSoundRate;
        const double envelope = std::exp(-t * decay / seconds) * std::min(1.0, t * 400.0) * std::min(1.0, (seconds - t) * 200);
        const double wave = std::sin(2 * M_PI * hz * t) + 0.3 * std::sin(4 * M_PI * hz * t);
        out[start + i] += loudness / 1.3 * envelope * wave;
    }
}

Samples Chime(std::initializer_list<double> notesHz, double noteSeconds, double loudness) {
    Samples samples;
    double at = 0;
    for (double hz : notesHz) {
        AddNote(samples, at, noteSeconds, hz, loudness, 9.0);
        at += noteSeconds;
    }
    return samples;
}

// The music's two parts. The intro climbs a C major arpeggio; the loop part holds a low A
// (110 Hz) under a four-note figure, and lasts a whole number of the bass note's periods so
// that it joins itself without a click. Only the loop part holds the low A.
constexpr double kBassHz = 110.0;
constexpr double kLoopSeconds = 2.0;

Samples MusicIntro() {
    Samples samples;
    const double notes[] = {261.63, 329.63, 392.0, 523.25};
    for (int i = 0; i < 4; ++i) AddNote(samples, 0.4 * i, 0.4, notes[i], 0.35, 4.0);
    return samples;
}

Samples MusicLoop() {
    Samples samples(SampleCount(kLoopSeconds), 0.0);
    for (size_t i = 0; i < samples.size(); ++i)
        samples[i] = 0.25 * std::sin(2 * M_PI * kBassHz * static_cast<double>(i) / kSoundRate);
    const double notes[] = {440.0, 523.25, 659.25, 523.25};
    for (int i = 0; i < 4; ++i) AddNote(samples, 0.5 * i, 0.5, notes[i], 0.25, 5.0);
    return samples;
}

// A voice: three syllables of a buzzing tone around 220 Hz, its overtones shaped like a vowel.
Samples Voice() {
    Samples samples(SampleCount(1.5), 0.0);
    double phase = 0;
    for (size_t i = 0; i < samples.size(); ++i) {
        const double t = static_cast<double>(i) / kSoundRate;
        const double pitch = 220 + 30 * std::sin(2 * M_PI * t / 1.5);
        phase += 2 * M_PI * pitch / kSoundRate;
        const double syllable = std::fmod(t, 0.5);
        const double envelope = std::sin(M_PI * std::min(syllable / 0.42, 1.0));
        double wave = 0;
        for (int h = 1; h <= 6; ++h) wave += std::sin(h * phase) * (h == 3 || h == 4 ? 0.8 : 0.35) / h;
        samples[i] = 0.45 * envelope * wave;
    }
    return samples;
}

// The streamed piece: a slow E major chord that swells and fades over four seconds.
Samples StreamChord() {
    Samples samples(SampleCount(4.0), 0.0);
    for (size_t i = 0; i < samples.size(); ++i) {
        const double t = static_cast<double>(i) / kSoundRate;
        const double envelope = std::sin(M_PI * t / 4.0) * (0.8 + 0.2 * std::sin(2 * M_PI * 3 * t));
        double wave = 0;
        for (double hz : {329.63, 415.30, 493.88}) wave += std::sin(2 * M_PI * hz * t);
        samples[i] = 0.18 * envelope * wave;
    }
    return samples;
}

bool WriteSounds(const std::string& folder) {
    const auto path = [&](const char* name) { return folder + "/demo_" + name + ".wav"; };
    return WriteSound(path("click"), Chime({1320.0}, 0.12, 0.25)) &&
           WriteSound(path("select"), Chime({660.0, 990.0}, 0.18, 0.4)) &&
           WriteSound(path("intro"), MusicIntro()) && WriteSound(path("loop"), MusicLoop()) &&
           WriteSound(path("voice"), Voice()) && WriteSound(path("bell"), Chime({1568.0}, 0.8, 0.5)) &&
           WriteSound(path("stream"), StreamChord());
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: make_assets FOLDER\n");
        return 2;
    }
    const std::string folder = argv[1];
    const bool written = WritePictures(folder) && WriteSounds(folder);
    if (!written) std::fprintf(stderr, "make_assets: cannot write the pictures and sounds into %s\n", folder.c_str());
    return written ? 0 : 1;
}
