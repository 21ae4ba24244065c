#pragma once
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/widgets/gui.h"
#include "platform/widgets/pixel_rect.h"

namespace platform {

// One column of text rows on the game picture, with one selected row, a scroll bar, colours
// and optional grid lines. Shown from construction until destruction or SetVisible(false).
class ListView : public gui::Element {
public:
    explicit ListView(PixelRect place);
    ~ListView() override;
    ListView(const ListView&) = delete;
    ListView& operator=(const ListView&) = delete;

    void SetPlace(PixelRect place);
    void SetVisible(bool visible);

    void InsertRow(int index, std::string_view cp932Text);  // -1 appends
    bool RemoveRow(int index);
    void Clear();
    int RowCount() const { return static_cast<int>(rows_.size()); }
    std::string RowText(int index) const;

    void Select(int index);  // -1 selects none
    int Selection() const { return selected_; }
    void ScrollTo(int index);

    // Colours as the system's 0x00BBGGRR values.
    void SetColors(uint32_t text, uint32_t background);
    void SetGridLines(bool on) { gridLines_ = on; }
    void SetFontHeight(int pixels) { fontHeight_ = pixels; }
    // The rows' width, as a report column's; below 1 they span the list.
    void SetColumnWidth(int pixels) { columnWidth_ = pixels; }
    int ColumnWidth() const { return columnWidth_; }

    // Builds the picture of every widget now, so that a change made by a command shows without
    // waiting for input.
    static void Redraw();

    // The player chose a row.
    std::function<void(int row)> onSelect;

    void Build() override;

private:
    PixelRect place_;
    bool visible_ = true;
    std::vector<std::string> rows_;  // code page 932
    int selected_ = -1;
    int scrollTarget_ = -1;
    uint32_t textColour_ = 0x000000;
    uint32_t backgroundColour_ = 0xFFFFFF;
    bool gridLines_ = false;
    int fontHeight_ = 0;
    int columnWidth_ = -1;
};

}  // namespace platform
