/*
 * Answers questions about installed fonts through fontconfig. The two finders build a style
 * pattern, let fontconfig pick the nearest font, then copy file, face index and pitch out of the
 * answer; the one that takes a family first checks that the answer really carries that name. The
 * lister enumerates outline fonts tagged Japanese, keeps the fixed-pitch ones and folds them by
 * display name. Each of these three holds one process-wide lock until its patterns are freed; the
 * helpers take no lock and rely on that.
 */
#include "platform/gdi/installed_fonts.h"

#include <fontconfig/fontconfig.h>

#include <map>
#include <memory>
#include <mutex>

namespace platform {
namespace {

struct PatternDeleter {
    void operator()(FcPattern* p) const { FcPatternDestroy(p); }
};
using Pattern = std::unique_ptr<FcPattern, PatternDeleter>;

const FcChar8* Text(const char* s) { return reinterpret_cast<const FcChar8*>(s); }

// Fontconfig keeps its configuration in shared state that it builds on first use.
std::mutex& FontconfigLock() {
    // Built on the first call, which the language makes thread-safe, so it is ready even for a
    // caller that runs during static initialisation.
    static std::mutex lock;
    return lock;
}

Pattern StylePattern(bool bold, bool italic) {
    Pattern pattern(FcPatternCreate());
    FcPatternAddInteger(pattern.get(), FC_WEIGHT, bold ? FC_WEIGHT_BOLD : FC_WEIGHT_REGULAR);
    FcPatternAddInteger(pattern.get(), FC_SLANT, italic ? FC_SLANT_ITALIC : FC_SLANT_ROMAN);
    FcPatternAddBool(pattern.get(), FC_OUTLINE, FcTrue);
    return pattern;
}

// A pattern holds one family value per localised name, so the index runs until fontconfig has no
// further value.
bool HasFamily(FcPattern* font, const std::string& family) {
    FcChar8* name = nullptr;
    for (int i = 0; FcPatternGetString(font, FC_FAMILY, i, &name) == FcResultMatch; ++i) {
        if (FcStrCmpIgnoreCase(name, Text(family.c_str())) == 0) return true;
    }
    return false;
}

// The getter writes `value` only on success, so a missing property leaves the fallback in place.
int IntegerOr(FcPattern* font, const char* object, int fallback) {
    int value = fallback;
    FcPatternGetInteger(font, object, 0, &value);
    return value;
}

// Fontconfig orders spacing as proportional 0, dual 90, mono 100, charcell 110, so one comparison
// takes the last three. A font that states no spacing counts as proportional.
bool IsFixedPitch(FcPattern* font) { return IntegerOr(font, FC_SPACING, FC_PROPORTIONAL) >= FC_DUAL; }

std::optional<InstalledFont> Describe(FcPattern* font) {
    FcChar8* file = nullptr;
    FcBool outline = FcFalse;
    // The string belongs to the pattern, so it is copied into `found` before the caller frees the
    // match.
    if (FcPatternGetString(font, FC_FILE, 0, &file) != FcResultMatch) return std::nullopt;
    if (FcPatternGetBool(font, FC_OUTLINE, 0, &outline) == FcResultMatch && !outline) return std::nullopt;
    InstalledFont found;
    found.file = reinterpret_cast<const char*>(file);
    found.index = IntegerOr(font, FC_INDEX, 0);
    found.fixedPitch = IsFixedPitch(font);
    return found;
}

Pattern BestMatch(Pattern request) {
    // FcFontMatch expects both substitutions to have been applied first: the configuration's
    // rules, then defaults for whatever is still unset.
    FcConfigSubstitute(nullptr, request.get(), FcMatchPattern);
    FcDefaultSubstitute(request.get());
    FcResult result = FcResultNoMatch;
    return Pattern(FcFontMatch(nullptr, request.get(), &result));
}

ListedFamily DescribeFamily(FcPattern* font) {
    ListedFamily listed;
    FcChar8* name = nullptr;
    FcChar8* lang = nullptr;
    for (int i = 0; FcPatternGetString(font, FC_FAMILY, i, &name) == FcResultMatch; ++i) {
        listed.names.emplace_back(reinterpret_cast<const char*>(name));
        bool japanese = FcPatternGetString(font, FC_FAMILYLANG, i, &lang) == FcResultMatch &&
                        FcStrCmp(lang, Text("ja")) == 0;
        // The first name is taken provisionally and a Japanese one replaces it: names tagged "en"
        // then "ja" end with the "ja" one.
        if (japanese || listed.displayName.empty()) listed.displayName = listed.names.back();
    }
    return listed;
}

}  // namespace

#if defined(__SANITIZE_ADDRESS__)
// Fontconfig loses a block while it parses its configuration files, once a process; every
// program that opens a font would otherwise fail its leak check.
extern "C" const char* __lsan_default_suppressions() { return "leak:libfontconfig.so\n"; }
#endif

std::optional<InstalledFont> FindInstalledFont(const std::string& utf8Family, bool bold, bool italic) {
    std::lock_guard<std::mutex> guard(FontconfigLock());
    Pattern request = StylePattern(bold, italic);
    FcPatternAddString(request.get(), FC_FAMILY, Text(utf8Family.c_str()));
    Pattern match = BestMatch(std::move(request));
    // Fontconfig answers with its nearest font even when the family is absent, so a match under
    // another name must count as not found.
    if (!match || !HasFamily(match.get(), utf8Family)) return std::nullopt;
    return Describe(match.get());
}

// No family is requested, so none is checked: only a failed match or one that Describe rejects
// gives nothing.
std::optional<InstalledFont> FindAnyJapaneseFont(bool bold, bool italic) {
    std::lock_guard<std::mutex> guard(FontconfigLock());
    Pattern request = StylePattern(bold, italic);
    FcPatternAddString(request.get(), FC_LANG, Text("ja"));
    Pattern match = BestMatch(std::move(request));
    return match ? Describe(match.get()) : std::nullopt;
}

std::vector<ListedFamily> ListJapaneseFixedPitchFamilies() {
    std::lock_guard<std::mutex> guard(FontconfigLock());
    Pattern request(FcPatternCreate());
    FcPatternAddString(request.get(), FC_LANG, Text("ja"));
    FcPatternAddBool(request.get(), FC_OUTLINE, FcTrue);
    // Listed patterns carry just these properties. Without FC_SPACING every font would look
    // proportional and be skipped.
    std::unique_ptr<FcObjectSet, decltype(&FcObjectSetDestroy)> objects(
        FcObjectSetBuild(FC_FAMILY, FC_FAMILYLANG, FC_SPACING, nullptr), FcObjectSetDestroy);
    std::unique_ptr<FcFontSet, decltype(&FcFontSetDestroy)> fonts(FcFontList(nullptr, request.get(), objects.get()),
                                                                  FcFontSetDestroy);
    std::map<std::string, ListedFamily> families;
    for (int i = 0; fonts && i < fonts->nfont; ++i) {
        FcPattern* font = fonts->fonts[i];
        if (!IsFixedPitch(font)) continue;
        ListedFamily family = DescribeFamily(font);
        // Several fonts can share a display name, and emplace keeps the first. The key is copied
        // before the family is moved, since the pair builds its key first.
        if (!family.displayName.empty()) families.emplace(family.displayName, std::move(family));
    }
    std::vector<ListedFamily> sorted;
    for (auto& entry : families) sorted.push_back(std::move(entry.second));
    return sorted;
}

}  // namespace platform
