/*
 * Loads pictures by tag into a DIBSurface and compares size, transparency mode, cells, single
 * pixels and error texts with expected values. The fixture writes a small set of pictures before
 * each test, and the tests load them with LoadSurfaceImage or LoadImageTag. Settings such as
 * jpegMode, noLoadError and the plug-in list live in the object ImageLoader() returns, so a test
 * sets them before the load they should affect. FatalOf runs a load and gives back its fatal
 * message, or "<no fatal error>" when there was none. Further tests cover shared pixel buffers,
 * archives and plug-ins.
 */
#include "host/graphics/surfaces/image_loader.h"

#include <gtest/gtest.h>

#include "host/core/state/name_logs.h"
#include "host/graphics/surfaces/bmp_io.h"
#include "platform/system/codepage.h"
#include "tests/graphics/image_fixtures.h"

namespace zent {
namespace {

// Colours are written 0xRRGGBB, the form PixelOf returns. The channels of kLeft are 200, 100 and
// 50, which keeps the brightness and filter results below easy to work out.
constexpr uint32_t kLeft = 0xC86432, kRight = 0x0A141E;

// 4 x 2: the left two columns one colour, the right two another.
std::vector<uint8_t> TwoCellBmp() {
    return test::MakeBmp({.width = 4, .height = 2, .pixel = [](int x, int) { return x < 2 ? kLeft : kRight; }});
}

class ImageLoading : public test::LoaderTest {
protected:
    // The base is set up before the first Write. The names matter: Dir/Pic.bmp has mixed case for
    // the case-blind lookup, broken.bmp begins with BM but has no usable header, and the last line
    // makes a folder whose name ends in .bmp.
    void SetUp() override {
        LoaderTest::SetUp();
        Write("pic.bmp", TwoCellBmp());
        Write("Dir/Pic.bmp", TwoCellBmp());
        Write("grey8.bmp", test::MakeBmp({.bitCount = 8, .palette = test::GreyPalette(256)}));
        // Same size as pic.bmp, so the two fit side by side. Column x is the grey x * 0x10, so
        // column 3 is 0x303030.
        Write("mask.bmp", test::MakeBmp({.width = 4, .height = 2, .pixel = [](int x, int) { return x * 0x101010u; }}));
        Write("broken.bmp", test::Utf8Bytes("BM not really"));
        Write("folder.bmp/inside.txt", test::Utf8Bytes("a folder, not a picture"));
    }
    DIBSurface surface_;
};

// One expected pixel. y counts from the top row, although the first bytes of the buffer belong to
// the bottom row.
struct Probe {
    int x, y;
    uint32_t colour;
};

struct TagCase {
    const char* tag;
    int width, height, mode, cellCount;
    std::vector<Probe> probes;
};

// Brightness and filter values scale each channel by n / 255, cut to a whole number: <b128> turns
// 200, 100, 50 into 100, 50, 25 (0x643219), and <b1000> turns 50 into 196 (0xC4) while the others
// stop at 255. With c/2 the expected dimming covers the first cell, and column 2 keeps kRight.
// Bands get width / count columns each: 5 / 2 gives 2, so column 4 is left 0. A mask file is put
// to the right of the picture, so the 4 columns become 8 and column 7 shows mask column 3.
TEST_F(ImageLoading, TagsGiveTheirPictures) {
    const TagCase cases[] = {
        {"pic.bmp", 4, 2, kTransOpaque, 1, {{0, 0, kLeft}, {3, 1, kRight}}},
        {":l/2,100,0;pic.bmp", 4, 2, kTransTopLeft, 2, {{2, 0, kRight}}},
        {"<b128>:c/2;pic.bmp", 4, 2, kTransOpaque, 2, {{0, 0, 0x643219}, {1, 1, 0x643219}, {2, 0, kRight}}},
        {"<b1000>:c/2;pic.bmp", 4, 2, kTransOpaque, 2, {{0, 0, 0xFFFFC4}}},  // capped at 255
        {"<rgb255,0,128>pic.bmp", 4, 2, kTransOpaque, 1, {{0, 0, 0xC80019}, {3, 0, 0x0A000F}}},
        {">640,480,#ff0000#0000ff", 640, 480, kTransOpaque, 1,
         {{0, 0, 0xFF0000}, {319, 479, 0xFF0000}, {320, 0, 0x0000FF}, {639, 479, 0x0000FF}}},
        {">5,1,#ff0000#0000ff", 5, 1, kTransOpaque, 1, {{1, 0, 0xFF0000}, {3, 0, 0x0000FF}, {4, 0, 0}}},
        {":mmask.bmp;pic.bmp", 8, 2, kTransMaskBeside, 1, {{0, 0, kLeft}, {4, 0, 0}, {7, 1, 0x303030}}},
        {"*3", 1, 1, kTransTopLeft, 1, {}},
        {"dir\\PIC.BMP", 4, 2, kTransOpaque, 1, {{0, 0, kLeft}}},
    };
    for (const TagCase& c : cases) {
        SCOPED_TRACE(c.tag);
        DIBSurface surface;
        LoadSurfaceImage(surface, c.tag);
        // An assertion, because the size and pixel checks below mean nothing on a surface without
        // a picture.
        ASSERT_TRUE(SurfaceIsLoaded(surface));
        EXPECT_EQ(SurfaceName(surface), c.tag);
        EXPECT_EQ(surface.desc.width, c.width);
        EXPECT_EQ(surface.desc.height, c.height);
        EXPECT_EQ(surface.transMode, c.mode);
        EXPECT_EQ(surface.cellCount, c.cellCount);
        for (const Probe& p : c.probes) EXPECT_EQ(test::PixelOf(surface, p.x, p.y), p.colour) << p.x << "," << p.y;
    }
}

TEST_F(ImageLoading, TheSameTagAgainOnlyRewindsTheAnimation) {
    LoadImageTag(surface_, ":l/2,100,0;pic.bmp");
    // Both changes are marks: the cell must return to 0, while the byte 7 survives only if the
    // pixels are left alone. The file's own value there is 50, the blue of kLeft.
    surface_.cell = 1;
    WritableBits(surface_.desc)[0] = 7;
    LoadImageTag(surface_, ":l/2,100,0;pic.bmp");
    EXPECT_EQ(surface_.cell, 0);
    EXPECT_EQ(surface_.desc.bits[0], 7);  // not read again
    // The same file under another tag is read afresh, so the mark is gone.
    LoadImageTag(surface_, ":c;pic.bmp");
    EXPECT_NE(surface_.desc.bits[0], 7);
}

// Pictures loaded from one tag share one pixel buffer; a write stays with the surface written.
TEST_F(ImageLoading, AWriteStaysWithTheSurfaceItWasMadeOn) {
    DIBSurface first, second, third;
    LoadImageTag(first, "pic.bmp");
    LoadImageTag(second, "pic.bmp");
    // Compares the pointers, not the pixels: both surfaces must point at one buffer.
    EXPECT_EQ(first.desc.bits, second.desc.bits);
    WritableBits(first.desc)[0] = 7;  // blue of the bottom-left pixel
    EXPECT_EQ(test::PixelOf(second, 0, 1), kLeft);
    LoadImageTag(third, "pic.bmp");
    // The third load must find the unchanged buffer that second still holds, not the copy that
    // first was given for its write.
    EXPECT_EQ(third.desc.bits, second.desc.bits);
    EXPECT_EQ(first.desc.bits[0], 7);
}

// A plug-in may keep the pointer it was given and write through it later: a picture loaded
// in between must not take that buffer.
TEST_F(ImageLoading, PixelsHandedOutForWritingAreNotSharedWithLaterLoads) {
    DIBSurface written, loadedLater;
    LoadImageTag(written, "pic.bmp");
    // The pointer is taken before the second load and written after it. If that load shared this
    // buffer, the late write would change its bottom-left pixel too.
    uint8_t* pixels = WritableBits(written.desc);
    LoadImageTag(loadedLater, "pic.bmp");
    pixels[0] = 7;
    EXPECT_EQ(test::PixelOf(loadedLater, 0, 1), kLeft);
}

// The pixels decide, not the tag: a file rewritten between two loads gives the new picture.
TEST_F(ImageLoading, AFileRewrittenUnderTheSameTagIsNotTakenForTheOldOne) {
    DIBSurface before, after;
    LoadImageTag(before, "pic.bmp");
    Write("pic.bmp", test::MakeBmp({.width = 4, .height = 2, .pixel = [](int, int) { return 0x123456u; }}));
    LoadImageTag(after, "pic.bmp");
    EXPECT_EQ(test::PixelOf(after, 0, 0), 0x123456u);
    // The earlier surface keeps its pixels, so the new picture must not be decoded into the old
    // buffer.
    EXPECT_EQ(test::PixelOf(before, 0, 0), kLeft);
}

TEST_F(ImageLoading, TagSettingsReachTheSurface) {
    LoadImageTag(surface_, ":a/2,<30,40>,1;pic.bmp");
    // -1 marks that the delays differ from cell to cell and stand in cellDelays.
    EXPECT_EQ(surface_.cellDelay, -1);
    EXPECT_EQ(surface_.cellDelays, (std::vector<int32_t>{30, 40}));
    EXPECT_EQ(surface_.animMode, 1);
    LoadImageTag(surface_, ":#102030;pic.bmp");
    EXPECT_EQ(surface_.transMode, kTransColourKey);
    EXPECT_EQ(surface_.keyRed, 0x10);
    EXPECT_EQ(surface_.keyGreen, 0x20);
    EXPECT_EQ(surface_.keyBlue, 0x30);
    // The default mode applies to a tag that names no transparency of its own, as the plain file
    // name here.
    ImageLoader().defaultTransMode = kTransTopRight;
    LoadImageTag(surface_, "pic.bmp");
    EXPECT_EQ(surface_.transMode, kTransTopRight);
}

TEST_F(ImageLoading, StringSpriteTagsGoToTheRenderer) {
    // Static, so that the lambda can reach them without a capture. It copies the tag because the
    // checks run after the renderer has returned.
    static const StringSpriteTag* rendered;
    static StringSpriteTag copy;
    ImageLoader().renderStringSprite = [](DIBSurface& s, const StringSpriteTag& tag) {
        copy = tag;
        rendered = &copy;
        // The two colours of the tag give two cells, already counted when the renderer runs, so
        // this blank is 4 x 1. The doubled width leaves room for a mask beside the picture, as
        // kTransMaskBeside expects.
        SurfaceCreateBlank(s, 2 * s.cellCount, 1);
    };
    LoadImageTag(surface_, ":s#ff0000#00ff00Hi");
    ASSERT_TRUE(rendered);
    EXPECT_EQ(copy.text, "Hi");
    EXPECT_EQ(surface_.isStringSprite, 1);
    EXPECT_EQ(surface_.transMode, kTransMaskBeside);
    EXPECT_EQ(surface_.cellCount, 2);
    EXPECT_EQ(surface_.cellDelay, kStringSpriteCellDelay);
    EXPECT_EQ(surface_.animMode, kAnimStill);
}

TEST_F(ImageLoading, FileLogRecordsShownFiles) {
    // Logging is switched on before the load. The log is asked for the file name without the ":c;"
    // in front of it.
    NameLogs().fileLogOn = true;
    LoadImageTag(surface_, ":c;pic.bmp");
    EXPECT_TRUE(FileLogContains("PIC.BMP"));
    ClearNameLogs();
}

// A folder gives the same message as a missing file, while a file that opens but cannot be decoded
// gives another. The colour filter is refused on the 8-bit picture, and a mask file is refused
// together with a cell count, although the tag parser accepts that form.
TEST_F(ImageLoading, FailuresReportTheirMessages) {
    const std::pair<const char*, const char*> cases[] = {
        {"missing.bmp", "ロードエラー: ファイルmissing.bmpを開けません。"},
        {"folder.bmp", "ロードエラー: ファイルfolder.bmpを開けません。"},
        {"broken.bmp", "エラー: ロード失敗!"},
        {"pic.xyz", "ロードエラー: ファイルpic.xyzを開けません。"},
        {"<rgb1,2,3>grey8.bmp", "エラー: フルカラー画像以外ではフィルタはかけられません"},
        {":mmask.bmp/2;pic.bmp", "エラー: 画像指定タグ:mファイル名のときは複数セル画像はサポートしていません。"},
    };
    for (const auto& [tag, report] : cases) {
        DIBSurface surface;
        EXPECT_EQ(FatalOf([&] { LoadSurfaceImage(surface, tag); }), report) << tag;
    }
}

TEST_F(ImageLoading, SettingsSilenceMissingFiles) {
    // Silences both kinds of failure, the missing file and the undecodable one, and the surface
    // stays unloaded after the first.
    ImageLoader().noLoadError = true;
    EXPECT_EQ(FatalOf([&] { LoadImageTag(surface_, "missing.bmp"); }), "<no fatal error>");
    EXPECT_FALSE(SurfaceIsLoaded(surface_));
    EXPECT_EQ(FatalOf([&] { LoadImageTag(surface_, "broken.bmp"); }), "<no fatal error>");

    ImageLoader().noLoadError = false;
    // With the dummy setting a missing file counts as loaded: the surface gets a 2 x 2 picture in
    // its place.
    ImageLoader().dummyOnMissing = true;
    LoadImageTag(surface_, "missing.bmp");
    ASSERT_TRUE(SurfaceIsLoaded(surface_));
    EXPECT_EQ(surface_.desc.width, 2);
    EXPECT_EQ(surface_.desc.height, 2);
}

TEST_F(ImageLoading, JpegModeTriesTheJpegTwinOfAMissingBitmap) {
    ImageLoader().jpegMode = true;
    // 4 x 4 pixels of three bytes, all 200. JPEG is lossy, so the check below allows a difference
    // of 2.
    std::vector<uint8_t> rgb(4 * 4 * 3, 200);
    Write("photo.jpg", test::EncodeJpeg(4, 4, rgb));
    LoadSurfaceImage(surface_, "photo.BMP");
    ASSERT_TRUE(SurfaceIsLoaded(surface_));
    EXPECT_EQ(surface_.desc.width, 4);
    EXPECT_NEAR(static_cast<int>(test::PixelOf(surface_, 1, 1) & 0xFF), 200, 2);

    DIBSurface other;
    // With neither gone.bmp nor a JPEG twin present, the message is the one particular to this
    // mode.
    EXPECT_EQ(FatalOf([&] { LoadSurfaceImage(other, "gone.bmp"); }), "ロードエラー(JPEGMODE): gone.bmp");
}

TEST_F(ImageLoading, BrokenJpegIsAnError) {
    // FF D8 is the marker a JPEG starts with, so the data looks right at first and fails further
    // on.
    Write("bad.jpg", test::Utf8Bytes("\xFF\xD8 not a jpeg"));
    EXPECT_EQ(FatalOf([&] { LoadImageTag(surface_, "bad.jpg"); }), "エラー: JPEGのロードに失敗しました。");
}

TEST_F(ImageLoading, ArchivesServeWhatTheDiskLacks) {
    // One pixel wide, where the disk's pic.bmp has four, so the width tells which of the two was
    // loaded.
    const std::vector<uint8_t> inArchive =
        test::MakeBmp({.width = 1, .height = 1, .pixel = [](int, int) { return 0x010203u; }});
    Write("arc.zta", test::WriteZtaArchive({test::LzssEntry("only.bmp", inArchive),
                                            test::LzssEntry("pic.bmp", inArchive),
                                            test::StoredEntry("stored.bmp", inArchive),
                                            test::PlaneEntry("plane.bmp", 1, 1, std::vector<uint8_t>{9, 8, 7})}));
    // Archives are enabled and their indexes read after arc.zta has been written, since an index
    // can only list what is there when it is read.
    EnableZtaArchives();
    ReadArchiveIndexes();
    LoadImageTag(surface_, "ONLY.bmp");
    EXPECT_EQ(test::PixelOf(surface_, 0, 0), 0x010203u);
    LoadImageTag(surface_, "pic.bmp");  // the disk file comes first
    EXPECT_EQ(surface_.desc.width, 4);
    LoadImageTag(surface_, "plane.bmp");
    // The plane's bytes 9, 8, 7 are blue, green and red, hence 0x070809.
    EXPECT_EQ(test::PixelOf(surface_, 0, 0), 0x070809u);
    // A missing .bmp gets the archive's own message, while an unknown extension keeps the general
    // one even with archives enabled. An entry stored without compression is refused as a picture.
    EXPECT_EQ(FatalOf([&] { LoadImageTag(surface_, "absent.bmp"); }),
              "エラー: ZTAアーカイブからファイルabsent.bmpがみつかりません");
    EXPECT_EQ(FatalOf([&] { LoadImageTag(surface_, "stored.bmp"); }), "エラー: BMPが圧縮されていません");
    EXPECT_EQ(FatalOf([&] { LoadImageTag(surface_, "absent.xyz"); }), "ロードエラー: ファイルabsent.xyzを開けません。");
}

TEST_F(ImageLoading, PluginsDecodeTheirExtensions) {
    ImageLoader().plugins.push_back({"zent_test_image_plugin.dll", "TINY"});
    // Width 3 and height 2 follow the four letters, then six palette indexes, top row first: 0 1 2
    // and 3 3 1. The checks below therefore read indexes 1, 2 and 3 as red, green and blue.
    Write("dots.tiny", {'P', 'A', 'L', '8', 3, 2, 0, 1, 2, 3, 3, 1});
    Write("junk.tiny", test::Utf8Bytes("nothing"));
    LoadImageTag(surface_, "dots.Tiny");
    ASSERT_TRUE(SurfaceIsLoaded(surface_));
    EXPECT_EQ(surface_.desc.paletteEntries, 256);
    EXPECT_EQ(test::PixelOf(surface_, 1, 0), 0xFF0000u);
    EXPECT_EQ(test::PixelOf(surface_, 2, 0), 0x00FF00u);
    EXPECT_EQ(test::PixelOf(surface_, 0, 1), 0x0000FFu);
    EXPECT_EQ(FatalOf([&] { LoadImageTag(surface_, "junk.tiny"); }), "エラー: ロード失敗!");
    // The file is still on disk, but without the plug-in its extension is unknown and it is
    // reported as a file that cannot be opened.
    ImageLoader().plugins.clear();
    EXPECT_EQ(FatalOf([&] { LoadImageTag(surface_, "dots.tiny"); }), "ロードエラー: ファイルdots.tinyを開けません。");
}

}  // namespace
}  // namespace zent
