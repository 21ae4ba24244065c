#pragma once
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace platform {

// INI text read the way the system's profile reader reads it: "[section]" lines and
// "key=value" lines, ';' comment lines, blanks around names and values dropped, one pair of
// matching quotes around a value removed. Entries before the first section belong to none.
struct IniEntry {
    std::string key;
    std::string value;
};

struct IniSection {
    std::string name;
    std::vector<IniEntry> entries;
};

using IniDocument = std::vector<IniSection>;

IniDocument ParseIni(std::string_view bytes);

// Names match without regard to ASCII case; both bytes of a code page 932 character are
// compared as they are, so a trail byte that looks like a letter is never folded.
bool SameIniName(std::string_view a, std::string_view b);

// The value of the first `key` in the first section named `section`.
std::optional<std::string> FindIniValue(const IniDocument& document, std::string_view section, std::string_view key);

// The same in the INI file `fileName` (code page 932, relative to the game folder); nothing
// when the file, the section or the key is missing.
std::optional<std::string> ReadIniValue(std::string_view fileName, std::string_view section, std::string_view key);

}  // namespace platform
