#include <cstdio>

#include "tools/layer_check/layer_rules.h"

// Usage: layer_check ROOT. Prints each include that breaks the layering and fails if any does.
int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: layer_check SOURCE_ROOT\n");
        return 2;
    }
    const auto violations = zent::layers::CheckTree(argv[1]);
    for (const auto& violation : violations) std::printf("%s\n", zent::layers::Describe(violation).c_str());
    if (!violations.empty()) std::printf("layer_check: %zu include(s) break the layering\n", violations.size());
    return violations.empty() ? 0 : 1;
}
