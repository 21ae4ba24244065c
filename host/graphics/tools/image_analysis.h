#pragma once
#include <array>
#include <cstdint>
#include <string>
#include <string_view>

#include "host/graphics/surfaces/dib_surface.h"

// `grptest`: how well a picture suits delta coding, judged by the differences between
// neighbouring pixel values.

namespace zent {

constexpr int kLargestDifference = 255;
// Counts of the differences -255 to 255, at [difference + 255].
using DifferenceHistogram = std::array<int64_t, 2 * kLargestDifference + 1>;

// Every pixel of a 24-bit picture in storage order (bottom row first), one channel after the
// other: each value minus the one before it in the same channel, the channel's first against 0.
DifferenceHistogram ChannelDifferences(const DIBSurface& picture);

// The "out.txt" report: a title line with the tag, then "difference = count" for every
// difference that occurs.
std::string DifferenceReport(std::string_view tag, const DifferenceHistogram& histogram);

// Shows the tag's picture in the window and writes its report to "out.txt".
void GrpTest(std::string_view tag);

}  // namespace zent
