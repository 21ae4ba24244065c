/*
 * Turns a requested face name into an ordered list of font families to look for, and turns a
 * family back into the name a font list shows. Both directions read one alias table: forward a
 * lookup gathers the family of every row whose Windows name matches, backward it stops at the
 * first row with that family. Row order therefore decides the displayed name. Nothing here asks
 * whether a family is installed; the caller tries the candidates in turn.
 */
#include "platform/gdi/font_mapping.h"

#include <algorithm>
#include <array>

namespace platform {
namespace {

constexpr std::string_view kGothic = "IPAGothic";
constexpr std::string_view kMincho = "IPAMincho";
constexpr std::string_view kProportionalGothic = "IPAPGothic";
constexpr std::string_view kProportionalMincho = "IPAPMincho";
// Compared with the low two bits of the pitch byte alone; the family bits above them play no part.
constexpr uint8_t kVariablePitch = 2;

struct FaceAlias {
    std::string_view windowsFace;
    std::string_view family;
};

// The first row of each family gives the name under which the font list shows it.
constexpr std::array kFaceAliases{
    FaceAlias{"ＭＳ ゴシック", kGothic},
    FaceAlias{"MS Gothic", kGothic},
    FaceAlias{"ＭＳ 明朝", kMincho},
    FaceAlias{"MS Mincho", kMincho},
    FaceAlias{"ＭＳ Ｐゴシック", kProportionalGothic},
    FaceAlias{"MS PGothic", kProportionalGothic},
    FaceAlias{"MS UI Gothic", kProportionalGothic},
    FaceAlias{"メイリオ", kProportionalGothic},
    FaceAlias{"Meiryo", kProportionalGothic},
    FaceAlias{"Meiryo UI", kProportionalGothic},
    FaceAlias{"游ゴシック", kProportionalGothic},
    FaceAlias{"Yu Gothic", kProportionalGothic},
    FaceAlias{"ＭＳ Ｐ明朝", kProportionalMincho},
    FaceAlias{"MS PMincho", kProportionalMincho},
    FaceAlias{"游明朝", kProportionalMincho},
    FaceAlias{"Yu Mincho", kProportionalMincho},
};

// Face names compare without regard to the case of ASCII letters, as Windows compares them.
bool SameFaceName(std::string_view a, std::string_view b) {
    auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; };
    return std::equal(a.begin(), a.end(), b.begin(), b.end(), [&](char x, char y) { return lower(x) == lower(y); });
}

// Keeps the order and spelling of the first entry, so a face that is already a fallback family is
// not tried twice.
void AddOnce(std::vector<std::string>& list, std::string_view family) {
    if (std::none_of(list.begin(), list.end(), [&](const std::string& f) { return SameFaceName(f, family); })) {
        list.emplace_back(family);
    }
}

}  // namespace

std::vector<std::string> CandidateFamilies(std::string_view utf8Face, uint8_t pitchAndFamily) {
    std::vector<std::string> list;
    if (!utf8Face.empty()) AddOnce(list, utf8Face);
    // For "MS PGothic" with pitch 2 the list becomes MS PGothic, IPAPGothic, IPAGothic: the alias
    // adds the second, the pitch step finds it present, and the last step adds the third.
    for (const FaceAlias& alias : kFaceAliases) {
        if (SameFaceName(alias.windowsFace, utf8Face)) AddOnce(list, alias.family);
    }
    if ((pitchAndFamily & 3) == kVariablePitch) AddOnce(list, kProportionalGothic);
    // Added whatever the pitch, so the list is not empty even for an empty face name.
    AddOnce(list, kGothic);
    return list;
}

std::optional<std::string_view> WindowsFaceForFamily(std::string_view family) {
    for (const FaceAlias& alias : kFaceAliases) {
        if (SameFaceName(alias.family, family)) return alias.windowsFace;
    }
    return std::nullopt;
}

}  // namespace platform
