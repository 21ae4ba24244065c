#pragma once
#include <cstdint>

namespace zent {

constexpr uint32_t kKeyRepeatGuardMs = 125;

// Held, counted only while the main window is in front.
bool IsKeyDown(int virtualKey);

// The pointer in client pixels while the main window is in front and the pointer lies inside
// the client area, else (-1, -1).
void ClientPointer(int& x, int& y);

// Keys that act while held act again only after 125 ms; a clock below the last action
// counts as expired.
class KeyRepeatGuard {
public:
    bool Ready(uint32_t now) const { return now < last_ || now - last_ > kKeyRepeatGuardMs; }
    void Acted(uint32_t now) { last_ = now; }

private:
    uint32_t last_ = 0;
};

// Waits while the key is held, but no longer than 125 ms after `pressedAt`. The key state
// changes only as its messages are taken, so the wait keeps them flowing.
void WaitForKeyUpBriefly(int virtualKey, uint32_t pressedAt);

// Waits until the key is let go; its state changes only as its messages are taken, so the
// wait keeps them flowing.
void WaitForKeyRelease(int virtualKey);

// Composes the dirty rectangle, or the whole screen, and brings it on at once.
void ShowDirtyArea();
void ShowWholeScreen();

}  // namespace zent
