/*
 * Gives Lua straight-line interpolation and natural cubic splines. A definition reads its points
 * from two Lua tables into a local slot, solves for the curvature at each point and only then
 * copies the slot into a table shared by later calls. An evaluation fetches a defined slot, checks
 * that x lies in its range, and returns either the y of a point it hits exactly or the value of
 * the cubic between two neighbours. Points must ascend in x, which is checked when a value is
 * asked for and not at the definition.
 */
#include "host/bridge/lua_api_interpolation.h"

#include <array>
#include <cmath>
#include <optional>
#include <string>

#include "platform/system/sjis_text.h"

namespace zent {
namespace {

constexpr int kSplineSlotCount = 256;
constexpr int kMaxSplinePoints = 32;

// Points 0 to count - 1 are in use. ZTDefSpline stores no slot with fewer than two, so a defined
// slot has at least one segment.
struct SplineSlot {
    int count = 0;  // 0 = never defined
    std::array<double, kMaxSplinePoints> x{};
    std::array<double, kMaxSplinePoints> y{};
    std::array<double, kMaxSplinePoints> z{};  // a sixth of the second derivative at each point
};

struct SplineTable {
    std::array<SplineSlot, kSplineSlotCount> slots{};
};

SplineTable& Splines() {
    static SplineTable table;
    return table;
}

double NumberArgument(LuaStateHandle L, int index) { return LuaEntries().tonumber(L, index); }

int ReturnNumber(LuaStateHandle L, double value) {
    LuaEntries().settop(L, 0);
    LuaEntries().pushnumber(L, value);
    return 1;
}

// x may lie outside x0..x1, which extends the line. For (0,10), (4,30) and x = 1 the two terms are
// 7.5 and 7.5, giving 15.
int ZTLinear(LuaStateHandle L) {
    CheckLuaArguments(L, {LuaArg::Number, LuaArg::Number, LuaArg::Number, LuaArg::Number, LuaArg::Number}, "ZTLinear",
                      "y=L1(x0,y0,x1,y1,x)");
    const double x0 = NumberArgument(L, 1), y0 = NumberArgument(L, 2);
    const double x1 = NumberArgument(L, 3), y1 = NumberArgument(L, 4), x = NumberArgument(L, 5);
    // Comes before the x test, so two points with the same x are an error only when their y
    // differ.
    if (y0 == y1) return ReturnNumber(L, y0);
    if (x0 == x1) RaiseLuaError(L, SJ("線形補間に失敗しました。不正な値を指定しています。"));
    return ReturnNumber(L, y0 * (x - x1) / (x0 - x1) + y1 * (x - x0) / (x1 - x0));
}

// Solves the tridiagonal system of the natural spline (zero curvature at both ends).
void SolveSecondDerivatives(SplineSlot& slot) {
    const int n = slot.count;
    const auto& x = slot.x;
    const auto& y = slot.y;
    slot.z.fill(0);
    // Two points leave z all zero, which makes the curve a straight line.
    if (n < 3) return;
    std::array<double, kMaxSplinePoints> h{}, s{}, d{}, r{};
    for (int i = 0; i < n - 1; ++i) {
        h[i] = x[i + 1] - x[i];
        // Equal neighbouring x divide by zero here; ZTSpline raises its order error before it
        // would use the resulting z.
        s[i] = (y[i + 1] - y[i]) / h[i];
    }
    d[1] = 2 * (x[2] - x[0]);
    r[1] = s[1] - s[0];
    // Forward elimination: each row loses its term below the diagonal, leaving d as the diagonal
    // and r as the right-hand side.
    for (int i = 1; i <= n - 3; ++i) {
        const double w = h[i] / d[i];
        r[i + 1] = (s[i + 1] - s[i]) - w * r[i];
        d[i + 1] = 2 * (x[i + 2] - x[i]) - w * h[i];
    }
    // Back substitution from the last inner point. For (0,0), (1,1), (2,0): d[1] = 4, r[1] = -1 -
    // 1 = -2, so z[1] = -0.5.
    for (int i = n - 2; i >= 1; --i) slot.z[i] = (r[i] - h[i] * slot.z[i + 1]) / d[i];
}

// table[key] for the table argument at `tableIndex`, when it is a number.
bool FetchArrayNumber(LuaStateHandle L, int tableIndex, int key, double& value) {
    const LuaBridgeEntries& zl = LuaEntries();
    zl.pushinteger(L, key);
    // tableIndex must be an absolute index: the key just pushed would shift a negative one.
    zl.gettable(L, tableIndex);
    const bool isNumber = zl.isnumber(L, -1) != 0;
    if (isNumber) value = zl.tonumber(L, -1);
    zl.pop(L, 1);  // a C function may only count on 20 free stack places: keep none
    return isNumber;
}

// The (x, y) pairs of the two arrays, up to the first element missing from either.
SplineSlot ReadSplinePoints(LuaStateHandle L) {
    SplineSlot slot;
    // Points after the 32nd are left unread without an error.
    while (slot.count < kMaxSplinePoints) {
        double x = 0, y = 0;
        // Lua arrays start at 1, hence count + 1. An x without its y is dropped: five x and three
        // y give three points.
        if (!FetchArrayNumber(L, 2, slot.count + 1, x) || !FetchArrayNumber(L, 3, slot.count + 1, y)) break;
        slot.x[slot.count] = x;
        slot.y[slot.count] = y;
        ++slot.count;
    }
    return slot;
}

int ZTDefSpline(LuaStateHandle L) {
    CheckLuaArguments(L, {LuaArg::Number, LuaArg::Table, LuaArg::Table}, "ZTDefSpline",
                      "ZTDefSpline(num,xarray,yarray)");
    const double number = std::trunc(NumberArgument(L, 1));
    // Written as a negated range so that NaN is refused as well, and tested before the cast to an
    // index. Truncation comes first, so 255.9 means slot 255.
    if (!(number >= 0 && number < kSplineSlotCount))
        RaiseLuaError(L, SJ("ZTDefSplineの第一引数（スプライン関数番号）は0～255です。"));
    SplineSlot slot = ReadSplinePoints(L);
    if (slot.count < 2) RaiseLuaError(L, SJ("ZTDefSpline:スプライン補間には２点以上の点を与えてください。"));
    SolveSecondDerivatives(slot);
    // Stored last, so a definition that fails leaves the slot's former spline in place.
    Splines().slots[static_cast<size_t>(number)] = slot;
    return ReturnNothing(L);
}

const SplineSlot& DefinedSlot(LuaStateHandle L, int32_t number) {
    if (number < 0 || number >= kSplineSlotCount)
        RaiseLuaError(L, SJ("ZTSplineの第一引数（スプライン関数番号）は0～255です。"));
    const SplineSlot& slot = Splines().slots[static_cast<size_t>(number)];
    if (slot.count == 0)
        RaiseLuaError(L, SJ("ZTSpline:スプライン関数") + std::to_string(number) + SJ("は定義されていません。"));
    return slot;
}

// An exact hit on a point is its y; the order of the points is checked only up to that hit.
std::optional<double> ControlPointValue(LuaStateHandle L, const SplineSlot& slot, double x) {
    for (int i = 0; i < slot.count; ++i) {
        if (x == slot.x[i]) return slot.y[i];
        if (i < slot.count - 1 && slot.x[i] >= slot.x[i + 1])
            RaiseLuaError(L, SJ("ZTSpline:xarrayは同じ値を含まない、小さい順にソートされた配列でなければなりません。"));
    }
    // Getting here means every neighbouring pair was compared, so the x ascend strictly, as the
    // binary search in SegmentOf needs.
    return std::nullopt;
}

// Finds the first point not below x and returns the one to its left. With points at 0, 1, 2, 3 and
// x = 1.5 the search ends at 2 and gives segment 1.
int SegmentOf(const SplineSlot& slot, double x) {
    int lo = 0, hi = slot.count - 1;
    while (lo < hi) {
        const int mid = (lo + hi) / 2;
        if (x > slot.x[mid])
            lo = mid + 1;
        else
            hi = mid;
    }
    return lo > 0 ? lo - 1 : 0;
}

// Evaluates the segment's cubic in t, the distance from its left point. For (0,0), (1,1), (2,0)
// and x = 0.5: b = 1.5, c = 0, e = -0.5, giving 0.6875.
double SplineValueAt(const SplineSlot& slot, double x) {
    const int i = SegmentOf(slot, x);
    const double h = slot.x[i + 1] - slot.x[i];
    const double t = x - slot.x[i];
    const double b = (slot.y[i + 1] - slot.y[i]) / h - h * (2 * slot.z[i] + slot.z[i + 1]);
    const double c = 3 * slot.z[i];
    const double e = (slot.z[i + 1] - slot.z[i]) / h;
    return slot.y[i] + t * (b + t * (c + t * e));
}

int ZTSpline(LuaStateHandle L) {
    CheckLuaArguments(L, {LuaArg::Number, LuaArg::Number}, "ZTSpline", "y=ZTSpline(num,x)");
    const SplineSlot& slot = DefinedSlot(L, LuaIntegerArgument(L, 1));
    const double x = NumberArgument(L, 2);
    // Looks at the end points only and runs before the order check, so unsorted points can be
    // reported as out of range: with 3, 1, 2 every x is refused here.
    if (x < slot.x[0] || x > slot.x[slot.count - 1]) RaiseLuaError(L, SJ("ZTSpline：求めたいxが範囲外です。"));
    if (std::optional<double> exact = ControlPointValue(L, slot, x)) return ReturnNumber(L, *exact);
    return ReturnNumber(L, SplineValueAt(slot, x));
}

constexpr LuaFunctionRow kRows[] = {
    {"ZTLinear", LuaEntry<ZTLinear>},
    {"ZTDefSpline", LuaEntry<ZTDefSpline>},
    {"ZTSpline", LuaEntry<ZTSpline>},
};

}  // namespace

std::span<const LuaFunctionRow> LuaInterpolationFunctions() { return kRows; }

}  // namespace zent
