/*
 * Folds archive names for comparison and cuts paths to their last part, stepping over two-byte
 * characters whole.
 */
#include "host/storage/archives/archive_names.h"

#include <algorithm>

#include "platform/system/codepage.h"

namespace zent {

std::string NormalizeArchiveName(std::string_view name) {
    std::string out(name);
    for (size_t i = 0; i < out.size(); ++i) {
        unsigned char c = static_cast<unsigned char>(out[i]);
        if (platform::IsSjisLeadByte(c)) {
            // Skips the trail byte: in 83 41 the second byte equals 'A' and lower-casing it would
            // change the character.
            ++i;
        } else if (c >= 'A' && c <= 'Z') {
            out[i] = static_cast<char>(c + ('a' - 'A'));
        } else if (c == '/') {
            out[i] = '\\';
        }
    }
    return out;
}

std::string_view LastPathComponent(std::string_view path) {
    size_t start = 0;
    for (size_t i = 0; i < path.size(); ++i) {
        unsigned char c = static_cast<unsigned char>(path[i]);
        if (platform::IsSjisLeadByte(c)) ++i;
        else if (c == '\\' || c == '/') start = i + 1;
    }
    return path.substr(std::min(start, path.size()));
}

}  // namespace zent
