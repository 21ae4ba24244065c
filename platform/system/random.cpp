/*
 * One process-wide state, 1 until seeded, feeds every draw.
 */
#include "platform/system/random.h"

namespace platform {
namespace {

struct RandomState {
    uint32_t state = 1;
};

RandomState& Generator() {
    static RandomState generator;
    return generator;
}

}  // namespace

void SeedRandom(uint32_t seed) { Generator().state = seed; }

int NextRandom() {
    uint32_t& s = Generator().state;
    // Unsigned wrap-around is part of the sequence: state 1 becomes 2745024, which returns 41.
    s = s * 214013u + 2531011u;
    return static_cast<int>((s >> 16) & 0x7FFF);
}

}  // namespace platform
