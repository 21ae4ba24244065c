// The main window's message path: the queue, the timers, the accelerators, the hooks and the
// procedure every message reaches last.
#include <SDL.h>

#include <algorithm>
#include <optional>
#include <utility>
#include <vector>

#include "platform/system/clock.h"
#include "platform/system/end_signals.h"
#include "platform/system/program_exit.h"
#include "platform/window/automation_hooks.h"
#include "platform/window/cursors.h"
#include "platform/window/main_window_state.h"
#include "platform/window/top_windows.h"
#include "platform/window/window.h"
#include "platform/window/window_hooks.h"

namespace platform {
namespace {

void ServiceScriptedInput() {
    if (const auto service = MainMessages().automation.serviceInput) service();
}

void ApplyAccelerators(Message& m) {
    if (m.id != msg::SysKeyDown && m.id != msg::KeyDown) return;
    bool alt = MainInput().keys[vk::Menu];
    for (const Accelerator& a : MainMessages().accelerators) {
        if (a.virtualKey == static_cast<int>(m.wParam) && a.alt == alt) {
            m = {msg::Command, a.command, 0};
            return;
        }
    }
}

bool TakeDueTimer(Message& out) {
    uint32_t now = TickCount();
    for (TimerEntry& t : MainMessages().timers) {
        if (ClockReached(now, t.due)) {
            t.due = now + t.interval;
            out = {msg::Timer, t.id, 0, t.window};
            return true;
        }
    }
    return false;
}

bool TakeMessage(Message& out) {
    ServiceEndSignal();
    PollSdl();
    AnimateCursor();
    ServiceScriptedInput();
    WindowMessages& messages = MainMessages();
    if (!messages.queue.empty()) {
        out = messages.queue.front();
        messages.queue.pop_front();
        return true;
    }
    return TakeDueTimer(out);
}

intptr_t DeliverToMainWindow(const Message& m) {
    if (std::optional<intptr_t> answer = RunHooks(m)) return *answer;
    WindowMessages& messages = MainMessages();
    messages.last = m;
    return messages.procedure ? messages.procedure(m) : 0;
}

}  // namespace

WindowMessages& MainMessages() {
    static WindowMessages messages;
    return messages;
}

void Enqueue(const Message& m) { MainMessages().queue.push_back(m); }

bool AreShotsAhead() {
    const auto shotsAhead = MainMessages().automation.shotsAhead;
    return shotsAhead && shotsAhead();
}

std::optional<intptr_t> RunHooks(const Message& m) {
    // A hook may remove itself or add another while it runs: walk a copy.
    const std::vector<WindowHook> chain = MainMessages().chain;
    for (auto hook = chain.rbegin(); hook != chain.rend(); ++hook)
        if (std::optional<intptr_t> answer = (*hook)(m)) return answer;
    return std::nullopt;
}

void Dispatch(Message m) {
    TrackInputState(m);
    if (m.window != kMainWindowId) {
        if (TakeDisabledWindowInput(m)) return;
        // The accelerators are the program's, whichever of its windows has the keyboard.
        ApplyAccelerators(m);
        if (m.id == msg::Command) DeliverToMainWindow({m.id, m.wParam, m.lParam, kMainWindowId});
        else DispatchTopWindowMessage(m);
        return;
    }
    if (MainMessages().hooks.filterMessage && MainMessages().hooks.filterMessage(m)) return;
    ApplyAccelerators(m);
    DeliverToMainWindow(m);
}

void EndOnSignal() {
    CheckTimeLimit();
    if (!TakeEndSignal()) return;
    if (WindowProcedure procedure = MainMessages().procedure) procedure({msg::EndSession, 0, 0});
    EndProgram(0);
}

void AddAccelerator(int virtualKey, bool alt, uint16_t command) {
    MainMessages().accelerators.push_back({virtualKey, alt, command});
}

// A plug-in's window procedure or hook, or a step it runs on this thread, may have run Lua
// that reached the program's end, which Lua could only hold: it goes on once they returned.
// Every wait turns through here, whoever runs it, so the wait's pass is asked here and not by
// each wait.
int ProcessOneMessage() {
    RunMainThreadServices();
    RunWaitPass();
    ResumeHeldProgramEnd();
    Message m;
    if (!TakeMessage(m)) {
        // Under the virtual clock an idle poll stands for the time a real one takes, so a
        // wait that only polls still reaches its end.
        if (IsVirtualClock()) AdvanceVirtualClock(1);
        else CheckTimeLimit();
        return 0;
    }
    Dispatch(m);
    ResumeHeldProgramEnd();
    return 1;
}

int ProcessOneMessageOrSleep() {
    Message m;
    if (!TakeMessage(m)) {
        SleepMs(5);  // the sleep asks the wait's pass
        return 0;
    }
    RunWaitPass();
    Dispatch(m);
    ResumeHeldProgramEnd();
    return 1;
}

void PostMessage(uint32_t id, uintptr_t wParam, intptr_t lParam) { Enqueue({id, wParam, lParam}); }

void PostWindowMessage(const Message& message) { Enqueue(message); }

intptr_t SendToMainWindow(const Message& message) {
    Message m = message;
    m.window = kMainWindowId;
    TrackInputState(m);
    if (MainMessages().hooks.filterMessage && MainMessages().hooks.filterMessage(m)) return 0;
    return DeliverToMainWindow(m);
}

void AddWindowHook(WindowHook hook) {
    std::vector<WindowHook>& chain = MainMessages().chain;
    if (std::find(chain.begin(), chain.end(), hook) == chain.end()) chain.push_back(hook);
}

void RemoveWindowHook(WindowHook hook) {
    std::vector<WindowHook>& chain = MainMessages().chain;
    chain.erase(std::remove(chain.begin(), chain.end(), hook), chain.end());
}

std::optional<Message> RemoveMessage(uint32_t first, uint32_t last) {
    ServiceEndSignal();
    PollSdl();
    ServiceScriptedInput();
    auto& q = MainMessages().queue;
    auto it = std::find_if(q.begin(), q.end(), [&](const Message& m) { return m.id >= first && m.id <= last; });
    if (it == q.end()) return std::nullopt;
    Message m = *it;
    q.erase(it);
    TrackInputState(m);
    return m;
}

const Message& LastMessage() { return MainMessages().last; }

void SetTimer(uint32_t id, uint32_t intervalMs, uint32_t window) {
    KillTimer(id, window);
    MainMessages().timers.push_back({id, intervalMs, TickCount() + intervalMs, window});
}

void KillTimer(uint32_t id, uint32_t window) {
    auto& timers = MainMessages().timers;
    timers.erase(std::remove_if(timers.begin(), timers.end(),
                                [&](const TimerEntry& t) { return t.id == id && t.window == window; }),
                 timers.end());
}

void InjectInput(const Message& message) { Enqueue(message); }

WindowHooks InstallWindowHooks(const WindowHooks& hooks) { return std::exchange(MainMessages().hooks, hooks); }

void InstallAutomationHooks(const AutomationHooks& hooks) { MainMessages().automation = hooks; }

std::optional<MessageBoxAnswer> TakeScriptedAnswer() {
    const auto take = MainMessages().automation.takeAnswer;
    return take ? take() : std::nullopt;
}

std::optional<MessageBoxAnswer> TakeDueScriptedAnswer() {
    const auto take = MainMessages().automation.takeDueAnswer;
    return take ? take() : std::nullopt;
}

bool ModalDialogOpen() { return MainMessages().hooks.modalOpen && MainMessages().hooks.modalOpen(); }

}  // namespace platform
