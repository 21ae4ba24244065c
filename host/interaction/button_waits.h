#pragma once
#include <cstdint>
#include <string>

namespace zent {

// `bexec`: waits over the button table and returns what ended the wait: "S" and the chosen
// id, a click, wheel or key word, "TIMEOUT", "SKIP", "AUTO", or "" when the game resets or
// the program ends.
std::string ButtonExec();

// The btnwait family: waits over the sprite-button list and the text buttons with the
// switches of the button list and returns the chosen number, 0, or a negative code.
int32_t ButtonWait();

// Result codes of ButtonWait.
namespace button_code {
constexpr int32_t kNothing = 0;  // a click on no button, a reset, or the end of a text wait
constexpr int32_t kRightClick = -1;
constexpr int32_t kTimeout = -2;
constexpr int32_t kWheelUp = -2;
constexpr int32_t kWheelDown = -3;
constexpr int32_t kLeftArea = -4;
constexpr int32_t kTimeoutWithWheel = -5;
constexpr int32_t kEscape = -10;
constexpr int32_t kSpace = -11;
constexpr int32_t kPageUp = -12;
constexpr int32_t kPageDown = -13;
constexpr int32_t kReturn = -19;
constexpr int32_t kTab = -20;
constexpr int32_t kF1 = -21;  // to -32 for F12
constexpr int32_t kUp = -40;
constexpr int32_t kRight = -41;
constexpr int32_t kDown = -42;
constexpr int32_t kLeft = -43;
constexpr int32_t kInsert = -50;
constexpr int32_t kZ = -51;
constexpr int32_t kX = -52;
constexpr int32_t kC = -53;
constexpr int32_t kSkipChanged = -60;
constexpr int32_t kAutoChanged = -61;
constexpr int32_t kMiddleClick = -70;
}  // namespace button_code

}  // namespace zent
