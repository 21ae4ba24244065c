#include "grillo/grillo_commands.h"

#include <algorithm>
#include <cctype>
#include <climits>
#include <cstdint>
#include <cstring>
#include <optional>
#include <string_view>
#include <utility>

#include "platform/system/codepage.h"
#include "platform/window/message_box.h"

namespace grillo {
namespace {

constexpr int kCarriedOut = 1;
constexpr int kNotCarriedOut = 0;
constexpr int kNoSelection = -1;
// The column leaves room for the list's frame, and for the vertical scroll bar once the items
// no longer fit.
constexpr int kFrameWidth = 2;
constexpr int kScrollBarAndFrameWidth = 17;
constexpr int kHeightSlack = 3;

// Reads the fields of one command: each starts after a comma and ends at the next comma,
// which becomes a NUL, or at the end of the text. A missing field reads as an empty one.
class FieldReader {
public:
    FieldReader(char* text, size_t from) : text_(text), length_(std::strlen(text)), at_(std::min(from, length_)) {}

    std::string_view Next() {
        if (!SkipPastComma()) return {};
        const size_t start = at_;
        while (at_ < length_ && text_[at_] != ',') ++at_;
        const std::string_view field(text_ + start, at_ - start);
        if (at_ < length_) {
            text_[at_++] = '\0';
            nextFieldStartsHere_ = true;
        }
        return field;
    }

    int NextNumber() { return NumberOf(Next()); }

    // Everything after the next comma, commas included.
    std::string_view Rest() {
        if (!SkipPastComma()) return {};
        const std::string_view rest(text_ + at_, length_ - at_);
        at_ = length_;
        return rest;
    }

    // The `count` characters after the next `mark`; fewer where the text ends.
    std::optional<std::string_view> After(char mark, size_t count) {
        nextFieldStartsHere_ = false;
        const char* found = static_cast<const char*>(std::memchr(text_ + at_, mark, length_ - at_));
        if (!found) return std::nullopt;
        at_ = static_cast<size_t>(found - text_) + 1;
        const size_t taken = std::min(count, length_ - at_);
        const std::string_view digits(text_ + at_, taken);
        at_ += taken;
        return digits;
    }

    // Read like atoi, but a number past the 32-bit range stops at its end instead of wrapping.
    static int NumberOf(std::string_view field) {
        size_t i = 0;
        while (i < field.size() && std::isspace(static_cast<unsigned char>(field[i]))) ++i;
        const bool negative = i < field.size() && field[i] == '-';
        if (i < field.size() && (field[i] == '-' || field[i] == '+')) ++i;
        int64_t value = 0;
        for (; i < field.size() && field[i] >= '0' && field[i] <= '9'; ++i)
            value = std::min<int64_t>(value * 10 + (field[i] - '0'), int64_t{INT_MAX} + 1);
        value = negative ? -value : value;
        return static_cast<int>(std::clamp<int64_t>(value, INT_MIN, INT_MAX));
    }

private:
    // The comma that ended the last field starts the next one; otherwise the next comma does.
    bool SkipPastComma() {
        if (nextFieldStartsHere_) {
            nextFieldStartsHere_ = false;
            return true;
        }
        const char* comma = static_cast<const char*>(std::memchr(text_ + at_, ',', length_ - at_));
        if (!comma) {
            at_ = length_;
            return false;
        }
        at_ = static_cast<size_t>(comma - text_) + 1;
        return true;
    }

