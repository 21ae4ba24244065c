// A 4,000-character page typed at speed 0 by PutText (the engine's whole road: inline codes,
// line breaking, rendering at three times the size, reduction, shadow, text layer), against
// the same characters rendered at the same cell size straight through the platform's fonts.
// The cold case forgets the glyph cache before every page.
#include <benchmark/benchmark.h>

#include <memory>
#include <string>

#include "host/core/engine/app_context.h"
#include "host/graphics/composition/composition_state.h"
#include "host/graphics/composition/screen.h"
#include "host/graphics/text/glyph_raster.h"
#include "host/graphics/text/text_drawing.h"
#include "host/graphics/text/text_window.h"
#include "host/interaction/put_text.h"
#include "platform/gdi/fonts.h"
#include "platform/system/clock.h"
#include "platform/system/sjis_text.h"
#include "platform/window/window.h"

namespace {

constexpr int kPageCharacters = 4000;
constexpr int kCell = 16;

intptr_t IgnoreMessages(const platform::Message&) { return 0; }

// Prose of the usual mix: kana, common kanji and punctuation, a few hundred distinct glyphs.
std::string Page() {
    const std::string sentence = zent::SJ(
        "　春の夜の夢のごとく、風はしずかに吹きぬけていった。彼女は窓辺に立ち、遠くの山なみを"
        "見つめながら「明日もきっと晴れるわ」とつぶやいた。町の灯りがひとつ、またひとつと消えて"
        "ゆく。古い時計が十二時を告げ、物語はようやく始まろうとしていた。");
    // Each character of the sentence takes two bytes in Shift-JIS, so the page is 8000 bytes long
    // and the cut at an even offset cannot split a character.
    std::string page;
    while (page.size() < 2 * kPageCharacters) page += sentence;
    page.resize(2 * kPageCharacters);
    return page;
}

struct TextBench {
    std::string page = Page();
    TextBench() {
        platform::InitDisplay(true);
        platform::UseVirtualClock(true);
        zent::Screen().width = 1280;
        zent::Screen().height = 1024;
        platform::CreateMainWindow(1280, 1024, IgnoreMessages);
        zent::RecreateScreenSurfaces();
        // The reset comes before the fields below are filled in, so that it cannot undo them.
        zent::ResetTextWindow();
        zent::InstallTextRenderers();
        zent::TextWindow& w = zent::TextWin();
        w.textLeft = 8;
        w.textTop = 8;
        w.fontWidth = w.fontHeight = kCell;
        w.xPitch = kCell;
        w.yPitch = kCell + 2;
        // 78 columns of 16 pixels from x = 8 end at 1256, and 55 lines of 18 from y = 8 end at
        // 998, both inside the 1280 x 1024 screen. The 4290 cells hold the 4000 characters with
        // some to spare for lines that break early.
        w.charsPerLine = 78;
        w.lines = 55;
        w.speed = 0;
        w.windowColour = 0x808080;
    }
    void StartPage() {
        zent::TextWindow& w = zent::TextWin();
        w.column = w.line = 0;
        zent::ClearTextLayer();
    }
};

// Built at the first call and shared from then on, so the window and screen are set up once.
// Callers fetch it before their timed loop.
TextBench& Bench() {
    static TextBench bench;
    return bench;
}

// The layer and the cache are cleared with the timer paused, so the figure covers the typing
// alone. The warm case loads no glyphs beforehand; it relies on pages typed earlier.
void TypePages(benchmark::State& state, bool cold) {
    TextBench& bench = Bench();
    for (auto _ : state) {
        state.PauseTiming();
        bench.StartPage();
        if (cold) zent::ClearGlyphCache();
        state.ResumeTiming();
        zent::PutTextLine(bench.page);
    }
    state.SetItemsProcessed(state.iterations() * kPageCharacters);
}

void BM_PutTextPageWarm(benchmark::State& state) { TypePages(state, false); }
BENCHMARK(BM_PutTextPageWarm)->Unit(benchmark::kMillisecond);

void BM_PutTextPageCold(benchmark::State& state) { TypePages(state, true); }
BENCHMARK(BM_PutTextPageCold)->Unit(benchmark::kMillisecond);

void BM_PlatformGlyphsSameSize(benchmark::State& state) {
    const std::string& page = Bench().page;
    platform::FontRequest request;
    request.face = zent::SJ("ＭＳ ゴシック");
    request.height = kCell;
    // As in GDI, the width is that of an average character, half the cell in a Japanese face: 8
    // here for full-width glyphs of 16.
    request.width = kCell / 2;
    request.pitchAndFamily = platform::kFixedPitch;
    std::unique_ptr<platform::Font> font = platform::Font::Create(request);
    for (auto _ : state) {
        for (size_t i = 0; i + 1 < page.size(); i += 2) {
            // Lead byte high, trail byte low: the page's opening full-width space, bytes 81 and
            // 40, becomes 0x8140. Without the unsigned casts, a signed char would spread its sign
            // into the upper bits.
            const uint32_t code = static_cast<uint32_t>(static_cast<unsigned char>(page[i])) << 8 |
                                  static_cast<unsigned char>(page[i + 1]);
            benchmark::DoNotOptimize(font->RenderGlyph(platform::CharCode::Cp932(code), platform::GlyphFormat::Gray65));
        }
    }
    state.SetItemsProcessed(state.iterations() * kPageCharacters);
}
BENCHMARK(BM_PlatformGlyphsSameSize)->Unit(benchmark::kMillisecond);

}  // namespace
