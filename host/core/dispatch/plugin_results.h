#pragma once
#include <array>
#include <cstdint>

namespace zent {

// What command and layer plug-ins hand back to the host through the addresses they are given,
// and what a few commands set for scripts to read with `getret`.
struct PluginResults {
    int32_t returnValue = 0;
    std::array<char, 256> returnText{};
};

PluginResults& PluginResult();

}  // namespace zent
