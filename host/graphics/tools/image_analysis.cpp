/*
 * Shows a picture and measures how much its neighbouring pixel values differ. GrpTest loads the
 * tag's picture, brings it to 24 bits, presents it, then passes the same copy to
 * ChannelDifferences and the counts on to DifferenceReport. Those two share one convention: a
 * difference is stored at its value plus kLargestDifference.
 */
#include "host/graphics/tools/image_analysis.h"

#include "host/core/engine/fatal_error.h"
#include "host/graphics/surfaces/image_loader.h"
#include "host/graphics/tools/bitmap_tools.h"
#include "host/graphics/transitions/window_picture.h"
#include "platform/system/files.h"
#include "platform/system/sjis_text.h"

namespace zent {
namespace {

// The picture goes to the window at the size the tool was made for, over what shows now.
constexpr int kShownWidth = 640;
constexpr int kShownHeight = 480;

void ShowOverScreen(const DIBSurface& picture) {
    DIBSurface& frame = WindowFrameFromScreen();
    SurfaceBltFrom(frame, 0, 0, kShownWidth, kShownHeight, picture, 0, 0);
    PresentPicture(frame);
}

}  // namespace

DifferenceHistogram ChannelDifferences(const DIBSurface& picture) {
    DifferenceHistogram histogram{};
    const DIBDescriptor& d = picture.desc;
    // DIB rows are padded to a multiple of 4 bytes (5 pixels take 15 bytes but occupy 16), so each
    // row start is computed from the stride.
    const size_t stride = static_cast<size_t>(DibStride(24, d.width));
    for (int channel = 0; channel < 3; ++channel) {
        // Reset for each channel but not for each row: the first pixel of a row is compared with
        // the last pixel of the row stored before it.
        int previous = 0;
        for (int row = 0; row < d.height; ++row) {
            const uint8_t* pixel = d.bits + stride * static_cast<size_t>(row) + channel;
            for (int x = 0; x < d.width; ++x, pixel += 3) {
                // A 7 after a 10 counts at 7 - 10 + 255 = 252. Byte values keep the index within 0
                // to 510, exactly the array's range.
                ++histogram[static_cast<size_t>(*pixel - previous + kLargestDifference)];
                previous = *pixel;
            }
        }
    }
    return histogram;
}

std::string DifferenceReport(std::string_view tag, const DifferenceHistogram& histogram) {
    std::string report = Format(SJ("\"%s\" 解析結果\n").c_str(), std::string(tag).c_str());
    for (int difference = -kLargestDifference; difference <= kLargestDifference; ++difference) {
        const int64_t count = histogram[static_cast<size_t>(difference + kLargestDifference)];
        if (count) report += Format("%d = %lld\n", difference, static_cast<long long>(count));
    }
    return report;
}

void GrpTest(std::string_view tag) {
    DIBSurface loaded;
    LoadSurfaceImage(loaded, tag);
    DIBSurface picture;
    // Without a picture the window stays as it is and no report is written.
    if (!CopyAs24Bit(loaded, picture)) return;
    ShowOverScreen(picture);
    platform::WriteFileAtomic("out.txt", DifferenceReport(tag, ChannelDifferences(picture)));
}

}  // namespace zent
