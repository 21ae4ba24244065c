#include "host/core/script/line_ends.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <string>
#include <vector>

namespace zent {
namespace {

struct CopiedText {
    std::string bytes;
    std::vector<int32_t> starts, labelLines;
    bool operator==(const CopiedText&) const = default;
};

// A byte at a time: each CR right before a LF left out, each line behind a LF noted, and a
// line whose first byte lies past the text counted as one that may hold a label.
CopiedText CopiedPlainly(const std::string& in, int32_t base) {
    CopiedText copy;
    for (size_t i = 0; i < in.size(); ++i) {
        if (in[i] == '\r' && i + 1 < in.size() && in[i + 1] == '\n') continue;
        copy.bytes += in[i];
        if (in[i] != '\n') continue;
        const int32_t start = base + static_cast<int32_t>(copy.bytes.size());
        copy.starts.push_back(start);
        if (i + 1 == in.size() || MayBeginLabelLine(in[i + 1])) copy.labelLines.push_back(start);
    }
    return copy;
}

CopiedText CopiedByBlocks(const std::string& in, int32_t base) {
    CopiedText copy;
    std::vector<char> out(in.size());  // exactly the room the copy may take, so a store past it shows
    const size_t written = CopySingleLineEnds(in.data(), in.size(), out.data(), base, {copy.starts, copy.labelLines});
    copy.bytes.assign(out.data(), written);
    return copy;
}

// Texts dense in line ends, CRs alone, CR CR LF and label starts, of every length around the
// sizes where the copy changes from blocks of sixteen to single bytes.
TEST(LineEnds, BlocksCopyAsSingleBytesDo) {
    std::mt19937 random(2024);
    const char alphabet[] = {'\r', '\n', 'a', '*', ' ', '\t', '\x82'};
    for (int round = 0; round < 20000; ++round) {
        std::string in(random() % 100, '\0');
        for (char& c : in) c = alphabet[random() % std::size(alphabet)];
        const int32_t base = static_cast<int32_t>(random() % 1000);
        ASSERT_EQ(CopiedByBlocks(in, base), CopiedPlainly(in, base)) << "round " << round;
    }
}

}  // namespace
}  // namespace zent
