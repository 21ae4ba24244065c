/*
 * Drives the Lua texture layer: making, loading and drawing textures, the off-screen mode,
 * script-registered procedures, conversion to sprites and the optional library mode. Each test
 * runs in a fresh temporary folder that is also the working directory, so relative file names
 * decide which library, pictures and archives exist. A typical test loads or grabs a texture by
 * number, draws it through Lua, and compares single pixels of the target surface. Errors come in
 * two kinds, Lua errors read by LuaErrorOf and fatal reports caught by ExpectFatal.
 */
#include <stb_image_write.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "host/bridge/texture_layer.h"
#include "host/core/engine/app_context.h"
#include "host/graphics/composition/screen.h"
#include "host/graphics/picture_state.h"
#include "host/storage/archives/archives.h"
#include "tests/bridge/lua_fixture.h"
#include "tests/graphics/archive_writers.h"
#include "tests/graphics/composition_fixtures.h"

namespace zent::test {
namespace {

constexpr int kWidth = 64;
constexpr int kHeight = 48;

// Makes ForgetScene public for the fixture below, which derives from LuaFixture and not from
// SmallScreenTest.
struct SceneReset : SmallScreenTest {
    using SmallScreenTest::ForgetScene;
    void TestBody() override {}
};

// Lua drives the texture layer on a 64 x 48 screen, from a scratch folder of its own that
// stands for the game folder (the texture library is on when a test puts "ztdx.dll" there).
class LuaTextureTest : public LuaFixture {
protected:
    void SetUp() override {
        LuaFixture::SetUp();
        // mkdtemp writes the chosen name over the X characters, so the pattern must be a writable
        // array and not a string literal.
        char pattern[] = "/tmp/zent-texture-XXXXXX";
        folder_ = ::mkdtemp(pattern);
        // Kept before the directory changes, because TearDown has to return there.
        previous_ = std::filesystem::current_path();
        std::filesystem::current_path(folder_);
        SceneReset::ForgetScene();
        Screen().width = kWidth;
        Screen().height = kHeight;
        DeriveScreenConstants();
        RecreateScreenSurfaces();
        TextureLayer() = TextureLayerState{};
    }
    void TearDown() override {
        // Archive and library state goes first, while the folder it was built from is still there.
        ResetArchiveState();
        FinalizeTextureLibrary();
        TextureLayer() = TextureLayerState{};
        SceneReset::ForgetScene();
        Screen() = ScreenGeometry{};
        DeriveScreenConstants();
        RecreateScreenSurfaces();
        // The process leaves the folder before it is deleted; otherwise the next test's SetUp
        // would ask for a current directory that no longer exists.
        std::filesystem::current_path(previous_);
        std::filesystem::remove_all(folder_);
        LuaFixture::TearDown();
    }

    static uint32_t Shown(int x, int y) { return Pixel(Screens().screen, x, y); }
    // Texels are 0xAARRGGBB, while the screen pixels compared here have no alpha part: red at
    // alpha 128 is 0x80FF0000.
    static uint32_t Texel(int n, int x, int y) { return TextureAt(n).At(x, y); }

    // The screen painted with a colour per pixel, then grabbed into texture n (opaque texels).
    static void GrabPattern(int n, const PixelFunction& pattern) {
        // This overwrites the screen itself, so a test that draws the grabbed texture paints the
        // screen anew before it checks where the draw landed.
        Paint(Screens().screen, kWidth, kHeight, pattern);
        Lua("ZTDGetScreen(" + std::to_string(n) + ")");
    }
    static void FillScreen(uint32_t rgb) { Paint(Screens().screen, kWidth, kHeight, Solid(rgb)); }

