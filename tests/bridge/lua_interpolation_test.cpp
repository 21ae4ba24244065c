/*
 * Runs Lua's linear and spline interpolation functions through the bridge and compares their
 * values and error texts. The fixture's helper turns a Lua expression into a C++ double by way of
 * a global variable, while failing calls are judged by the message that LuaErrorOf returns. The
 * spline tests first store points under a slot number with ZTDefSpline and then evaluate that slot
 * with ZTSpline, so the definition must come first in each of them.
 */
#include <string>

#include "tests/bridge/lua_fixture.h"

namespace zent::test {
namespace {

class LuaInterpolationTest : public LuaFixture {
protected:
    // The value of a Lua expression that must give a number.
    static double Number(const std::string& utf8Expression) {
        // The chunk returns nothing to C++; it leaves its value in a global that the next call of
        // this helper overwrites.
        Lua("zt_test_number = " + utf8Expression);
        const LuaBridgeEntries& zl = LuaEntries();
        LuaStateHandle L = zl.getL();
        zl.getglobal(L, "zt_test_number");
        // EXPECT rather than ASSERT, because ASSERT needs a function returning void. After a value
        // that is no number the test therefore goes on, with 0 from tonumber.
        EXPECT_TRUE(zl.isnumber(L, -1)) << utf8Expression;
        const double value = zl.tonumber(L, -1);
        // Index -2 drops just the value pushed by getglobal, so repeated calls do not pile up
        // values on the Lua stack.
        zl.settop(L, -2);
        return value;
    }
};

struct ErrorCase {
    const char* call;
    const char* message;
};

TEST_F(LuaInterpolationTest, WrongArgumentsRaiseTheFunctionsOwnText) {
    const ErrorCase cases[] = {
        {"ZTLinear(0, 0, 1, 1)", "ZTLinearの引数が間違っています。y=L1(x0,y0,x1,y1,x)"},
        {"ZTLinear(0, 0, 1, {}, 1)", "ZTLinearの引数が間違っています。y=L1(x0,y0,x1,y1,x)"},
        {"ZTDefSpline(0, {0, 1}, 5)", "ZTDefSplineの引数が間違っています。ZTDefSpline(num,xarray,yarray)"},
        {"ZTDefSpline({}, {0, 1}, {0, 1})", "ZTDefSplineの引数が間違っています。ZTDefSpline(num,xarray,yarray)"},
        {"ZTSpline(0)", "ZTSplineの引数が間違っています。y=ZTSpline(num,x)"},
        {"ZTSpline('a', 1)", "ZTSplineの引数が間違っています。y=ZTSpline(num,x)"},
    };
    for (const ErrorCase& c : cases) EXPECT_EQ(LuaErrorOf(c.call), c.message) << c.call;
}

// The arguments are pasted into the call as Lua source. The linear test puts all five numbers
// there, the spline tests only x.
struct LinearCase {
    const char* arguments;
    double expected;
};

TEST_F(LuaInterpolationTest, LinearGoesThroughBothPointsAndExtrapolates) {
    const LinearCase cases[] = {
        {"0, 5, 0, 5, 9", 5},  // equal y wins over equal x
        {"0, 0, 10, 100, 20", 200}, {"0, 0, 10, 100, 5", 50}, {"10, 100, 0, 0, -10", -100},
        {"2, 1, 4, 2, 2", 1},       {"2, 1, 4, 2, 4", 2},
    };
    for (const LinearCase& c : cases)
        EXPECT_DOUBLE_EQ(Number("ZTLinear(" + std::string(c.arguments) + ")"), c.expected) << c.arguments;
    // Both points have x = 1 but different y, so no line y(x) runs through them; with equal y the
    // same x is accepted.
    EXPECT_EQ(LuaErrorOf("ZTLinear(1, 0, 1, 2, 1)"), "線形補間に失敗しました。不正な値を指定しています。");
}

TEST_F(LuaInterpolationTest, SplineThroughThreePointsBendsLikeTheNaturalCubic) {
    // select('#', ...) counts the returned values, which shows that the definition returns none at
    // all, not even nil.
    Lua("zt_results = select('#', ZTDefSpline(7, {0, 1, 2}, {0, 1, 0}))");
    EXPECT_EQ(GlobalText("zt_results"), "0");
    // With second derivative 0 at both ends, the middle point gets 4 * M = 6 * (0 - 2 + 0), so M =
    // -3. At 0.5 that gives 1.5 * 0.5 - 0.5 * 0.125 = 0.6875, and 1.5 mirrors it.
    EXPECT_DOUBLE_EQ(Number("ZTSpline(7, 0.5)"), 0.6875);
    EXPECT_DOUBLE_EQ(Number("ZTSpline(7, 1.5)"), 0.6875);
    for (const LinearCase& c : {LinearCase{"0", 0}, LinearCase{"1", 1}, LinearCase{"2", 0}})
        EXPECT_DOUBLE_EQ(Number("ZTSpline(7, " + std::string(c.arguments) + ")"), c.expected) << c.arguments;
}

// Uneven steps exercise the elimination; the values come from an exact solution of the
// natural spline's equations.
TEST_F(LuaInterpolationTest, SplineOverUnevenPointsMatchesTheExactNaturalSpline) {
    Lua("ZTDefSpline(8, {0, 1, 3, 4, 7}, {0, 2, 1, 4, 0})");
    // The steps are 1, 2, 1 and 3. The second derivatives at x = 1 and x = 3 come out as -4.372
    // and 5.616, so the middle of that step is 1.5 - (5.616 - 4.372) / 4 = 1.189.
    const LinearCase cases[] = {
        {"0.5", 5093.0 / 4000},
        {"2", 1189.0 / 1000},
        {"3.5", 599.0 / 250},
        {"5.25", 66451.0 / 14400},
        {"6.9", 372053.0 / 1125000},
        {"4", 4},
        {"7", 0},
    };
    for (const LinearCase& c : cases)
        EXPECT_NEAR(Number("ZTSpline(8, " + std::string(c.arguments) + ")"), c.expected, 1e-12) << c.arguments;
}

TEST_F(LuaInterpolationTest, DefSplineTakesPairsUntilEitherArrayEndsAndAtMost32) {
    Lua("ZTDefSpline(3, {0, 1, 2}, {0, 1})");  // two points: a straight line
    EXPECT_DOUBLE_EQ(Number("ZTSpline(3, 0.25)"), 0.25);
    EXPECT_EQ(LuaErrorOf("ZTSpline(3, 1.5)"), "ZTSpline：求めたいxが範囲外です。");

    Lua("ZTDefSpline(4, {0, 1, 'x', 3}, {0, 3, 5, 7})");  // stops at the element that is no number
    EXPECT_DOUBLE_EQ(Number("ZTSpline(4, 0.5)"), 1.5);
    EXPECT_EQ(LuaErrorOf("ZTSpline(4, 2)"), "ZTSpline：求めたいxが範囲外です。");

    // Of the 40 pairs only the first 32 are kept, so 32 is the last valid x and 32.5 is out of
    // range although the array goes on.
    Lua("local x, y = {}, {} for i = 1, 40 do x[i] = i y[i] = i * i end ZTDefSpline(5, x, y)");
    EXPECT_DOUBLE_EQ(Number("ZTSpline(5, 32)"), 1024);
    EXPECT_EQ(LuaErrorOf("ZTSpline(5, 32.5)"), "ZTSpline：求めたいxが範囲外です。");
}

TEST_F(LuaInterpolationTest, SlotNumbersAreTruncatedAndChecked) {
    const std::string slotError = "ZTDefSplineの第一引数（スプライン関数番号）は0～255です。";
    for (const char* number : {"256", "-1", "1e10", "0/0"})
        EXPECT_EQ(LuaErrorOf("ZTDefSpline(" + std::string(number) + ", {0, 1}, {0, 1})"), slotError) << number;
    // The fraction is cut towards zero before the range check: 255.9 becomes 255 and -0.5 becomes
    // 0, both valid slots.
    Lua("ZTDefSpline(255.9, {0, 1}, {0, 10})");
    EXPECT_DOUBLE_EQ(Number("ZTSpline(255, 0.5)"), 5);
    Lua("ZTDefSpline(-0.5, {0, 1}, {0, 20})");
    EXPECT_DOUBLE_EQ(Number("ZTSpline(0, 0.5)"), 10);
}

TEST_F(LuaInterpolationTest, AFailedDefinitionLeavesTheSlotAsItWas) {
    Lua("ZTDefSpline(9, {0, 2}, {0, 4})");
    EXPECT_EQ(LuaErrorOf("ZTDefSpline(9, {0}, {5})"), "ZTDefSpline:スプライン補間には２点以上の点を与えてください。");
    EXPECT_EQ(LuaErrorOf("ZTDefSpline(9, {}, {})"), "ZTDefSpline:スプライン補間には２点以上の点を与えてください。");
    EXPECT_DOUBLE_EQ(Number("ZTSpline(9, 1)"), 2);
}

// The order of the points is looked at only as far as the scan goes before an exact hit.
TEST_F(LuaInterpolationTest, UnsortedPointsAreReportedWhenTheScanReachesThem) {
    const std::string unsorted = "ZTSpline:xarrayは同じ値を含まない、小さい順にソートされた配列でなければなりません。";
    Lua("ZTDefSpline(10, {0, 2, 1, 3}, {5, 6, 7, 8})");
    // The scan meets x = 2 at the second point and stops before it sees the smaller 1 behind it.
    EXPECT_DOUBLE_EQ(Number("ZTSpline(10, 2)"), 6);
    EXPECT_EQ(LuaErrorOf("ZTSpline(10, 0.5)"), unsorted);
    // x = 1 is in the array, but the step down from 2 to 1 is noticed before the match.
    EXPECT_EQ(LuaErrorOf("ZTSpline(10, 1)"), unsorted);
    Lua("ZTDefSpline(11, {0, 1, 1, 2}, {0, 1, 1, 0})");
    EXPECT_EQ(LuaErrorOf("ZTSpline(11, 1.5)"), unsorted);
    // An x below the first point is refused before the scan gets to the repeated 1.
    EXPECT_EQ(LuaErrorOf("ZTSpline(11, -0.1)"), "ZTSpline：求めたいxが範囲外です。");
}

TEST_F(LuaInterpolationTest, ASplineNeverDefinedOrOutsideTheSlotsIsAnError) {
    // No test here defines slot 200, and that must stay so for this message to appear.
    EXPECT_EQ(LuaErrorOf("ZTSpline(200, 0)"), "ZTSpline:スプライン関数200は定義されていません。");
    EXPECT_EQ(LuaErrorOf("ZTSpline(256, 0)"), "ZTSplineの第一引数（スプライン関数番号）は0～255です。");
    EXPECT_EQ(LuaErrorOf("ZTSpline(-1, 0)"), "ZTSplineの第一引数（スプライン関数番号）は0～255です。");
}

}  // namespace
}  // namespace zent::test
