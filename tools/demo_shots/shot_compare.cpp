// shot_compare A.png B.png [LEFT,TOP,RIGHT,BOTTOM ...]
// Exits 0 when the two pictures have the same size and the same pixels outside the rectangles
// given (left and top inside, right and bottom outside); otherwise says where they first differ
// and exits 1 (2 when a picture cannot be read or a rectangle is written wrong).
#include <cstdio>
#include <vector>

#include "tests/e2e/shot.h"

namespace {

struct Rectangle {
    int left, top, right, bottom;
    bool Holds(int x, int y) const { return x >= left && x < right && y >= top && y < bottom; }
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
    const e2e::ShotPicture a(argv[1]), b(argv[2]);
    if (!a.Loaded() || !b.Loaded()) {
        std::fprintf(stderr, "shot_compare: cannot read %s\n", a.Loaded() ? argv[2] : argv[1]);
        return 2;
    }
    if (a.Width() != b.Width() || a.Height() != b.Height()) {
        std::printf("%dx%d against %dx%d\n", a.Width(), a.Height(), b.Width(), b.Height());
        return 1;
    }
    for (int y = 0; y < a.Height(); ++y)
        for (int x = 0; x < a.Width(); ++x) {
            const uint32_t p = a.Rgb(x, y), q = b.Rgb(x, y);
            if (p != q && !Masked(masks, x, y)) {
                std::printf("pixel (%d, %d) is #%06x against #%06x\n", x, y, p, q);
                return 1;
            }
        }
    return 0;
}
