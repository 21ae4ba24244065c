/*
 * Checks how archive indexes are read from raw bytes, above all how damaged ones end. IndexBytes
 * assembles an index in memory, Open presents it as a FILE, and ReadZta or ReadZt2 runs the reader
 * and closes the file again. The parameterized suites then compare the number of entries with the
 * expected one, where -1 stands for no index at all. The layouts differ in what damage costs: ZTA
 * keeps the entries before it, while ZT2 gives up the whole index. The remaining tests use
 * complete archives from the fixture writers to check names and offsets, and the last suite checks
 * the name functions alone.
 */
#include "host/storage/archives/archive_index.h"

#include <gtest/gtest.h>

#include <cstdio>

#include "host/storage/archives/archive_names.h"
#include "tests/graphics/archive_writers.h"

namespace zent {
namespace {

// Builds index bytes field by field, so each case shows the one field that is wrong.
struct IndexBytes {
    std::vector<uint8_t> bytes;

    // Writes the low count bytes of value, highest first, so Big(1, 2) gives 00 01. A count below
    // the field's real width is how cases cut a number short; above 4 the shift would exceed the
    // value's 32 bits. Like the other builders it returns the object itself, so a case can chain
    // calls on a temporary and copy out bytes before that temporary dies.
    IndexBytes& Big(uint32_t value, int count) {
        for (int i = count - 1; i >= 0; --i) bytes.push_back(static_cast<uint8_t>(value >> (8 * i)));
        return *this;
    }
    // ZT2 numbers are stored lowest byte first, the reverse of the ZTA ones: 5 becomes 05 00 00
    // 00.
    IndexBytes& Little32(uint32_t value) {
        for (int i = 0; i < 4; ++i) bytes.push_back(static_cast<uint8_t>(value >> (8 * i)));
        return *this;
    }
    IndexBytes& Text(std::string_view text) {
        bytes.insert(bytes.end(), text.begin(), text.end());
        return *this;
    }
    IndexBytes& Byte(uint8_t value) {
        bytes.push_back(value);
        return *this;
    }
    IndexBytes& Name(std::string_view name) { return Text(name).Byte(0); }
    IndexBytes& Fill(size_t count) {
        // The filler is not zero on purpose of the cases that read it as an index: it can never
        // end a name.
        bytes.resize(bytes.size() + count, 0xCC);
        return *this;
    }
    // A ZTA entry: name, type, offset, stored and expanded sizes.
    IndexBytes& Entry(std::string_view name, uint8_t type, uint32_t offset, uint32_t stored, uint32_t expanded) {
        // Takes the name's length plus 1 for its end, then 1 + 4 + 4 + 4 = 13 bytes. The offset
        // counts from the base in the header, not from the start of the file.
        return Name(name).Byte(type).Big(offset, 4).Big(stored, 4).Big(expanded, 4);
    }
};

// The bytes as an open archive file.
FILE* Open(std::vector<uint8_t>& bytes) {
    // An empty archive is an empty stream: fmemopen of a zero-length buffer is not portable.
    if (bytes.empty()) return std::tmpfile();
    // The stream reads the vector's memory in place, so the vector must neither change nor go away
    // before fclose.
    return fmemopen(bytes.data(), bytes.size(), "rb");
}

// The bytes come in by value, which keeps the buffer behind the stream alive until the file is
// closed.
std::optional<std::vector<IndexedEntry>> ReadZta(std::vector<uint8_t> bytes, int prefix = 0,
                                                 IndexLayout layout = IndexLayout::Zta) {
    FILE* file = Open(bytes);
    std::optional<std::vector<IndexedEntry>> entries = ReadIndexedArchive(file, layout, prefix);
    std::fclose(file);
    return entries;
}

std::optional<std::vector<Zt2IndexEntry>> ReadZt2(std::vector<uint8_t> bytes) {
    FILE* file = Open(bytes);
    std::optional<std::vector<Zt2IndexEntry>> entries = ReadZt2Index(file);
    std::fclose(file);
    return entries;
}

// Gives 25, the first byte after a single entry, so an offset of 0 points at the data that follows
// it.
constexpr uint32_t kOneEntryBase = 6 + 6 + 13;  // header, "a.bmp\0", the entry's numbers

struct IndexCase {
    const char* what;
    std::vector<uint8_t> bytes;
    int entries;  // kept; -1: no index (also broken, for the ZT2 layout)
};

// A damaged ZTA index ends at the first entry that is not whole or does not fit the file, and
// keeps the entries before it; only a file too short for its count has no index.
class ZtaIndexCases : public ::testing::TestWithParam<IndexCase> {};

TEST_P(ZtaIndexCases, KeepTheEntriesBeforeTheDamage) {
    const IndexCase& c = GetParam();
    std::optional<std::vector<IndexedEntry>> entries = ReadZta(c.bytes);
    // An absent index and an empty one are different results: 0 demands an index that holds
    // nothing, -1 demands none.
    if (c.entries < 0) {
        EXPECT_FALSE(entries) << c.what;
    } else {
        ASSERT_TRUE(entries) << c.what;
        EXPECT_EQ(entries->size(), static_cast<size_t>(c.entries)) << c.what;
    }
}

// Gives 44, the end of two entries with five-letter names.
constexpr uint32_t kTwoEntryBase = 6 + 2 * (6 + 13);

// In "a count running into the data" the third name would start at "BM", and no zero byte follows,
// so two entries remain. In "a base past the end" 0xFFFFFFF0 + 0x20 wraps to 16 in 32 bits, which
// lies inside the 25 byte file; the sum needs a wider type to be refused. An offset past the end
// is refused even for an entry of size 0. Tests are named by position because the descriptions
// contain spaces, so inserting a case renumbers those after it.
INSTANTIATE_TEST_SUITE_P(
    Indexes, ZtaIndexCases,
    ::testing::Values(
        IndexCase{"a valid entry", IndexBytes{}.Big(1, 2).Big(kOneEntryBase, 4).Entry("a.bmp", 0, 0, 4, 4).Fill(4).bytes, 1},
        IndexCase{"no entries", IndexBytes{}.Big(0, 2).Big(6, 4).bytes, 0},
        IndexCase{"an empty file", {}, -1},
        IndexCase{"the count cut short", {0}, -1},
        IndexCase{"the base missing", IndexBytes{}.Big(1, 2).bytes, 0},
        IndexCase{"fewer entries than the count",
                  IndexBytes{}.Big(2, 2).Big(kOneEntryBase, 4).Entry("a.bmp", 0, 0, 4, 4).Fill(4).bytes, 1},
        IndexCase{"a count running into the data",
                  IndexBytes{}.Big(9, 2).Big(kTwoEntryBase, 4).Entry("a.bmp", 0, 0, 4, 4).Entry("b.bmp", 0, 4, 4, 4)
                      .Text("BM").Fill(20).bytes, 2},
        IndexCase{"the file ending inside the second entry",
                  IndexBytes{}.Big(2, 2).Big(6, 4).Entry("a.bmp", 0, 0, 4, 4).Name("b.bmp").Byte(0).Big(0, 3).bytes, 1},
        IndexCase{"a name running to the end of the file", IndexBytes{}.Big(1, 2).Big(6, 4).Text("abcdef").bytes, 0},
        IndexCase{"a name of 255 bytes",
                  IndexBytes{}.Big(1, 2).Big(6, 4).Entry(std::string(255, 'n'), 0, 0, 0, 0).bytes, 1},
        IndexCase{"a name of 256 bytes",
                  IndexBytes{}.Big(1, 2).Big(6, 4).Entry(std::string(256, 'n'), 0, 0, 0, 0).bytes, 0},
        IndexCase{"an unknown type", IndexBytes{}.Big(1, 2).Big(kOneEntryBase, 4).Entry("a.bmp", 3, 0, 4, 4).Fill(4).bytes, 0},
        IndexCase{"the numbers cut short", IndexBytes{}.Big(1, 2).Big(6, 4).Name("a.bmp").Byte(0).Big(0, 4).Big(1, 2).bytes, 0},
        IndexCase{"data past the end",
                  IndexBytes{}.Big(1, 2).Big(kOneEntryBase, 4).Entry("a.bmp", 0, 0, 5, 5).Fill(4).bytes, 0},
        IndexCase{"an offset past the end",
                  IndexBytes{}.Big(1, 2).Big(kOneEntryBase, 4).Entry("a.bmp", 0, 1000, 0, 0).Fill(4).bytes, 0},
        IndexCase{"a base past the end", IndexBytes{}.Big(1, 2).Big(0xFFFFFFF0u, 4).Entry("a.bmp", 0, 0x20, 0, 0).bytes, 0},
        IndexCase{"offset and size overflowing 32 bits",
                  IndexBytes{}.Big(1, 2).Big(kOneEntryBase, 4).Entry("a.bmp", 0, 0xFFFFFFF0u, 0x20, 0).Fill(4).bytes, 0},
        IndexCase{"a size past 2 GiB",
                  IndexBytes{}.Big(1, 2).Big(kOneEntryBase, 4).Entry("a.bmp", 0, 0, 0x80000000u, 0).Fill(4).bytes, 0},
        IndexCase{"an LZSS entry claiming more than its bytes can expand to",
                  IndexBytes{}.Big(1, 2).Big(kOneEntryBase, 4).Entry("a.bmp", 2, 0, 4, 100).Fill(4).bytes, 0},
        IndexCase{"an LZSS entry at its largest expansion",
                  IndexBytes{}.Big(1, 2).Big(kOneEntryBase, 4).Entry("a.bmp", 2, 0, 13, 137).Fill(13).bytes, 1},
        IndexCase{"a huge expanded size on a stored entry",
                  IndexBytes{}.Big(1, 2).Big(kOneEntryBase, 4).Entry("a.bmp", 0, 0, 4, 0xFFFFFFFFu).Fill(4).bytes, 0}),
    [](const auto& info) { return std::to_string(info.index); });

TEST(ZtaIndex, KeepsNamesNormalizedAndOffsetsAfterThePrefix) {
    // The second argument of the writer puts 3 bytes ahead of the archive, and the reader must be
    // told the same number.
    std::vector<uint8_t> bytes = test::WriteZtaArchive({test::StoredEntry("BG\\Sky.BMP", test::Bytes("sky")),
                                                        test::LzssEntry("se/Hit.wav", test::Bytes("hit hit hit"))},
                                                       3);
    std::optional<std::vector<IndexedEntry>> entries = ReadZta(bytes, 3);
    ASSERT_TRUE(entries);
    ASSERT_EQ(entries->size(), 2u);
    EXPECT_EQ((*entries)[0].name, "bg\\sky.bmp");
    EXPECT_EQ((*entries)[1].name, "se\\hit.wav");
    EXPECT_EQ((*entries)[1].type, ZtaEntryType::Lzss);
    EXPECT_EQ((*entries)[1].expandedSize, 11);
    // dataOffset already includes the base but not the prefix, so the caller has to add the 3 to
    // reach the first byte of "sky".
    EXPECT_EQ(bytes[static_cast<size_t>(3 + (*entries)[0].dataOffset)], 's');
    EXPECT_FALSE(ReadZta(std::vector<uint8_t>(2, 0), 3)) << "a prefix longer than the file";
}

TEST(SimpleIndex, AFileTooShortForItsCountHoldsNoEntries) {
    // The same single byte means no index in the ZTA layout; here it means an index without
    // entries.
    std::optional<std::vector<IndexedEntry>> entries = ReadZta({0x00}, 0, IndexLayout::Simple);
    ASSERT_TRUE(entries);
    EXPECT_TRUE(entries->empty());
    std::vector<uint8_t> archive = test::WriteSimpleArchive({{"Voice\\A01.OGG", test::Bytes("ogg")}});
    entries = ReadZta(archive, 0, IndexLayout::Simple);
    ASSERT_TRUE(entries);
    ASSERT_EQ(entries->size(), 1u);
    EXPECT_EQ((*entries)[0].name, "voice\\a01.ogg");
    // Dropping the last byte leaves the index whole but makes the only entry's data one byte too
    // long for the file.
    archive.pop_back();
    entries = ReadZta(archive, 0, IndexLayout::Simple);
    ASSERT_TRUE(entries);
    EXPECT_TRUE(entries->empty()) << "data past the end";
}

// A ZT2 index is whole or broken.
class Zt2IndexCases : public ::testing::TestWithParam<IndexCase> {};

TEST_P(Zt2IndexCases, ReadOrRefuse) {
    const IndexCase& c = GetParam();
    std::optional<std::vector<Zt2IndexEntry>> entries = ReadZt2(c.bytes);
    if (c.entries < 0) {
        // Damage after valid entries still has to lose them all, so there is no partial count to
        // compare.
        EXPECT_FALSE(entries) << c.what;
    } else {
        ASSERT_TRUE(entries) << c.what;
        EXPECT_EQ(entries->size(), static_cast<size_t>(c.entries)) << c.what;
    }
}

// The first number is where the data starts. For two entries that is 4 + 2 * (3 + 4) + 1 = 19: the
// number itself, two quoted one-letter names with their sizes, and the end mark. The sizes 1 and 2
// then use up the 3 filler bytes exactly. A start of 1000 is refused although its entry has size
// 0, so the start is held to the file's length even when no data is read.
INSTANTIATE_TEST_SUITE_P(
    Indexes, Zt2IndexCases,
    ::testing::Values(
        IndexCase{"only the end mark", IndexBytes{}.Little32(5).Text("e").bytes, 0},
        IndexCase{"two entries", IndexBytes{}.Little32(19).Text("\"a\"").Little32(1).Text("\"b\"").Little32(2).Text("e").Fill(3).bytes, 2},
        IndexCase{"an empty file", {}, -1},
        IndexCase{"the data start cut short", {5, 0}, -1},
        IndexCase{"no end mark", IndexBytes{}.Little32(5).bytes, -1},
        IndexCase{"another byte in place of the quote", IndexBytes{}.Little32(5).Text("x").bytes, -1},
        IndexCase{"the file ending inside a name", IndexBytes{}.Little32(5).Text("\"abc").bytes, -1},
        IndexCase{"a name of 256 bytes", IndexBytes{}.Little32(5).Text("\"" + std::string(256, 'n') + "\"").Little32(0).Text("e").bytes, -1},
        IndexCase{"the size cut short", IndexBytes{}.Little32(5).Text("\"a\"").Big(0, 2).bytes, -1},
        IndexCase{"data past the end", IndexBytes{}.Little32(13).Text("\"a\"").Little32(2).Text("e").Fill(1).bytes, -1},
        IndexCase{"a data start past the end", IndexBytes{}.Little32(1000).Text("\"a\"").Little32(0).Text("e").bytes, -1}),
    [](const auto& info) { return std::to_string(info.index); });

TEST(Zt2Index, OffsetsFollowTheEarlierEntriesData) {
    std::vector<uint8_t> bytes = test::WriteZt2Archive({{"A.BMP", test::Bytes("aa")}, {"b/c.png", test::Bytes("ccc")}});
    std::optional<std::vector<Zt2IndexEntry>> entries = ReadZt2(bytes);
    ASSERT_TRUE(entries);
    ASSERT_EQ(entries->size(), 2u);
    EXPECT_EQ((*entries)[0].name, "a.bmp");
    EXPECT_EQ((*entries)[1].name, "b\\c.png");
    // The ZT2 cases above store a size for each entry but no offset, so the reader has to add up
    // sizes: "aa" takes 2 bytes and "ccc" starts 2 further on. The result counts from the start of
    // the file, as the next check shows.
    EXPECT_EQ((*entries)[1].offset, (*entries)[0].offset + 2);
    EXPECT_EQ(bytes[static_cast<size_t>((*entries)[1].offset)], 'c');
}

struct NameCase {
    std::string in;
    std::string normalized;
    std::string lastComponent;
};

class ArchiveNames : public ::testing::TestWithParam<NameCase> {};

// Normalizing lowers ASCII letters and turns '/' into '\'. Taking the last component only cuts, so
// it keeps the case of its input.
TEST_P(ArchiveNames, FoldOnlySingleByteLetters) {
    EXPECT_EQ(NormalizeArchiveName(GetParam().in), GetParam().normalized);
    EXPECT_EQ(LastPathComponent(GetParam().in), GetParam().lastComponent);
}

// A name ending in a separator has an empty last component. The last case ends in a lead byte with
// no trail byte, which must be kept as it is without reading further.
INSTANTIATE_TEST_SUITE_P(
    Names, ArchiveNames,
    ::testing::Values(NameCase{"BG/Sky.BMP", "bg\\sky.bmp", "Sky.BMP"},
                      // the trail bytes 0x41 ('A') and 0x5C ('\') belong to their characters
                      NameCase{"\x83\x41/\x83\x5C.TXT", "\x83\x41\\\x83\x5C.txt", "\x83\x5C.TXT"},
                      NameCase{"dir\\", "dir\\", ""}, NameCase{"", "", ""},
                      NameCase{"A\x83", "a\x83", "A\x83"}));

}  // namespace
}  // namespace zent
