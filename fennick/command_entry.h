#pragma once
// The command entry: a command text split into its keyword, four fields and the rest after the
// first comma, and the table of keywords it runs.
#include <array>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace fennick {

struct CommandParts {
    std::string keyword;
    std::array<std::string, 4> fields;
    std::string rest;  // everything after the first comma
};

// Nothing when the text holds no keyword (empty, or only commas). Leading commas are skipped
// for the keyword but still end `rest`; nothing is trimmed.
std::optional<CommandParts> SplitCommand(std::string_view text);

struct Command {
    std::string_view text;
    CommandParts parts;
    int* returnValue;
    char* returnText;  // ZENT_RETURN_TEXT_SIZE bytes

    const std::string& Field(int number) const { return parts.fields[static_cast<size_t>(number - 1)]; }
    bool FlagSet(int number) const { return Field(number) == "1"; }
};

// A field read as a decimal number: blanks, a sign and digits, anything after them ignored.
// Throws std::invalid_argument without a leading number and std::out_of_range beyond 32 bits.
int ReadNumber(const std::string& field);
// The same, but a field without a number gives `fallback`; out of range still throws.
int ReadNumberOr(const std::string& field, int fallback);
std::optional<int> ReadOptionalNumber(const std::string& field);

// Writes a result text, cut on a character boundary to what the host's buffer holds.
void WriteReturnText(char* returnText, std::string_view cp932Text);

// Runs one command text; every path returns 0, so the host never repaints for it.
int RunCommand(const char* commandText, int* returnValue, char* returnText);

// The keywords RunCommand knows, in the order it compares them.
std::vector<std::string_view> CommandKeywords();

}  // namespace fennick
