#pragma once
#include <cstddef>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "platform/widgets/gui.h"
#include "platform/widgets/pixel_rect.h"

namespace platform {

namespace gui {
struct EditText;
}

// An edit field on the game picture, shown from construction to destruction: one line, or
// several with RETURN and TAB typed into the text (lines end in "\n"). It takes the typed
// characters (input method text included) while it has the keyboard; the owner's key filter
// sees each key first, as a subclassed edit control's owner does.
class TextField : public gui::Element {
public:
    TextField(PixelRect place, int fontHeight, size_t maxBytes = 255, bool multiLine = false);
    ~TextField() override;
    TextField(const TextField&) = delete;
    TextField& operator=(const TextField&) = delete;

    void SetText(std::string_view cp932Text);
    const std::string& Text() const;
    void Focus();
    // The text's height in game pixels, for a field whose text keeps its size on screen.
    void SetFontHeight(int fontHeight) { fontHeight_ = fontHeight; }

    // A key-down while the field has the keyboard; true keeps the key from the field.
    std::function<bool(int virtualKey)> keyFilter;

    void Build() override;
    bool TakeKey(int virtualKey, bool down) override;

private:
    PixelRect place_;
    int fontHeight_;
    bool multiLine_;
    std::unique_ptr<gui::EditText> edit_;
};

}  // namespace platform
