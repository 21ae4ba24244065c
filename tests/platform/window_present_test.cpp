// What the window shows and what `shot` keeps, frame after frame. The window takes only the
// rows of a frame that changed and draws nothing for a frame that changes nothing, so a row
// taken wrongly or left out, or a window left without its picture, shows here. The window is
// a real one on SDL's dummy display, drawn by the software renderer, whose output is read back.
#include <SDL.h>
#include <gtest/gtest.h>
#include <stb_image.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "platform/widgets/menu_bar.h"
#include "platform/window/messages.h"
#include "platform/window/window.h"
#include "platform/window/window_hooks.h"
#include "tests/platform/server_pixels.h"
#include "tests/support/temp_paths.h"

namespace {

// An odd width, so that the picture's rows carry padding.
constexpr int kWidth = 66, kHeight = 40;

// A bottom-up BGR picture as the engine hands it over; its row padding holds bytes that must
// never show.
struct Picture {
    int width = kWidth;
    int height = kHeight;
    int stride = (width * 3 + 3) & ~3;
    std::vector<uint8_t> bits = std::vector<uint8_t>(static_cast<size_t>(stride) * height, 0xEE);

    uint8_t* Row(int y) { return bits.data() + static_cast<size_t>(height - 1 - y) * stride; }
    // Rows [from, to), counted from the top, painted with noise of their own.
    void Paint(int from, int to, uint32_t seed) {
        for (int y = from; y < to; ++y)
            for (int i = 0; i < width * 3; ++i)
                Row(y)[i] = static_cast<uint8_t>((seed * 2654435761u ^ (y * 977u + i) * 40503u) >> 7);
    }
    // What the player should see, each pixel `scale` times in both directions: top-down RGB
    // rows without padding.
    std::vector<uint8_t> Expected(int scale = 1) {
        std::vector<uint8_t> rgb;
        for (int y = 0; y < height * scale; ++y) {
            const uint8_t* row = Row(y / scale);
            for (int x = 0; x < width * scale; ++x) {
                const uint8_t* pixel = row + x / scale * 3;
                rgb.insert(rgb.end(), {pixel[2], pixel[1], pixel[0]});
            }
        }
        return rgb;
    }
};

Picture& Current() {
    static Picture picture;
    return picture;
}

void Present() { platform::PresentFrame(Current().bits.data(), Current().width, Current().height, Current().stride); }

// Paints the window again when asked, as the engine does.
intptr_t PaintOnRequest(const platform::Message& m) {
    if (m.id == platform::msg::Paint) Present();
    return 0;
}

// The renderer's viewport, which is the whole output unless bars lie beside the picture; the
// buffer has room for the whole output, so that two reads compare whatever their size.
std::vector<uint8_t> WindowPixels() {
    SDL_Renderer* renderer = platform::MainSdlRenderer();
    int width = 0, height = 0;
    SDL_GetRendererOutputSize(renderer, &width, &height);
    std::vector<uint8_t> rgb(static_cast<size_t>(width) * height * 3);
    if (SDL_RenderReadPixels(renderer, nullptr, SDL_PIXELFORMAT_RGB24, rgb.data(), width * 3) != 0) rgb.clear();
    return rgb;
}

// Through the file `shot` writes.
std::vector<uint8_t> ShotPixels() {
    const std::string path = zent::test::ProcessTempPath("presented.png").string();
    if (!platform::SaveWindowPicture(path)) return {};
    int width = 0, height = 0, channels = 0;
    unsigned char* pixels = stbi_load(path.c_str(), &width, &height, &channels, 3);
    std::filesystem::remove(path);
    if (!pixels || width != Current().width || height != Current().height) {
        stbi_image_free(pixels);
        return {};
    }
    std::vector<uint8_t> rgb(pixels, pixels + static_cast<size_t>(width) * height * 3);
    stbi_image_free(pixels);
    return rgb;
}

// Pixels that differ; every one when the sizes differ (a picture that could not be read).
int WrongPixels(const std::vector<uint8_t>& shown, const std::vector<uint8_t>& expected) {
    if (shown.size() != expected.size()) return static_cast<int>(std::max(shown.size(), expected.size()) / 3);
    int wrong = 0;
    for (size_t i = 0; i < shown.size(); i += 3)
        wrong += shown[i] != expected[i] || shown[i + 1] != expected[i + 1] || shown[i + 2] != expected[i + 2];
    return wrong;
}

// What the window shows against what it shows once drawn whole again.
int PixelsUnlikeAWholeDraw() {
    const std::vector<uint8_t> shown = WindowPixels();
    platform::RepaintMainWindow();
    return WrongPixels(shown, WindowPixels());
}

// Frames that change bands of rows here and there, so that each band is drawn over a window
// that must still show the bands of the frames before.
struct ChangedRows {
    const char* frame;
    std::vector<std::pair<int, int>> rows;  // [from, to) in a picture of kHeight rows
};

const ChangedRows kFrames[] = {
    {"a whole picture", {{0, kHeight}}},
    {"a line of text", {{17, 25}}},
    {"a line lower down", {{30, 34}}},
    {"a line higher up", {{5, 9}}},
    {"the top and the bottom row alone", {{0, 1}, {kHeight - 1, kHeight}}},
    {"the last row alone", {{kHeight - 1, kHeight}}},
    {"every row again", {{0, kHeight}}},
    {"nothing", {}},
};

// Paints the rows of `f` into the current picture, rows counted in a picture of kHeight rows
// and stretched to its own height.
void PaintFrame(const ChangedRows& f, uint32_t seed) {
    const int height = Current().height;
    for (auto [from, to] : f.rows) Current().Paint(from * height / kHeight, to * height / kHeight, seed);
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
    // The window of the suite again, for the tests after: a window at the picture's size.
    void TearDown() override {
        platform::SetFullScreen(false);
        Current() = Picture{};
        platform::ResizeMainWindow(kWidth, kHeight);
        Pump();
    }
};

TEST_F(WindowPresentTest, TheWindowAndTheShotShowEveryFrameAsGiven) {
    uint32_t seed = 1;
    for (const ChangedRows& f : kFrames) {
        SCOPED_TRACE(f.frame);
        PaintFrame(f, ++seed);
        Present();
        EXPECT_EQ(WrongPixels(WindowPixels(), Current().Expected()), 0) << "in the window";
        EXPECT_EQ(WrongPixels(ShotPixels(), Current().Expected()), 0) << "in the shot";
    }
}

// Another window covered this one and took its picture.
void CoverWindow() {
    SDL_Renderer* renderer = platform::MainSdlRenderer();
    SDL_SetRenderDrawColor(renderer, 255, 0, 255, 255);
    SDL_RenderClear(renderer);
    SDL_RenderPresent(renderer);
}

void UncoverWindow() {
    SDL_Event exposed{};
    exposed.type = SDL_WINDOWEVENT;
    exposed.window.event = SDL_WINDOWEVENT_EXPOSED;
    exposed.window.windowID = SDL_GetWindowID(platform::MainSdlWindow());
    ASSERT_EQ(SDL_PushEvent(&exposed), 1);
}

TEST_F(WindowPresentTest, AnUncoveredWindowShowsItsUnchangedPictureAgain) {
    Current().Paint(0, kHeight, 99);
    Present();
    CoverWindow();
    ASSERT_NE(WrongPixels(WindowPixels(), Current().Expected()), 0);
    UncoverWindow();
    Pump();
    EXPECT_EQ(WrongPixels(WindowPixels(), Current().Expected()), 0);
}

// After the window lost what it showed, a frame that changes a few rows is drawn whole.
TEST_F(WindowPresentTest, AFrameAfterTheWindowLostItsPictureIsDrawnWhole) {
    const struct {
        const char* mishap;
        void (*befall)();
    } mishaps[] = {
        {"covered, then uncovered",
         [] {
             CoverWindow();
             UncoverWindow();
         }},
        // The window gets a new surface, blank, of its old size.
        {"resized and back",
         [] {
             SDL_SetWindowSize(platform::MainSdlWindow(), kWidth + 10, kHeight + 10);
             SDL_SetWindowSize(platform::MainSdlWindow(), kWidth, kHeight);
         }},
    };
    uint32_t seed = 200;
    for (const auto& m : mishaps) {
        SCOPED_TRACE(m.mishap);
        Current().Paint(0, kHeight, ++seed);
        Present();
        m.befall();
        Current().Paint(17, 25, ++seed);
        // The engine's next frame may come before it reads the window's events.
        Present();
        EXPECT_EQ(WrongPixels(WindowPixels(), Current().Expected()), 0) << "before the events are read";
        Pump();
        EXPECT_EQ(WrongPixels(WindowPixels(), Current().Expected()), 0) << "once they are";
    }
}

// Widgets that let the picture show through, so that one drawn twice over a pixel, or not at
// all, shows: a box over part of the picture, or a menu bar in a strip above it.
enum class Widgets { None, Box, MenuBar };
constexpr int kMenuStrip = 8;

Widgets& WidgetsShown() {
    static Widgets shown = Widgets::None;
    return shown;
}

SDL_Rect WidgetPlace() {
    return WidgetsShown() == Widgets::Box ? SDL_Rect{10, 12, 30, 17} : SDL_Rect{0, 0, kWidth, kMenuStrip};
}

void DrawWidgets(SDL_Renderer* renderer) {
    if (WidgetsShown() == Widgets::None) return;
    SDL_SetRenderDrawBlendMode(renderer, SDL_BLENDMODE_BLEND);
    SDL_SetRenderDrawColor(renderer, 255, 0, 0, 128);
    const SDL_Rect place = WidgetPlace();
    SDL_RenderFillRect(renderer, &place);
}

bool WidgetBounds(SDL_Rect& bounds) {
    bounds = WidgetPlace();
    return WidgetsShown() != Widgets::None;
}

// The rows of the window below a strip of `top` rows.
std::vector<uint8_t> PictureRows(const std::vector<uint8_t>& window, int top) {
    const size_t row = static_cast<size_t>(kWidth) * 3;
    if (window.size() < row * (top + kHeight)) return {};
    return {window.begin() + top * row, window.begin() + (top + kHeight) * row};
}

TEST_F(WindowPresentTest, WidgetsShowOnceOverEveryFrame) {
    platform::WindowHooks hooks;
    hooks.drawOverlay = DrawWidgets;
    hooks.overlayBounds = WidgetBounds;
    // The widget layer's own hooks, when an earlier test started it, come back at the end.
    const platform::WindowHooks widgetLayer = platform::InstallWindowHooks(hooks);
    const struct {
        const char* widgets;
        Widgets shown;
        int strip;
    } cases[] = {
        {"a box over the picture", Widgets::Box, 0},
        {"a menu bar above it", Widgets::MenuBar, kMenuStrip},
        {"none once they went", Widgets::None, 0},
    };
    uint32_t seed = 300;
    for (const auto& c : cases) {
        // The widget layer shows a change of its own at once.
        WidgetsShown() = c.shown;
        platform::SetMenuStrip(c.strip);
        platform::RepaintMainWindow();
        for (const ChangedRows& f : kFrames) {
            SCOPED_TRACE(std::string(f.frame) + " with " + c.widgets);
            PaintFrame(f, ++seed);
            Present();
            const int wrong = WrongPixels(PictureRows(WindowPixels(), c.strip), Current().Expected());
            if (c.shown == Widgets::Box) EXPECT_NE(wrong, 0) << "the box shows";
            else EXPECT_EQ(wrong, 0);
            EXPECT_EQ(PixelsUnlikeAWholeDraw(), 0);
        }
    }
    platform::InstallWindowHooks(widgetLayer);
}

// The widget layer's own menu bar in its strip above the picture, then its first menu open
// over the picture: rows changed under the menu leave it whole.
TEST_F(WindowPresentTest, TheMenuBarAndAnOpenMenuShowOverEveryFrame) {
    platform::Menu& menu = platform::WindowMenu();
    platform::Menu& first = menu.InsertPopup(0, "File");
    for (uint32_t item = 0; item < 4; ++item) first.InsertItem(item, "Item", 100 + item);
    platform::AttachWindowMenu(true);
    Pump();
    const int strip = platform::PictureTop();
    ASSERT_GT(strip, 0);
    uint32_t seed = 500;
    for (bool menuOpen : {false, true}) {
        if (menuOpen) {
            // A lone Alt opens the first menu.
            platform::InjectKey(platform::vk::Menu, true);
            platform::InjectKey(platform::vk::Menu, false);
            Pump();
        }
        for (const ChangedRows& f : kFrames) {
            SCOPED_TRACE(std::string(f.frame) + (menuOpen ? " under the open menu" : " below the menu bar"));
            PaintFrame(f, ++seed);
            Present();
            const int wrong = WrongPixels(PictureRows(WindowPixels(), strip), Current().Expected());
            if (menuOpen) EXPECT_NE(wrong, 0) << "the menu shows";
            else EXPECT_EQ(wrong, 0);
            EXPECT_EQ(PixelsUnlikeAWholeDraw(), 0);
        }
    }
    // ESC closes the menu, which would otherwise be open over the next test's frames.
    platform::InjectKey(platform::vk::Escape, true);
    platform::InjectKey(platform::vk::Escape, false);
    Pump();
    platform::AttachWindowMenu(false);
    menu.RemoveAt(0);
}

// Full screen scales the picture: at a whole scale that fills the screen every pixel shows as
// a square of pixels, and with bars beside it the window shows what drawing it whole shows.
TEST_F(WindowPresentTest, AScaledWindowShowsEveryFrameAsGiven) {
    SDL_DisplayMode screen{};
    ASSERT_EQ(SDL_GetDesktopDisplayMode(0, &screen), 0);
    Current() = Picture{screen.w / 2, screen.h / 2};
    platform::ResizeMainWindow(Current().width, Current().height);
    ASSERT_TRUE(platform::SetFullScreen(true));
    Pump();
    int width = 0, height = 0;
    SDL_GetRendererOutputSize(platform::MainSdlRenderer(), &width, &height);
    ASSERT_EQ(width, 2 * Current().width);
    ASSERT_EQ(height, 2 * Current().height);
    uint32_t seed = 400;
    for (const ChangedRows& f : kFrames) {
        SCOPED_TRACE(std::string(f.frame) + " scaled twice");
        PaintFrame(f, ++seed);
        Present();
        EXPECT_EQ(WrongPixels(WindowPixels(), Current().Expected(2)), 0) << "in the window";
        EXPECT_EQ(WrongPixels(ShotPixels(), Current().Expected()), 0) << "in the shot";
    }
    Current() = Picture{};
    platform::ResizeMainWindow(kWidth, kHeight);
    for (const ChangedRows& f : kFrames) {
        SCOPED_TRACE(std::string(f.frame) + " with bars beside");
        PaintFrame(f, ++seed);
        Present();
        EXPECT_EQ(PixelsUnlikeAWholeDraw(), 0) << "in the window";
        EXPECT_EQ(WrongPixels(ShotPixels(), Current().Expected()), 0) << "in the shot";
    }
}

// On a virtual X display, whose GL is Mesa's rasterizer on the processor as on a machine
// without a working GPU driver, the window is drawn by SDL's software renderer and shows
// every frame as the shot keeps it. SDL takes one video driver a process and this program's
// other windows are on the dummy one, so the test runs again alone in a process of its own
// under xvfb-run, with no renderer named.
constexpr char kOnVirtualDisplay[] = "ZENT_TEST_ON_VIRTUAL_DISPLAY";

TEST(WindowOnSoftwareGlTest, SdlsSoftwareRendererDrawsTheWindowAndItShowsEveryFrameAsGiven) {
    if (!std::getenv(kOnVirtualDisplay)) {
        if (std::system("command -v xvfb-run >/dev/null 2>&1") != 0) GTEST_SKIP() << "no xvfb-run";
        const ::testing::TestInfo* test = ::testing::UnitTest::GetInstance()->current_test_info();
        const std::string command = std::string("env -u SDL_RENDER_DRIVER -u SDL_VIDEODRIVER ") + kOnVirtualDisplay +
                                    "=1 xvfb-run -a '" + std::filesystem::read_symlink("/proc/self/exe").string() +
                                    "' --gtest_filter=" + test->test_suite_name() + "." + test->name();
        EXPECT_EQ(std::system(command.c_str()), 0);
        return;
    }
    ASSERT_TRUE(platform::InitDisplay(false));
    platform::CreateMainWindow(kWidth, kHeight, PaintOnRequest);
    platform::ShowMainWindow();
    SDL_RendererInfo renderer{};
    ASSERT_EQ(SDL_GetRendererInfo(platform::MainSdlRenderer(), &renderer), 0);
    EXPECT_STREQ(renderer.name, "software");
    uint32_t seed = 600;
    for (const ChangedRows& f : kFrames) {
        SCOPED_TRACE(f.frame);
        PaintFrame(f, ++seed);
        Present();
        EXPECT_EQ(WrongPixels(ServerPixels(platform::MainSdlWindow(), kWidth, kHeight), Current().Expected()), 0)
            << "on the display";
        EXPECT_EQ(WrongPixels(ShotPixels(), Current().Expected()), 0) << "in the shot";
    }
    platform::DestroyMainWindow();
}

}  // namespace
