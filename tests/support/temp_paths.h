#pragma once
// A name in the system's temporary folder that belongs to this process alone, so that test
// programs running side by side (two builds' suites, or a program beside its own re-run on a
// virtual display) never read each other's files.
#include <unistd.h>

#include <filesystem>
#include <string>

namespace zent::test {

inline std::filesystem::path ProcessTempPath(const std::string& name) {
    return std::filesystem::temp_directory_path() / ("zent-" + std::to_string(::getpid()) + "-" + name);
}

}  // namespace zent::test
