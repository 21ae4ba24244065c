// Paints the demo game's pictures and synthesises its sounds, and writes them as BMP and WAV
// files into the folder given as the only argument, so that no asset is kept in the repository.
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstdint>
#include <cstdio>
#include <functional>
#include <initializer_list>
#include <string>
#include <vector>

#include "host/graphics/surfaces/bmp_io.h"
#include "host/graphics/surfaces/dib_surface.h"

namespace {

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

uint32_t Mix(uint32_t from, uint32_t to, int step, int steps) {
    uint32_t out = 0;
    for (int shift = 0; shift <= 16; shift += 8) {
        const int a = static_cast<int>(from >> shift & 0xFF), b = static_cast<int>(to >> shift & 0xFF);
        out |= static_cast<uint32_t>(a + (b - a) * step / steps) << shift;
    }
    return out;
}

bool Inside(int x, int y, int cx, int cy, int r) { return (x - cx) * (x - cx) + (y - cy) * (y - cy) <= r * r; }

// A sky fading towards the horizon over rolling green hills, with a sun.
uint32_t Landscape(int x, int y) {
    constexpr int kWidth = 800, kHorizon = 400;
    const int hill = kHorizon - static_cast<int>(30 * std::sin(x * 3.14159 / kWidth * 3));
    if (y >= hill) return Mix(0x58B048, 0x2E6A2A, y - hill, 600 - hill);
    if (Inside(x, y, 620, 120, 50)) return 0xFFE890;
    return Mix(0x3060C8, 0xB8D8F0, y, kHorizon);
}

// A figure on the transparent key colour (the picture's top-left pixel).
uint32_t Figure(int x, int y) {
    constexpr uint32_t kKey = 0xFF00FF;
    if (Inside(x, y, 120, 80, 55)) return Inside(x, y, 120, 80, 51) ? 0xF4D2B0 : 0x402818;
    if (y >= 140 && y < 420) {
        const int half = 40 + (y - 140) * 50 / 280;  // a dress widening towards the hem
        if (x >= 120 - half && x < 120 + half) return y < 160 ? 0xFFFFFF : 0xC04060;
    }
    return kKey;
}

// A two-cell sprite button, 160 x 40 a cell: the plain look, then a brighter one with a gold rim
// for the pointer over it. A small mark in the middle tells the two buttons apart.
constexpr int kButtonCellWidth = 160, kButtonHeight = 40;

uint32_t ButtonCell(int x, int y, uint32_t face, uint32_t mark, bool square) {
    const bool hovered = x >= kButtonCellWidth;
    x %= kButtonCellWidth;
    const bool rim = x < 3 || y < 3 || x >= kButtonCellWidth - 3 || y >= kButtonHeight - 3;
    if (rim) return hovered ? 0xFFD040 : 0x202040;
    const int cx = kButtonCellWidth / 2, cy = kButtonHeight / 2;
    const bool onMark = square ? std::abs(x - cx) <= 10 && std::abs(y - cy) <= 10 : Inside(x, y, cx, cy, 11);
    if (onMark) return mark;
    return hovered ? Mix(face, 0xFFFFFF, 1, 2) : face;
}

uint32_t ForestButton(int x, int y) { return ButtonCell(x, y, 0x2E7A3A, 0xF0F0E0, true); }
uint32_t SeaButton(int x, int y) { return ButtonCell(x, y, 0x2A5AB0, 0xF0F0E0, false); }

}  // namespace

constexpr int kSoundRate = 22050;

// A plain 16-bit mono PCM WAVE file.
bool WriteSound(const std::string& path, const std::vector<int16_t>& samples) {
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
    for (int16_t s : samples) le16(out, static_cast<uint16_t>(s));
    FILE* file = std::fopen(path.c_str(), "wb");
    if (!file) return false;
    const bool written = std::fwrite(out.data(), 1, out.size(), file) == out.size();
    return std::fclose(file) == 0 && written;
}

// Bell-like notes one after another, each dying away.
std::vector<int16_t> Chime(std::initializer_list<double> notesHz, double noteSeconds, double loudness) {
    std::vector<int16_t> samples;
    const int perNote = static_cast<int>(noteSeconds * kSoundRate);
    for (double hz : notesHz) {
        for (int i = 0; i < perNote; ++i) {
            const double t = static_cast<double>(i) / kSoundRate;
            const double envelope = std::exp(-t * 9.0 / noteSeconds) * std::min(1.0, t * 400.0);
            const double wave = std::sin(2 * M_PI * hz * t) + 0.3 * std::sin(4 * M_PI * hz * t);
            samples.push_back(static_cast<int16_t>(loudness * 32767.0 / 1.3 * envelope * wave));
        }
    }
    return samples;
}

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: make_assets FOLDER\n");
        return 2;
    }
    const std::string folder = argv[1];
    const bool written = WritePicture(folder + "/demo_bg.bmp", 800, 600, Landscape) &&
                         WritePicture(folder + "/demo_chara.bmp", 240, 420, Figure) &&
                         WritePicture(folder + "/demo_button_forest.bmp", 2 * kButtonCellWidth, kButtonHeight,
                                      ForestButton) &&
                         WritePicture(folder + "/demo_button_sea.bmp", 2 * kButtonCellWidth, kButtonHeight, SeaButton) &&
                         WriteSound(folder + "/demo_click.wav", Chime({1320.0}, 0.12, 0.25)) &&
                         WriteSound(folder + "/demo_select.wav", Chime({660.0, 990.0}, 0.18, 0.4));
    if (!written) std::fprintf(stderr, "make_assets: cannot write the pictures and sounds into %s\n", folder.c_str());
    return written ? 0 : 1;
}
