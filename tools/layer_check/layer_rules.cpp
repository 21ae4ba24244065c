#include "tools/layer_check/layer_rules.h"

#include <algorithm>
#include <array>
#include <fstream>
#include <optional>
#include <regex>
#include <span>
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
// only: the engine loads them, they never compile against it nor against each other. Each
// outside library is a unit of its own; a plug-in's folders make one unit.
constexpr std::array<std::string_view, 6> kPluginFolders = {"layer", "fennick", "audio", "grillo", "glyph",
                                                            "outside"};
// The engine's own folders, which the layering ranks; with the plug-ins', the code it judges.
constexpr std::array<std::string_view, 3> kEngineFolders = {"include", "platform", "host"};
// Folders of the tree whose includes are not judged, though their headers are the tree's own.
constexpr std::array<std::string_view, 4> kUnjudgedFolders = {"tools", "tests", "bench", "demo"};

bool IsOneOf(std::string_view name, std::span<const std::string_view> names) {
    return std::find(names.begin(), names.end(), name) != names.end();
}

bool IsUnder(std::string_view path, std::string_view folder) {
    return path.size() > folder.size() && path.starts_with(folder) && path[folder.size()] == '/';
}

std::string_view FirstFolder(std::string_view path) { return path.substr(0, path.find('/')); }

std::optional<Place> PlaceOf(std::string_view path) {
    for (const Place& place : Places())
        if (IsUnder(path, place.folder)) return place;
    return std::nullopt;
}

// The plug-in or outside library a path belongs to ("fennick", "outside/ztpng"), if any.
std::optional<std::string> PluginOf(std::string_view path) {
    const std::string_view top = FirstFolder(path);
    if (path.size() == top.size() ||
        !IsOneOf(top, kPluginFolders))
        return std::nullopt;
    if (top != "outside") return std::string(top);
    const std::string_view rest = path.substr(top.size() + 1);
    if (rest.find('/') == std::string_view::npos) return std::nullopt;  // outside/ itself holds no code
    return std::string(top) + "/" + std::string(FirstFolder(rest));
}

// An include that starts with a folder at the top of the tree is one of the tree's own headers.
bool IsTreeHeader(std::string_view target) {
    const std::string_view top = FirstFolder(target);
    return target.find('/') != std::string_view::npos &&
           (IsOneOf(top, kEngineFolders) || IsOneOf(top, kPluginFolders) || IsOneOf(top, kUnjudgedFolders));
}

bool IsKnownFolder(std::string_view path) { return PlaceOf(path) || PluginOf(path); }

constexpr std::string_view kUnknownFolder = "a folder the layering does not know";

std::optional<std::string> JudgePluginInclude(const std::string& plugin, std::string_view target) {
    if (IsUnder(target, "host")) return "a plug-in or outside library includes the engine (host/)";
    const std::optional<std::string> other = PluginOf(target);
    if (other && *other != plugin)
        return plugin + " includes " + *other + ": a plug-in or outside library includes no other one";
    return std::nullopt;
}

std::optional<std::string> JudgeInclude(std::string_view file, std::string_view target) {
    if (!IsKnownFolder(target)) return std::string("it names ") + std::string(kUnknownFolder);
    if (const std::optional<std::string> plugin = PluginOf(file)) return JudgePluginInclude(*plugin, target);
    const std::optional<Place> from = PlaceOf(file);
    const std::optional<Place> to = PlaceOf(target);
    if (!to) return from->folder + " includes " + *PluginOf(target) + ", a plug-in or outside library";
    if (from->folder == to->folder) return std::nullopt;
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
    if (!IsKnownFolder(file)) {
        found.push_back({file, 0, "", std::string("the file stands in ") + std::string(kUnknownFolder)});
        return;
    }
    std::ifstream in(path, std::ios::binary);
    static const std::regex kInclude(R"(^\s*#\s*include\s*([<"])([^>"]+)[>"])");
    std::string text;
    int line = 0;
    while (std::getline(in, text)) {
        ++line;
        std::smatch match;
        if (!std::regex_search(text, match, kInclude)) continue;
        const std::string target = match[2].str();
        const bool quoted = match[1].str() == "\"";
        if (!quoted) {
            // The system's headers are not judged; the tree's own must be found in the tree first.
            if (IsTreeHeader(target))
                found.push_back({file, line, target, "a header of the tree included as the system's (<...>)"});
            continue;
        }
        if (std::optional<std::string> rule = JudgeInclude(file, target))
            found.push_back({file, line, target, *rule});
    }
}

}  // namespace

std::vector<Violation> CheckTree(const std::filesystem::path& root) {
    std::vector<Violation> found;
    using Folders = std::span<const std::string_view>;
    for (Folders folders : {Folders(kEngineFolders), Folders(kPluginFolders)}) {
        for (std::string_view top : folders) {
            const std::filesystem::path folder = root / top;
            if (!std::filesystem::is_directory(folder)) continue;
            for (const auto& entry : std::filesystem::recursive_directory_iterator(folder))
                if (entry.is_regular_file() && IsSourceFile(entry.path())) CheckFile(root, entry.path(), found);
        }
    }
    std::sort(found.begin(), found.end(),
              [](const Violation& a, const Violation& b) { return std::tie(a.file, a.line) < std::tie(b.file, b.line); });
    return found;
}

std::string Describe(const Violation& violation) {
    if (violation.line == 0) return violation.file + ": " + violation.rule;
    return violation.file + ":" + std::to_string(violation.line) + ": includes \"" + violation.target +
           "\": " + violation.rule;
}

}  // namespace zent::layers
