/*
 * Checks lookup, reading and extraction for zta archives, which are numbered from arc.zta (number
 * 0) through arc1.zta upwards. Tests write archives, switch the feature on with EnableZtaArchives
 * and, as a rule, build the index cache with ReadArchiveIndexes before asking for names. Without a
 * cache a lookup goes to the archive files themselves, and the parameterised ZtaLookup tests hold
 * both ways to the same answers. Where a name occurs twice the earlier archive wins, the reverse
 * of the zt2 set.
 */
#include <gtest/gtest.h>

#include "tests/graphics/archive_test_fixture.h"

namespace zent {
namespace {

using test::Bytes;
using test::LzssEntry;
using test::StoredEntry;

class ZtaArchives : public test::ArchiveTest {};

TEST_F(ZtaArchives, WithoutArchivesNothingIsFound) {
    EnableZtaArchives();
    ReadArchiveIndexes();
    EXPECT_FALSE(ZTAFindEntry("a.txt"));
    EXPECT_EQ(Read("a.txt"), "<missing>");
    EXPECT_EQ(Extract("a.txt"), "<missing>");
}

TEST_F(ZtaArchives, ArchivesAreReadOnlyOnceEnabled) {
    WriteZta("arc.zta", {StoredEntry("a.txt", Bytes("A"))});
    // While the archives are disabled this call builds no cache and does not use up the one build
    // of the run, so the lookup after enabling still finds the entry.
    ReadArchiveIndexes();
    EXPECT_FALSE(ZTAFindEntry("a.txt"));
    EnableZtaArchives();
    EXPECT_EQ(Read("a.txt"), "A");
}

// Lookups before the cache exists read the indexes directly and must agree with the cache.
class ZtaLookup : public test::ArchiveTest, public ::testing::WithParamInterface<bool> {
protected:
    // Call this after the archives are written and enabled, because a cache built earlier would
    // not hold them. With the parameter false it does nothing and the lookups take the direct way.
    void BuildCacheIfAsked() {
        if (GetParam()) ReadArchiveIndexes();
    }
};

TEST_P(ZtaLookup, TheScanStopsAtTheFirstMissingNumber) {
    WriteZta("arc.zta", {StoredEntry("a.txt", Bytes("A"))});
    // Number 1 is missing, so the scan ends there and number 2 is not reached.
    WriteZta("arc2.zta", {StoredEntry("b.txt", Bytes("B"))});
    EnableZtaArchives();
    BuildCacheIfAsked();
    EXPECT_EQ(Read("a.txt"), "A");
    EXPECT_EQ(Read("b.txt"), "<missing>");
}

TEST_P(ZtaLookup, AnEarlierArchiveShadowsALaterOne) {
    WriteZta("arc.zta", {StoredEntry("a.txt", Bytes("first"))});
    // The capitals show that shadowing ignores case as well: A.TXT here is the same name as a.txt
    // in arc.zta.
    WriteZta("arc1.zta", {StoredEntry("A.TXT", Bytes("second")), StoredEntry("b.txt", Bytes("B"))});
    EnableZtaArchives();
    BuildCacheIfAsked();
    EXPECT_EQ(Read("a.txt"), "first");
    EXPECT_EQ(Read("b.txt"), "B");
    EXPECT_EQ(ZTAFindEntry("b.txt")->archivePath, "arc1.zta");
}

TEST_P(ZtaLookup, NamesMatchWhateverTheirCaseAndSlashes) {
    // In code page 932 the bytes 83 41 form one character whose second byte equals the letter A.
    // Folding case byte by byte would turn 41 into 61 and make two different characters match.
    WriteZta("arc.zta", {StoredEntry("BG\\Sky.BMP", Bytes("sky")), StoredEntry("\x83\x41.txt", Bytes("a-kana"))});
    EnableZtaArchives();
    BuildCacheIfAsked();
    EXPECT_EQ(Read("bg/SKY.bmp"), "sky");
    EXPECT_EQ(Read("\x83\x41.TXT"), "a-kana");
    EXPECT_EQ(Read("\x83\x61.txt"), "<missing>") << "a trail byte is not a letter";
    EXPECT_EQ(Read(std::string(300, 'a')), "<missing>");
}

// A damaged index keeps what it held before the damage and the scan goes on with the next
// archive; an archive too short for its count ends the scan. Nothing of it is an error.
TEST_P(ZtaLookup, ADamagedIndexKeepsTheEntriesBeforeTheDamage) {
    WriteZta("arc.zta", {StoredEntry("a.txt", Bytes("A"))});
    std::vector<uint8_t> countingMore = test::WriteZtaArchive({StoredEntry("b.txt", Bytes("B")), StoredEntry("c.txt", Bytes("C"))});
    countingMore[1] = 5;  // three more entries than it holds: the scan runs into the data
    folder_.Write("arc1.zta", countingMore);
    std::vector<uint8_t> cutShort = test::WriteZtaArchive({StoredEntry("d.txt", Bytes("D"))});
    cutShort.resize(cutShort.size() - 4);  // ends inside the entry's numbers
    folder_.Write("arc2.zta", cutShort);
    WriteZta("arc3.zta", {StoredEntry("e.txt", Bytes("E"))});
    folder_.Write("arc4.zta", std::vector<uint8_t>{0});
    // This archive is sound and is there to show that the scan has ended: f.txt is missing because
    // the one-byte arc4.zta stopped it.
    WriteZta("arc5.zta", {StoredEntry("f.txt", Bytes("F"))});
    EnableZtaArchives();
    BuildCacheIfAsked();
    EXPECT_EQ(Read("a.txt"), "A");
    EXPECT_EQ(Read("b.txt"), "B");
    EXPECT_EQ(Read("c.txt"), "C");
    EXPECT_EQ(Read("d.txt"), "<missing>");
    // Found only if the scan went on past both damaged archives, arc1 and arc2.
    EXPECT_EQ(Read("e.txt"), "E");
    EXPECT_EQ(Read("f.txt"), "<missing>");
}

// Runs each ZtaLookup test twice, without the cache and with it.
INSTANTIATE_TEST_SUITE_P(CacheBuilt, ZtaLookup, ::testing::Bool());

TEST_F(ZtaArchives, TheCacheIsBuiltOncePerRun) {
    WriteZta("arc.zta", {StoredEntry("a.txt", Bytes("A"))});
    EnableZtaArchives();
    ReadArchiveIndexes();
    // Written after the cache was built. The second ReadArchiveIndexes keeps the first cache, so
    // this archive stays unknown although its number follows on.
    WriteZta("arc1.zta", {StoredEntry("b.txt", Bytes("B"))});
    ReadArchiveIndexes();
    EXPECT_EQ(Read("b.txt"), "<missing>");
}

// The prefix flags to pass, one call each, and the number of bytes they must add up to.
struct PrefixCase {
    std::vector<ZtaPrefix> given;
    int bytes;
};

class ZtaPrefixes : public test::ArchiveTest, public ::testing::WithParamInterface<PrefixCase> {};

TEST_P(ZtaPrefixes, EveryReadSkipsThePrefix) {
    const PrefixCase& c = GetParam();
    // The fixture is told the prefix length as a number and the code under test only through the
    // flags, so a wrong sum makes the reads below fail.
    WriteZta("arc.zta", {StoredEntry("a.txt", Bytes("stored")), LzssEntry("b.txt", Bytes("packed packed"))}, c.bytes);
    // Calls add up instead of replacing each other: OneByte and then TwoBytes gives 1 + 2 = 3
    // bytes.
    for (ZtaPrefix prefix : c.given) EnableZtaArchives(prefix);
    ReadArchiveIndexes();
    EXPECT_EQ(ZtaPrefixBytes(), c.bytes);
    EXPECT_EQ(Read("a.txt"), "stored");
    EXPECT_EQ(Read("b.txt"), "packed packed");
    EXPECT_EQ(Extract("b.txt"), "packed packed");
}

INSTANTIATE_TEST_SUITE_P(Prefixes, ZtaPrefixes,
                         ::testing::Values(PrefixCase{{ZtaPrefix::None}, 0}, PrefixCase{{ZtaPrefix::OneByte}, 1},
                                           PrefixCase{{ZtaPrefix::TwoBytes}, 2},
                                           PrefixCase{{ZtaPrefix::OneByte, ZtaPrefix::TwoBytes}, 3}));

TEST_F(ZtaArchives, AnArchiveFolderGoesPastNumberNine) {
    // Number 0 needs no entries but has to exist, since the scan stops at the first number it
    // cannot find.
    folder_.Write("data/arc.zta", test::WriteZtaArchive({}));
    for (int n = 1; n <= 11; ++n) {
        folder_.Write("data/arc" + std::to_string(n) + ".zta",
                      test::WriteZtaArchive({StoredEntry("n" + std::to_string(n), Bytes("x"))}));
    }
    // Once a folder is set, the archives of the current folder are left out, so this entry must
    // not be found.
    WriteZta("arc.zta", {StoredEntry("outside.txt", Bytes("o"))});
    SetZtaFolder("data");
    EnableZtaArchives();
    ReadArchiveIndexes();
    EXPECT_EQ(ZTAFindEntry("n11")->archivePath, "data\\arc11.zta");
    EXPECT_FALSE(ZTAFindEntry("outside.txt"));
}

TEST_F(ZtaArchives, TheCurrentFolderStopsAfterArchiveNine) {
    WriteZta("arc.zta", {});
    // All ten numbers exist without a gap, so only the limit of nine for the current folder can
    // hide n10.
    for (int n = 1; n <= 10; ++n) WriteZta("arc" + std::to_string(n) + ".zta", {StoredEntry("n" + std::to_string(n), Bytes("x"))});
    EnableZtaArchives();
    ReadArchiveIndexes();
    EXPECT_TRUE(ZTAFindEntry("n9"));
    EXPECT_FALSE(ZTAFindEntry("n10"));
}

TEST_F(ZtaArchives, AnArchiveNumberPast255IsABrokenArchive) {
    // Writes 257 archives, numbers 0 to 256, all without entries, so the number alone causes the
    // failure: 255 is the last one accepted and 256 is reported.
    for (int n = 0; n <= 256; ++n) {
        folder_.Write(n == 0 ? "data/arc.zta" : "data/arc" + std::to_string(n) + ".zta", test::WriteZtaArchive({}));
    }
    SetZtaFolder("data");
    EnableZtaArchives();
    EXPECT_EQ(test::FatalMessageOf([] { ReadArchiveIndexes(); }), BrokenMessage("data\\arc256.zta"));
}

TEST_F(ZtaArchives, TheExtraFolderComesAfterTheNumberedArchives) {
    WriteZta("arc.zta", {StoredEntry("a.txt", Bytes("base"))});
    folder_.Write("extra/arc.zta", test::WriteZtaArchive({StoredEntry("a.txt", Bytes("extra")),
                                                          StoredEntry("new.txt", Bytes("new"))}));
    SetAddZtaFolder("extra");
    EnableZtaArchives();
    ReadArchiveIndexes();
    EXPECT_EQ(Read("a.txt"), "base");
    EXPECT_EQ(Read("new.txt"), "new");
}

TEST_F(ZtaArchives, EachEntryTypeReadsAsAFile) {
    std::vector<uint8_t> text(3000, 'z');
    // Twelve bytes are a 2 x 2 image at three bytes per pixel.
    std::vector<uint8_t> bgr = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12};
    WriteZta("arc.zta", {StoredEntry("s.txt", Bytes("stored")), LzssEntry("l.txt", text),
                         test::PlaneEntry("p.bmp", 2, 2, bgr)});
    EnableZtaArchives();
    ReadArchiveIndexes();
    EXPECT_EQ(Read("s.txt"), "stored");
    EXPECT_EQ(Read("l.txt"), std::string(3000, 'z'));
    // The expected file comes from the same decoder and BMP writer, so this checks that Read hands
    // out a finished BMP instead of the coded planes, not that the decoder itself is right.
    std::optional<PlaneImage> image = DecodePlaneImage(test::EncodePlaneImage(2, 2, bgr));
    ASSERT_TRUE(image);
    std::vector<uint8_t> bmp = PlaneImageToBmp(*image);
    EXPECT_EQ(Read("p.bmp"), std::string(bmp.begin(), bmp.end()));
}

TEST_F(ZtaArchives, ExtractionCopiesStoredAndLzssEntriesToTheTemporaryFolder) {
    WriteZta("arc.zta", {StoredEntry("bgm/01.ogg", Bytes("ogg bytes")), LzssEntry("se/a.wav", Bytes("wave wave wave"))});
    EnableZtaArchives();
    ReadArchiveIndexes();
    // ExtractToTempFile replaces this name with the path of the extracted file, so the string is
    // the request before the call and the result after it.
    std::string name = "BGM\\01.OGG";
    ASSERT_TRUE(ExtractToTempFile(name));
    extracted_.push_back(name);
    EXPECT_EQ(name.rfind(platform::TempFolder(), 0), 0u);
    // The last seven characters are the requested file name behind an underscore: the folder is
    // dropped and the capitals of the request are kept.
    EXPECT_EQ(name.substr(name.size() - 7), "_01.OGG") << "players need the extension";
    EXPECT_EQ(platform::ReadWholeFile(name, 1 << 20), "ogg bytes");
    EXPECT_EQ(Extract("se/a.wav"), "wave wave wave");
}

TEST_F(ZtaArchives, APlaneCodedEntryCannotBeExtracted) {
    std::vector<uint8_t> bgr(3, 9);
    WriteZta("arc.zta", {test::PlaneEntry("p.bmp", 1, 1, bgr)});
    EnableZtaArchives();
    ReadArchiveIndexes();
    // Reading such an entry works, but extracting it ends the script with a message instead of
    // counting as a miss.
    EXPECT_EQ(test::FatalMessageOf([this] { Extract("p.bmp"); }), SJ("p.bmpが開けませんでした。"));
}

TEST_F(ZtaArchives, ABrokenPlaneCodedEntryEndsTheScript) {
    test::ZtaFixtureEntry entry = test::PlaneEntry("p.bmp", 8, 8, std::vector<uint8_t>(8 * 8 * 3, 0x55));
    entry.stored.resize(5);
    WriteZta("arc.zta", {entry});
    EnableZtaArchives();
    ReadArchiveIndexes();
    // The index loads without complaint; the damage comes to light only when the entry is decoded.
    EXPECT_EQ(test::FatalMessageOf([this] { Read("p.bmp"); }), BrokenMessage("arc.zta"));
}

}  // namespace
}  // namespace zent
