#include "platform/window/message_box.h"

#include <SDL.h>

#include <cstdio>
#include <string>

#include "platform/system/codepage.h"
#include "platform/window/automation_hooks.h"
#include "platform/window/window.h"

namespace platform {
namespace {

MessageBoxAnswer DefaultAnswer(MessageBoxButtons buttons) {
    return buttons == MessageBoxButtons::YesNo ? MessageBoxAnswer::Yes : MessageBoxAnswer::Ok;
}

// The box is a window of its own that the desktop runs while the program waits; what the
// player did to the program's windows meanwhile waits in the queue. Those windows were
// disabled: clicks, typing and drops are dropped. Keys coming up stay, so no key is left held.
void LoseInputMadeMeanwhile() {
    SDL_PumpEvents();
    for (Uint32 type : {SDL_KEYDOWN, SDL_TEXTEDITING, SDL_TEXTINPUT, SDL_MOUSEBUTTONDOWN, SDL_MOUSEBUTTONUP,
                        SDL_MOUSEWHEEL, SDL_DROPFILE, SDL_DROPTEXT, SDL_DROPBEGIN, SDL_DROPCOMPLETE})
        SDL_FlushEvent(type);
}

Uint32 SdlIconFlag(MessageBoxIcon icon) {
    switch (icon) {
        case MessageBoxIcon::Error: return SDL_MESSAGEBOX_ERROR;
        case MessageBoxIcon::Warning: return SDL_MESSAGEBOX_WARNING;
        default: return SDL_MESSAGEBOX_INFORMATION;
    }
}

MessageBoxAnswer ShowSdlMessageBox(const std::string& text, const std::string& caption, MessageBoxButtons buttons,
                                   MessageBoxIcon icon) {
    SDL_MessageBoxButtonData data[2];
    int count = 0;
    auto add = [&](MessageBoxAnswer answer, const char* label, Uint32 flags) {
        data[count++] = {flags, static_cast<int>(answer), label};
    };
    switch (buttons) {
        case MessageBoxButtons::Ok:
            add(MessageBoxAnswer::Ok, "OK", SDL_MESSAGEBOX_BUTTON_RETURNKEY_DEFAULT | SDL_MESSAGEBOX_BUTTON_ESCAPEKEY_DEFAULT);
            break;
        case MessageBoxButtons::YesNo:
            add(MessageBoxAnswer::Yes, "はい", SDL_MESSAGEBOX_BUTTON_RETURNKEY_DEFAULT);
            add(MessageBoxAnswer::No, "いいえ", SDL_MESSAGEBOX_BUTTON_ESCAPEKEY_DEFAULT);
            break;
        case MessageBoxButtons::OkCancel:
            add(MessageBoxAnswer::Ok, "OK", SDL_MESSAGEBOX_BUTTON_RETURNKEY_DEFAULT);
            add(MessageBoxAnswer::Cancel, "キャンセル", SDL_MESSAGEBOX_BUTTON_ESCAPEKEY_DEFAULT);
            break;
    }
    SDL_MessageBoxData box{SdlIconFlag(icon), nullptr, caption.c_str(), text.c_str(), count, data, nullptr};
    int chosen = -1;
    const int shown = SDL_ShowMessageBox(&box, &chosen);
    LoseInputMadeMeanwhile();
    if (shown != 0 || chosen < 0) {
        std::fprintf(stderr, "%s: %s\n", caption.c_str(), text.c_str());
        return DefaultAnswer(buttons);
    }
    return static_cast<MessageBoxAnswer>(chosen);
}

}  // namespace

MessageBoxAnswer ShowMessageBox(std::string_view cp932Text, std::string_view cp932Caption, MessageBoxButtons buttons,
                                MessageBoxIcon icon) {
    std::string text = Cp932ToUtf8(cp932Text);
    std::string caption = Cp932ToUtf8(cp932Caption);
    std::optional<MessageBoxAnswer> scripted = TakeScriptedAnswer();
    if (IsHeadless() || scripted) {
        std::fprintf(stderr, "%s: %s\n", caption.c_str(), text.c_str());
        std::fflush(stderr);
        return scripted.value_or(DefaultAnswer(buttons));
    }
    return ShowSdlMessageBox(text, caption, buttons, icon);
}

}  // namespace platform
