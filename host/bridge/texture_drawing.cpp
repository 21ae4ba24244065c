// The host's own drawing of textures onto a 24-bit screen picture. Every kernel writes only
// pixels that lie on the picture and reads only texels that lie in the texture.
#include <algorithm>
#include <cmath>
#include <numbers>

#include "host/bridge/texture_layer.h"

namespace zent {
namespace {

constexpr int64_t kFixedOne = 65536;  // 16.16 fixed point of the rotated draw

void Blend(uint8_t* d, uint32_t texel, int32_t alpha, TextureBlend blend) {
    const int32_t strength = alpha * static_cast<int32_t>(texel >> 24) / 255;
    for (int c = 0; c < 3; ++c) {
        const int32_t s = static_cast<int32_t>(texel >> (8 * c) & 0xFF);
        const int32_t old = d[c];
        const int32_t value = blend == TextureBlend::Alpha ? old + (s - old) * strength / 255
                                                           : std::min(255, old + s * strength / 255);
        d[c] = static_cast<uint8_t>(value);
    }
}

bool OnPicture(const DIBSurface& target, int64_t x, int64_t y) {
    return x >= 0 && y >= 0 && x < target.desc.width && y < target.desc.height;
}

bool InTexture(const Texture& texture, int64_t x, int64_t y) {
    return x >= 0 && y >= 0 && x < texture.width && y < texture.height;
}

// Plots one texel at a destination point, each checked against its picture.
void Plot(DIBSurface& target, const Texture& texture, int64_t x, int64_t y, int64_t u, int64_t v, int32_t alpha,
          TextureBlend blend) {
    if (!OnPicture(target, x, y) || !InTexture(texture, u, v)) return;
    Blend(WritablePixel(target, static_cast<int>(x), static_cast<int>(y)),
          texture.At(static_cast<int32_t>(u), static_cast<int32_t>(v)), alpha, blend);
}

template <typename Write>
void ForEachClippedPixel(DIBSurface& target, const Texture& texture, TextureRect r, Write write) {
    if (!ClipTextureRect(r, target.desc.width, target.desc.height, texture.width, texture.height)) return;
    for (int32_t y = 0; y < r.h; ++y) {
        uint8_t* d = WritablePixel(target, r.dx, r.dy + y);
        for (int32_t x = 0; x < r.w; ++x, d += 3) write(d, texture.At(r.sx + x, r.sy + y));
    }
}

// The square of destination pixels that holds the turned and scaled rectangle at any angle.
int32_t RotatedSquareSide(const RotatedDraw& d, double cosine, double sine) {
    double minX = 0, maxX = 0, minY = 0, maxY = 0;
    bool first = true;
    for (double cx : {-0.5, 0.5})
        for (double cy : {-0.5, 0.5}) {
            const double x = cx * d.w * d.xScale, y = cy * d.h * d.yScale;
            const double px = std::trunc(x * cosine - y * sine), py = std::trunc(x * sine + y * cosine);
            minX = first ? px : std::min(minX, px), maxX = first ? px : std::max(maxX, px);
            minY = first ? py : std::min(minY, py), maxY = first ? py : std::max(maxY, py);
            first = false;
        }
    return static_cast<int32_t>(std::hypot(maxX - minX, maxY - minY) + 2);
}

int64_t ToFixed(double value) { return static_cast<int64_t>(std::floor(value * kFixedOne)); }

// Steps along one destination span and the texels it samples.
struct Sweep {
    double from;
    double step;  // 0: the span has one point
};

Sweep SweepOver(double extent) {
    const double length = 1.5 * std::fabs(extent);
    return {0, length > 0 ? 1 / length : 0};
}

template <typename Visit>
void Walk(Sweep sweep, Visit visit) {
    if (sweep.step == 0) return visit(0.0);
    for (double t = sweep.from; t <= 1; t += sweep.step) visit(t);
}

QuadPoint Between(QuadPoint a, QuadPoint b, double t) { return {a.x + t * (b.x - a.x), a.y + t * (b.y - a.y)}; }

}  // namespace

void CopyTextureRect(DIBSurface& target, const Texture& texture, TextureRect r) {
    ForEachClippedPixel(target, texture, r, [](uint8_t* d, uint32_t texel) {
        d[0] = static_cast<uint8_t>(texel), d[1] = static_cast<uint8_t>(texel >> 8),
        d[2] = static_cast<uint8_t>(texel >> 16);
    });
}

void DrawTextureRect(DIBSurface& target, const Texture& texture, TextureRect r, int32_t alpha, TextureBlend blend) {
    ForEachClippedPixel(target, texture, r, [&](uint8_t* d, uint32_t texel) { Blend(d, texel, alpha, blend); });
}

// Each destination pixel of the square is mapped back into the source rectangle: each row
// starts from its exact point and steps across in 16.16 fixed point.
void DrawTextureRotated(DIBSurface& target, const Texture& texture, const RotatedDraw& d, int32_t alpha,
                        TextureBlend blend) {
    if (d.xScale == 0 || d.yScale == 0 || d.w <= 0 || d.h <= 0) return;
    const double angle = d.degrees * std::numbers::pi / 180;
    const double cosine = std::cos(angle), sine = std::sin(angle);
    const int32_t side = RotatedSquareSide(d, cosine, sine);
    const int64_t left = d.centreX - side / 2, top = d.centreY - side / 2;
    const int64_t uPerColumn = ToFixed(cosine / d.xScale), vPerColumn = ToFixed(-sine / d.yScale);
    const double startX = static_cast<double>(left - d.centreX) + 0.5;
    for (int32_t row = 0; row < side; ++row) {
        const double startY = static_cast<double>(top + row - d.centreY) + 0.5;
        int64_t u = ToFixed((startX * cosine + startY * sine) / d.xScale + d.w / 2.0);
        int64_t v = ToFixed((-startX * sine + startY * cosine) / d.yScale + d.h / 2.0);
        for (int32_t column = 0; column < side; ++column, u += uPerColumn, v += vPerColumn) {
            const int64_t tu = u >> 16, tv = v >> 16;
            if (tu < 0 || tv < 0 || tu >= d.w || tv >= d.h) continue;
            Plot(target, texture, left + column, top + row, d.sx + tu, d.sy + tv, alpha, blend);
        }
    }
}

// A forward sweep: rows of the source go down the left and right edges, columns across each
// span, with each destination point plotted once per span.
void DrawTextureQuad(DIBSurface& target, const Texture& texture, const QuadDraw& d, int32_t alpha,
                     TextureBlend blend) {
    // Named one by one, not as a structured binding: clang 14 cannot capture bindings in a lambda.
    const QuadPoint &d00 = d.corners[0], &d10 = d.corners[1], &d01 = d.corners[2], &d11 = d.corners[3];
    const Sweep down = SweepOver(std::max(std::fabs(d01.y - d00.y), std::fabs(d11.y - d10.y)));
    Walk(down, [&](double t) {
        const QuadPoint leftEnd = Between(d00, d01, t), rightEnd = Between(d10, d11, t);
        const int64_t v = d.sy + static_cast<int64_t>(t * (d.h - 1));
        int64_t lastX = -99999999, lastY = -99999999;
        Walk(SweepOver(rightEnd.x - leftEnd.x), [&](double u) {
            const QuadPoint p = Between(leftEnd, rightEnd, u);
            const int64_t x = static_cast<int64_t>(p.x), y = static_cast<int64_t>(p.y);
            if (x == lastX && y == lastY) return;
            lastX = x, lastY = y;
            Plot(target, texture, x, y, d.sx + static_cast<int64_t>(u * (d.w - 1)), v, alpha, blend);
        });
    });
}

}  // namespace zent
