// Small 24-bit images for the kernel tests, laid out as the host hands them over.
#pragma once

#include <cstdint>
#include <vector>

#include "layer/effects/kernels/filter_frame.h"
#include "layer/effects/kernels/kernel_conventions.h"

namespace zent::kernels::testing {

// Pixels are blue, green, red bytes in padded rows, bottom row first; with a mask, its columns
// follow the cell's in the same row. The views handed out point into the vectors here or into the
// caller's storage, so these must outlive them.
struct TestImage {
  int32_t cellWidth;
  int32_t height;
  bool hasMask;
  // Declared before bytes and areaMask because members are initialised in declaration order and
  // bytes is sized from it.
  int32_t stride;
  std::vector<uint8_t> bytes;
  std::vector<uint8_t> areaMask;

  TestImage(int32_t w, int32_t h, bool mask = false)
      : cellWidth(w), height(h), hasMask(mask), stride(Stride24(mask ? 2 * w : w)),
        bytes(static_cast<std::size_t>(stride) * h, 0), areaMask(bytes.size() + 1, 0) {}

  uint8_t* At(int32_t x, int32_t y) { return bytes.data() + PixelOffset(x, y, stride); }
  // Only for images made with a mask; otherwise the offset leads past the cell's own columns.
  uint8_t& Mask(int32_t x, int32_t y) { return At(x, y)[MaskOffset(cellWidth)]; }
  // Marks just the first byte, the one IsAreaLocked looks at.
  void Lock(int32_t x, int32_t y) { areaMask[PixelOffset(x, y, stride)] = 1; }

  void Set(int32_t x, int32_t y, uint8_t b, uint8_t g, uint8_t r) {
    uint8_t* p = At(x, y);
    p[0] = b;
    p[1] = g;
    p[2] = r;
  }
  void Fill(uint8_t b, uint8_t g, uint8_t r) {
    for (int32_t y = 0; y < height; ++y)
      for (int32_t x = 0; x < cellWidth; ++x) Set(x, y, b, g, r);
  }
  void FillMask(uint8_t m) {
    for (int32_t y = 0; y < height; ++y)
      for (int32_t x = 0; x < cellWidth; ++x) Mask(x, y) = m;
  }
  // Repeatable noise from the engine's generator.
  void FillRandom(uint32_t seed) {
    // Fills padding and mask bytes too. The state wraps at 2^32 and the byte comes from bits 16 to
    // 23: seed 0 steps to 2531011, whose byte is 38.
    for (auto& byte : bytes) {
      seed = seed * 214013u + 2531011u;
      byte = static_cast<uint8_t>((seed >> 16) & 0xFF);
    }
  }
  std::vector<uint8_t> Pixel(int32_t x, int32_t y) {
    const uint8_t* p = At(x, y);
    return {p[0], p[1], p[2]};
  }

  ClipRect Cell() const { return {0, cellWidth - 1, 0, height - 1}; }
  FilterTarget Target(float strength = 1.0f) {
    return {bytes.data(), stride, areaMask.data(), {0, cellWidth - 1, height}, Cell(), strength};
  }
  // A copy laid out like the target.
  WorkImage FullCopy(std::vector<uint8_t>& storage) const {
    // Overwrites storage, so a view taken from it earlier no longer shows the old pixels.
    storage = bytes;
    return {storage.data(), stride, 0};
  }
  // The compact copy of the cell's colour columns.
  WorkImage CellCopy(std::vector<uint8_t>& storage) const {
    // Mask columns are left out, so the copy of a masked image has a shorter stride than the image
    // itself.
    const int32_t copyStride = Stride24(cellWidth);
    storage.assign(static_cast<std::size_t>(copyStride) * height + 1, 0);
    for (int32_t y = 0; y < height; ++y)
      for (int32_t i = 0; i < cellWidth * 3; ++i)
        storage[static_cast<std::size_t>(y) * copyStride + i] = bytes[static_cast<std::size_t>(y) * stride + i];
    return {storage.data(), copyStride, 0};
  }
};

// Pins the kernels' thread count for one scope.
class ThreadCountScope {
 public:
  explicit ThreadCountScope(int32_t threads) { SetKernelThreadCount(threads); }
  // Sets 0 and not the previous count, so an inner scope also ends the outer one's setting.
  ~ThreadCountScope() { SetKernelThreadCount(0); }
  ThreadCountScope(const ThreadCountScope&) = delete;
  ThreadCountScope& operator=(const ThreadCountScope&) = delete;
};

}  // namespace zent::kernels::testing
