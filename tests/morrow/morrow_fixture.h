#pragma once
// The effects plug-in's code bound to the real host and Lua bridge inside the test program, as
// the plug-in binds them inside the engine, with its Lua functions registered under their
// export names and host sprites painted by the tests.
#include <cstdio>
#include <functional>
#include <string>

#include "host/core/engine/app_context.h"
#include "host/graphics/composition/composition_state.h"
#include "host/graphics/composition/screen.h"
#include "host/graphics/surfaces/sprite_tables.h"
#include "layer/shell/morrow_exports.h"
#include "layer/shell/plugin_bindings.h"
#include "tests/bridge/lua_fixture.h"
#include "tests/graphics/composition_fixtures.h"

namespace zent::test {

class MorrowTest : public LuaFixture {
protected:
    static constexpr int kScreenWidth = 16, kScreenHeight = 12;

    void SetUp() override {
        LuaFixture::SetUp();
        Screen().width = kScreenWidth;
        Screen().height = kScreenHeight;
        RecreateScreenSurfaces();
        ASSERT_TRUE(morrow::EnsureInitialized()) << "the host's exports and ztlua.so must be found";
        RegisterExports();
    }

    void TearDown() override {
        for (int n = 0; n < 10; ++n) {
            SurfaceReset(Sprites().surfaces[n]);
            Scene().spriteTags.Set(n, "");
        }
        LuaFixture::TearDown();
    }

    static void RegisterExports() {
        const struct {
            const char* name;
            LuaHostFunction function;
        } exports[] = {{"ZTZTmemoryexist", ZTZTmemoryexist},   {"ZTZTmemorygetinfo", ZTZTmemorygetinfo},
                       {"ZTZTloadblendsource", ZTZTloadblendsource}, {"ZTZTloadpallete", ZTZTloadpallete},
                       {"ZTZTspexist", ZTZTspexist},           {"ZTZTgettrans", ZTZTgettrans},
                       {"ZTZTsetredraw", ZTZTsetredraw},       {"ZTZTweakmerge", ZTZTweakmerge},
                       {"ZTZTmakesimpleshadow", ZTZTmakesimpleshadow}, {"ZTZTmakeshadow", ZTZTmakeshadow}};
        for (const auto& e : exports) LuaEntries().registerFunction(e.name, e.function);
    }

    // What the Lua expression gives, through tostring (UTF-8).
    static std::string LuaValue(const std::string& expression) {
        Lua("zt_test_value = tostring(" + expression + ")");
        return GlobalText("zt_test_value");
    }

    // Sprite n with `cells` cells of width x height, each colour cell followed by its mask
    // cell; colour and mask take the column inside the cell, the row from the top and the cell.
    using CellPixel = std::function<uint32_t(int x, int y, int cell)>;
    static DIBSurface& MaskedSprite(int n, int width, int height, int cells, const CellPixel& colour,
                                    const std::function<int(int x, int y, int cell)>& mask) {
        DIBSurface& sprite = Sprites().surfaces[n];
        Paint(sprite, 2 * width * cells, height, [&](int x, int y) {
            const int cell = x / (2 * width), inner = x % (2 * width);
            if (inner < width) return colour(inner, y, cell);
            const auto m = static_cast<uint32_t>(mask(inner - width, y, cell));
            return m << 16 | m << 8 | m;
        });
        sprite.transMode = kTransMaskBeside;
        sprite.cellCount = cells;
        Tag(n);
        return sprite;
    }

    static DIBSurface& PlainSprite(int n, int width, int height, uint32_t rgb) {
        DIBSurface& sprite = Sprites().surfaces[n];
        Paint(sprite, width, height, Solid(rgb));
        Tag(n);
        return sprite;
    }

    static void Tag(int n) { Scene().spriteTags.Set(n, "t" + std::to_string(n)); }

    // The mask byte of pixel (x, y) (y from the top) of a masked sprite's cell.
    static int MaskOf(const DIBSurface& sprite, int width, int x, int y, int cell = 0) {
        return static_cast<int>(Pixel(sprite, (2 * cell + 1) * width + x, y) & 0xFF);
    }
};

}  // namespace zent::test
