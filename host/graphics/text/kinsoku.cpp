/*
 * Works out how much text has to stay together at a line break. LookAhead gathers the coming bytes
 * that will be displayed, and ProhibitedRunBytes walks them in two-byte steps against the two
 * lists, giving a byte count for the layout to test.
 */
#include "host/graphics/text/kinsoku.h"

#include "platform/system/codepage.h"

namespace zent {

bool InCharacterList(std::string_view list, std::string_view character) {
    if (character.size() < 2) return false;
    for (size_t i = 0; i + 1 < list.size();) {
        if (!platform::IsSjisLeadByte(static_cast<unsigned char>(list[i]))) {
            ++i;  // a list a script wrote may hold single bytes: they never match a pair
            continue;
        }
        if (list[i] == character[0] && list[i + 1] == character[1]) return true;
        i += 2;
    }
    return false;
}

std::string LookAhead(std::string_view text, size_t position, bool rubyOn) {
    std::string ahead;
    bool inReading = false;
    for (size_t i = position; i < text.size() && text[i] != '\0' && ahead.size() < kLookAheadBytes; ++i) {
        const auto byte = static_cast<unsigned char>(text[i]);
        if (platform::IsSjisLeadByte(byte) && i + 1 < text.size()) {
            if (!inReading) {
                // With 127 bytes gathered, a two-byte character would pass the limit, so it is
                // left out whole instead of being halved.
                if (ahead.size() + 2 > kLookAheadBytes) break;
                ahead += text.substr(i, 2);
            }
            ++i;
            continue;
        }
        if (rubyOn && byte == '/') inReading = true;
        else if (rubyOn && byte == ')' && inReading) inReading = false;
        else if (!inReading) ahead += static_cast<char>(byte);
    }
    return ahead;
}

int32_t ProhibitedRunBytes(std::string_view ahead, std::string_view lineStartList, std::string_view lineEndList) {
    size_t n = 0;
    while (n + 3 < ahead.size()) {
        // With brackets in both lists, an opening bracket, a letter and a closing bracket (6
        // bytes) give 4: the bracket holds the letter, the letter holds the closing bracket, and n
        // = 4 leaves no pair to test.
        if (InCharacterList(lineEndList, ahead.substr(n, 2)) || InCharacterList(lineStartList, ahead.substr(n + 2, 2))) {
            n += 2;
            continue;
        }
        break;
    }
    return static_cast<int32_t>(n);
}

}  // namespace zent
