// The `grillo` sub-commands. Each reads its arguments with its own pattern searched anywhere in
// the command text; an empty group keeps the default.
#include "fennick/list_tables.h"

#include <algorithm>
#include <cctype>
#include <regex>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "fennick/commands.h"
#include "fennick/plugin_state.h"
#include "platform/gdi/installed_fonts.h"
#include "platform/system/codepage.h"

namespace fennick {
namespace {

// Runs the `grillo` list commands. CommandGrillo picks a handler by field 1, searches the command
// text with that sub-command's pattern and hands over the captured groups, so the group numbers
// used in a handler are tied to its pattern. The handlers share the state behind ListTables(): a
// slot with settings and an item count, and the widget of the same number. A table has to be made
// before the other handlers can reach it, and those that add or delete rows must keep the slot's
// count in step with the widget.
constexpr char kFontListText[] = "***createfontlist***";
// Applied while the families are listed, before the sort: the names kept are the first 255 listed,
// not the first 255 in sorted order.
constexpr size_t kMostFontNames = 255;

// The matches point into the command text, which outlives the call.
struct Groups {
    std::cmatch match;

    std::string Group(size_t n) const { return match[n].str(); }
    int Number(size_t n, int fallback) const {
        const std::string g = Group(n);
        return g.empty() ? fallback : ReadNumber(g);  // a lone "-" fails as the entry's error
    }
    // Only the exact text "1" counts as set; an empty group, "0" or "01" is off.
    bool Flag(size_t n) const { return Group(n) == "1"; }
};

// Each pattern is compiled once, the first time a command needs it: compiling takes far
// longer than the search.
const std::regex& Compiled(const char* pattern) {
    static std::unordered_map<std::string, std::regex> compiled;
    // try_emplace puts in an empty regex for a new pattern and reports it as added, so the costly
    // compile happens on that path alone. References to map elements survive later insertions,
    // which lets callers hold the result.
    const auto [at, added] = compiled.try_emplace(pattern);
    if (added) at->second = std::regex(pattern);
    return at->second;
}

// Nothing when the pattern does not occur in the command text.
std::optional<Groups> Search(const Command& c, const char* pattern) {
    Groups g;
    if (!std::regex_search(c.text.data(), c.text.data() + c.text.size(), g.match, Compiled(pattern)))
        return std::nullopt;
    return g;
}

// Numbers outside 0..10 reach no table.
ListTableSlot* SlotFor(int list) {
    if (list < 0 || list >= kListTableCount) return nullptr;
    return &ListTables().slots[static_cast<size_t>(list)];
}

// Null for a number out of range as well as for a slot not in use. A handler that got a table from
// here may therefore dereference SlotFor(list) without a second check.
platform::ListTable* TableInUse(int list) {
    const ListTableSlot* slot = SlotFor(list);
    return slot && slot->inUse ? ListTables().windows.Find(list) : nullptr;
}

// The add, del and replace handlers call this after changing rows, which sets the column back to
// the width the list was made with.
void FitColumn(platform::ListTable& table, const ListTableSlot& slot) { table.SetColumnWidth(slot.width); }

void MakeTable(const Groups& g) {
    const int list = g.Number(1, 0);
    ListTableSlot* slot = SlotFor(list);
    if (!slot) return;
    // Starting from a fresh slot gives omitted arguments their defaults and resets the item count
    // to 0, also when a list already in use is made again.
    ListTableSlot made;
    made.inUse = true;
    made.face = g.Group(2);
    made.x = g.Number(3, made.x);
    made.y = g.Number(4, made.y);
    made.width = g.Number(5, made.width);
    made.height = g.Number(6, made.height);
    made.fontWidth = g.Number(7, made.fontWidth);
    made.fontHeight = g.Number(8, made.fontHeight);
    // Only an explicit 0 gets here, as omitted sizes keep 13 and 26. The width must be settled
    // first because the height may derive from it: 0,20 gives 20 by 20, 10,0 gives 10 by 20, and
    // 0,0 gives 13 by 26.
    if (made.fontWidth == 0) made.fontWidth = made.fontHeight != 0 ? made.fontHeight : 13;
    if (made.fontHeight == 0) made.fontHeight = 2 * made.fontWidth;
    made.gridLines = g.Flag(9);
    made.keepFont = g.Flag(10);
    *slot = made;
    platform::ListTable& table =
        ListTables().windows.Make(list, {made.x, made.y, made.width, made.height}, made.fontHeight);
    table.SetGridLines(made.gridLines);
    FitColumn(table, made);
}

// Joins three neighbouring two-digit groups, beginning at `first`, into one six-digit colour.
uint32_t ColourFrom(const Groups& g, size_t first) {
    return platform::ColorFromHexDigits(g.Group(first) + g.Group(first + 1) + g.Group(first + 2));
}

void ColourTable(const Groups& g) {
    if (platform::ListTable* table = TableInUse(g.Number(1, 0))) table->SetColors(ColourFrom(g, 2), ColourFrom(g, 5));
}

// Compares bytes as unsigned, so the lead bytes of Japanese CP932 characters, 0x81 and up, sort
// after ASCII. Where plain char is signed they would count as negative and sort before it.
bool BytesBefore(const std::string& a, const std::string& b) {
    return std::lexicographical_compare(a.begin(), a.end(), b.begin(), b.end(), [](char x, char y) {
        return static_cast<unsigned char>(x) < static_cast<unsigned char>(y);
    });
}

// The families are inserted one by one at the same index, so they show last name first.
int InsertFontNames(platform::ListTable& table, int index) {
    std::vector<std::string> names;
    for (const platform::ListedFamily& family : platform::ListJapaneseFixedPitchFamilies()) {
        if (names.size() == kMostFontNames) break;
        names.push_back(platform::Utf8ToCp932(family.displayName));
    }
    std::sort(names.begin(), names.end(), BytesBefore);
    for (const std::string& name : names) table.Insert(index, name);
    return static_cast<int>(names.size());
}

void AddItem(const Groups& g) {
    const int list = g.Number(1, 0);
    platform::ListTable* table = TableInUse(list);
    if (!table) return;
    ListTableSlot& slot = *SlotFor(list);
    // An omitted index reads as 0 and puts the item at the top.
    const int index = InsertionIndex(g.Number(2, 0), slot.itemCount);
    const std::string text = g.Group(3);
    if (text == kFontListText) {
        // One command can add many rows here, so the count grows by the number of names really
        // inserted.
        slot.itemCount += InsertFontNames(*table, index);
    } else {
        table->Insert(index, text);
        ++slot.itemCount;
    }
    FitColumn(*table, slot);
}

void GetItem(const Groups& g, const Command& c) {
    const int list = g.Number(1, 0);
    const platform::ListTable* table = TableInUse(list);
    const int count = table ? SlotFor(list)->itemCount : 0;
    // Without an index the selected row is meant. A given index is clamped and may come out equal
    // to the count, for example 7 in a list of 3 gives 3; that names no row, so no text is
    // written, but the number is still returned.
    const int index = g.Group(2).empty() ? (table ? table->Selected() : -1) : ItemIndex(g.Number(2, 0), count);
    if (table && index >= 0 && index < table->Count()) WriteReturnText(c.returnText, table->Text(index));
    *c.returnValue = index;
}

void DeleteItems(const Groups& g) {
    const int list = g.Number(1, 0);
    platform::ListTable* table = TableInUse(list);
    if (!table) return;
    ListTableSlot& slot = *SlotFor(list);
    // One captured letter is enough to empty the list: for "all" the pattern's group holds just
    // "al".
    if (!g.Group(2).empty()) {
        table->RemoveAll();
        slot.itemCount = 0;
    } else if (table->Remove(ItemIndex(g.Number(3, 0), slot.itemCount))) {
        --slot.itemCount;
    }
    FitColumn(*table, slot);
}

void FindText(const Groups& g, const Command& c, int list) {
    platform::ListTable* table = TableInUse(list);
    if (!table || SlotFor(list)->itemCount == 0) {
        *c.returnValue = -1;
        return;
    }
    // Group 2 is the starting row, group 3 asks for a whole-text match, group 4 for focus on the
    // hit, and group 5 is the text. "grillo,find,0,2,1,1,abc" looks in list 0 from row 2 for
    // exactly "abc" and focuses it.
    const int found = FindItem(*table, g.Number(2, 0), g.Group(5), g.Flag(3));
    *c.returnValue = found;
    if (g.Flag(4) && found >= 0) table->Focus(found);
}

void FocusItem(const Groups& g, const Command& c, int list) {
    platform::ListTable* table = TableInUse(list);
    const int count = table ? SlotFor(list)->itemCount : 0;
    int index = g.Number(2, -1);
    // An omitted index is -1, the last item. Unlike ItemIndex nothing is clamped: in a list of 3,
    // -1 becomes 2, while 3 or more is answered with -1.
    if (index < 0) index += count;
    if (!table || count == 0 || index >= count) {
        *c.returnValue = -1;
        return;
    }
    *c.returnValue = index;
    if (index >= 0) table->Focus(index);
}

// Only the items from first to last move, among themselves.
void SortRange(platform::ListTable& table, int first, int last, int order) {
    first = std::max(first, 0);
    // SortItems passes the item count itself when no end was given; this brings it back to the
    // last row.
    last = std::min(last, table.Count() - 1);
    if (first >= last) return;
    std::vector<std::string> texts;
    for (int i = first; i <= last; ++i) texts.push_back(table.Text(i));
    // Descending order swaps the arguments instead of negating the result. A negated comparison
    // would call equal texts less than each other, which the sort does not allow.
    std::stable_sort(texts.begin(), texts.end(), [order](const std::string& a, const std::string& b) {
        return order > 0 ? BytesBefore(a, b) : BytesBefore(b, a);
    });
    // Texts are written back over the same rows, so the number of rows and the slot's count stay
    // as they were.
    for (int i = first; i <= last; ++i) table.Replace(i, texts[static_cast<size_t>(i - first)]);
}

void SortItems(const Groups& g, const Command& c, int list) {
    UtilityListTables& lists = ListTables();
    // Anything but the exact word "ztoa" sorts ascending.
    lists.sortOrder = g.Group(2) == "ztoa" ? -1 : 1;
    lists.sortFirst = g.Number(3, kNotGiven);
    lists.sortLast = g.Number(4, kNotGiven);
    platform::ListTable* table = TableInUse(list);
    const int count = table ? SlotFor(list)->itemCount : 0;
    if (!table || count == 0) {
        *c.returnValue = -1;
        return;
    }
    SortRange(*table, lists.sortFirst == kNotGiven ? 0 : lists.sortFirst,
              lists.sortLast == kNotGiven ? count : lists.sortLast, lists.sortOrder);
}

void ShowTables(const Groups& g) {
    const int list = g.Number(1, 0);
    const bool show = g.Flag(2);
    // List -1 addresses every table in use; an omitted number means table 0, and an omitted flag
    // hides.
    for (int i = 0; i < kListTableCount; ++i) {
        if (list != -1 && list != i) continue;
        if (platform::ListTable* table = TableInUse(i)) table->SetVisible(show);
    }
}

void ClearTables(const Groups& g) {
    const bool all = !g.Group(1).empty();
    const int list = g.Number(2, 0);
    for (int i = 0; i < kListTableCount; ++i) {
        if (!all && list != i) continue;
        if (!TableInUse(i)) continue;
        ListTables().windows.Destroy(i);
        // Clearing the mark is enough to shut the other handlers out; MakeTable overwrites the
        // rest of the slot when the number is used again.
        SlotFor(i)->inUse = false;
    }
}

void ReplaceItem(const Groups& g) {
    const int list = g.Number(1, 0);
    platform::ListTable* table = TableInUse(list);
    if (!table) return;
    ListTableSlot& slot = *SlotFor(list);
    table->Replace(ReplacementIndex(g.Number(2, 0), slot.itemCount), g.Group(3));
    FitColumn(*table, slot);
}

bool SameAsciiCaseBlind(std::string_view a, std::string_view b) {
    // The lengths must be compared first, since std::equal reads as many bytes from b as a has.
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               return std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y));
           });
}

