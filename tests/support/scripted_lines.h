#pragma once
// Feeds input-file lines to the scripted input, timed from the engine's clock now, as a
// test's own --input file would.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include "platform/automation/scripted_input.h"
#include "platform/system/clock.h"
#include "platform/window/window.h"

namespace zent_test {

struct TimedLine {
    uint32_t afterMs;
    std::string line;  // "type abc", "key RETURN", "answer ok" ...
};

inline void ScheduleLines(const std::vector<TimedLine>& lines) {
    // One file per process: ctest runs many of these tests at once.
    const std::string path = ::testing::TempDir() + "scripted_lines." + std::to_string(::getpid()) + ".input";
    {
        std::ofstream file(path);
        const uint32_t now = platform::TickCount();
        for (const TimedLine& l : lines) file << now + l.afterMs << ' ' << l.line << '\n';
    }
    std::optional<std::string> error = platform::LoadScriptedInput(path);
    ASSERT_FALSE(error) << *error;
    std::remove(path.c_str());
}

// Lets the window take what comes in the next `ms` (a key let go after its dialog closed,
// say) while nothing modal pumps.
inline void PumpFor(uint32_t ms) {
    const uint32_t end = platform::TickCount() + ms;
    while (!platform::ClockReached(platform::TickCount(), end)) platform::ProcessOneMessage();
}

// Starts a test's input afresh: the lines a test before did not play are dropped, and the
// keys it left held come up once the window's messages are taken.
inline void ForgetEarlierInput() {
    platform::ClearScriptedInput();
    for (int key = 1; key < 256; ++key)
        if (platform::AsyncKeyState(key)) platform::InjectKey(key, false);
}

// Starts a test's input afresh. A dialog that its lines do not close would wait for ever:
// past this much engine time the clock ends the run with ProgramExit, which fails the test.
inline void LimitRunTime(uint32_t ms) {
    ForgetEarlierInput();
    platform::SetTimeLimit(platform::TickCount() + ms);
}
inline void EndRunTimeLimit() { platform::SetTimeLimit(std::nullopt); }

}  // namespace zent_test
