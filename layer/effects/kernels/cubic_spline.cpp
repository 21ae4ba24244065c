#include "layer/effects/kernels/cubic_spline.h"

#include <cmath>

namespace zent::kernels {

CubicSpline::CubicSpline(const std::vector<double>& values) { SplineBuild(values); }

void CubicSpline::SplineBuild(const std::vector<double>& values) {
    if (values.empty()) return;
    const std::size_t n = values.size() - 1;
    a_ = values;
    b_.assign(n + 1, 0.0);
    c_.assign(n + 1, 0.0);
    d_.assign(n + 1, 0.0);
    w_.assign(n, 0.0);
    for (std::size_t i = 1; i < n; ++i) c_[i] = 3.0 * (a_[i - 1] - 2 * a_[i] + a_[i + 1]);
    for (std::size_t i = 1; i < n; ++i) {
        const double t = 1.0 / (4.0 - w_[i - 1]);
        c_[i] = (c_[i] - c_[i - 1]) * t;
        w_[i] = t;
    }
    c_[n] = 0.0;
    for (std::ptrdiff_t i = static_cast<std::ptrdiff_t>(n) - 1; i >= 1; --i)
        c_[i] = c_[i] - w_[i] * c_[i + 1];
    // Multiplying by the nearest double to 1/3 instead of dividing keeps the old curves bit for bit.
    constexpr double kOneThird = 1.0 / 3.0;
    for (std::size_t i = 0; i < n; ++i) {
        d_[i] = (c_[i + 1] - c_[i]) * kOneThird;
        b_[i] = a_[i + 1] - a_[i] - c_[i] - d_[i];
    }
}

double CubicSpline::SplineEval(double t) const {
    const std::size_t count = a_.size();
    if (count == 0) return 0.0;
    const double whole = std::floor(t);
    // Beyond the last knot the flat piece a[n] holds; before the first, segment 0 extends back.
    std::size_t j = 0;
    if (whole >= static_cast<double>(count))
        j = count - 1;
    else if (whole > 0)
        j = static_cast<std::size_t>(whole);
    const double u = t - static_cast<double>(j);
    return std::fma(std::fma(std::fma(d_[j], u, c_[j]), u, b_[j]), u, a_[j]);
}

}  // namespace zent::kernels
