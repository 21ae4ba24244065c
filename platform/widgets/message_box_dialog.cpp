#include "platform/widgets/message_box_dialog.h"

#include <algorithm>
#include <string>
#include <string_view>
#include <vector>

#include "platform/system/codepage.h"
#include "platform/widgets/dialog.h"
#include "platform/window/message_box.h"
#include "platform/window/window_hooks.h"

namespace platform {
namespace {

constexpr int kMargin = 12;
constexpr int kButtonWidth = 75;
constexpr int kButtonHeight = 23;
constexpr int kButtonGap = 8;
constexpr int kNarrowest = 180;
constexpr int kWidestText = 480;
constexpr int kTextId = 100;
// The system's own ids of the buttons.
constexpr int kYesId = 6;
constexpr int kNoId = 7;

struct BoxButton {
    int id;
    const char* utf8Label;
};

std::vector<BoxButton> ButtonsOf(MessageBoxButtons buttons) {
    switch (buttons) {
        case MessageBoxButtons::YesNo: return {{kYesId, "はい"}, {kNoId, "いいえ"}};
        case MessageBoxButtons::OkCancel: return {{kDialogOk, "OK"}, {kDialogCancel, "キャンセル"}};
        default: return {{kDialogOk, "OK"}};
    }
}

// ESC and the close box send Cancel, which a Yes/No box reads as No and an OK box as OK.
MessageBoxAnswer AnswerOf(MessageBoxButtons buttons, int command) {
    switch (buttons) {
        case MessageBoxButtons::YesNo: return command == kYesId ? MessageBoxAnswer::Yes : MessageBoxAnswer::No;
        case MessageBoxButtons::OkCancel: return command == kDialogOk ? MessageBoxAnswer::Ok : MessageBoxAnswer::Cancel;
        default: return MessageBoxAnswer::Ok;
    }
}

// The text wraps at a width that leaves the picture round the box in sight.
int WidestText() {
    int width = 0;
    int height = 0;
    MainClientSize(width, height);
    return std::clamp(width - 8 * kMargin, kNarrowest - 2 * kMargin, kWidestText);
}

MessageBoxAnswer ShowBox(std::string_view cp932Text, std::string_view cp932Caption, MessageBoxButtons buttons) {
    const gui::TextExtent text = gui::MeasureText(Cp932ToUtf8(cp932Text), static_cast<float>(WidestText()));
    const std::vector<BoxButton> row = ButtonsOf(buttons);
    const int rowWidth = static_cast<int>(row.size()) * (kButtonWidth + kButtonGap) - kButtonGap;
    const int width = std::max({text.width + 2 * kMargin, rowWidth + 2 * kMargin, kNarrowest});
    const int buttonTop = 2 * kMargin + text.height;
    Dialog box(cp932Caption, width, buttonTop + kButtonHeight + kMargin);
    // One pixel to spare, so the lines wrap where they were measured.
    box.AddLabel(kTextId, {kMargin, kMargin, text.width + 1, text.height}, cp932Text);
    int x = (width - rowWidth) / 2;
    for (const BoxButton& b : row) {
        box.AddButton(b.id, {x, buttonTop, kButtonWidth, kButtonHeight}, Utf8ToCp932(b.utf8Label));
        x += kButtonWidth + kButtonGap;
    }
    box.SetDefaultButton(row.front().id);
    box.onCommand = [&box](int command) { box.End(command); };
    return AnswerOf(buttons, box.RunModal());
}

}  // namespace

void DrawMessageBoxesOverTheWindow() { SetMessageBoxPainter(ShowBox); }

}  // namespace platform
