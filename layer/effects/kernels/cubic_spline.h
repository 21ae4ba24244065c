#pragma once

#include <vector>

namespace zent::kernels {

// Natural cubic spline through values at the knots 0, 1, 2, ... (unit spacing, so no knot
// positions are kept). Read-only once built.
class CubicSpline {
public:
    explicit CubicSpline(const std::vector<double>& values);

    double SplineEval(double t) const;

private:
    void SplineBuild(const std::vector<double>& values);

    std::vector<double> a_;
    std::vector<double> b_;
    std::vector<double> c_;
    std::vector<double> d_;
    std::vector<double> w_;
};

}  // namespace zent::kernels
