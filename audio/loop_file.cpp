/*
 * Takes loop points from the first braces after "Link" and stores them in a reader; a text without
 * that shape leaves the reader unchanged.
 */
#include "audio/audio_readers.h"
#include "audio/text_numbers.h"

namespace zentrel {
namespace {

// The digits between the "=" after `key` and the ";" after that "=", when all three exist.
std::optional<uint32_t> LoopValue(std::string_view body, std::string_view key) {
    const size_t name = body.find(key);
    // A failed search hands npos on, so one test at the end covers all three.
    const size_t equals = name == std::string_view::npos ? name : body.find('=', name);
    const size_t semicolon = equals == std::string_view::npos ? equals : body.find(';', equals);
    if (semicolon == std::string_view::npos) return std::nullopt;
    return ParseDigits(body.substr(equals + 1, semicolon - equals - 1));
}

}  // namespace

void ParseLoopFile(std::string_view text, CAudio_WaveReader& reader) {
    const size_t link = text.find("Link");
    const size_t open = link == std::string_view::npos ? link : text.find('{', link);
    const size_t close = open == std::string_view::npos ? open : text.find('}', open);
    if (close == std::string_view::npos) return;
    const std::string_view body = text.substr(open + 1, close - open - 1);
    // From is the loop's end: Link{From=5000;To=1000;} sets end 5000 and start 1000.
    if (const auto end = LoopValue(body, "From")) reader.SetLoopEnd(*end);
    if (const auto start = LoopValue(body, "To")) reader.SetLoopStart(*start);
}

}  // namespace zentrel
