#include "tools/layer_check/layer_rules.h"

#include <algorithm>
#include <array>
#include <fstream>
#include <optional>
#include <regex>
#include <sstream>
#include <string>
#include <string_view>

namespace zent::layers {
namespace {

// A folder's place: a file may include its own folder and any folder of a lower rank.
// Folders of one rank never include each other, so no chain of includes can come back.
struct Place {
    std::string folder;
    int rank;
};

// The platform's folders bottom to top, then the engine's layers a rank each, in the order the
// build links them (ZENT_HOST_LAYERS, from host/CMakeLists.txt).
std::vector<Place> MakePlaces() {
    std::vector<Place> places = {
        {"include/zent", 0},     {"platform/system", 1}, {"platform/gdi", 2},       {"platform/sound", 2},
        {"platform/window", 3},  {"platform/media", 4},  {"platform/widgets", 4},   {"platform/automation", 5},
    };
    std::istringstream layers(ZENT_HOST_LAYERS);
    int rank = places.back().rank;
    for (std::string layer; layers >> layer;) places.push_back({"host/" + layer, ++rank});
    return places;
}

const std::vector<Place>& Places() {
    static const std::vector<Place> places = MakePlaces();
    return places;
}

// Plug-ins and the outside libraries stand beside the engine, on include/zent and platform
// only: the engine loads them, they never compile against it.
constexpr std::array<std::string_view, 6> kPluginFolders = {"layer", "fennick", "audio", "grillo", "glyph",
                                                            "outside"};

bool IsUnder(std::string_view path, std::string_view folder) {
    return path.size() > folder.size() && path.starts_with(folder) && path[folder.size()] == '/';
}

std::optional<Place> PlaceOf(std::string_view path) {
    for (const Place& place : Places())
        if (IsUnder(path, place.folder)) return place;
    return std::nullopt;
}

bool IsPluginFile(std::string_view path) {
    return std::any_of(kPluginFolders.begin(), kPluginFolders.end(),
                       [&](std::string_view folder) { return IsUnder(path, folder); });
}

std::optional<std::string> JudgeInclude(std::string_view file, std::string_view target) {
    const std::optional<Place> to = PlaceOf(target);
    if (IsPluginFile(file)) {
        if (IsUnder(target, "host")) return "a plug-in or outside library includes the engine (host/)";
        return std::nullopt;
    }
    const std::optional<Place> from = PlaceOf(file);
    if (!from || !to || from->folder == to->folder) return std::nullopt;
    if (to->rank > from->rank)
        return std::string(from->folder) + " includes " + std::string(to->folder) + ", a layer above it";
    if (to->rank == from->rank)
        return std::string(from->folder) + " includes " + std::string(to->folder) +
               ", a folder of the same layer (the two would close a cycle)";
    return std::nullopt;
}

bool IsSourceFile(const std::filesystem::path& path) {
    const std::string extension = path.extension().string();
    return extension == ".cpp" || extension == ".h" || extension == ".c";
}

void CheckFile(const std::filesystem::path& root, const std::filesystem::path& path,
               std::vector<Violation>& found) {
    const std::string file = path.lexically_relative(root).generic_string();
    std::ifstream in(path, std::ios::binary);
    static const std::regex kInclude(R"(^\s*#\s*include\s*\"([^\"]+)\")");
    std::string text;
    int line = 0;
    while (std::getline(in, text)) {
        ++line;
        std::smatch match;
        if (!std::regex_search(text, match, kInclude)) continue;
        const std::string target = match[1].str();
        if (std::optional<std::string> rule = JudgeInclude(file, target))
            found.push_back({file, line, target, *rule});
    }
}

}  // namespace

std::vector<Violation> CheckTree(const std::filesystem::path& root) {
    std::vector<Violation> found;
    for (std::string_view top : {"include", "platform", "host", "layer", "fennick", "audio", "grillo", "glyph",
                                 "outside"}) {
        const std::filesystem::path folder = root / top;
        if (!std::filesystem::is_directory(folder)) continue;
        for (const auto& entry : std::filesystem::recursive_directory_iterator(folder))
            if (entry.is_regular_file() && IsSourceFile(entry.path())) CheckFile(root, entry.path(), found);
    }
    std::sort(found.begin(), found.end(),
              [](const Violation& a, const Violation& b) { return std::tie(a.file, a.line) < std::tie(b.file, b.line); });
    return found;
}

std::string Describe(const Violation& violation) {
    return violation.file + ":" + std::to_string(violation.line) + ": includes \"" + violation.target +
           "\": " + violation.rule;
}

}  // namespace zent::layers
