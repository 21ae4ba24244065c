/*
 * Builds small archives in a temporary folder, declares them as outside archives and checks which
 * one supplies a named entry. Lookups go both through extraction and through reading, which must
 * agree on the winner. Declaration order decides among outside archives, and ZTA archives precede
 * them all.
 */
#include <gtest/gtest.h>

#include "tests/graphics/archive_test_fixture.h"

namespace zent {
namespace {

using test::Bytes;

class OutsideArchives : public test::ArchiveTest {};

TEST_F(OutsideArchives, SimpleArchivesFindEntriesWhateverTheirCase) {
    folder_.Write("voice.dat", test::WriteSimpleArchive({{"Voice\\A01.OGG", Bytes("a01")}}));
    AddOutsideArchive("voice.dat");
    EXPECT_EQ(Extract("voice/a01.ogg"), "a01");
    EXPECT_EQ(Read("VOICE\\A01.ogg"), "a01");
    EXPECT_EQ(Read("voice/a02.ogg"), "<missing>");
}

TEST_F(OutsideArchives, TheFirstDeclaredArchiveThatHoldsTheNameWins) {
    std::vector<uint8_t> broken = test::WriteSimpleArchive({{"a.ogg", Bytes("broken")}});
    // With its last byte gone, the archive still holds the name a.ogg but cannot supply it; the
    // search must pass on to one.dat.
    broken.pop_back();
    folder_.Write("broken.dat", broken);
    folder_.Write("one.dat", test::WriteSimpleArchive({{"a.ogg", Bytes("one")}}));
    folder_.Write("two.dat", test::WriteSimpleArchive({{"a.ogg", Bytes("two")}, {"b.ogg", Bytes("b")}}));
    AddOutsideArchive("dll\\arcspool.dll");  // not there: the search goes on
    AddOutsideArchive("missing.dat");
    AddOutsideArchive("broken.dat");
    AddOutsideArchive("one.dat");
    AddOutsideArchive("two.dat");
    EXPECT_EQ(Extract("a.ogg"), "one");
    EXPECT_EQ(Extract("b.ogg"), "b");
}

TEST_F(OutsideArchives, ReadingLeavesNoTemporaryFileBehind) {
    folder_.Write("pack.dat", test::WriteSimpleArchive({{"uniquely-named.txt", Bytes("text")}}));
    AddOutsideArchive("pack.dat");
    EXPECT_EQ(Read("uniquely-named.txt"), "text");
    std::string name = "uniquely-named.txt";
    ASSERT_TRUE(ExtractToTempFile(name));
    extracted_.push_back(name);
    // Temporary names end in "_<number>_<entry>", and the entry has no underscore of its own.
    // Cutting after the second underscore from the end and adding "1_" gives the name numbered 1,
    // the copy Read would have left.
    std::string earlierCopy = name.substr(0, name.rfind('_', name.rfind('_') - 1) + 1) + "1_uniquely-named.txt";
    // Guards the check below: the extraction must not itself be number 1.
    ASSERT_NE(earlierCopy, name);
    EXPECT_FALSE(platform::FileExists(earlierCopy));
}

TEST_F(OutsideArchives, ZtaArchivesComeFirst) {
    WriteZta("arc.zta", {test::StoredEntry("a.ogg", Bytes("zta"))});
    folder_.Write("pack.dat", test::WriteSimpleArchive({{"a.ogg", Bytes("outside")}}));
    AddOutsideArchive("pack.dat");
    EnableZtaArchives();
    // The indexes are read after ZTA archives are enabled and arc.zta exists.
    ReadArchiveIndexes();
    EXPECT_EQ(Extract("a.ogg"), "zta");
    EXPECT_EQ(Read("a.ogg"), "zta");
}

}  // namespace
}  // namespace zent
