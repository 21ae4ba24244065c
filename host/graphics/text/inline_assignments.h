#pragma once
#include <cstddef>
#include <string_view>

namespace zent {

// A "{$n,text,%m,value}" block of display text: assigns each item to its variable and
// returns the bytes the block takes, its closing '}' included.
size_t ApplyInlineAssignments(std::string_view block);

}  // namespace zent