using Plain = void (*)(const Groups&);
using Answering = void (*)(const Groups&, const Command&);
using OnList = void (*)(const Groups&, const Command&, int);

// A text that does not fit the pattern leaves the tables untouched, because the handler is not
// run.
void RunPlain(const Command& c, const char* pattern, Plain run) {
    if (std::optional<Groups> g = Search(c, pattern)) run(*g);
}

void RunAnswering(const Command& c, const char* pattern, Answering run) {
    if (std::optional<Groups> g = Search(c, pattern)) run(*g, c);
}

// These take the list number from field 2, strictly: no number there fails the call.
void RunOnList(const Command& c, const char* pattern, OnList run) {
    const int list = ReadNumber(c.Field(2));
    if (std::optional<Groups> g = Search(c, pattern)) run(*g, c, list);
}

}  // namespace

UtilityListTables& ListTables() {
    // Never destroyed: the tables are widgets, which may be gone before the plug-in's statics.
    static UtilityListTables* const tables = new UtilityListTables;
    return *tables;
}

int InsertionIndex(int index, int itemCount) {
    // With 3 items, -1 becomes 3 and appends, -2 becomes 2 and goes before the last item, and 9 is
    // clamped to 3.
    const int64_t at = index < 0 ? int64_t{index} + itemCount + 1 : index;
    return static_cast<int>(std::clamp<int64_t>(at, 0, itemCount));
}

