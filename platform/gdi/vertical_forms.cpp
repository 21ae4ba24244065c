/*
 * Collects glyph replacements by walking a font's GSUB table from its header to the feature list,
 * then through the lookups that the 'vert' features name, down to single-substitution subtables
 * and their coverage tables. Positions are absolute offsets into the table, and reads go through
 * TableReader, which yields nothing past the end. A level that meets such a read gives up quietly,
 * so pairs already in the shared map stay. The first replacement found for a glyph is the one
 * kept.
 */
#include "platform/gdi/vertical_forms.h"

#include <optional>

namespace platform {
namespace {

constexpr uint32_t kVerticalFeatureTag = 0x76657274;  // 'vert'
constexpr uint16_t kSingleSubstitution = 1;
constexpr uint16_t kExtensionSubstitution = 7;
// A coverage table lists each glyph id at most once; overlapping ranges cannot make it longer.
constexpr uint32_t kMaxCoveredGlyphs = 65536;

// Big-endian reads that report a read past the end instead of making it.
class TableReader {
public:
    explicit TableReader(std::span<const uint8_t> bytes) : bytes_(bytes) {}

    std::optional<uint16_t> U16(size_t at) const {
        // `at` is compared first so that the subtraction cannot wrap. In a 10-byte table, 8 is the
        // last position that reads.
        if (at > bytes_.size() || bytes_.size() - at < 2) return std::nullopt;
        return static_cast<uint16_t>(bytes_[at] << 8 | bytes_[at + 1]);
    }
    std::optional<uint32_t> U32(size_t at) const {
        auto high = U16(at);
        auto low = U16(at + 2);
        if (!high || !low) return std::nullopt;
        return static_cast<uint32_t>(*high) << 16 | *low;
    }
    // An offset field at `at`, taken from `base`: the absolute position it names.
    std::optional<size_t> Offset16(size_t base, size_t at) const {
        auto offset = U16(at);
        // Zero is OpenType's null offset, so it counts as absent rather than as `base` itself.
        if (!offset || *offset == 0) return std::nullopt;
        return base + *offset;
    }

private:
    std::span<const uint8_t> bytes_;
};

using Substitutions = std::unordered_map<uint16_t, uint16_t>;

// Calls `take(glyph, coverageIndex)` for every glyph a coverage table lists.
template <typename Take>
void ForEachCovered(const TableReader& table, size_t coverage, Take take) {
    auto format = table.U16(coverage);
    auto count = table.U16(coverage + 2);
    if (!format || !count) return;
    if (*format == 1) {
        for (uint16_t i = 0; i < *count; ++i) {
            auto glyph = table.U16(coverage + 4 + 2 * size_t{i});
            if (!glyph) return;
            take(*glyph, i);
        }
    } else if (*format == 2) {
        // Summed over all ranges, because a count of 65535 overlapping ranges could otherwise ask
        // for billions of calls. A range that would cross the bound is dropped before any of its
        // glyphs is taken.
        uint32_t visited = 0;
        for (uint16_t r = 0; r < *count; ++r) {
            size_t record = coverage + 4 + 6 * size_t{r};
            auto first = table.U16(record);
            auto last = table.U16(record + 2);
            auto startIndex = table.U16(record + 4);
            if (!first || !last || !startIndex || *last < *first) return;
            visited += *last - *first + 1u;
            if (visited > kMaxCoveredGlyphs) return;
            // The counter is 32 bits wide because a 16-bit one would wrap to 0 after glyph 65535
            // and never end the loop.
            for (uint32_t glyph = *first; glyph <= *last; ++glyph) {
                // A range of glyphs 10 to 12 with start index 5 yields the indices 5, 6 and 7.
                take(static_cast<uint16_t>(glyph), *startIndex + (glyph - *first));
            }
        }
    }
}

// Format 1 adds one delta to each covered glyph; format 2 looks the replacement up in an array by
// coverage index.
void ReadSingleSubstitution(const TableReader& table, size_t subtable, Substitutions& out) {
    auto format = table.U16(subtable);
    auto coverage = table.Offset16(subtable, subtable + 2);
    if (!format || !coverage) return;
    if (*format == 1) {
        auto delta = table.U16(subtable + 4);
        if (!delta) return;
        ForEachCovered(table, *coverage, [&](uint16_t glyph, uint32_t) {
            // Glyph 100 with delta 0xFFFE becomes 98.
            out.emplace(glyph, static_cast<uint16_t>(glyph + *delta));  // modulo 65536 by definition
        });
    } else if (*format == 2) {
        auto count = table.U16(subtable + 4);
        if (!count) return;
        ForEachCovered(table, *coverage, [&](uint16_t glyph, uint32_t index) {
            // Only this glyph is skipped, since a later range may start at a lower index again.
            if (index >= *count) return;
            if (auto substitute = table.U16(subtable + 6 + 2 * size_t{index})) out.emplace(glyph, *substitute);
        });
    }
}

// Extension subtables hold a 32-bit offset to the real subtable of the wrapped type.
void ReadSubtable(const TableReader& table, uint16_t type, size_t subtable, Substitutions& out) {
    if (type == kSingleSubstitution) {
        ReadSingleSubstitution(table, subtable, out);
    } else if (type == kExtensionSubstitution) {
        auto wrappedType = table.U16(subtable + 2);
        auto offset = table.U32(subtable + 4);
        // The offset counts from the extension subtable itself. A wrapped extension is not
        // followed, so a table cannot cause endless nesting.
        if (wrappedType == kSingleSubstitution && offset) ReadSingleSubstitution(table, subtable + *offset, out);
    }
}

void ReadLookup(const TableReader& table, size_t lookupList, uint16_t lookupIndex, Substitutions& out) {
    auto lookup = table.Offset16(lookupList, lookupList + 2 + 2 * size_t{lookupIndex});
    if (!lookup) return;
    auto type = table.U16(*lookup);
    // The count stands behind the type and the lookup flag, which is not read.
    auto subtableCount = table.U16(*lookup + 4);
    if (!type || !subtableCount) return;
    for (uint16_t s = 0; s < *subtableCount; ++s) {
        auto subtable = table.Offset16(*lookup, *lookup + 6 + 2 * size_t{s});
        if (subtable) ReadSubtable(table, *type, *subtable, out);
    }
}

void ReadFeatureLookups(const TableReader& table, size_t feature, size_t lookupList, Substitutions& out) {
    auto lookupCount = table.U16(lookupList);
    auto indexCount = table.U16(feature + 2);
    if (!lookupCount || !indexCount) return;
    for (uint16_t i = 0; i < *indexCount; ++i) {
        auto lookupIndex = table.U16(feature + 4 + 2 * size_t{i});
        if (!lookupIndex) return;
        // An index past the list would take unrelated bytes for an offset; it is passed over and
        // the remaining ones still count.
        if (*lookupIndex < *lookupCount) ReadLookup(table, lookupList, *lookupIndex, out);
    }
}

}  // namespace

std::unordered_map<uint16_t, uint16_t> ReadVerticalSubstitutions(std::span<const uint8_t> gsub) {
    Substitutions out;
    TableReader table(gsub);
    auto featureList = table.Offset16(0, 6);
    auto lookupList = table.Offset16(0, 8);
    if (!featureList || !lookupList) return out;
    auto featureCount = table.U16(*featureList);
    if (!featureCount) return out;
    for (uint16_t f = 0; f < *featureCount; ++f) {
        // Records are 6 bytes each, a 4-byte tag and a 2-byte offset, behind the 2-byte count.
        size_t record = *featureList + 2 + 6 * size_t{f};
        auto tag = table.U32(record);
        if (!tag) break;
        // The search goes on after a match, because several scripts may each have their own 'vert'
        // record; all of them are merged.
        if (*tag != kVerticalFeatureTag) continue;
        auto feature = table.Offset16(*featureList, record + 4);
        if (feature) ReadFeatureLookups(table, *feature, *lookupList, out);
    }
    return out;
}

}  // namespace platform
