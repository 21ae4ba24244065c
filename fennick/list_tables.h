#pragma once
// The `grillo` keyword: eleven list tables (0 to 10) over the game picture, filled, searched,
// sorted and read back by sub-commands. The list views are the shared list tables; the
// commands, limits and index rules are this plug-in's own.
#include <array>
#include <cstdint>
#include <string>

#include "platform/widgets/list_table.h"

namespace fennick {

constexpr int kListTableCount = 11;
constexpr int kNotGiven = -999;

struct ListTableSlot {
    bool inUse = false;
    int32_t itemCount = 0;  // kept by `add` and `del`, as the commands count them
    std::string face;       // the layer draws every list in its own Japanese font
    int32_t x = 100;
    int32_t y = 100;
    int32_t width = 300;
    int32_t height = 200;
    int32_t fontWidth = 13;
    int32_t fontHeight = 26;
    bool gridLines = false;
    bool keepFont = false;
};

struct UtilityListTables {
    std::array<ListTableSlot, kListTableCount> slots;
    platform::ListTableSet windows{kListTableCount};
    int32_t sortOrder = 1;  // -1 descending
    int32_t sortFirst = kNotGiven;
    int32_t sortLast = kNotGiven;
};

UtilityListTables& ListTables();

// Index rules: a negative index counts from the end; `add` and `replace` reach one further.
int InsertionIndex(int index, int itemCount);   // add: -1 appends
int ReplacementIndex(int index, int itemCount); // replace: -1 is the last item
int ItemIndex(int index, int itemCount);        // get, del: -1 is the last item

// -1 when no item matches. Whole text or start of text, ASCII case ignored, from `start` on
// and then round from the top.
int FindItem(const platform::ListTable& table, int start, const std::string& text, bool exact);

}  // namespace fennick