int ReplacementIndex(int index, int itemCount) {
    const int64_t at = index < 0 ? int64_t{index} + itemCount + 1 : index;
    // The inner max keeps the upper limit at 0 for an empty list; clamp must not get an upper
    // limit below the lower one. With 3 items, 7 gives 2 and -3 gives 1.
    return static_cast<int>(std::clamp<int64_t>(at, 0, std::max(itemCount - 1, 0)));
}

int ItemIndex(int index, int itemCount) {
    const int64_t at = index < 0 ? int64_t{index} + itemCount : index;
    // The upper limit is the count itself, one past the last item, so callers must be ready for an
    // index that names no item. With 3 items, -1 gives 2, -5 gives 0 and 8 gives 3.
    return static_cast<int>(std::clamp<int64_t>(at, 0, itemCount));
}

int FindItem(const platform::ListTable& table, int start, const std::string& text, bool exact) {
    const int count = table.Count();
    if (count == 0) return -1;
    const int first = std::clamp(start, 0, count - 1);
    for (int step = 0; step < count; ++step) {
        // Visits each row once, wrapping at the end: 5 rows from row 3 are tried as 3, 4, 0, 1, 2.
        // A negative start was clamped to 0, not counted from the end.
        const int i = (first + step) % count;
        const std::string item = table.Text(i);
        // For a prefix search the item is cut to the length of the text, so "Ab" finds "abacus". A
        // shorter item stays shorter and fails on length; an empty text matches the first row
        // tried.
        const std::string_view head = std::string_view(item).substr(0, exact ? item.size() : text.size());
        if (SameAsciiCaseBlind(head, text)) return i;
    }
    return -1;
}

