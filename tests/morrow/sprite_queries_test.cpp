/*
 * Tests the Lua functions that ask whether sprites are loaded, read the opacity at a place in a
 * cell, and hold back painting. The first two only read host sprites painted by the test. The
 * redraw switch is process-wide state that outlives a call.
 */
#include <gtest/gtest.h>

#include "layer/shell/redraw_switch.h"
#include "tests/morrow/morrow_fixture.h"

namespace zent::test {
namespace {

class SpriteQueriesTest : public MorrowTest {
protected:
    void TearDown() override {
        // Turns painting back on with no rectangle set, so a test that held it back does not
        // affect the next.
        morrow::SetPainting(true, {-1, -1, -1, -1});
        MorrowTest::TearDown();
    }
};

TEST_F(SpriteQueriesTest, SpExistWantsEverySpriteLoaded) {
    PlainSprite(3, 2, 2, 0xFFFFFF);
    const struct {
        const char* arguments;
        const char* expected;
    } cases[] = {{"3", "true"}, {"3, 4", "false"}, {"4, 3", "false"}, {"3, 3", "true"}, {"", "true"}, {"-1", "false"}};
    for (const auto& c : cases)
        EXPECT_EQ(LuaValue(std::string("ZTZTspexist(") + c.arguments + ")"), c.expected) << c.arguments;
}

TEST_F(SpriteQueriesTest, GetTransReadsTheMaskOfTheCellInsideItsBounds) {
    // Two 3 x 2 cells; the mask byte encodes the place: 10 x cell + 3 x row + column.
    MaskedSprite(5, 3, 2, 2, [](int, int, int) { return 0x808080u; },
                 [](int x, int y, int cell) { return 10 * cell + 3 * y + x; });
    PlainSprite(6, 4, 3, 0x123456);
    // The result is 255 minus the mask: in cell 1, column 2, row 1 the mask is 10 + 3 + 2 = 15,
    // giving 240. A place or cell outside the sprite gives 0, and a sprite without a mask counts
    // as fully opaque inside its bounds. The cell is 0 when left out.
    const struct {
        const char* arguments;
        int expected;
    } cases[] = {{"5, 0, 0", 255},        {"5, 2, 1", 255 - 5},     {"5, 1, 0, 1", 255 - 11}, {"5, 2, 1, 1", 255 - 15},
                 {"5, 3, 0", 0},          {"5, 0, 2", 0},           {"5, -1, 0", 0},          {"5, 0, 0, 2", 0},
                 {"5, 0, 0, -1", 0},      {"6, 3, 2", 255},         {"6, 4, 0", 0},           {"7, 0, 0", 0},
                 {"", 0}};
    for (const auto& c : cases)
        EXPECT_EQ(LuaValue(std::string("ZTZTgettrans(") + c.arguments + ")"), std::to_string(c.expected)) << c.arguments;
}

TEST_F(SpriteQueriesTest, SetRedrawHoldsBackTheWholeWindowOrOneRectangle) {
    Lua("ZTZTsetredraw(false)");
    EXPECT_FALSE(morrow::Redraw().paintingOn);
    EXPECT_TRUE(morrow::PaintSuppressedAt(500, 500));

    Lua("ZTZTsetredraw(false, 0, 0, 100, 100)");
    EXPECT_TRUE(morrow::PaintSuppressedAt(99, 0));
    EXPECT_FALSE(morrow::PaintSuppressedAt(100, 50)) << "right and bottom lie outside";

    // Painting is still off from the call above, so a value wrongly read as true would show here.
    Lua("ZTZTsetredraw(1) ZTZTsetredraw(nil)");
    EXPECT_FALSE(morrow::Redraw().paintingOn) << "a first argument that is not a boolean changes nothing";

    Lua("ZTZTsetredraw(true)");
    EXPECT_TRUE(morrow::Redraw().paintingOn);
    EXPECT_FALSE(morrow::PaintSuppressedAt(0, 0));
}

}  // namespace
}  // namespace zent::test
