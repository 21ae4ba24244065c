// What the window shows and what `shot` keeps, frame after frame. The window takes only the
// rows of a frame that changed and draws nothing for a frame that changes nothing, so a row
// taken wrongly or left out, or a window left without its picture, shows here. The window is
// a real one on SDL's dummy display, drawn by the software renderer, whose output is read back.
#include <SDL.h>
#include <gtest/gtest.h>
#include <stb_image.h>

#include <cstdint>
#include <cstdlib>
#include <string>
#include <utility>
#include <vector>

#include "platform/window/window.h"
#include "platform/window/window_hooks.h"

namespace {

// An odd width, so that the picture's rows carry padding.
constexpr int kWidth = 66, kHeight = 40;
constexpr int kStride = (kWidth * 3 + 3) & ~3;

// A bottom-up BGR picture as the engine hands it over; its row padding holds bytes that must
// never show.
struct Picture {
    std::vector<uint8_t> bits = std::vector<uint8_t>(static_cast<size_t>(kStride) * kHeight, 0xEE);

    uint8_t* Row(int y) { return bits.data() + static_cast<size_t>(kHeight - 1 - y) * kStride; }
    // Rows [from, to), counted from the top, painted with noise of their own.
    void Paint(int from, int to, uint32_t seed) {
        for (int y = from; y < to; ++y)
            for (int i = 0; i < kWidth * 3; ++i) Row(y)[i] = static_cast<uint8_t>((seed * 2654435761u ^ (y * 977u + i) * 40503u) >> 7);
    }
    // What the player should see: top-down RGB rows without padding.
    std::vector<uint8_t> Expected() {
        std::vector<uint8_t> rgb;
        for (int y = 0; y < kHeight; ++y)
            for (int x = 0; x < kWidth; ++x) rgb.insert(rgb.end(), {Row(y)[3 * x + 2], Row(y)[3 * x + 1], Row(y)[3 * x]});
        return rgb;
    }
};

Picture& Current() {
    static Picture picture;
    return picture;
}

void Present() { platform::PresentFrame(Current().bits.data(), kWidth, kHeight, kStride); }

// Paints the window again when asked, as the engine does.
intptr_t PaintOnRequest(const platform::Message& m) {
    if (m.id == platform::msg::Paint) Present();
    return 0;
}

std::vector<uint8_t> WindowPixels() {
    std::vector<uint8_t> rgb(static_cast<size_t>(kWidth) * kHeight * 3);
    if (SDL_RenderReadPixels(platform::MainSdlRenderer(), nullptr, SDL_PIXELFORMAT_RGB24, rgb.data(), kWidth * 3) != 0)
        rgb.clear();
    return rgb;
}

// Through the file `shot` writes.
std::vector<uint8_t> ShotPixels() {
    const std::string path = ::testing::TempDir() + "presented.png";
    if (!platform::SaveWindowPicture(path)) return {};
    int width = 0, height = 0, channels = 0;
    unsigned char* pixels = stbi_load(path.c_str(), &width, &height, &channels, 3);
    if (!pixels || width != kWidth || height != kHeight) {
        stbi_image_free(pixels);
        return {};
    }
    std::vector<uint8_t> rgb(pixels, pixels + static_cast<size_t>(width) * height * 3);
    stbi_image_free(pixels);
    return rgb;
}

// Pixels that differ; every one when the sizes differ (a picture that could not be read).
int WrongPixels(const std::vector<uint8_t>& shown, const std::vector<uint8_t>& expected) {
    if (shown.size() != expected.size()) return kWidth * kHeight;
    int wrong = 0;
    for (size_t i = 0; i < shown.size(); i += 3)
        wrong += shown[i] != expected[i] || shown[i + 1] != expected[i + 1] || shown[i + 2] != expected[i + 2];
    return wrong;
}

class WindowPresentTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        setenv("SDL_VIDEODRIVER", "dummy", 1);
        ASSERT_TRUE(platform::InitDisplay(false));
        platform::CreateMainWindow(kWidth, kHeight, PaintOnRequest);
        platform::ShowMainWindow();
        ASSERT_NE(platform::MainSdlRenderer(), nullptr);
    }
    static void TearDownTestSuite() { platform::DestroyMainWindow(); }
    void Pump() {
        while (platform::ProcessOneMessage()) {
        }
    }
    void SetUp() override { Pump(); }
};

TEST_F(WindowPresentTest, TheWindowAndTheShotShowEveryFrameAsGiven) {
    const struct {
        const char* frame;
        std::vector<std::pair<int, int>> changedRows;
    } frames[] = {
        {"a whole picture", {{0, kHeight}}},
        {"a line of text", {{17, 25}}},
        {"the top and the bottom row alone", {{0, 1}, {kHeight - 1, kHeight}}},
        {"the last row alone", {{kHeight - 1, kHeight}}},
        {"every row again", {{0, kHeight}}},
        {"nothing", {}},
    };
    uint32_t seed = 1;
    for (const auto& f : frames) {
        SCOPED_TRACE(f.frame);
        for (auto [from, to] : f.changedRows) Current().Paint(from, to, ++seed);
        Present();
        EXPECT_EQ(WrongPixels(WindowPixels(), Current().Expected()), 0) << "in the window";
        EXPECT_EQ(WrongPixels(ShotPixels(), Current().Expected()), 0) << "in the shot";
    }
}

TEST_F(WindowPresentTest, AnUncoveredWindowShowsItsUnchangedPictureAgain) {
    Current().Paint(0, kHeight, 99);
    Present();
    // Another window covered this one and took its picture.
    SDL_Renderer* renderer = platform::MainSdlRenderer();
    SDL_SetRenderDrawColor(renderer, 255, 0, 255, 255);
    SDL_RenderClear(renderer);
    SDL_RenderPresent(renderer);
    ASSERT_NE(WrongPixels(WindowPixels(), Current().Expected()), 0);
    SDL_Event exposed{};
    exposed.type = SDL_WINDOWEVENT;
    exposed.window.event = SDL_WINDOWEVENT_EXPOSED;
    exposed.window.windowID = SDL_GetWindowID(platform::MainSdlWindow());
    ASSERT_EQ(SDL_PushEvent(&exposed), 1);
    Pump();
    EXPECT_EQ(WrongPixels(WindowPixels(), Current().Expected()), 0);
}

}  // namespace