void CommandGrillo(const Command& c) {
    const std::string& sub = c.Field(1);
    if (sub == "make")
        RunPlain(c, R"(grillo,?make,?(\-?[\d]*),?([^,]*),?(\-?[\d]*),?(\-?[\d]*),?([\d]*),?([\d]*),?([\d]*),?([\d]*),?([\d]*),?([\d]*))", MakeTable);
    else if (sub == "color")
        RunPlain(c, R"(grillo,?color,?(\-?[\d]*),?\#([\dA-Fa-f][\dA-Fa-f])([\dA-Fa-f][\dA-Fa-f])([\dA-Fa-f][\dA-Fa-f]),?\#([\dA-Fa-f][\dA-Fa-f])([\dA-Fa-f][\dA-Fa-f])([\dA-Fa-f][\dA-Fa-f]))", ColourTable);
    else if (sub == "add")
        RunPlain(c, R"(grillo,?add,?(\-?[\d]*),?(\-?[\d]*),?(.*))", AddItem);
    else if (sub == "get")
        RunAnswering(c, R"(grillo,?get,?(\-?[\d]*),?(\-?[\d]*))", GetItem);
    else if (sub == "del")
        RunPlain(c, R"(grillo,?del,?(\-?[\d]*),?([Aa]?[Aa]?[Ll]?)(\-?[\d]*))", DeleteItems);
    else if (sub == "find")
        RunOnList(c, R"(grillo,?find,?(\-?[\d]*),?(\-?[\d]*),?(\-?[\d]*),?(\-?[\d]*),?(.*))", FindText);
    else if (sub == "focus")
        RunOnList(c, R"(grillo,?focus,?(\-?[\d]*),?(\-?[\d]*))", FocusItem);
    else if (sub == "sort")
        RunOnList(c, R"(grillo,?sort,?(\-?[\d]*),?([^,]*),?(\-?[\d]*),?(\-?[\d]*))", SortItems);
    else if (sub == "visible")
        RunPlain(c, R"(grillo,?visible,?(\-?[\d]*),?(\-?[\d]*))", ShowTables);
    else if (sub == "clear")
        RunPlain(c, R"(grillo,?clear,?([Aa]?[Aa]?[Ll]?)(\-?[\d]*))", ClearTables);
    else if (sub == "replace")
        RunPlain(c, R"(grillo,?replace,?(\-?[\d]*),?(\-?[\d]*),?(.*))", ReplaceItem);
    else
        return;
    // Reached also when the pattern did not match or the handler gave up early; only an unknown
    // sub-command skips it.
    platform::RedrawTables();
}

}  // namespace fennick
