#include "platform/window/message_box.h"

#include <SDL.h>

#include <signal.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <fstream>
#include <mutex>
#include <optional>
#include <string>

#include "platform/system/clock.h"
#include "platform/system/codepage.h"
#include "platform/system/end_signals.h"
#include "platform/window/automation_hooks.h"
#include "platform/window/window.h"

namespace platform {
namespace {

// What the layers above install: how a box is drawn over the window.
struct MessageBoxHooks {
    MessageBoxPainter painter = nullptr;
};

MessageBoxHooks& Hooks() {
    static MessageBoxHooks hooks;
    return hooks;
}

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

// The answer that does nothing, for a box the end of the program took away.
MessageBoxAnswer EscapeAnswer(MessageBoxButtons buttons) {
    switch (buttons) {
        case MessageBoxButtons::YesNo: return MessageBoxAnswer::No;
        case MessageBoxButtons::OkCancel: return MessageBoxAnswer::Cancel;
        default: return MessageBoxAnswer::Ok;
    }
}

// The desktop shows the box in a helper process that SDL starts and waits for, which no
// signal interrupts. That wait runs on a thread of its own, so the engine can still end on a
// signal or at the time limit: leaving ends the helper, which ends SDL's wait.
class BoxOnItsOwnThread {
public:
    // SDL's own thread, which frees what SDL keeps per thread (its error text) when it ends.
    explicit BoxOnItsOwnThread(const SDL_MessageBoxData& box) : box_(box) {
        thread_ = SDL_CreateThread(&BoxOnItsOwnThread::Show, "message box", this);
        if (!thread_) Show(this);
    }
    ~BoxOnItsOwnThread() {
        while (!Closed(kLookEvery)) EndHelper();
        SDL_WaitThread(thread_, nullptr);
    }
    BoxOnItsOwnThread(const BoxOnItsOwnThread&) = delete;
    BoxOnItsOwnThread& operator=(const BoxOnItsOwnThread&) = delete;

    // Real time by nature: the box waits for a person at the desktop, through a process of its
    // own, and the engine runs nothing meanwhile. Scripted answers never come here, so runs
    // under the virtual clock repeat; that clock only keeps pace so a time limit is reached.
    static constexpr std::chrono::milliseconds kLookEvery{10};

    // Waits up to `ms` for the box to close.
    bool Closed(std::chrono::milliseconds ms) {
        std::unique_lock lock(mutex_);
        return closedSignal_.wait_for(lock, ms, [this] { return closed_; });
    }
    // The button chosen, or nothing when the box could not be shown or was taken away.
    std::optional<int> Chosen() const { return shown_ == 0 && chosen_ >= 0 ? std::optional(chosen_) : std::nullopt; }

private:
    static int Show(void* self) {
        auto& wait = *static_cast<BoxOnItsOwnThread*>(self);
        wait.waiter_ = ::gettid();
        wait.shown_ = SDL_ShowMessageBox(&wait.box_, &wait.chosen_);
        std::lock_guard lock(wait.mutex_);
        wait.closed_ = true;
        wait.closedSignal_.notify_all();
        return 0;
    }
    // The helper is the child the waiting thread started.
    void EndHelper() const {
        const pid_t waiter = waiter_;
        if (waiter == 0) return;
        std::ifstream children("/proc/self/task/" + std::to_string(waiter) + "/children");
        for (pid_t child; children >> child;) ::kill(child, SIGKILL);
    }

    const SDL_MessageBoxData& box_;
    std::mutex mutex_;
    std::condition_variable closedSignal_;
    bool closed_ = false;
    std::atomic<pid_t> waiter_ = 0;
    int shown_ = -1;
    int chosen_ = -1;
    SDL_Thread* thread_ = nullptr;
};

// Until the box closes, time passes as in any wait: the virtual clock moves with it, and the
// time limit ends the program. A signal takes the box away and stays for the message pump.
std::optional<int> WaitForTheBox(const SDL_MessageBoxData& box) {
    BoxOnItsOwnThread waiting(box);
    while (!waiting.Closed(BoxOnItsOwnThread::kLookEvery)) {
        if (EndSignalPending()) return std::nullopt;
        if (IsVirtualClock()) AdvanceVirtualClock(BoxOnItsOwnThread::kLookEvery.count());
        else CheckTimeLimit();
        RunWaitPass();
    }
    return waiting.Chosen();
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
    const std::optional<int> chosen = WaitForTheBox(box);
    LoseInputMadeMeanwhile();
    if (EndSignalPending()) return EscapeAnswer(buttons);
    if (!chosen) {
        std::fprintf(stderr, "%s: %s\n", caption.c_str(), text.c_str());
        return DefaultAnswer(buttons);
    }
    return static_cast<MessageBoxAnswer>(*chosen);
}

// The widgets draw on the main thread only, over a window the player can see.
bool BoxCanBeDrawn() { return Hooks().painter && IsMainThread() && MainWindowOnScreen(); }

}  // namespace

void SetMessageBoxPainter(MessageBoxPainter painter) { Hooks().painter = painter; }

MessageBoxAnswer ShowMessageBox(std::string_view cp932Text, std::string_view cp932Caption, MessageBoxButtons buttons,
                                MessageBoxIcon icon) {
    std::string text = Cp932ToUtf8(cp932Text);
    std::string caption = Cp932ToUtf8(cp932Caption);
    if (BoxCanBeDrawn()) {
        std::fprintf(stderr, "%s: %s\n", caption.c_str(), text.c_str());
        std::fflush(stderr);
        return Hooks().painter(cp932Text, cp932Caption, buttons);
    }
    std::optional<MessageBoxAnswer> scripted = TakeScriptedAnswer();
    if (IsHeadless() || scripted) {
        std::fprintf(stderr, "%s: %s\n", caption.c_str(), text.c_str());
        std::fflush(stderr);
        return scripted.value_or(DefaultAnswer(buttons));
    }
    return ShowSdlMessageBox(text, caption, buttons, icon);
}

}  // namespace platform