    // An empty file is enough here: its presence in the working directory is what lets ZTDDirectX
    // succeed.
    static void ShipTextureLibrary() { std::ofstream("ztdx.dll").flush(); }
    static void WriteFile(const std::string& name, const std::vector<uint8_t>& bytes) {
        // The temporary stream is closed at the end of the statement, so the bytes are in the file
        // before the next line of a test opens it.
        std::ofstream(name, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), bytes.size());
    }
    // A 1 x 1 PNG of one opaque colour, as bytes.
    static std::vector<uint8_t> OnePixelPng(uint8_t r, uint8_t g, uint8_t b) {
        const uint8_t rgba[] = {r, g, b, 255};
        // The encoder writes to a named file, so the picture takes a detour over the disk; the
        // last argument is the row length, 1 pixel * 4 bytes.
        stbi_write_png("one.png", 1, 1, 4, rgba, 4);
        std::ifstream file("one.png", std::ios::binary);
        // The parentheses around the first iterator keep the line from being read as a function
        // declaration. The iterators copy raw bytes and skip no white space.
        std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
        std::filesystem::remove("one.png");
        return bytes;
    }

private:
    std::filesystem::path folder_;
    std::filesystem::path previous_;
};

struct ArgumentCase {
    const char* call;
    const char* message;
};

TEST_F(LuaTextureTest, WrongArgumentsRaiseTheFunctionsOwnText) {
    // The texts are compared as they stand, even where they name another function, such as
    // ZTDEffect for the two transitions. The long calls are one argument short: ZTDSp3 takes 14
    // and gets 13.
    const ArgumentCase cases[] = {
        {"ZTDOffMode(1)", "ZTDOffModeの引数が間違っています。ZTDOffMode(mode)"},
        {"ZTDPresentRect(1, 2, 3)", "ZTDPresentRectの引数が間違っています。ZTDPresentRect(lx,ly,rx,ry)"},
        {"ZTDGetScreen('a')", "ZTDGetScreenの引数が間違っています。ZTDGetScreen(num)"},
        {"ZTDGetSize()", "ZTDGetSizeの引数が間違っています。ZTDGetSize(num)"},
        {"ZTDDelete({})", "ZTDDeleteの引数が間違っています。ZTDDelete(num)"},
        {"ZTDFill(1, 2, 3, 4, 5, 6)", "ZTDFillの引数が間違っています。ZTDFill(lx,ly,rx,ry,red,green,blue)"},
        {"ZTDBlt(0, 1, 2, 3, 4, 5)", "ZTDBltの引数が間違っています。ZTDBlt(num,dx,dy,w,h,sx,sy)"},
        {"ZTDSp(0, 1, 2, 3, 4, 5, 6)", "ZTDSpの引数が間違っています。ZTDSp(num,dx,dy,w,h,sx,sy,alpha)"},
        {"ZTDSpAdd(0, 1, 2, 3, 4, 5, 6, 'x')", "ZTDSpAddの引数が間違っています。ZTDSpAdd(num,dx,dy,w,h,sx,sy,alpha)"},
        {"ZTDSp2(0, 1, 2, 3, 4, 5, 6, 7, 8, 9)",
         "ZTDSp2の引数が間違っています。ZTDSp2(num,dcx,dcy,sx,sy,w,h,xs,ys,rot,alpha)"},
        {"ZTDSp2Add(0, 1, 2, 3, 4, 5, 6, 7, 8, true, 1)",
         "ZTDSp2Addの引数が間違っています。ZTDSp2Add(num,dcx,dcy,sx,sy,w,h,xs,ys,rot,alpha)"},
        {"ZTDSp3(0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12)",
         "ZTDSp3の引数が間違っています。ZTDSp3(num,d00x,d00y,d10x,d10y,d01x,d01y,d11x,d11y,sx,sy,w,h,alpha)"},
        {"ZTDSp3Add(0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12)",
         "ZTDSp3Addの引数が間違っています。ZTDSp3(num,d00x,d00y,d10x,d10y,d01x,d01y,d11x,d11y,sx,sy,w,h,alpha)"},
        {"ZTDLoad(1)", "ZTDLoadの引数が間違っています。ZTDLoad(num,filename)"},
        {"ZTDDLL('a')", "ZTDDLLの引数が間違っています。procnum=ZTDDLL(dllname,funcname)"},
        {"ZTDCall(1, '*1,1', 0, {})",
         "ZTDCallの引数が間違っています。ZTDCall(texnum,filename,procnum(,param))\r\n"
         "filenameは\"*幅,高さ(,r,g,b,α)\"で塗りつぶしも可能"},
        {"ZTDSetSprite(1)",
         "ZTDSetSpriteの引数が間違っています。ZTDGetSprite(spnum,texnum(,tag))\r\ntagは省略すると:a;になる。"},
        {"ZTDTransition('x')",
         "ZTDEffectの引数が間違っています。ZTDEffect(effectnum,effecttime,rulename) effectnum以外は省略可能"},
        {"ZTDTransitionF(1, 2, {})",
         "ZTDEffectの引数が間違っています。ZTDEffect(effectnum,effecttime,rulename) effectnum以外は省略可能"},
    };
    for (const ArgumentCase& c : cases) EXPECT_EQ(LuaErrorOf(c.call), c.message) << c.call;
    // The ZTDCall case has a valid fill name for texture 1 and fails only on its last argument, so
    // arguments are checked before a texture is made.
    EXPECT_FALSE(TextureAt(1).Loaded());
}

TEST_F(LuaTextureTest, ColourFillNamesMakeFilledTextures) {
    Lua("ZTDLoad(3, '*4,2,255,0,0,128')");
    EXPECT_EQ(TextureAt(3).width, 4);
    EXPECT_EQ(TextureAt(3).height, 2);
    EXPECT_EQ(Texel(3, 0, 0), 0x80FF0000u);
    EXPECT_EQ(Texel(3, 3, 1), 0x80FF0000u);
    // The sizes are checked inside Lua by assert; an empty text means that the chunk raised no
    // error.
    EXPECT_EQ(LuaErrorOf("local w, h = ZTDGetSize(3) assert(w == 4 and h == 2)"), "");
    // Loading into a used number replaces the texture, and a fill name without colours gives
    // texels of 0, black and fully transparent.
    Lua("ZTDLoad(3, '*4,2')");
    EXPECT_EQ(Texel(3, 2, 1), 0u);
}

TEST_F(LuaTextureTest, BadColourFillNamesAndNumbersRaiseTheirTexts) {
    // A fill name needs a size above zero and then either no colour or exactly four parts from 0
    // to 255. Three numbers in all get a different text from five or seven. Texture numbers run
    // from 0 to 63, and a number outside is told apart from one that holds no texture.
    const ArgumentCase cases[] = {
        {"ZTDLoad(3, '*4,2,256,0,0,0')", "ファイル名の色指定が間違っています。色の範囲は0～255です。\r\n> \"*4,2,256,0,0,0\""},
        {"ZTDLoad(3, '*4,2,0,0,-1,0')", "ファイル名の色指定が間違っています。色の範囲は0～255です。\r\n> \"*4,2,0,0,-1,0\""},
        {"ZTDLoad(3, '*4')", "ZTDCallのファイル名が間違っています。*4"},
        {"ZTDLoad(3, '*0,5')", "ZTDCallのファイル名が間違っています。*0,5"},
        {"ZTDLoad(3, '*4,2,1')", "ファイル名の色指定が間違っています。\"*幅,高さ,r,g,b,α\"です:\r\n> \"*4,2,1\""},
        {"ZTDLoad(3, '*4,2,1,2,3')",
         "ZTDCallのファイル名の色指定が間違っています。\"*幅,高さ,r,g,b,α\"です:\r\n> \"*4,2,1,2,3\""},
        {"ZTDLoad(3, '*4,2,1,2,3,4,5')",
         "ZTDCallのファイル名の色指定が間違っています。\"*幅,高さ,r,g,b,α\"です:\r\n> \"*4,2,1,2,3,4,5\""},
        {"ZTDLoad(64, '*1,1')", "ZTD系命令のテクスチャ番号64が範囲外です(0～63)"},
        {"ZTDGetSize(-1)", "ZTD系命令のテクスチャ番号-1が範囲外です(0～63)"},
        {"ZTDGetSize(5)", "ZTDGetSize:存在しないテクスチャ5の幅と高さを得ようとしました。"},
        {"ZTDSp(5, 0, 0, 1, 1, 0, 0, 255)", "ロードされていないテクスチャ番号5を使いました。"},
        {"ZTDBlt(70, 0, 0, 1, 1, 0, 0)", "ZTD系命令のテクスチャ番号70が範囲外です(0～63)"},
    };
    for (const ArgumentCase& c : cases) EXPECT_EQ(LuaErrorOf(c.call), c.message) << c.call;
    // The failed loads named texture 3, and none of them may leave a half-made one behind.
    EXPECT_FALSE(TextureAt(3).Loaded());
}

TEST_F(LuaTextureTest, RectangleDrawsClipAndBlend) {
    // Giving the column number as colour lets a pixel tell which texture column it came from.
    GrabPattern(0, [](int x, int) { return static_cast<uint32_t>(x); });  // blue = column
    FillScreen(0x646464);
    // Drawing starts at column -10 with width 20, so texture columns 10 to 19 land on screen
    // columns 0 to 9, and column 10 keeps its grey.
    Lua("ZTDSp(0, -10, 0, 20, 5, 0, 0, 255)");
    EXPECT_EQ(Shown(0, 0), 10u);   // texture column 10 lands on screen column 0
    EXPECT_EQ(Shown(9, 4), 19u);
    EXPECT_EQ(Shown(10, 0), 0x646464u);
    EXPECT_EQ(Shown(0, 5), 0x646464u);

    Lua("ZTDLoad(1, '*4,4,200,200,200,128')");
    FillScreen(0x646464);
    // The second draw has alpha 0 in the call, which leaves the screen as it was whatever the
    // texel's own alpha.
    Lua("ZTDSp(1, 0, 0, 4, 4, 0, 0, 255) ZTDSp(1, 10, 0, 4, 4, 0, 0, 0)");
    EXPECT_EQ(Shown(0, 0), 0x969696u);  // 100 + 100 * 128 / 255
    EXPECT_EQ(Shown(10, 0), 0x646464u);
    Lua("ZTDLoad(2, '*4,4,200,10,0,255') ZTDSpAdd(2, 20, 0, 4, 4, 0, 0, 255)");
    EXPECT_EQ(Shown(20, 0), 0xFF6E64u);  // red saturates, green adds, blue stays

    // Past the screen's right and bottom edges, and from inside the texture, only what fits.
    FillScreen(0);
    // From column 62 and row 46 the screen has room for 2 x 2 pixels, and the 4 x 4 texture has
    // just 2 x 2 left from (2, 2), so both limits cut the requested 10 x 10.
    Lua("ZTDSp(2, 62, 46, 10, 10, 2, 2, 255)");
    EXPECT_EQ(Shown(63, 47), 0xC80A00u);
    EXPECT_EQ(Shown(61, 47), 0u);
}

TEST_F(LuaTextureTest, BltCopiesWithoutBlending) {
    // The texels have alpha 0, so a blended draw would show nothing, but the plain copy still
    // brings their colour to the screen.
    Lua("ZTDLoad(4, '*3,3,10,20,30,0') ZTDBlt(4, 5, 5, 3, 3, 0, 0)");
    EXPECT_EQ(Shown(5, 5), 0x0A141Eu);
    EXPECT_EQ(Shown(7, 7), 0x0A141Eu);
    EXPECT_EQ(Shown(8, 8), 0u);
}

TEST_F(LuaTextureTest, RotatedDrawTurnsClockwiseAndScales) {
    // Left half red, right half blue, 10 x 10.
    GrabPattern(0, [](int x, int) { return x < 5 ? 0xFF0000u : 0x0000FFu; });
    FillScreen(0);
    Lua("ZTDSp2(0, 32, 24, 0, 0, 10, 10, 1, 1, 90, 255)");
    // The 10 rows around 24 run from about 19 to 28, so row 20 is near the top, row 27 near the
    // bottom and row 30 outside.
    EXPECT_EQ(Shown(32, 20), 0xFF0000u);  // the left half turned to the top
    EXPECT_EQ(Shown(32, 27), 0x0000FFu);
    EXPECT_EQ(Shown(32, 30), 0u);
    FillScreen(0);
    Lua("ZTDSp2(0, 32, 24, 0, 0, 10, 10, 2, 2, 0, 255)");
    EXPECT_EQ(Shown(23, 24), 0xFF0000u);  // twice as wide: columns 22..41
    EXPECT_EQ(Shown(40, 24), 0x0000FFu);
    EXPECT_EQ(Shown(20, 24), 0u);
    EXPECT_EQ(Shown(43, 24), 0u);
    FillScreen(0);
    Lua("ZTDSp2(0, 32, 24, 0, 0, 10, 10, 0, 1, 0, 255) ZTDSp2(0, 0, 0, 0, 0, 10, 10, 1, 1, 30, 255)");
    EXPECT_EQ(Shown(32, 24), 0u);  // scale 0 draws nothing; the one half off the screen is cut
    // The second draw is centred on the corner (0, 0) and turned by 30 degrees. Turned back, (1,
    // 1) lies at x = 0.87 + 0.5 = 1.37 right of the centre, in the blue half.
    EXPECT_EQ(Shown(1, 1), 0x0000FFu);
}

TEST_F(LuaTextureTest, FourCornerDrawCoversTheQuadrilateral) {
    // Three colours mark the corners: red at top left, green at bottom left and blue on the right,
    // so a mirrored or upside-down result can be told apart. None is black, which lets the count
    // below take any non-zero pixel as covered.
    GrabPattern(0, [](int x, int y) { return x < 5 ? (y < 5 ? 0xFF0000u : 0x00FF00u) : 0x0000FFu; });
    FillScreen(0);
    // Twice the size, mirrored left to right. The sweep steps by two thirds of a pixel and stops
    // short of the far edge's last row.
    Lua("ZTDSp3(0, 29, 10, 10, 10, 29, 29, 10, 29, 0, 0, 10, 10, 255)");
    int covered = 0;
    for (int y = 10; y <= 28; ++y)
        for (int x = 10; x <= 29; ++x) covered += Shown(x, y) != 0;
    // Columns 10 to 29 and rows 10 to 28 make 20 * 19 = 380, so there is no hole anywhere inside
    // the doubled picture.
    EXPECT_EQ(covered, 380);
    EXPECT_EQ(Shown(29, 10), 0xFF0000u);
    EXPECT_EQ(Shown(29, 28), 0x00FF00u);
    EXPECT_EQ(Shown(10, 20), 0x0000FFu);
    EXPECT_EQ(Shown(9, 20), 0u);
    // Points off the screen are skipped.
    Lua("ZTDSp3(0, -50, -50, 100, -50, -50, 100, 100, 100, 0, 0, 10, 10, 255)");
    // The picture is stretched from -50 to 100, so screen column 0 is a third of the way across,
    // at about texel 3.3 of 10, still in the red part.
    EXPECT_EQ(Shown(0, 0), 0xFF0000u);
}

TEST_F(LuaTextureTest, OffModeDrawsIntoTheComposedPictureAndFeedsTheBackground) {
    Paint(Screens().newPicture, kWidth, kHeight, Solid(0x111111));
    // A tag is planted so that the check below can see the copy to the background clear it.
    Scene().standing[0].tag[0] = 'x';
    Lua("ZTDOffMode(true) ZTDLoad(0, '*4,4,0,255,0,255') ZTDSp(0, 0, 0, 4, 4, 0, 0, 255)");
    EXPECT_EQ(Pixel(Screens().newPicture, 0, 0), 0x00FF00u);
    // The shown screen stays black: in off mode the draw goes to the composed picture alone, and
    // presenting is refused.
    EXPECT_EQ(Shown(0, 0), 0u);
    EXPECT_EQ(LuaErrorOf("ZTDPresent()"), "オフスクリーン描画モードの時にZTDPresentを使ってはいけません。");
    EXPECT_EQ(LuaErrorOf("ZTDPresentRect(0, 0, 4, 4)"),
              "オフスクリーン描画モードの時にZTDPresentRectを使ってはいけません。");
    Lua("ZTDCopyToBg()");
    EXPECT_EQ(Pixel(Screens().background, 0, 0), 0x00FF00u);
    // The whole composed picture is copied, not just the drawn square: (10, 10) carries the colour
    // painted at the start.
    EXPECT_EQ(Pixel(Screens().background, 10, 10), 0x111111u);
    EXPECT_EQ(Picture().backgroundName, "*bgcpy");
    EXPECT_EQ(Scene().standing[0].tag[0], '\0');
    EXPECT_FALSE(Dirty().IsEmpty());
}

TEST_F(LuaTextureTest, ScriptProceduresAreNumberedAndRunOnTheTexture) {
    EXPECT_EQ(LuaErrorOf("ZTDCall(0, '*1,1', 0)"), "ZTDDLLで登録されていない番号0でZTDCALLを呼び出しました。");
    Lua("zt_first = ZTDDLL('zent_test_texture_proc.dll', 'InvertTexture')");
    // Procedure numbers start at 0 and are what ZTDCall takes as its third argument.
    EXPECT_EQ(GlobalText("zt_first"), "0");
    EXPECT_EQ(LuaErrorOf("ZTDDLL('zent_test_texture_proc.dll', 'Missing')"),
              "ZTDDLLに指定されたDLL関数(zent_test_texture_proc.dll/Missing)が見つかりません。");
    Lua("ZTDCall(2, '*2,2,10,20,30,255', 0, '42')");
    // 10, 20, 30 inverted are 245, 235, 225, or F5, EB, E1. The parameter '42' then replaces the
    // blue of the first texel with 2A, while the alpha stays 255.
    EXPECT_EQ(Texel(2, 0, 0), 0xFFF5EB2Au);  // inverted, then the parameter in blue
    EXPECT_EQ(Texel(2, 1, 1), 0xFFF5EBE1u);
    Lua("ZTDCall(2, '*1,1', 0)");
    EXPECT_EQ(Texel(2, 0, 0), 0x00FFFF07u);
    EXPECT_EQ(LuaErrorOf("ZTDCall(2, '', 0)"), "ロードされていないテクスチャ番号2を使いました。");
    // These 63 registrations join the first to make 64. The failed lookup above took no place, and
    // the same function registered again gets a new number each time.
    Lua("for i = 2, 64 do ZTDDLL('zent_test_texture_proc.dll', 'InvertTexture') end");
    EXPECT_EQ(LuaErrorOf("ZTDDLL('zent_test_texture_proc.dll', 'InvertTexture')"),
              "ZTDDLLの登録数が上限64を超えました。");
    // Registering the bridge's functions anew also empties the procedure list, so numbers handed
    // out earlier no longer hold.
    RegisterLuaFunctions();
    EXPECT_TRUE(TextureLayer().procs.empty());
}

TEST_F(LuaTextureTest, SetSpriteMakesAMaskedSpriteOfTheTexture) {
    // The tag's width is twice the texture's, 2 * 3 = 6: the picture fills columns 0 to 2 and its
    // mask columns 3 to 5.
    Lua("ZTDLoad(1, '*3,2,10,20,30,200') ZTDSetSprite(7, 1)");
    EXPECT_STREQ(Scene().spriteTags[7].data(), ":a;>6,2,#000000");
    const DIBSurface& sprite = Sprites().surfaces[7];
    // ASSERT stops here because the mask read at column 3 needs the doubled width.
    ASSERT_EQ(sprite.desc.width, 6);
    EXPECT_EQ(Pixel(sprite, 2, 1), 0x0A141Eu);
    EXPECT_EQ(Pixel(sprite, 3, 0), 0x373737u);  // 255 - 200
    EXPECT_EQ(LuaErrorOf("ZTDSetSprite(1000, 1)"), "ZTDSetSpriteのスプライト番号が有効な領域を超えています。1000");
    EXPECT_EQ(LuaErrorOf("ZTDSetSprite(7, 9)"), "ロードされていないテクスチャ番号9を使いました。");
    Lua("ZTDSetSprite(8, 1, ':c;')");  // no mask half: nothing is written past the picture
    EXPECT_EQ(Pixel(Sprites().surfaces[8], 0, 0), 0x0A141Eu);
}

TEST_F(LuaTextureTest, WithoutTheLibraryDirectXEndsTheScript) {
    // The script is run directly in CP932, the encoding the Cp932 helper gives it, since this call
    // is expected to end in a fatal report and not in a Lua error.
    const FatalReport report = ExpectFatal([] { LuaDoString(Cp932("ZTDDirectX()")); });
    EXPECT_EQ(report.caption, "エラー");
    EXPECT_NE(report.text.find("ztdx.dllがありません。"), std::string::npos) << report.text;
}

TEST_F(LuaTextureTest, TheLibraryClearsFillsAndBlitsOntoTheShownPicture) {
    // The file has to be there before ZTDDirectX runs; without it the same call ends the script.
    ShipTextureLibrary();
    Lua("ZTDDirectX()");
    ASSERT_TRUE(TextureLayer().dllMode);
    FillScreen(0x123456);
    Lua("ZTDClear()");
    EXPECT_EQ(Shown(5, 5), 0u);
    Lua("ZTDFill(2, 2, 6, 6, 255, 0, 0)");
    EXPECT_TRUE(TextureLayer().sceneOpen);
    EXPECT_EQ(Shown(2, 2), 0xFF0000u);
    // The right and bottom edges of a fill are not included, so 2, 2, 6, 6 covers pixels 2 to 5.
    EXPECT_EQ(Shown(6, 6), 0u);
    // As with the host's own copy, the alpha of 0 does not matter to ZTDBlt, and the blue arrives
    // in full.
    Lua("ZTDLoad(3, '*2,2,0,0,255,0') ZTDBlt(3, 10, 10, 2, 2, 0, 0)");
    EXPECT_EQ(Shown(11, 11), 0x0000FFu);
    // The library keeps its own textures: deleting there leaves the host's copy for its draws.
    Lua("ZTDDelete(3) ZTDBlt(3, 20, 20, 2, 2, 0, 0) ZTDSp(3, 30, 30, 2, 2, 0, 0, 255)");
    EXPECT_EQ(Shown(20, 20), 0u);
    EXPECT_TRUE(TextureAt(3).Loaded());
    Lua("ZTDOffMode(true) ZTDPresent()");  // in DLL mode off mode does not stop presenting
    // Presenting closes the scene that the fill opened, which also proves that the call was
    // carried out and not merely tolerated.
    EXPECT_FALSE(TextureLayer().sceneOpen);
}

TEST_F(LuaTextureTest, PngFilesLoadTopRowFirst) {
    // 2 x 2: red, green over blue, half-transparent white.
    const uint8_t rgba[] = {255, 0, 0, 255, 0, 255, 0, 255, 0, 0, 255, 255, 255, 255, 255, 128};
    // The name ends in capitals to show that the check of the extension ignores case. The row
    // length is 2 pixels * 4 bytes = 8.
    ASSERT_TRUE(stbi_write_png("pic.PNG", 2, 2, 4, rgba, 8));
    Lua("ZTDLoad(6, 'pic.PNG')");
    EXPECT_EQ(Texel(6, 0, 0), 0xFFFF0000u);
    EXPECT_EQ(Texel(6, 1, 0), 0xFF00FF00u);
    EXPECT_EQ(Texel(6, 0, 1), 0xFF0000FFu);
    EXPECT_EQ(Texel(6, 1, 1), 0x80FFFFFFu);

    // No pic.bmp exists either, yet the report is about the file type, so the extension is looked
    // at before the file.
    FatalReport report = ExpectFatal([] { LuaDoString(Cp932("ZTDLoad(6, 'pic.bmp')")); });
    EXPECT_EQ(report.caption, "ロードエラー");
    EXPECT_NE(report.text.find("ZTDLoad命令はPNGファイルしか読み込めません。"), std::string::npos);
    report = ExpectFatal([] { LuaDoString(Cp932("ZTDLoad(6, 'none.png')")); });
    EXPECT_EQ(report.caption, "エラー");
    EXPECT_NE(report.text.find("テクスチャに読み込もうとしたファイル\"none.png\"がありません。"), std::string::npos);
}

TEST_F(LuaTextureTest, PngFilesComeFromTheArchivesToo) {
    // Neither picture lies loose in the folder under its own name, so a successful load must have
    // come from an archive. Both archives are written before the call that makes them available.
    WriteFile("arc.zta", WriteZtaArchive({StoredEntry("in_zta.png", OnePixelPng(1, 2, 3))}));
    EnableZtaArchives();
    WriteFile("00.zt2", WriteZt2Archive({{"in_zt2.png", OnePixelPng(4, 5, 6)}}));
    ZT2OpenSet();
    Lua("ZTDLoad(0, 'in_zta.png') ZTDLoad(1, 'in_zt2.png')");
    // The two pictures have different colours, so a mix-up of the archives would show; the alpha
    // of 255 comes from the PNG.
    EXPECT_EQ(Texel(0, 0, 0), 0xFF010203u);
    EXPECT_EQ(Texel(1, 0, 0), 0xFF040506u);
}

}  // namespace
}  // namespace zent::test
