// Effects of the chain that hand one kernel a number read from the argument text.
#include <algorithm>
#include <cstring>
#include <vector>

#include "layer/effects/chain_effects.h"
#include "layer/effects/effect_keywords.h"
#include "layer/effects/kernels/blur.h"
#include "layer/effects/kernels/levels_palettes.h"

namespace zent::morrow {
namespace {

// The picture before a filter pass: the cell alone for a sprite, the whole screen otherwise.
struct CellCopy {
  std::vector<uint8_t> bytes;
  kernels::WorkImage image;
};

CellCopy TakeCellCopy(const EffectRun& run) {
  CellCopy copy;
  if (run.context != nullptr) {
    const int32_t stride = kernels::Stride24(run.width);
    copy.bytes.assign(static_cast<std::size_t>(stride) * run.height + 1, 0);
    kernels::RowCopyKernel(copy.bytes.data(), stride, run.cellLeft, run.stride, run.height,
                           run.width * 3, run.pixels);
    copy.image = {copy.bytes.data(), stride, run.cellLeft};
  } else {
    copy.bytes.assign(run.ImageBytes() + 1, 0);
    std::memcpy(copy.bytes.data(), run.pixels, run.ImageBytes());
    copy.image = {copy.bytes.data(), run.stride, 0};
  }
  return copy;
}

}  // namespace

void RunBlur(EffectRun& run) {
  const int32_t radius = LeadingNumber(run.args, 3);
  const CellCopy copy = TakeCellCopy(run);
  kernels::FilterTarget target = run.Filter();
  // The window stops at the area's right edge, never left of the pixels being blurred.
  target.cell.cellRight =
      std::max(std::min(run.cellRight, run.area.lastColumn), run.working.lastColumn);
  kernels::BoxBlurKernel(target, copy.image, radius);
}

void RunInvert(EffectRun& run) { kernels::InvertKernel(run.Frame()); }

void RunGamma(EffectRun& run) {
  const int32_t percent = std::stoi(run.args);  // no default: an empty text fails this slot
  kernels::GammaKernel(run.Frame(), static_cast<float>(percent));
}

}  // namespace zent::morrow
