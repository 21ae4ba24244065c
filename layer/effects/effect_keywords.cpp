#include "layer/effects/effect_keywords.h"

#include <array>

#include "layer/effects/chain_effects.h"

namespace zent::morrow {
namespace {

struct EffectKeyword {
  std::string_view name;
  EffectHandler handler;
};

// In the order names are compared; aliases sit beside their effect.
constexpr std::array kEffectKeywords = {
    EffectKeyword{"area", RunArea},
    EffectKeyword{"areap", RunAreaPercent},
    EffectKeyword{"addmask", RunAddMask},
    EffectKeyword{"addmaskp", RunAddMaskPercent},
    EffectKeyword{"areacolor", RunAreaColor},
    EffectKeyword{"areainit", RunAreaInit},
    EffectKeyword{"macroinit", RunMacroInit},
    EffectKeyword{"blur", RunBlur},
    EffectKeyword{"invert", RunInvert},
    EffectKeyword{"gamma", RunGamma},
};

}  // namespace

EffectHandler FindEffect(std::string_view name) {
  for (const EffectKeyword& keyword : kEffectKeywords) {
    if (keyword.name == name) return keyword.handler;
  }
  return nullptr;
}

bool SearchArguments(const std::string& args, const std::regex& pattern, std::smatch& fields) {
  return !args.empty() && std::regex_search(args, fields, pattern);
}

int32_t DecimalField(const std::smatch& fields, int group, int32_t fallback) {
  return fields[group].length() == 0 ? fallback : std::stoi(fields[group].str());
}

int32_t LeadingNumber(const std::string& args, int32_t fallback) {
  return args.empty() ? fallback : std::stoi(args);
}

int64_t PercentOfLastIndex(int64_t percent, int32_t extent) {
  return (static_cast<int64_t>(extent) - 1) * percent / 100;
}

}  // namespace zent::morrow
