/*
 * Numbered slots each own one table, and each table wraps a ListView that holds the texts and the
 * selection. The table adds index rules and keeps its own copy of colours, grid and visibility,
 * from which its getters answer. Edits only change state; RedrawTables runs a frame to show them
 * at once.
 */
#include "platform/widgets/list_table.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "platform/system/codepage.h"

namespace platform {
namespace {

int HexDigitValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// Past this the letters would no longer fit any screen.
constexpr int64_t kLargestFontHeight = 512;

// Negative sizes from a script would make no list at all; they become empty ones.
PixelRect SanePlace(PixelRect place) {
    place.width = std::max(0, place.width);
    place.height = std::max(0, place.height);
    return place;
}

}  // namespace

uint32_t ColorFromHexDigits(std::string_view rrggbb) {
    // Low digit pairs come last in the text: "FF8000" is read as 00, 80, FF and gives 0x0080FF.
    constexpr size_t kOrder[] = {4, 5, 2, 3, 0, 1};  // BB GG RR
    uint32_t value = 0;
    for (size_t from : kOrder) {
        // A missing position ends the reading like a bad digit, so "FF80", which has no position
        // 4, gives 0.
        const int digit = from < rrggbb.size() ? HexDigitValue(rrggbb[from]) : -1;
        if (digit < 0) break;
        value = value << 4 | static_cast<uint32_t>(digit);
    }
    return value;
}

void CopyResultText(std::string_view cp932, char* out, size_t size) {
    // Must come first: with size 0, size - 1 would wrap to a huge length.
    if (size == 0) return;
    const std::string_view fitted = SjisPrefix(cp932, size - 1);
    std::memcpy(out, fitted.data(), fitted.size());
    out[fitted.size()] = '\0';
}

void RedrawTables() { ListView::Redraw(); }

// The height is widened to 64 bits before std::abs, because the lowest int has no positive
// counterpart; -20 becomes 20.
ListTable::ListTable(PixelRect place, int fontHeight) : view_(SanePlace(place)) {
    // A negative height names the glyphs' own height rather than the cell's.
    view_.SetFontHeight(static_cast<int>(std::min(std::abs(int64_t{fontHeight}), kLargestFontHeight)));
}

void ListTable::SetColors(uint32_t text, uint32_t background) {
    textColor_ = text;
    backgroundColor_ = background;
    view_.SetColors(text, background);
}

void ListTable::SetGridLines(bool on) {
    gridLines_ = on;
    view_.SetGridLines(on);
}

void ListTable::SetVisible(bool visible) {
    visible_ = visible;
    view_.SetVisible(visible);
}

bool ListTable::Insert(int index, std::string_view cp932Text) {
    // Refused here because ListView::InsertRow takes a negative index as an append.
    if (index < 0) return false;
    view_.InsertRow(std::min(index, Count()), cp932Text);
    return true;
}

bool ListTable::Replace(int index, std::string_view cp932Text) {
    if (index < 0 || index >= Count()) return false;
    // Read before RemoveRow, which clears the selection of a removed row. Another selection
    // survives by itself: with row 3 selected, replacing row 2 moves it to 2 and back to 3.
    const bool selected = Selected() == index;
    view_.RemoveRow(index);
    view_.InsertRow(index, cp932Text);
    if (selected) view_.Select(index);
    return true;
}

bool ListTable::Remove(int index) { return view_.RemoveRow(index); }

void ListTable::Focus(int index) {
    view_.Select(index);
    if (Selected() >= 0) view_.ScrollTo(index);
}

ListTable* ListTableSet::Find(int number) const {
    return ValidNumber(number) ? tables_[static_cast<size_t>(number)].get() : nullptr;
}

ListTable& ListTableSet::Make(int number, PixelRect place, int fontHeight) {
    // An invalid number, negative ones included, makes at() throw std::out_of_range.
    std::unique_ptr<ListTable>& slot = tables_.at(static_cast<size_t>(number));
    // Emptied first so the old view unregisters before the new one registers; the assignment alone
    // would build the new table while the old still exists.
    slot.reset();
    slot = std::make_unique<ListTable>(place, fontHeight);
    return *slot;
}

std::unique_ptr<ListTable> ListTableSet::Release(int number) {
    if (!ValidNumber(number)) return nullptr;
    // Moving leaves the slot null, so Find then sees it as empty.
    return std::move(tables_[static_cast<size_t>(number)]);
}

void ListTableSet::Destroy(int number) {
    if (ValidNumber(number)) tables_[static_cast<size_t>(number)].reset();
}

void ListTableSet::DestroyAll() {
    for (std::unique_ptr<ListTable>& table : tables_) table.reset();
}

}  // namespace platform
