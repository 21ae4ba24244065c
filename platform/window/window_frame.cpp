/*
 * Works out the geometry of a window's frame, tells which part of it a point falls on, and paints
 * it through SDL. Hit testing and drawing share the same insets and box positions, so changing one
 * of these moves the clickable areas and the picture together. Client-relative input is first
 * converted to coordinates from the window's outer corner. Only the title's font and pixels are
 * kept between calls.
 */
#include "platform/window/window_frame.h"

#include <SDL.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "platform/gdi/fonts.h"
#include "platform/window/messages.h"

namespace platform {
namespace {

constexpr int kCaptionHeight = 24;
constexpr int kSizingBorder = 4;
constexpr int kThinBorder = 2;
constexpr int kCornerSpan = 16;  // how far a corner reaches along its two edges
constexpr int kBoxWidth = 36;
constexpr int kBoxGlyph = 10;
constexpr int kTitleIndent = 8;
constexpr int kTitleEmHeight = 13;

constexpr SDL_Color kFrameColour{45, 45, 48, 255};
constexpr SDL_Color kEdgeColour{96, 96, 100, 255};  // one line round the whole window
constexpr SDL_Color kInkColour{226, 226, 226, 255};
constexpr uint32_t kInkRgb = uint32_t{kInkColour.r} << 16 | uint32_t{kInkColour.g} << 8 | kInkColour.b;

// Boxes from the right: close, maximise, minimise.
constexpr int kBoxes[] = {ht::Close, ht::MaxButton, ht::MinButton};

int BorderOf(FrameShape shape) { return shape.sizing ? kSizingBorder : kThinBorder; }

struct OuterPoint {
    int x, y;           // from the window's top-left corner
    int width, height;  // of the whole window
};

// Gives 0 inside the border, so the caller can go on to the caption. Corners are tested before
// plain edges because their points lie on an edge too: in a tall sizing window, x 2 and y 10 gives
// TopLeft, while y 16 is past the corner span and gives Left.
int BorderArea(FrameShape shape, const OuterPoint& p) {
    const int b = BorderOf(shape);
    const bool left = p.x < b, right = p.x >= p.width - b, top = p.y < b, bottom = p.y >= p.height - b;
    if (!left && !right && !top && !bottom) return 0;
    if (!shape.sizing) return ht::Border;
    const bool nearLeft = p.x < kCornerSpan, nearRight = p.x >= p.width - kCornerSpan;
    const bool nearTop = p.y < kCornerSpan, nearBottom = p.y >= p.height - kCornerSpan;
    if ((left && nearTop) || (top && nearLeft)) return ht::TopLeft;
    if ((right && nearTop) || (top && nearRight)) return ht::TopRight;
    if ((left && nearBottom) || (bottom && nearLeft)) return ht::BottomLeft;
    if ((right && nearBottom) || (bottom && nearRight)) return ht::BottomRight;
    if (left) return ht::Left;
    if (right) return ht::Right;
    return top ? ht::Top : ht::Bottom;
}

// The box's left edge from the window's left, index 0 the rightmost.
int BoxLeft(FrameShape shape, int outerWidth, int index) { return outerWidth - BorderOf(shape) - (index + 1) * kBoxWidth; }

SDL_Rect CaptionRect(FrameShape shape, int outerWidth) {
    const int b = BorderOf(shape);
    return {b, b, outerWidth - 2 * b, kCaptionHeight};
}

void Fill(SDL_Renderer* r, SDL_Color c, const SDL_Rect& rect) {
    SDL_SetRenderDrawColor(r, c.r, c.g, c.b, c.a);
    SDL_RenderFillRect(r, &rect);
}

void DrawBoxGlyph(SDL_Renderer* r, int box, const SDL_Rect& place) {
    const int x = place.x + (place.w - kBoxGlyph) / 2;
    const int y = place.y + (place.h - kBoxGlyph) / 2;
    // SDL draws both end points of a line, so a glyph 10 pixels wide ends 9 pixels on.
    const int last = kBoxGlyph - 1;
    SDL_SetRenderDrawColor(r, kInkColour.r, kInkColour.g, kInkColour.b, kInkColour.a);
    if (box == ht::MinButton) {
        SDL_RenderDrawLine(r, x, y + last / 2 + 1, x + last, y + last / 2 + 1);
    } else if (box == ht::MaxButton) {
        const SDL_Rect square{x, y, kBoxGlyph, kBoxGlyph};
        SDL_RenderDrawRect(r, &square);
    } else {
        SDL_RenderDrawLine(r, x, y, x + last, y + last);
        SDL_RenderDrawLine(r, x + last, y, x, y + last);
    }
}

// The title's coverage for a strip of the caption, kept while the title and width stay.
struct TitleCache {
    std::unique_ptr<Font> font;
    // Set after the first attempt even if it failed, so a missing font is not looked for again on
    // every draw.
    bool fontTried = false;
    std::string title;
    int width = 0;
    std::vector<uint32_t> argb;
};

TitleCache& Titles() {
    static TitleCache cache;
    return cache;
}

// The pointer leads into the shared cache and holds good only until a call with another title or
// width rebuilds it.
const std::vector<uint32_t>* TitlePixels(std::string_view cp932Title, int width) {
    TitleCache& c = Titles();
    if (!c.fontTried) {
        FontRequest request;
        request.face = "MS UI Gothic";
        request.height = -kTitleEmHeight;
        c.font = Font::Create(request);
        c.fontTried = true;
    }
    // With a sizing border DrawFrame leaves the outer width minus 132 for the title, so a narrow
    // window brings a width of zero or less, which must not reach the size calculation below.
    if (!c.font || cp932Title.empty() || width <= 0) return nullptr;
    if (c.title == cp932Title && c.width == width) return &c.argb;
    std::vector<uint8_t> coverage(static_cast<size_t>(width) * kCaptionHeight, 0);
    const CoverageCanvas canvas{coverage.data(), width, kCaptionHeight, width};
    c.font->DrawText(cp932Title, canvas, 0, (kCaptionHeight - c.font->Metrics().height) / 2);
    c.argb.resize(coverage.size());
    // Each pixel gets the ink colour and only its alpha varies: coverage 128 becomes 0x80E2E2E2.
    std::transform(coverage.begin(), coverage.end(), c.argb.begin(),
                   [](uint8_t alpha) { return uint32_t{alpha} << 24 | kInkRgb; });
    c.title = cp932Title;
    c.width = width;
    return &c.argb;
}

void DrawTitle(SDL_Renderer* r, std::string_view cp932Title, const SDL_Rect& strip) {
    const std::vector<uint32_t>* pixels = TitlePixels(cp932Title, strip.w);
    if (!pixels) return;
    SDL_Texture* t = SDL_CreateTexture(r, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_STATIC, strip.w, strip.h);
    if (!t) return;
    SDL_UpdateTexture(t, nullptr, pixels->data(), strip.w * 4);
    // Without blending, pixels of zero alpha would be copied as solid ink over the caption.
    SDL_SetTextureBlendMode(t, SDL_BLENDMODE_BLEND);
    SDL_RenderCopy(r, t, nullptr, &strip);
    SDL_DestroyTexture(t);
}

}  // namespace

FrameInsets FrameInsetsOf(FrameShape shape) {
    if (!shape.shown) return {};
    const int b = BorderOf(shape);
    // The caption lies below the top border: a sizing frame gives 4, 28, 4, 4 and a thin one 2,
    // 26, 2, 2.
    return {b, b + kCaptionHeight, b, b};
}

int HitTestFrame(FrameShape shape, int clientWidth, int clientHeight, int x, int y) {
    const FrameInsets in = FrameInsetsOf(shape);
    const OuterPoint p{x + in.left, y + in.top, clientWidth + in.left + in.right, clientHeight + in.top + in.bottom};
    if (p.x < 0 || p.y < 0 || p.x >= p.width || p.y >= p.height) return 0;
    // With no frame shown the insets are zero, so a point that passed the check above always ends
    // here.
    if (x >= 0 && y >= 0 && x < clientWidth && y < clientHeight) return ht::Client;
    if (const int border = BorderArea(shape, p)) return border;
    // Only the caption strip is left now, so x alone decides. The first box from the right that
    // starts at or before the point wins: at outer width 648 they start at 608, 572 and 536, so x
    // 580 gives MaxButton.
    for (int i = 0; i < 3; ++i)
        if (p.x >= BoxLeft(shape, p.width, i)) return kBoxes[i];
    return ht::Caption;
}

// The numbers equal Windows' WMSZ_ values; the thin frame's ht::Border falls to the default.
int SizingEdgeOf(int area) {
    switch (area) {
        case ht::Left: return 1;
        case ht::Right: return 2;
        case ht::Top: return 3;
        case ht::TopLeft: return 4;
        case ht::TopRight: return 5;
        case ht::Bottom: return 6;
        case ht::BottomLeft: return 7;
        case ht::BottomRight: return 8;
        default: return 0;
    }
}

void DrawFrame(SDL_Renderer* r, FrameShape shape, int clientWidth, int clientHeight, std::string_view cp932Title) {
    if (!shape.shown) return;
    const FrameInsets in = FrameInsetsOf(shape);
    const int width = clientWidth + in.left + in.right;
    const int height = clientHeight + in.top + in.bottom;
    Fill(r, kFrameColour, {0, 0, width, in.top});
    Fill(r, kFrameColour, {0, height - in.bottom, width, in.bottom});
    Fill(r, kFrameColour, {0, 0, in.left, height});
    Fill(r, kFrameColour, {width - in.right, 0, in.right, height});
    SDL_SetRenderDrawColor(r, kEdgeColour.r, kEdgeColour.g, kEdgeColour.b, kEdgeColour.a);
    const SDL_Rect whole{0, 0, width, height};
    // Drawn after the fills, which would otherwise cover it.
    SDL_RenderDrawRect(r, &whole);
    const SDL_Rect caption = CaptionRect(shape, width);
    for (int i = 0; i < 3; ++i)
        DrawBoxGlyph(r, kBoxes[i], {BoxLeft(shape, width, i), caption.y, kBoxWidth, kCaptionHeight});
    const int titleLeft = caption.x + kTitleIndent;
    // The strip stops one indent short of the minimise box: at outer width 648 with a sizing
    // border, 536 - 8 - 12 leaves 516 pixels.
    DrawTitle(r, cp932Title, {titleLeft, caption.y, BoxLeft(shape, width, 2) - kTitleIndent - titleLeft, kCaptionHeight});
}

}  // namespace platform
