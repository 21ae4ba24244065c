#pragma once
#include <filesystem>
#include <string>
#include <vector>

namespace zent::layers {

// One include line that breaks the house's layering.
struct Violation {
    std::string file;     // relative to the tree's root, '/'-separated
    int line = 0;
    std::string target;   // the included path as written
    std::string rule;     // which rule it breaks, in words
};

// Reads every C++ source and header of the folders that have a place in the layering and
// returns each include that points up, sideways between folders of one rank, or from a
// plug-in into the engine. Includes of the system (<...>) and of names outside the tree's
// known folders are not judged.
std::vector<Violation> CheckTree(const std::filesystem::path& root);

std::string Describe(const Violation& violation);

}  // namespace zent::layers
