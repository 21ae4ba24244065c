/*
 * Moves integers and strings between a record's fields and a byte buffer. Writing adds to the end
 * of bytes_ through Append, while reading advances at_ through it. Transfers return no result, so
 * a caller learns of trouble from Damage(), which keeps the first problem noted until Rewind.
 */
#include "host/core/state/save_stream.h"

#include "host/core/engine/fatal_error.h"
#include "platform/system/files.h"
#include "platform/system/sjis_text.h"

namespace zent {

SaveStream SaveStream::ForWriting(Overflow overflow) { return SaveStream(true, {}, overflow); }

SaveStream SaveStream::ForReading(std::string bytes) { return SaveStream(false, std::move(bytes)); }

std::optional<SaveStream> SaveStream::OpenForReading(std::string_view fileName) {
    // The limit is 204799 bytes, the largest record Append lets a writer build.
    platform::FileRead read = platform::ReadRegularFile(fileName, kSaveStreamBufferSize - 1);
    if (read.tooLarge) {
        SaveStream damaged = ForReading({});
        damaged.NoteDamage(StreamDamage::TooLarge);
        return damaged;
    }
    if (!read.bytes) return std::nullopt;
    return ForReading(std::move(*read.bytes));
}

void SaveStream::Rewind() {
    bytes_.clear();
    at_ = 0;
    damage_ = StreamDamage::None;
}

// The size is tested before anything is stored, so the buffer never grows past its limit.
void SaveStream::Append(std::string_view piece) {
    // Once marked, the stream takes no further piece, even one that would fit, so a record never
    // has a gap in its middle.
    if (damage_ != StreamDamage::None) return;
    if (bytes_.size() + piece.size() >= kSaveStreamBufferSize) {
        if (overflow_ == Overflow::Fatal) FatalScriptError(SJ("エラー"), SJ("セーブデータが大きすぎます"));
        NoteDamage(StreamDamage::TooLarge);
        return;
    }
    bytes_.append(piece);
}

void SaveStream::NoteDamage(StreamDamage damage) {
    if (damage_ == StreamDamage::None) damage_ = damage;
}

void SaveStream::Int(int32_t& value) {
    if (writing_) {
        const uint32_t bits = static_cast<uint32_t>(value);
        const char le[4] = {static_cast<char>(bits), static_cast<char>(bits >> 8), static_cast<char>(bits >> 16),
                            static_cast<char>(bits >> 24)};
        Append(std::string_view(le, sizeof le));
        return;
    }
    value = 0;
    // at_ never passes the end, so the unsigned subtraction cannot wrap. With 3 bytes left the
    // value is 0 and the rest is skipped, so later reads find the end too.
    if (bytes_.size() - at_ < 4) {
        NoteDamage(StreamDamage::Truncated);
        at_ = bytes_.size();
        return;
    }
    uint32_t bits = 0;
    for (int i = 0; i < 4; ++i) bits |= static_cast<uint32_t>(static_cast<unsigned char>(bytes_[at_++])) << (8 * i);
    value = static_cast<int32_t>(bits);
}

void SaveStream::String(std::string& text, size_t maxLength) {
    if (writing_) {
        // Cut at the first NUL inside the text, where a reader would stop anyway; the extra byte
        // in the next line is the terminator.
        const std::string_view upToTerminator(text.c_str());
        Append(std::string_view(upToTerminator.data(), upToTerminator.size() + 1));
        return;
    }
    text.clear();
    while (true) {
        // Checked before looking for the NUL, so text must be shorter than the bound: with
        // maxLength 4, "abc" reads well, but "abcd" is marked StringTooLong and its NUL stays
        // unread.
        if (text.size() >= maxLength) {
            NoteDamage(StreamDamage::StringTooLong);
            return;
        }
        if (AtEnd()) {
            NoteDamage(StreamDamage::Truncated);
            return;
        }
        const char c = bytes_[at_++];
        if (c == '\0') return;
        text += c;
    }
}

}  // namespace zent
