// The generator and colour kernels' frame over a test image.
#pragma once

#include <functional>
#include <vector>

#include "layer/effects/kernels/kernel_frame.h"
#include "tests/kernels/kernel_test_image.h"

namespace zent::kernels::testing {

// The whole cell as clip and area rectangle.
inline KernelFrame FrameOf(TestImage& image, float strength = 1.0f) {
    KernelFrame frame;
    frame.pixels = image.bytes.data();
    frame.stride = image.stride;
    frame.areaMask = image.areaMask.data();
    frame.width = image.cellWidth;
    frame.height = image.height;
    frame.clip = image.Cell();
    frame.area = image.Cell();
    frame.strength = strength;
    return frame;
}

// Large enough that the frame walks share the image out among four threads.
constexpr int32_t kSharedWidth = 128;
constexpr int32_t kSharedHeight = 96;

// The bytes a kernel leaves in a noisy image when run on the given number of threads.
inline std::vector<uint8_t> BytesAfter(int32_t threads, int32_t width, int32_t height,
                                       const std::function<void(TestImage&)>& run) {
    TestImage image(width, height);
    image.FillRandom(77);
    ThreadCountScope scope(threads);
    run(image);
    return image.bytes;
}

}  // namespace zent::kernels::testing
