#pragma once
// What the files of the widget frame share among themselves.
#include "platform/window/window.h"

struct ImGuiIO;
struct SDL_Rect;
struct SDL_Renderer;
union SDL_Event;

namespace platform::gui {

// gui_input.cpp: the window's messages as ImGui input, and the input method's composition.
void ConfigureInput(ImGuiIO& io);
bool IsInputMessage(uint32_t id);
bool IsKeyMessage(uint32_t id);
bool IsMouseMessage(uint32_t id);
void FeedInput(const Message& message);
void HandleRawEvent(const SDL_Event& event);
// Drawn at the text cursor of the active edit field while the input method composes.
void DrawComposition();

// gui_draw.cpp: ImGui's triangle lists drawn with the window's SDL renderer.
void DrawLastFrame(SDL_Renderer* renderer);
// A fingerprint of the last frame's draw lists, to repaint only when the picture changed.
uint64_t LastFrameFingerprint();
// The rectangle the last frame draws in, in game pixels; false when it draws nothing.
bool LastFrameBounds(SDL_Rect& bounds);

}  // namespace platform::gui
