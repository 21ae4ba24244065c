/*
 * Checks name lookup across the numbered zt2 archives, how that set ranks against the zta
 * archives, and the two lookup functions with a plain C-style interface. Archives are written to
 * disk first, ReadArchiveIndexes then loads their indexes, and only after that do zt2 lookups find
 * anything. Archive zero decides whether the set opens at all. ZTAGetFile stands apart: it works
 * on the archive named in the call, with no index pass before it.
 */
#include <gtest/gtest.h>

#include "host/storage/archives/archive_exports.h"
#include "tests/graphics/archive_test_fixture.h"

namespace zent {
namespace {

using test::Bytes;

class Zt2Archives : public test::ArchiveTest {};

TEST_F(Zt2Archives, ALaterArchiveReplacesAnEarlierEntry) {
    WriteZt2("00.zt2", {{"a.bmp", Bytes("zero")}, {"b.bmp", Bytes("b")}});
    // The later number wins even though 01 to 04 do not exist and the name differs in case, so a
    // gap does not end this scan as it does for zta archives.
    WriteZt2("05.zt2", {{"A.BMP", Bytes("five")}});
    ReadArchiveIndexes();
    ASSERT_TRUE(ZT2SetOpen());
    std::optional<Zt2Location> entry = ZT2FindEntry("a.bmp");
    ASSERT_TRUE(entry);
    EXPECT_EQ(entry->archiveName, "05.zt2");
    EXPECT_EQ(Read("a.bmp"), "five");
    EXPECT_EQ(Read("b.bmp"), "b");
}

TEST_F(Zt2Archives, NamesMatchWhateverTheirCaseAndSlashes) {
    WriteZt2("00.zt2", {{"CG\\Ev01.PNG", Bytes("png")}});
    ReadArchiveIndexes();
    EXPECT_EQ(Read("cg/ev01.png"), "png");
    EXPECT_FALSE(ZT2FindEntry(std::string(256, 'x')));
}

TEST_F(Zt2Archives, AnIndexOfOnlyTheEndMarkAddsNothing) {
    WriteZt2("00.zt2", {});
    ReadArchiveIndexes();
    EXPECT_TRUE(ZT2SetOpen());
    EXPECT_FALSE(ZT2FindEntry("a.bmp"));
}

TEST_F(Zt2Archives, TheSetOpensOnlyWithArchiveZero) {
    // The archive itself is sound; its entry stays out of reach only because 00.zt2 is absent.
    WriteZt2("01.zt2", {{"a.bmp", Bytes("one")}});
    ReadArchiveIndexes();
    EXPECT_FALSE(ZT2SetOpen());
    EXPECT_FALSE(ZT2FindEntry("a.bmp"));
}

TEST_F(Zt2Archives, ABrokenIndexEndsTheScript) {
    WriteZt2("00.zt2", {{"a.bmp", Bytes("zero")}});
    folder_.Write("03.zt2", Bytes("\x05\0\0\0\"unterminated"));
    // One bad archive stops the run although archive zero is sound, and the message names the bad
    // one.
    EXPECT_EQ(test::FatalMessageOf([] { ReadArchiveIndexes(); }), BrokenMessage("03.zt2"));
}

TEST_F(Zt2Archives, TheSetComesBeforeTheZtaArchives) {
    WriteZt2("00.zt2", {{"a.bmp", Bytes("zt2")}});
    // The shared name shows which side wins, and the name held by the zta archive alone shows that
    // a miss in the set falls through.
    WriteZta("arc.zta", {test::StoredEntry("a.bmp", Bytes("zta")), test::StoredEntry("b.bmp", Bytes("only zta"))});
    EnableZtaArchives();
    ReadArchiveIndexes();
    EXPECT_EQ(Read("a.bmp"), "zt2");
    EXPECT_EQ(Read("b.bmp"), "only zta");
}

TEST_F(Zt2Archives, ExtractionIsRefusedWhileTheSetIsOpen) {
    WriteZt2("00.zt2", {{"a.ogg", Bytes("ogg")}});
    ReadArchiveIndexes();
    EXPECT_EQ(test::FatalMessageOf([this] { Extract("a.ogg"); }),
              SJ("ZT2はテンポラリファイルへの展開に対応していません。（とりあえず）"));
}

TEST_F(Zt2Archives, TheExportFindsNamesForPlugins) {
    WriteZt2("00.zt2", {{"x.bin", Bytes("12")}});
    WriteZt2("07.zt2", {{"a.ogg", Bytes("ogg")}});
    char archiveName[16] = {};
    int offset = -1;
    int size = -1;
    EXPECT_EQ(ZT2GetFile("a.ogg", archiveName, &offset, &size), 0) << "the set is not open yet";
    ReadArchiveIndexes();
    ASSERT_EQ(ZT2GetFile("A.OGG", archiveName, &offset, &size), 1);
    EXPECT_STREQ(archiveName, "07.zt2");
    EXPECT_EQ(size, 3);
    // The offset counts from the start of the archive file, so the entry's bytes stand right
    // there.
    EXPECT_EQ(platform::ReadWholeFile("07.zt2", 1 << 20)->substr(static_cast<size_t>(offset), 3), "ogg");
    EXPECT_EQ(ZT2GetFile("missing", archiveName, &offset, &size), 0);
    EXPECT_EQ(ZT2GetFile(nullptr, archiveName, &offset, &size), 0);
}

TEST_F(Zt2Archives, TheZtaExportReadsTheGivenArchiveWithItsPrefix) {
    WriteZta("arc.zta", {test::StoredEntry("first", Bytes("1")), test::StoredEntry("Voice/A.ogg", Bytes("voice"))}, 1);
    std::vector<uint8_t> broken = test::WriteZtaArchive({test::StoredEntry("a", Bytes("a"))}, 1);
    // Leaves the archive one byte short.
    broken.pop_back();
    folder_.Write("arc1.zta", broken);
    EnableZtaArchives(ZtaPrefix::OneByte);
    int32_t offset = -1;
    int32_t size = -1;
    ASSERT_NE(ZTAGetFile("voice\\a.ogg", "ARC.ZTA", &offset, &size), 0);
    EXPECT_EQ(size, 5);
    // The offset already allows for the one-byte prefix, so the caller adds nothing.
    EXPECT_EQ(platform::ReadWholeFile("arc.zta", 1 << 20)->substr(static_cast<size_t>(offset), 5), "voice");
    EXPECT_EQ(ZTAGetFile("missing", "arc.zta", &offset, &size), 0);
    EXPECT_EQ(ZTAGetFile("a", "arc1.zta", &offset, &size), 0) << "a broken archive is only a miss here";
    EXPECT_EQ(ZTAGetFile("a", "arc9.zta", &offset, &size), 0);
}

}  // namespace
}  // namespace zent