    char* text_;
    size_t length_;
    size_t at_;
    bool nextFieldStartsHere_ = false;
};

struct CommandCall {
    FieldReader& fields;
    int* returnValue;
    char* returnText;
};

bool AcceptTableNumber(int number) {
    if (State().tables.ValidNumber(number)) return true;
    platform::ShowMessageBox(platform::Utf8ToCp932("表番号は10までしか指定できません"), "Grillo.dll");
    return false;
}

// A column width travels to the list as a 16-bit value.
int AsColumnWidth(int64_t width) { return static_cast<int16_t>(static_cast<uint16_t>(width)); }

// The width the column takes once the table holds `count` items: the shared values of the
// latest `make` decide it for every table.
int ColumnWidthFor(int count) {
    const ListTableState& s = State();
    const int64_t rowsHeight = (int64_t{count} + 1) * s.fontSize;
    return AsColumnWidth(rowsHeight > int64_t{s.height} + kHeightSlack ? int64_t{s.width} - kScrollBarAndFrameWidth
                                                                       : int64_t{s.width} - kFrameWidth);
}

void FitColumn(platform::ListTable* table) {
    if (table) table->SetColumnWidth(ColumnWidthFor(table->Count()));
}

int CommandMake(CommandCall& call) {
    ListTableState& s = State();
    const int number = call.fields.NextNumber();
    call.fields.Next();  // the face: the layer draws every list in its own Japanese font
    s.fontSize = call.fields.NextNumber();
    const int x = call.fields.NextNumber();
    const int y = call.fields.NextNumber();
    s.width = call.fields.NextNumber();
    s.height = call.fields.NextNumber();
    if (!AcceptTableNumber(number)) return kNotCarriedOut;
    if (std::unique_ptr<platform::ListTable> older = s.tables.Release(number)) s.displaced.push_back(std::move(older));
    platform::ListTable& table = s.tables.Make(number, {x, y, s.width, s.height}, s.fontSize);
    table.SetColumnWidth(AsColumnWidth(int64_t{s.width} - kFrameWidth));
    return kCarriedOut;
}

int CommandColor(CommandCall& call) {
    const int number = call.fields.NextNumber();
    if (!AcceptTableNumber(number)) return kNotCarriedOut;
    constexpr size_t kDigits = 6;
    const std::optional<std::string_view> text = call.fields.After('#', kDigits);
    const std::optional<std::string_view> background = call.fields.After('#', kDigits);
    if (platform::ListTable* table = State().tables.Find(number))
        table->SetColors(text ? platform::ColorFromHexDigits(*text) : table->TextColor(),
                         background ? platform::ColorFromHexDigits(*background) : table->BackgroundColor());
    return kCarriedOut;
}

int CommandLine(CommandCall& call) {
    const int number = call.fields.NextNumber();
    if (!AcceptTableNumber(number)) return kNotCarriedOut;
    if (platform::ListTable* table = State().tables.Find(number)) table->SetGridLines(true);
    return kCarriedOut;
}

int CommandAdd(CommandCall& call) {
    const int number = call.fields.NextNumber();
    const int index = call.fields.NextNumber();
    const std::string_view text = platform::SjisPrefix(call.fields.Rest(), kItemTextBytes);
    if (!AcceptTableNumber(number)) return kNotCarriedOut;
    platform::ListTable* table = State().tables.Find(number);
    if (table) table->Insert(index, text);
    FitColumn(table);
    return kCarriedOut;
}

int CommandGet(CommandCall& call) {
    const int number = call.fields.NextNumber();
    if (!AcceptTableNumber(number)) return kNotCarriedOut;
    const platform::ListTable* table = State().tables.Find(number);
    const int selected = table ? table->Selected() : kNoSelection;
    if (selected != kNoSelection && call.returnText)
        platform::CopyResultText(table->Text(selected), call.returnText, kResultTextBytes + 1);
    if (call.returnValue) *call.returnValue = selected;
    return kCarriedOut;
}

int CommandDel(CommandCall& call) {
    const int number = call.fields.NextNumber();
    const int index = call.fields.NextNumber();
    if (!AcceptTableNumber(number)) return kNotCarriedOut;
    platform::ListTable* table = State().tables.Find(number);
    constexpr int kAllItems = 0;  // so the first item cannot be deleted alone
    if (table && index == kAllItems) table->RemoveAll();
    else if (table) table->Remove(index);
    FitColumn(table);
    return kCarriedOut;
}

int CommandClear(CommandCall& call) {
    const std::string_view rest = call.fields.Rest();
    const size_t start = std::min(rest.find_first_not_of(' '), rest.size());
    if (rest.substr(start).starts_with('a')) {
        State().tables.DestroyAll();
        return kCarriedOut;
    }
    const int number = FieldReader::NumberOf(rest.substr(start));
    if (!AcceptTableNumber(number)) return kNotCarriedOut;
    State().tables.Destroy(number);
    return kCarriedOut;
}

struct CommandRow {
    const char* keyword;
    int (*run)(CommandCall&);
};

constexpr CommandRow kCommands[] = {
    {"make", CommandMake}, {"color", CommandColor}, {"line", CommandLine}, {"add", CommandAdd},
    {"get", CommandGet},   {"del", CommandDel},     {"clear", CommandClear},
};

// The keyword stands first, after any blanks, and ends where its first field starts: a word
// inside an item text ("Online shop", "Skin remake") is the item's, never a command.
std::optional<size_t> KeywordAt(std::string_view text, std::string_view keyword) {
    const size_t start = std::min(text.find_first_not_of(' '), text.size());
    if (!text.substr(start).starts_with(keyword)) return std::nullopt;
    const size_t end = start + keyword.size();
    if (end < text.size() && text[end] != ',') return std::nullopt;
    return start;
}

// A plain pointer, never destroyed with the statics: the tables are widgets, and at exit the
// widget layer may be gone before them. The plug-in releases them when it is unloaded.
ListTableState*& StateRecord() {
    static ListTableState* state = nullptr;
    return state;
}

}  // namespace

ListTableState& State() {
    ListTableState*& state = StateRecord();
    if (!state) state = new ListTableState;
    return *state;
}

void ReleaseState() { delete std::exchange(StateRecord(), nullptr); }

std::vector<std::string_view> CommandKeywords() {
    std::vector<std::string_view> keywords;
    for (const CommandRow& row : kCommands) keywords.push_back(row.keyword);
    return keywords;
}

int RunCommand(char* commandText, int* returnValue, char* returnText) {
    if (!commandText) return kNotCarriedOut;
    for (const CommandRow& row : kCommands) {
        const std::optional<size_t> found = KeywordAt(commandText, row.keyword);
        if (!found) continue;
        FieldReader fields(commandText, *found + 1);
        CommandCall call{fields, returnValue, returnText};
        const int result = row.run(call);
        if (result == kCarriedOut) platform::RedrawTables();
        return result;
    }
    return kNotCarriedOut;
}

}  // namespace grillo
