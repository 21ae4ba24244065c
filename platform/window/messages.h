#pragma once
#include <cstdint>

namespace platform {

// Message numbers keep the values scripts and plug-ins were written against: plug-ins
// filter them, and the engine posts user messages such as 1034 and 1044 by number.
namespace msg {
constexpr uint32_t Create = 0x0001;
constexpr uint32_t Destroy = 0x0002;
constexpr uint32_t Move = 0x0003;
constexpr uint32_t Size = 0x0005;
constexpr uint32_t Activate = 0x0006;
constexpr uint32_t Paint = 0x000F;
constexpr uint32_t Close = 0x0010;
constexpr uint32_t EndSession = 0x0016;  // the system ends the program: no question is asked
// Before each mouse event over a framed further window: lParam = area (ht::) | mouse message
// id << 16. Nonzero: the procedure put up a cursor; 0: the system's cursor for the area shows.
constexpr uint32_t SetCursor = 0x0020;
constexpr uint32_t NcLButtonDblClk = 0x00A3;  // on the caption: wParam ht::Caption
constexpr uint32_t KeyDown = 0x0100;
constexpr uint32_t KeyUp = 0x0101;
constexpr uint32_t Char = 0x0102;
constexpr uint32_t SysKeyDown = 0x0104;
constexpr uint32_t SysKeyUp = 0x0105;
constexpr uint32_t Command = 0x0111;
constexpr uint32_t SysCommand = 0x0112;  // wParam: what the frame's boxes asked for
constexpr uint32_t Timer = 0x0113;
constexpr uint32_t MouseMove = 0x0200;
constexpr uint32_t LButtonDown = 0x0201;
constexpr uint32_t LButtonUp = 0x0202;
constexpr uint32_t RButtonDown = 0x0204;
constexpr uint32_t RButtonUp = 0x0205;
constexpr uint32_t MButtonDown = 0x0207;
constexpr uint32_t MButtonUp = 0x0208;
constexpr uint32_t MouseWheel = 0x020A;
// A frame drag: wParam the edge (Sizing: 1 left .. 8 bottom-right), lParam an Edges* of
// the client area the window will take, which the procedure may correct.
constexpr uint32_t Sizing = 0x0214;
constexpr uint32_t Moving = 0x0216;
constexpr uint32_t DropFiles = 0x0233;
constexpr uint32_t User = 0x0400;
}  // namespace msg

namespace sc {
constexpr uintptr_t Maximize = 0xF030;
}  // namespace sc

// Areas of a framed window, as SetCursor reports them.
namespace ht {
constexpr int Client = 1;
constexpr int Caption = 2;
constexpr int MinButton = 8;
constexpr int MaxButton = 9;
constexpr int Left = 10;
constexpr int Right = 11;
constexpr int Top = 12;
constexpr int TopLeft = 13;
constexpr int TopRight = 14;
constexpr int Bottom = 15;
constexpr int BottomLeft = 16;
constexpr int BottomRight = 17;
constexpr int Border = 18;  // a frame that does not size
constexpr int Close = 20;
}  // namespace ht

// Mouse-button bits carried in the wParam of mouse messages.
namespace mk {
constexpr uint32_t LButton = 0x0001;
constexpr uint32_t RButton = 0x0002;
constexpr uint32_t Shift = 0x0004;
constexpr uint32_t Control = 0x0008;
constexpr uint32_t MButton = 0x0010;
}  // namespace mk

// Virtual-key numbers: scripts read keys by these values.
namespace vk {
constexpr int LButton = 0x01;
constexpr int RButton = 0x02;
constexpr int MButton = 0x04;
constexpr int Back = 0x08;
constexpr int Tab = 0x09;
constexpr int Return = 0x0D;
constexpr int Shift = 0x10;
constexpr int Control = 0x11;
constexpr int Menu = 0x12;  // Alt
constexpr int Pause = 0x13;
constexpr int Escape = 0x1B;
constexpr int Space = 0x20;
constexpr int Prior = 0x21;  // Page Up
constexpr int Next = 0x22;   // Page Down
constexpr int End = 0x23;
constexpr int Home = 0x24;
constexpr int Left = 0x25;
constexpr int Up = 0x26;
constexpr int Right = 0x27;
constexpr int Down = 0x28;
constexpr int Insert = 0x2D;
constexpr int Delete = 0x2E;
constexpr int F1 = 0x70;
constexpr int F12 = 0x7B;
}  // namespace vk

// A point or a size in the two signed 16-bit words of an lParam. Values beyond a word are held
// at its limits: a wrapped one would turn a large size into a tiny or negative one.
constexpr uint32_t PointWord(int v) { return static_cast<uint32_t>(v < -32768 ? -32768 : v > 32767 ? 32767 : v) & 0xFFFF; }
constexpr intptr_t MakePointParam(int x, int y) { return static_cast<intptr_t>(PointWord(y) << 16 | PointWord(x)); }
constexpr int PointParamX(intptr_t lParam) { return static_cast<int16_t>(lParam & 0xFFFF); }
constexpr int PointParamY(intptr_t lParam) { return static_cast<int16_t>((lParam >> 16) & 0xFFFF); }

}  // namespace platform
