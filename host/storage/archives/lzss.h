#pragma once
#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

namespace zent {

// The most bytes an LZSS stream of `storedBytes` can expand to (every token a 17-byte copy).
uint64_t MaxLzssOutput(uint64_t storedBytes);

// Expands an archive entry's LZSS stream: a flag bit, then an 8-bit literal (1) or an 8-bit
// ring position and a 4-bit length - 2 (0), over a 256-byte ring written from position 239.
// Stops when the stream runs out or `expandedSize` bytes are out, whichever comes first.
std::vector<uint8_t> LZSSDecode(std::span<const uint8_t> stored, size_t expandedSize);

// The same decoder built without the processor's bit extract, and with it (to be called only
// where the processor has it); the one above takes whichever runs quicker here. Tests hold
// each to the plain loop.
namespace baseline {
std::vector<uint8_t> LZSSDecode(std::span<const uint8_t> stored, size_t expandedSize);
}  // namespace baseline

namespace bitextract {
bool Supported();
bool Chosen();  // the processor has it and it decodes quicker than the baseline
std::vector<uint8_t> LZSSDecode(std::span<const uint8_t> stored, size_t expandedSize);
}  // namespace bitextract

namespace reference {
// The same decoder as a plain loop over the ring, a bit at a time: what the fast one is held to.
std::vector<uint8_t> LZSSDecode(std::span<const uint8_t> stored, size_t expandedSize);
}  // namespace reference

}  // namespace zent
