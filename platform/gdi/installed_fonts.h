#pragma once
#include <optional>
#include <string>
#include <vector>

namespace platform {

// One outline font file found through fontconfig.
struct InstalledFont {
    std::string file;
    int index = 0;           // face within a collection file
    bool fixedPitch = false;  // mono or dual-width spacing, as Japanese fixed faces are
};

// The installed font of exactly this family (any of its localised names) nearest to the
// style, or nothing when no font of the family is installed. The file's own style may still
// lack what was asked for: fontconfig reports synthesised styles as if the file had them.
std::optional<InstalledFont> FindInstalledFont(const std::string& utf8Family, bool bold, bool italic);

// Any outline font that covers Japanese: the last resort when no known family is installed.
std::optional<InstalledFont> FindAnyJapaneseFont(bool bold, bool italic);

// A family as a font list shows it: its Japanese name where it has one, and all its names.
struct ListedFamily {
    std::string displayName;
    std::vector<std::string> names;
};

// The installed fixed-pitch outline families that cover Japanese, each once, sorted by
// display name (UTF-8).
std::vector<ListedFamily> ListJapaneseFixedPitchFamilies();

}  // namespace platform
