#pragma once
// OpenCV's Gaussian blur as the speed reference of our own: only where a developer has OpenCV
// installed (ZENT_BENCH_OPENCV), since the build needs it nowhere else.
#ifdef ZENT_BENCH_OPENCV
#include <opencv2/core.hpp>
#include <opencv2/imgproc.hpp>

#include <cmath>
#include <cstdint>
#include <vector>

#include "layer/effects/kernels/blur.h"
#include "layer/effects/kernels/kernel_conventions.h"

namespace bench {

// The blur of a 24-bit picture with the same 2r + 1 = 9 taps as the engine's default, its
// sigma the spread of the weight profile: only a speed reference, its bytes differ from ours.
class OpenCvGaussBlur {
public:
    OpenCvGaussBlur(uint8_t* pixels, int32_t width, int32_t height)
        : source_(height, width, CV_8UC3, pixels, zent::kernels::Stride24(width)), result_(height, width, CV_8UC3) {
        const std::vector<float> weights = zent::kernels::GaussWeights(4);
        double sum = 0.0, spread = 0.0;
        for (int32_t k = -4; k <= 4; ++k) {
            sum += weights[4 + k];
            spread += weights[4 + k] * k * k;
        }
        sigma_ = std::sqrt(spread / sum);
    }
    void operator()() { cv::GaussianBlur(source_, result_, cv::Size(9, 9), sigma_, sigma_, cv::BORDER_REFLECT_101); }

private:
    cv::Mat source_;
    cv::Mat result_;
    double sigma_ = 0.0;
};

// Our 0 (every core) is OpenCV's -1; one thread is one thread in both.
inline void SetOpenCvThreadCount(int64_t threads) { cv::setNumThreads(threads == 0 ? -1 : static_cast<int>(threads)); }

}  // namespace bench
#endif
