#pragma once
#include <cstdint>

namespace platform {

// The engine's random generator: the classic linear congruential rule, 0..32767.
// Scripts and saved games expect exactly this sequence for a given seed.
void SeedRandom(uint32_t seed);
int NextRandom();

}  // namespace platform
