#pragma once
#include <filesystem>
#include <string>
#include <vector>

namespace zent::layers {

// One include line that breaks the house's layering.
struct Violation {
    std::string file;     // relative to the tree's root, '/'-separated
    int line = 0;         // 0: the file itself, not one of its lines
    std::string target;   // the included path as written
    std::string rule;     // which rule it breaks, in words
};

// Reads every C++ source and header of the engine, the platform layer and the plug-ins and
// returns each include that points up, sideways between folders of one rank, from a plug-in
// into the engine or into another plug-in, or into a folder the layering does not rank; each
// of the tree's own headers included as the system's (<...>); and each file that stands in a
// folder the layering does not rank (reported with line 0). The system's headers are not judged.
std::vector<Violation> CheckTree(const std::filesystem::path& root);

std::string Describe(const Violation& violation);

}  // namespace zent::layers
