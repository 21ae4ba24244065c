// A transition plug-in for the transition tests: it records what the host handed to its
// "Effect" entry, and draws nothing.
#include <cstring>

#include "include/zent/effect_plugin.h"
#include "tests/support/test_effect_plugin.h"

namespace {

EffectCallRecord& Recorded() {
    static EffectCallRecord record;
    return record;
}

}  // namespace

extern "C" int32_t Effect(void* windowDc, void* screenDc, void* newPictureDc, uint8_t* screenBits,
                          uint8_t* newPictureBits, const EffectRect* area, const char* parameter, int32_t milliseconds) {
    EffectCallRecord& r = Recorded();
    ++r.calls;
    r.windowDc = windowDc;
    r.screenDc = screenDc;
    r.newPictureDc = newPictureDc;
    r.screenBits = screenBits;
    r.newPictureBits = newPictureBits;
    r.area = *area;
    std::strncpy(r.parameter, parameter, sizeof r.parameter - 1);
    r.milliseconds = milliseconds;
    return 0;
}

extern "C" const EffectCallRecord* LastEffectCall() { return &Recorded(); }
