#pragma once
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace zent {

// The writer's buffer holds at most one byte less than this.
constexpr size_t kSaveStreamBufferSize = 204800;
// A string transfer without a bound reads up to the writer's terminator, however far.
constexpr size_t kUnboundedString = SIZE_MAX;

// What went wrong while reading; the fields already read keep their values, the rest are 0
// and "".
enum class StreamDamage {
    None,
    Truncated,      // the bytes ended inside a value
    StringTooLong,  // a string reached its bound without a terminator
    TooLarge,       // writing: the record outgrew the buffer (with Overflow::NoteDamage);
                    // reading: the file is larger than any record the writer makes
};

// What a write that would fill the buffer does: end the game with the fatal script error, or
// store nothing more and mark the stream, for a caller that can go on without the record.
enum class Overflow { Fatal, NoteDamage };

// One routine both writes and reads a record: every field goes through the same transfer call
// in both directions, so the order of the calls is the file format. Integers are 4 bytes
// little-endian, strings their bytes and a NUL.
class SaveStream {
public:
    static SaveStream ForWriting(Overflow overflow = Overflow::Fatal);
    static SaveStream ForReading(std::string bytes);
    // The whole file read into a reading stream; nothing when it cannot be opened or is not a
    // regular file. A file larger than the writer's buffer is not read: its stream is empty
    // and marked TooLarge.
    static std::optional<SaveStream> OpenForReading(std::string_view fileName);

    bool Writing() const { return writing_; }
    // Writing: empties the buffer for the next record.
    void Rewind();

    void Int(int32_t& value);
    // Reading stops at `maxLength` bytes without a terminator (the field keeps them).
    void String(std::string& text, size_t maxLength = kUnboundedString);

    // Writing: what has been written.
    std::string_view Bytes() const { return bytes_; }
    size_t Size() const { return bytes_.size(); }
    // Reading: every byte consumed, so a record may end here; a value read past the end is
    // 0 or "" and marks the stream truncated.
    bool AtEnd() const { return at_ >= bytes_.size(); }
    // Reading: the bytes not consumed yet.
    std::string_view Rest() const { return AtEnd() ? std::string_view() : std::string_view(bytes_).substr(at_); }
    StreamDamage Damage() const { return damage_; }

private:
    SaveStream(bool writing, std::string bytes, Overflow overflow = Overflow::Fatal)
        : writing_(writing), overflow_(overflow), bytes_(std::move(bytes)) {}
    void Append(std::string_view piece);
    void NoteDamage(StreamDamage damage);

    bool writing_;
    Overflow overflow_;
    std::string bytes_;
    size_t at_ = 0;
    StreamDamage damage_ = StreamDamage::None;
};

}  // namespace zent
