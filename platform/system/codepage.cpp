#include "platform/system/codepage.h"

#include <iconv.h>

#include <algorithm>
#include <cerrno>
#include <mutex>

namespace platform {
namespace {

// The bytes of the character that starts `rest`, which a conversion that cannot map it steps
// over as a whole: the next character is then read from its own first byte.
using CharacterWidth = size_t (*)(std::string_view rest);

// A lead byte and a byte that may trail it are one code, mapped or not.
size_t Cp932Width(std::string_view rest) {
    return rest.size() >= 2 && IsSjisLeadByte(static_cast<unsigned char>(rest[0])) &&
                   IsSjisTrailByte(static_cast<unsigned char>(rest[1]))
               ? 2
               : 1;
}

// A start byte and the continuation bytes that follow it, as many as it announces.
size_t Utf8Width(std::string_view rest) {
    const auto first = static_cast<unsigned char>(rest[0]);
    const size_t announced = first >= 0xF0 ? 4 : first >= 0xE0 ? 3 : first >= 0xC0 ? 2 : 1;
    size_t width = 1;
    while (width < announced && width < rest.size() && (static_cast<unsigned char>(rest[width]) & 0xC0) == 0x80)
        ++width;
    return width;
}

// iconv descriptors keep shift state, so each direction is used under its own lock.
class Converter {
public:
    Converter(const char* to, const char* from, CharacterWidth width) : handle_(iconv_open(to, from)), width_(width) {}
    ~Converter() {
        if (handle_ != reinterpret_cast<iconv_t>(-1)) iconv_close(handle_);
    }
    Converter(const Converter&) = delete;
    Converter& operator=(const Converter&) = delete;

    // Every code that does not convert becomes one `replacement`.
    std::string Convert(std::string_view in, std::string_view replacement) {
        std::lock_guard<std::mutex> guard(lock_);
        std::string out;
        if (handle_ == reinterpret_cast<iconv_t>(-1)) return std::string(in);
        iconv(handle_, nullptr, nullptr, nullptr, nullptr);
        char* src = const_cast<char*>(in.data());
        size_t srcLeft = in.size();
        char buffer[1024];
        while (srcLeft > 0) {
            char* dst = buffer;
            size_t dstLeft = sizeof buffer;
            size_t r = iconv(handle_, &src, &srcLeft, &dst, &dstLeft);
            out.append(buffer, dst - buffer);
            if (r == static_cast<size_t>(-1) && errno != E2BIG) {
                out.append(replacement);
                const size_t step = width_(std::string_view(src, srcLeft));
                src += step;
                srcLeft -= step;
            }
        }
        char* dst = buffer;
        size_t dstLeft = sizeof buffer;
        iconv(handle_, nullptr, nullptr, &dst, &dstLeft);
        out.append(buffer, dst - buffer);
        return out;
    }

private:
    iconv_t handle_;
    CharacterWidth width_;
    std::mutex lock_;
};

}  // namespace

std::string Cp932ToUtf8(std::string_view cp932) {
    static Converter converter("UTF-8", "CP932", Cp932Width);
    return converter.Convert(cp932, "?");
}

std::string Utf8ToCp932(std::string_view utf8) {
    static Converter converter("CP932", "UTF-8", Utf8Width);
    return converter.Convert(utf8, "?");
}

std::u32string Cp932ToUtf32(std::string_view cp932) {
    static Converter converter("UTF-32LE", "CP932", Cp932Width);
    std::string bytes = converter.Convert(cp932, std::string("?\0\0\0", 4));
    std::u32string out(bytes.size() / 4, U'\0');
    for (size_t i = 0; i < out.size(); ++i) {
        const auto* p = reinterpret_cast<const unsigned char*>(bytes.data() + i * 4);
        out[i] = static_cast<char32_t>(p[0] | (p[1] << 8) | (p[2] << 16) | (static_cast<uint32_t>(p[3]) << 24));
    }
    return out;
}

std::string_view SjisPrefix(std::string_view text, size_t maxBytes) {
    const size_t limit = std::min(maxBytes, text.size());
    size_t end = 0;
    while (end < limit) {
        const size_t next = end + (IsSjisLeadByte(static_cast<unsigned char>(text[end])) ? 2 : 1);
        if (next > limit) break;
        end = next;
    }
    return text.substr(0, end);
}

}  // namespace platform
