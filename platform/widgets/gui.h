#pragma once
// The widget layer's own frame machinery, shared by the widget files and not meant for the
// engine: every open widget is an Element that the layer builds once a frame.
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

#include "platform/window/window.h"

struct ImFont;

namespace platform::gui {

// A scripted `set ID VALUE` line reaches the open dialog as this message, in order with the
// input before it; nobody else reads it.
constexpr uint32_t kScriptedSettingMessage = 0x8001;

class Element {
public:
    Element();
    virtual ~Element() = default;
    // ImGui keeps what it knows about a window and its fields by name: every element gets a
    // name of its own, so a dialog opened again where an old one stood starts afresh.
    const std::string& ImGuiName() const { return name_; }
    virtual void Build() = 0;
    // A modal element takes all input and keeps every other element from reacting.
    virtual bool Modal() const { return false; }
    // Sees a key before the widgets do; true takes it (a dialog's RETURN and ESC, a field's
    // key filter, the menu bar's Alt).
    virtual bool TakeKey(int virtualKey, bool down) {
        (void)virtualKey;
        (void)down;
        return false;
    }
    // While a modal element is open, pointer input reaches ImGui only where it accepts it.
    virtual bool AcceptsPointer(int x, int y) const {
        (void)x;
        (void)y;
        return true;
    }
    // A scripted control setting; true when this element holds the control.
    virtual bool TakeScriptedSetting(int controlId, int value) {
        (void)controlId;
        (void)value;
        return false;
    }

private:
    std::string name_;
};

// The first element starts the layer (ImGui context, font, window hooks).
void Register(Element* element);
void Unregister(Element* element);

// Builds every element, draws the result over the game picture when it changed, then runs
// the actions the elements deferred.
void RunFrame();
// Test seam: ImGui keeps a record for every window name it has seen, and every element has a
// name of its own; while no element is open, this starts ImGui afresh as the layer first did
// (the font stays built), so that what a fuzz input opened goes with it.
void ForgetClosedWindows();
// Asks for a few more frames after this one: a focus request takes effect a frame later, and
// the input that follows must find the field ready.
void RequestFrames(int count);
// Runs after the current frame: a command may open another dialog or end the program,
// which must not happen in the middle of building one.
void Defer(std::function<void()> action);

// The frame's pixel size of the layer's text, and the same font at another height.
float TextHeight();
// The pixels the layer's font takes for `utf8Text`, its lines wrapped at `wrapWidth` (0: only
// at their ends).
struct TextExtent {
    int width = 0;
    int height = 0;
};
TextExtent MeasureText(std::string_view utf8Text, float wrapWidth);
float FontScaleFor(int pixelHeight);

// Every character code page 932 can hold, in code order: the characters the layer's font
// is built with, so that any engine text shows.
std::u32string Cp932CharacterSet();

// The element's window name, showing `cp932Title` as its title.
std::string WindowName(std::string_view cp932Title, const Element& element);

}  // namespace platform::gui
