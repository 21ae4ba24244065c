/*
 * Turns INI bytes into an ordered list of sections and looks values up in it. ParseIni cuts the
 * bytes at line feeds and hands the pieces to AddLine, which opens a new section or appends an
 * entry to the last one, so file order decides which duplicate wins. ReadIniValue reads and parses
 * the file again on each call; a caller that needs several values can parse once and use
 * FindIniValue.
 */
#include "platform/system/ini_file.h"

#include "platform/system/codepage.h"
#include "platform/system/files.h"

namespace platform {
namespace {

// '\r' counts as a blank so that lines ending in CR LF parse like those ending in LF alone.
bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\r'; }

std::string_view Trim(std::string_view text) {
    while (!text.empty() && IsBlank(text.front())) text.remove_prefix(1);
    while (!text.empty() && IsBlank(text.back())) text.remove_suffix(1);
    return text;
}

std::string_view Unquote(std::string_view value) {
    // The size test keeps a lone quote mark, whose front and back are the same byte; "" becomes an
    // empty value.
    if (value.size() >= 2 && (value.front() == '"' || value.front() == '\'') && value.back() == value.front())
        return value.substr(1, value.size() - 2);
    return value;
}

// ']' is also a trail byte value, so the search steps over two-byte characters.
size_t FindSectionClose(std::string_view line) {
    for (size_t i = 1; i < line.size(); ++i) {
        if (line[i] == ']') return i;
        if (IsSjisLeadByte(static_cast<unsigned char>(line[i]))) ++i;
    }
    // Without a ']' the name runs to the end of the line: "[abc" gives 4, and AddLine takes the 3
    // bytes "abc".
    return line.size();
}

void AddLine(IniDocument& document, std::string_view line) {
    line = Trim(line);
    if (line.empty() || line.front() == ';') return;
    if (line.front() == '[') {
        document.push_back({std::string(Trim(line.substr(1, FindSectionClose(line) - 1))), {}});
        return;
    }
    size_t equals = line.find('=');
    if (equals == std::string_view::npos || document.empty()) return;
    document.back().entries.push_back(
        {std::string(Trim(line.substr(0, equals))), std::string(Unquote(Trim(line.substr(equals + 1))))});
}

unsigned char FoldAscii(unsigned char c) { return c >= 'A' && c <= 'Z' ? static_cast<unsigned char>(c + 32) : c; }

}  // namespace

IniDocument ParseIni(std::string_view bytes) {
    IniDocument document;
    while (!bytes.empty()) {
        size_t end = bytes.find('\n');
        AddLine(document, bytes.substr(0, end));
        // A last line without a line feed takes all that is left, which ends the loop.
        bytes.remove_prefix(end == std::string_view::npos ? bytes.size() : end + 1);
    }
    return document;
}

bool SameIniName(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i) {
        auto x = static_cast<unsigned char>(a[i]);
        auto y = static_cast<unsigned char>(b[i]);
        if (IsSjisLeadByte(x) && i + 1 < a.size()) {
            if (x != y || a[i + 1] != b[i + 1]) return false;
            ++i;
        } else if (FoldAscii(x) != FoldAscii(y)) {
            return false;
        }
    }
    return true;
}

std::optional<std::string> FindIniValue(const IniDocument& document, std::string_view section, std::string_view key) {
    for (const IniSection& s : document) {
        if (!SameIniName(s.name, section)) continue;
        for (const IniEntry& entry : s.entries)
            if (SameIniName(entry.key, key)) return entry.value;
        // The first section of that name settles the answer, so a later one of the same name is
        // not searched for a missing key.
        return std::nullopt;
    }
    return std::nullopt;
}

std::optional<std::string> ReadIniValue(std::string_view fileName, std::string_view section, std::string_view key) {
    std::optional<std::string> bytes = ReadWholeFile(fileName, kLargestTextFile);
    if (!bytes) return std::nullopt;
    return FindIniValue(ParseIni(*bytes), section, key);
}

}  // namespace platform
