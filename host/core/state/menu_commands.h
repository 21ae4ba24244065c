#pragma once
#include <cstdint>

namespace zent {

// Windows-style ids of the window menu's commands, which the window procedure handles.
namespace menu_command {
constexpr uint16_t FullScreen = 40002;
constexpr uint16_t Windowed = 40003;
constexpr uint16_t Skip = 40006;
constexpr uint16_t Auto = 40019;
constexpr uint16_t ToggleFullScreen = 40029;  // Alt+Enter
constexpr uint16_t End = 40001;
constexpr uint16_t DefaultFont = 40004;
constexpr uint16_t Version = 40005;
constexpr uint16_t ClickPage = 40007;
constexpr uint16_t ClickDefault = 40008;
constexpr uint16_t TextSlow = 40014;
constexpr uint16_t TextMiddle = 40015;
constexpr uint16_t TextFast = 40016;
constexpr uint16_t WaveOn = 40017;
constexpr uint16_t WaveOff = 40018;
constexpr uint16_t CdDrive = 40020;
constexpr uint16_t CdOn = 40021;
constexpr uint16_t CdOff = 40022;
constexpr uint16_t WaveVolume = 40024;
constexpr uint16_t ReadSkipOn = 40025;
constexpr uint16_t ReadSkipOff = 40026;
constexpr uint16_t Reset = 40028;
constexpr uint16_t TextSpeedDialog = 40030;
constexpr uint16_t AutoSpeedDialog = 40031;
}  // namespace menu_command

// The text-speed command for a menu speed index 0 (slow) to 2 (fast).
uint16_t TextSpeedCommand(int32_t speedIndex);

}  // namespace zent
