// shot_compare A.png B.png [LEFT,TOP,RIGHT,BOTTOM ...]
// Exits 0 when the two pictures have the same size and the same pixels outside the rectangles
// given (left and top inside, right and bottom outside); otherwise says where they first differ
// and exits 1 (2 when a picture cannot be read or a rectangle is written wrong).
#include <stb_image.h>

#include <cstdio>
#include <memory>
#include <vector>

namespace {

struct Rectangle {
    int left, top, right, bottom;
    bool Holds(int x, int y) const { return x >= left && x < right && y >= top && y < bottom; }
};

struct Picture {
    int width = 0, height = 0;
    std::unique_ptr<unsigned char, decltype(&stbi_image_free)> pixels{nullptr, stbi_image_free};

    explicit Picture(const char* path) {
        int channels = 0;
        pixels.reset(stbi_load(path, &width, &height, &channels, 3));
    }
    const unsigned char* At(int x, int y) const { return pixels.get() + 3 * (static_cast<size_t>(y) * width + x); }
};

bool Masked(const std::vector<Rectangle>& masks, int x, int y) {
    for (const Rectangle& mask : masks)
        if (mask.Holds(x, y)) return true;
    return false;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 3) {
        std::fprintf(stderr, "usage: shot_compare A.png B.png [LEFT,TOP,RIGHT,BOTTOM ...]\n");
        return 2;
    }
    std::vector<Rectangle> masks;
    for (int i = 3; i < argc; ++i) {
        Rectangle r{};
        if (std::sscanf(argv[i], "%d,%d,%d,%d", &r.left, &r.top, &r.right, &r.bottom) != 4) {
            std::fprintf(stderr, "shot_compare: %s is no LEFT,TOP,RIGHT,BOTTOM\n", argv[i]);
            return 2;
        }
        masks.push_back(r);
    }
    const Picture a(argv[1]), b(argv[2]);
    if (!a.pixels || !b.pixels) {
        std::fprintf(stderr, "shot_compare: cannot read %s\n", a.pixels ? argv[2] : argv[1]);
        return 2;
    }
    if (a.width != b.width || a.height != b.height) {
        std::printf("%dx%d against %dx%d\n", a.width, a.height, b.width, b.height);
        return 1;
    }
    for (int y = 0; y < a.height; ++y)
        for (int x = 0; x < a.width; ++x) {
            const unsigned char *p = a.At(x, y), *q = b.At(x, y);
            if ((p[0] != q[0] || p[1] != q[1] || p[2] != q[2]) && !Masked(masks, x, y)) {
                std::printf("pixel (%d, %d) is #%02x%02x%02x against #%02x%02x%02x\n", x, y, p[0], p[1], p[2], q[0],
                            q[1], q[2]);
                return 1;
            }
        }
    return 0;
}
