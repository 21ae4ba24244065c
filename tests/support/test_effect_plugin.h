#pragma once
#include <stdint.h>

#include "include/zent/effect_plugin.h"

// What the test transition plug-in saw at its last "Effect" call; its "LastEffectCall" entry
// hands out the record.
struct EffectCallRecord {
    int calls;
    void* windowDc;
    void* screenDc;
    void* newPictureDc;
    uint8_t* screenBits;
    uint8_t* newPictureBits;
    EffectRect area;
    char parameter[64];
    int32_t milliseconds;
};

typedef const EffectCallRecord* (*LastEffectCallProc)();
