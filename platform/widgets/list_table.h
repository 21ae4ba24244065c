#pragma once
// List tables over the game picture: numbered one-column lists of code page 932 texts that a
// script fills, colours and reads back. The list-table plug-in and the utility plug-in both
// show them, each with its own command language, limits and index rules on top.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/widgets/list_view.h"
#include "platform/widgets/pixel_rect.h"

namespace platform {

// The six digits of "#RRGGBB" as a colour value 0x00BBGGRR. The digits are rearranged first
// and read up to the first character that is not a hexadecimal digit, so "12G456" gives 0x56.
uint32_t ColorFromHexDigits(std::string_view rrggbb);

// Writes as much of the text as fits a result buffer of `size` bytes, NUL included.
void CopyResultText(std::string_view cp932, char* out, size_t size);

// Shows what the commands changed in every table.
void RedrawTables();

class ListTable {
public:
    static constexpr uint32_t kDefaultText = 0x000000;
    static constexpr uint32_t kDefaultBackground = 0xFFFFFF;

    ListTable(PixelRect place, int fontHeight);

    void SetColors(uint32_t text, uint32_t background);
    uint32_t TextColor() const { return textColor_; }
    uint32_t BackgroundColor() const { return backgroundColor_; }
    void SetGridLines(bool on);
    bool GridLines() const { return gridLines_; }
    void SetColumnWidth(int pixels) { view_.SetColumnWidth(pixels); }
    int ColumnWidth() const { return view_.ColumnWidth(); }
    void SetVisible(bool visible);
    bool Visible() const { return visible_; }

    // A negative index inserts nothing; one past the end or beyond appends.
    bool Insert(int index, std::string_view cp932Text);
    bool Replace(int index, std::string_view cp932Text);
    bool Remove(int index);
    void RemoveAll() { view_.Clear(); }
    int Count() const { return view_.RowCount(); }
    std::string Text(int index) const { return view_.RowText(index); }

    int Selected() const { return view_.Selection(); }
    // Selects the item and scrolls it into view; an index outside the items selects none.
    void Focus(int index);

private:
    ListView view_;
    uint32_t textColor_ = kDefaultText;
    uint32_t backgroundColor_ = kDefaultBackground;
    bool gridLines_ = false;
    bool visible_ = true;
};

// Tables by number, 0 to count - 1; any other number reaches no table.
class ListTableSet {
public:
    explicit ListTableSet(int count) : tables_(static_cast<size_t>(count)) {}

    int Size() const { return static_cast<int>(tables_.size()); }
    bool ValidNumber(int number) const { return number >= 0 && number < Size(); }
    // Null for an empty slot or a number outside the set.
    ListTable* Find(int number) const;
    // A table already in the slot is destroyed first.
    ListTable& Make(int number, PixelRect place, int fontHeight);
    // Takes the table out of its slot, still shown, for an owner that keeps it.
    std::unique_ptr<ListTable> Release(int number);
    void Destroy(int number);
    void DestroyAll();

private:
    std::vector<std::unique_ptr<ListTable>> tables_;
};

}  // namespace platform
