/*
 * Matches code page 932 file names against wildcard patterns, turns the name field's text into
 * names and back, and lists a folder. Matching goes by characters, not bytes, so that a trail byte
 * is not taken for a letter. TypedNamesText writes the form that SplitTypedNames reads. The
 * functions share no state.
 */
#include "platform/widgets/file_chooser_names.h"

#include <algorithm>
#include <filesystem>
#include <system_error>

#include "platform/system/codepage.h"

namespace platform {
namespace {

// One character of code page 932 text: one byte, or a lead byte with its trail byte.
std::vector<std::string_view> Characters(std::string_view text) {
    // The views point into text, which has to outlive them. A lead byte at the very end has no
    // partner and counts as one character.
    std::vector<std::string_view> characters;
    for (size_t i = 0; i < text.size();) {
        const size_t length = IsSjisLeadByte(static_cast<unsigned char>(text[i])) && i + 1 < text.size() ? 2 : 1;
        characters.push_back(text.substr(i, length));
        i += length;
    }
    return characters;
}

char FoldAscii(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c + 32) : c; }

// ASCII letters match in either case. Two-byte characters must be equal byte for byte, since a
// trail byte may have the value of an ASCII letter and folding it would equate different
// characters.
bool SameCharacter(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    if (a.size() == 1) return FoldAscii(a[0]) == FoldAscii(b[0]);
    return a == b;
}

// The classic wildcard walk: on a mismatch the last '*' takes one character more.
bool MatchesPattern(const std::vector<std::string_view>& name, const std::vector<std::string_view>& pattern) {
    size_t n = 0;
    size_t p = 0;
    size_t starAt = std::string_view::npos;
    size_t nameAtStar = 0;
    while (n < name.size()) {
        if (p < pattern.size() && pattern[p] == "*") {
            starAt = p++;
            nameAtStar = n;
        } else if (p < pattern.size() && (pattern[p] == "?" || SameCharacter(pattern[p], name[n]))) {
            ++p;
            ++n;
        } else if (starAt != std::string_view::npos) {
            // With "*ab" on "aab" the star first takes nothing and 'b' then meets the second 'a';
            // n goes back to 1, the star now holds one 'a', and the rest matches.
            p = starAt + 1;
            n = ++nameAtStar;
        } else {
            return false;
        }
    }
    while (p < pattern.size() && pattern[p] == "*") ++p;
    return p == pattern.size();
}

bool NameMatchesPattern(std::string_view name, std::string_view pattern) {
    const std::vector<std::string_view> nameCharacters = Characters(name);
    if (MatchesPattern(nameCharacters, Characters(pattern))) return true;
    // A closing ".*" also admits names without a dot: "*.*" is tried again as "*", so "README"
    // matches.
    const bool anyExtension = pattern.size() >= 2 && pattern.substr(pattern.size() - 2) == ".*";
    return anyExtension && name.find('.') == std::string_view::npos &&
           MatchesPattern(nameCharacters, Characters(pattern.substr(0, pattern.size() - 2)));
}

std::string_view Trimmed(std::string_view text) {
    const size_t first = text.find_first_not_of(' ');
    if (first == std::string_view::npos) return {};
    return text.substr(first, text.find_last_not_of(' ') - first + 1);
}

bool LessIgnoringAsciiCase(const std::string& a, const std::string& b) {
    const auto folded = [](const std::string& s) {
        std::string f = s;
        std::transform(f.begin(), f.end(), f.begin(), FoldAscii);
        return f;
    };
    const std::string fa = folded(a);
    const std::string fb = folded(b);
    // Names that differ only in case get a fixed order from the plain comparison.
    return fa != fb ? fa < fb : a < b;
}

}  // namespace

bool NameMatchesPatterns(std::string_view cp932Name, std::string_view cp932Patterns) {
    size_t start = 0;
    while (start <= cp932Patterns.size()) {
        // For "*.txt;*.log" end is 5, then 11, the length; start then becomes 12 and the loop
        // stops. Blank entries are skipped, so an empty list matches nothing.
        const size_t end = std::min(cp932Patterns.find(';', start), cp932Patterns.size());
        const std::string_view pattern = Trimmed(cp932Patterns.substr(start, end - start));
        if (!pattern.empty() && NameMatchesPattern(cp932Name, pattern)) return true;
        start = end + 1;
    }
    return false;
}

std::vector<std::string> SplitTypedNames(std::string_view cp932Text) {
    const std::string_view text = Trimmed(cp932Text);
    std::vector<std::string> names;
    if (text.empty()) return names;
    // Without a leading quote the whole text is one name, spaces included.
    if (text.front() != '"') return {std::string(text)};
    for (size_t at = 0; at < text.size();) {
        const size_t open = text.find('"', at);
        if (open == std::string_view::npos) break;
        const size_t close = text.find('"', open + 1);
        const std::string_view name = text.substr(open + 1, close == std::string_view::npos ? close : close - open - 1);
        if (!Trimmed(name).empty()) names.emplace_back(name);
        if (close == std::string_view::npos) break;
        at = close + 1;
    }
    return names;
}

std::string TypedNamesText(const std::vector<std::string>& cp932Names) {
    if (cp932Names.size() == 1) return cp932Names.front();
    std::string text;
    for (const std::string& name : cp932Names) {
        if (!text.empty()) text += ' ';
        text += '"' + name + '"';
    }
    return text;
}

FolderListing ListFolder(const std::string& utf8Folder) {
    namespace fs = std::filesystem;
    FolderListing listing;
    std::error_code error;
    // An error ends the loop, so a folder that cannot be opened gives an empty listing.
    for (fs::directory_iterator it(utf8Folder, error), end; !error && it != end; it.increment(error)) {
        const std::string utf8Name = it->path().filename().string();
        const std::string name = Utf8ToCp932(utf8Name);
        // Names starting with a dot are left out, and so are names that do not come back unchanged
        // from code page 932, because the listed text would no longer lead back to them.
        if (utf8Name.empty() || utf8Name[0] == '.' || Cp932ToUtf8(name) != utf8Name) continue;
        // Kept apart from error: an entry whose type cannot be read is listed as a file instead of
        // ending the loop.
        std::error_code statError;
        (it->is_directory(statError) ? listing.folders : listing.files).push_back(name);
    }
    std::sort(listing.folders.begin(), listing.folders.end(), LessIgnoringAsciiCase);
    std::sort(listing.files.begin(), listing.files.end(), LessIgnoringAsciiCase);
    return listing;
}

}  // namespace platform
