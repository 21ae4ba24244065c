// The effect keywords of the chain and the argument conventions every effect shares:
// positional fields found by a regular expression, empty fields keeping their defaults.
#pragma once

#include <cstdint>
#include <regex>
#include <string>
#include <string_view>
#include <vector>

namespace zent::morrow {

struct EffectRun;
using EffectHandler = void (*)(EffectRun& run);

// The effect a slot name selects (whole name, case-sensitive), or null for no effect.
EffectHandler FindEffect(std::string_view name);
// Every name FindEffect knows, in the order it compares them.
std::vector<std::string_view> EffectKeywords();

// Searches the pattern in the argument text. An empty text or no match leaves every field at
// its default (false). Patterns anchor themselves with "^" where they must.
bool SearchArguments(const std::string& args, const std::regex& pattern, std::smatch& fields);

// A decimal field; an empty group keeps the fallback. Anything else that is no number, or a
// number beyond 32 bits, throws the standard conversion error, which ends only this slot.
int32_t DecimalField(const std::smatch& fields, int group, int32_t fallback);
// Effects whose whole argument text is one number: the leading number, the rest ignored.
int32_t LeadingNumber(const std::string& args, int32_t fallback);
// The "p" keyword forms: n percent of the last index of an extent, integer division.
int64_t PercentOfLastIndex(int64_t percent, int32_t extent);

}  // namespace zent::morrow
