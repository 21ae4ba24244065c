#pragma once
#include <cstddef>
#include <cstdint>
#include <span>

namespace zent {

// Reads fields most significant bit first from a byte range that starts on a byte boundary.
// It never looks past the range: a field that the remaining bits cannot fill is refused.
class BitReader {
public:
    explicit BitReader(std::span<const uint8_t> bytes)
        : next_(bytes.data()), end_(bytes.data() + bytes.size()) {}

    // `count` is 1..24. False, with nothing consumed, when fewer bits remain.
    bool Read(int count, uint32_t& value) {
        if (available_ < count) {
            Refill();
            if (available_ < count) return false;
        }
        available_ -= count;
        value = static_cast<uint32_t>(buffer_ >> available_) & ((1u << count) - 1);
        return true;
    }

private:
    void Refill() {
        while (available_ <= 56 && next_ != end_) {
            buffer_ = buffer_ << 8 | *next_++;
            available_ += 8;
        }
    }

    const uint8_t* next_;
    const uint8_t* end_;
    uint64_t buffer_ = 0;
    int available_ = 0;
};

}  // namespace zent
