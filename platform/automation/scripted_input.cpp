#include "platform/automation/scripted_input.h"

#include <algorithm>
#include <cstdio>
#include <deque>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "platform/system/clock.h"
#include "platform/system/codepage.h"
#include "platform/system/end_signals.h"
#include "platform/widgets/gui.h"
#include "platform/widgets/menu_bar.h"
#include "platform/window/automation_hooks.h"
#include "platform/window/top_windows.h"
#include "platform/window/window.h"

namespace platform {
namespace {

enum class EventKind { Click, RightClick, Move, Wheel, KeyDown, KeyUp, Shot, Type, Menu, Set, Drop, Size, Close, Maximize, Screen, Press, Release };

struct ScriptedEvent {
    uint32_t at;
    EventKind kind;
    int x = 0;
    int y = 0;
    std::string text;  // shot name, or typed code page 932 text
    uint32_t window = kMainWindowId;
    std::vector<std::string> names;  // dropped files, code page 932
    bool lost = false;  // made while a message box disabled the windows
};

struct ScriptedAnswer {
    uint32_t at;
    MessageBoxAnswer answer;
};

struct ScriptedInput {
    std::vector<ScriptedEvent> events;  // sorted by time, stable
    size_t next = 0;
    std::deque<ScriptedAnswer> answers;
    std::string shotFolder = ".";
    size_t shotsAhead = 0;  // shot events not taken yet
};

ScriptedInput& Input() {
    static ScriptedInput input;
    return input;
}

const int kDefaultKeyHoldMs = 60;

struct NamedKey {
    const char* name;
    int key;
};

const NamedKey kKeyNames[] = {
    {"RETURN", vk::Return}, {"ENTER", vk::Return}, {"SPACE", vk::Space},  {"ESC", vk::Escape},
    {"ESCAPE", vk::Escape}, {"UP", vk::Up},        {"DOWN", vk::Down},    {"LEFT", vk::Left},
    {"RIGHT", vk::Right},   {"CTRL", vk::Control}, {"CONTROL", vk::Control}, {"SHIFT", vk::Shift},
    {"ALT", vk::Menu},      {"TAB", vk::Tab},      {"BACK", vk::Back},    {"BACKSPACE", vk::Back},
    {"PAGEUP", vk::Prior},  {"PAGEDOWN", vk::Next}, {"HOME", vk::Home},   {"END", vk::End},
    {"INSERT", vk::Insert}, {"DELETE", vk::Delete},
};

// A decimal number, or "#RRGGBB" for a colour, given as the system's 0x00BBGGRR value.
std::optional<int> SettingValue(const std::string& text) {
    if (text.size() == 7 && text[0] == '#') {
        if (text.find_first_not_of("0123456789abcdefABCDEF", 1) != std::string::npos) return std::nullopt;
        const unsigned long rgb = std::stoul(text.substr(1), nullptr, 16);
        return static_cast<int>(((rgb >> 16) & 0xFF) | (rgb & 0xFF00) | ((rgb & 0xFF) << 16));
    }
    std::istringstream in(text);
    int number = 0;
    char extra = 0;
    if (!(in >> number) || in >> extra) return std::nullopt;
    return number;
}

std::optional<std::string> ParseLine(const std::string& line, ScriptedInput& input) {
    std::istringstream in(line);
    long at;
    std::string verb;
    if (!(in >> at)) return std::nullopt;  // blank or comment line
    if (at < 0 || !(in >> verb)) return "bad input line: " + line;
    ScriptedEvent e{static_cast<uint32_t>(at), EventKind::Click, 0, 0, {}, kMainWindowId, {}};
    if (verb == "window") {
        if (!(in >> e.window >> verb) || e.window < 2) return "bad input line: " + line;
    }
    if (verb == "click" || verb == "move") {
        if (!(in >> e.x >> e.y)) return "bad input line: " + line;
        e.kind = verb == "click" ? EventKind::Click : EventKind::Move;
    } else if ((verb == "press" || verb == "release") && e.window != kMainWindowId) {
        if (!(in >> e.x >> e.y)) return "bad input line: " + line;
        e.kind = verb == "press" ? EventKind::Press : EventKind::Release;
    } else if (verb == "rclick") {
        e.kind = EventKind::RightClick;
    } else if (verb == "wheel") {
        std::string direction;
        in >> direction;
        if (direction != "up" && direction != "down") return "bad input line: " + line;
        e.kind = EventKind::Wheel;
        e.y = direction == "up" ? 1 : -1;
    } else if (verb == "key") {
        std::string name;
        in >> name;
        e.x = VirtualKeyByName(name);
        if (e.x == 0) return "unknown key in input line: " + line;
        int hold = kDefaultKeyHoldMs;
        in >> hold;
        e.kind = EventKind::KeyDown;
        ScriptedEvent up = e;
        up.kind = EventKind::KeyUp;
        up.at = e.at + static_cast<uint32_t>(std::max(hold, 1));
        input.events.push_back(e);
        input.events.push_back(up);
        return std::nullopt;
    } else if (verb == "type") {
        // Only the one blank behind the word separates: the text may begin with blanks or be one.
        std::string rest;
        if (const int blank = in.get(); blank == ' ' || blank == '\t') std::getline(in, rest);
        if (rest.empty()) return "bad input line: " + line;
        e.kind = EventKind::Type;
        e.text = Utf8ToCp932(rest);
    } else if (verb == "menu") {
        if (!(in >> e.x)) return "bad input line: " + line;
        e.kind = EventKind::Menu;
    } else if (verb == "set") {
        std::string value;
        if (!(in >> e.x >> value)) return "bad input line: " + line;
        std::optional<int> number = SettingValue(value);
        if (!number) return "bad input line: " + line;
        e.y = *number;
        e.kind = EventKind::Set;
    } else if (verb == "drop" && e.window != kMainWindowId) {
        std::string rest;
        std::getline(in >> std::ws, rest);
        for (size_t start = 0; start <= rest.size();) {
            const size_t bar = std::min(rest.find('|', start), rest.size());
            if (bar > start) e.names.push_back(Utf8ToCp932(rest.substr(start, bar - start)));
            start = bar + 1;
        }
        if (e.names.empty()) return "bad input line: " + line;
        e.kind = EventKind::Drop;
    } else if (verb == "size" && e.window != kMainWindowId) {
        if (!(in >> e.x >> e.y) || e.x < 1 || e.y < 1) return "bad input line: " + line;
        e.kind = EventKind::Size;
    } else if (verb == "close" && e.window != kMainWindowId) {
        e.kind = EventKind::Close;
    } else if (verb == "maximize" && e.window != kMainWindowId) {
        e.kind = EventKind::Maximize;
    } else if (verb == "screen") {
        if (!(in >> e.text)) return "bad input line: " + line;
        e.kind = EventKind::Screen;
        ++input.shotsAhead;
    } else if (verb == "shot") {
        if (!(in >> e.text)) return "bad input line: " + line;
        e.kind = EventKind::Shot;
        ++input.shotsAhead;
    } else if (verb == "answer") {
        std::string word;
        in >> word;
        MessageBoxAnswer a;
        if (word == "yes") a = MessageBoxAnswer::Yes;
        else if (word == "no") a = MessageBoxAnswer::No;
        else if (word == "ok") a = MessageBoxAnswer::Ok;
        else if (word == "cancel") a = MessageBoxAnswer::Cancel;
        else return "bad input line: " + line;
        input.answers.push_back({e.at, a});
        return std::nullopt;
    } else {
        return "unknown input event: " + line;
    }
    input.events.push_back(e);
    return std::nullopt;
}

// A further window has no pointer of its own in the layer: its last point is kept here.
struct WindowPointer {
    uint32_t window;
    int x, y;
};
std::vector<WindowPointer>& WindowPointers() {
    static std::vector<WindowPointer> pointers;
    return pointers;
}

void LastPointOf(uint32_t window, int& x, int& y) {
    if (window == kMainWindowId) return PointerPosition(x, y);
    x = y = 0;
    for (const WindowPointer& p : WindowPointers())
        if (p.window == window) x = p.x, y = p.y;
}

void InjectPoint(uint32_t id, const ScriptedEvent& e) {
    if (e.window != kMainWindowId) {
        auto& pointers = WindowPointers();
        std::erase_if(pointers, [&](const WindowPointer& p) { return p.window == e.window; });
        pointers.push_back({e.window, e.x, e.y});
    }
    InjectInput({id, 0, MakePointParam(e.x, e.y), e.window});
}

// A picture of a window that is not there names what is missing, not the file it would fill.
void TakeShot(const ScriptedEvent& e) {
    --Input().shotsAhead;
    const bool whole = e.kind == EventKind::Screen;
    const char* verb = whole ? "screen" : "shot";
    const bool main = e.window == kMainWindowId;
    if (!(main ? MainWindowExists() : TopWindowExists(e.window))) {
        const std::string window = main ? "main window" : "window " + std::to_string(e.window);
        std::fprintf(stderr, "zent: %s %s: there is no %s\n", verb, e.text.c_str(), window.c_str());
        return;
    }
    const std::string path = Input().shotFolder + "/" + e.text + ".png";
    const bool saved = main ? (whole ? SaveWindowScreen(path) : SaveWindowPicture(path))
                            : (whole ? SaveTopWindowScreen(e.window, path) : SaveTopWindowPicture(e.window, path));
    if (!saved) std::fprintf(stderr, "zent: cannot write %s\n", path.c_str());
}

void Deliver(const ScriptedEvent& e) {
    int x, y;
    if (e.lost) return;
    switch (e.kind) {
        case EventKind::Move: InjectPoint(msg::MouseMove, e); break;
        case EventKind::Click:
            InjectPoint(msg::MouseMove, e);
            InjectPoint(msg::LButtonDown, e);
            InjectPoint(msg::LButtonUp, e);
            break;
        case EventKind::Press:
            InjectPoint(msg::MouseMove, e);
            InjectPoint(msg::LButtonDown, e);
            break;
        case EventKind::Release:
            InjectPoint(msg::MouseMove, e);
            InjectPoint(msg::LButtonUp, e);
            break;
        case EventKind::RightClick:
            LastPointOf(e.window, x, y);
            InjectInput({msg::RButtonDown, 0, MakePointParam(x, y), e.window});
            InjectInput({msg::RButtonUp, 0, MakePointParam(x, y), e.window});
            break;
        case EventKind::Wheel: {
            uint16_t delta = static_cast<uint16_t>(static_cast<int16_t>(e.y > 0 ? 120 : -120));
            InjectInput({msg::MouseWheel, static_cast<uintptr_t>(delta) << 16, 0, e.window});
            break;
        }
        case EventKind::KeyDown: InjectKey(e.x, true, e.window); break;
        case EventKind::KeyUp: InjectKey(e.x, false, e.window); break;
        case EventKind::Type:
            for (char c : e.text) InjectInput({msg::Char, static_cast<unsigned char>(c), 0, e.window});
            break;
        case EventKind::Drop: InjectDrop(e.window, e.names); break;
        case EventKind::Size: InjectInput({msg::Size, 0, MakePointParam(e.x, e.y), e.window}); break;
        case EventKind::Close: InjectInput({msg::Close, 0, 0, e.window}); break;
        case EventKind::Maximize: InjectInput({msg::SysCommand, sc::Maximize, 0, e.window}); break;
        case EventKind::Menu:
            if (!ChooseWindowMenuCommand(static_cast<uint32_t>(e.x)))
                std::fprintf(stderr, "zent: no menu item %d to choose\n", e.x);
            break;
        case EventKind::Set:
            InjectInput({gui::kScriptedSettingMessage, static_cast<uintptr_t>(e.x), static_cast<intptr_t>(e.y)});
            break;
        case EventKind::Screen:
        case EventKind::Shot: TakeShot(e); break;
    }
}

// Whether a shot event is still to come; without one no picture need be kept for shots.
bool AreShotsAhead() { return Input().shotsAhead > 0; }

// Called by the message pump: turns every event whose time has come into messages.
void DeliverDueInput() {
    ScriptedInput& input = Input();
    uint32_t now = TickCount();
    while (input.next < input.events.size() && input.events[input.next].at <= now) Deliver(input.events[input.next++]);
}

// What may be delivered while the engine sleeps without pumping: a shot, headless a `screen`
// (the same picture), and input a message box made lost, which does nothing.
bool DeliverableAsleep(const ScriptedEvent& e) {
    return e.lost || e.kind == EventKind::Shot || (e.kind == EventKind::Screen && IsHeadless());
}

// Called as the clock moves while the engine sleeps without pumping: takes the shots that
// are due and come before any undelivered input, so pictures are caught at their time.
void DeliverDueShots() {
    ScriptedInput& input = Input();
    uint32_t now = TickCount();
    while (input.next < input.events.size() && DeliverableAsleep(input.events[input.next]) &&
           input.events[input.next].at <= now)
        Deliver(input.events[input.next++]);
}

std::optional<MessageBoxAnswer> TakeDueAnswer() {
    ScriptedInput& input = Input();
    if (input.answers.empty() || !ClockReached(TickCount(), input.answers.front().at)) return std::nullopt;
    MessageBoxAnswer answer = input.answers.front().answer;
    input.answers.pop_front();
    return answer;
}

// What the player does with the program's windows; a key coming up and the pictures are no
// input a disabled window refuses.
bool IsWindowInput(EventKind kind) {
    return kind != EventKind::KeyUp && kind != EventKind::Shot && kind != EventKind::Screen;
}

// A message box disables the program's windows until it is answered: input due meanwhile is
// lost, as the player's clicks on a disabled window are.
void LoseInputUntil(uint32_t answerAt, uint32_t now) {
    ScriptedInput& input = Input();
    for (size_t i = input.next; i < input.events.size() && input.events[i].at < answerAt; ++i) {
        ScriptedEvent& e = input.events[i];
        if (e.at > now && IsWindowInput(e.kind)) e.lost = true;
    }
}

// The box stands until the answer's time on either clock; an end asked meanwhile takes it
// away, and the pump serves the end.
void WaitForAnswerTime(uint32_t at) {
    constexpr uint32_t kLookEvery = 10;
    for (uint32_t now = TickCount(); !ClockReached(now, at) && !EndSignalPending(); now = TickCount())
        SleepMs(IsVirtualClock() ? at - now : std::min(at - now, kLookEvery));
}

std::optional<MessageBoxAnswer> TakeAnswer() {
    ScriptedInput& input = Input();
    if (input.answers.empty()) return std::nullopt;
    ScriptedAnswer a = input.answers.front();
    input.answers.pop_front();
    uint32_t now = TickCount();
    if (!ClockReached(now, a.at)) {
        LoseInputUntil(a.at, now);
        WaitForAnswerTime(a.at);
    }
    return a.answer;
}

// The window layer and the clock call the script through their hooks; before a script is
// loaded they have nothing to call, which is what an empty script would do.
void InstallHooks() {
    AutomationHooks hooks;
    hooks.serviceInput = DeliverDueInput;
    hooks.shotsAhead = AreShotsAhead;
    hooks.takeAnswer = TakeAnswer;
    hooks.takeDueAnswer = TakeDueAnswer;
    InstallAutomationHooks(hooks);
    SetClockMoveHook(DeliverDueShots);
}

}  // namespace

int VirtualKeyByName(const std::string& name) {
    std::string upper = name;
    for (char& c : upper) c = static_cast<char>(c >= 'a' && c <= 'z' ? c - 32 : c);
    for (const NamedKey& k : kKeyNames)
        if (upper == k.name) return k.key;
    if (upper.size() == 1 && ((upper[0] >= 'A' && upper[0] <= 'Z') || (upper[0] >= '0' && upper[0] <= '9')))
        return upper[0];
    if (upper.size() >= 2 && upper[0] == 'F') {
        int n = std::atoi(upper.c_str() + 1);
        if (n >= 1 && n <= 12) return vk::F1 + n - 1;
    }
    return 0;
}

std::optional<std::string> LoadScriptedInput(const std::string& utf8Path) {
    InstallHooks();
    std::ifstream file(utf8Path);
    if (!file) return "cannot read input file " + utf8Path;
    ScriptedInput& input = Input();
    std::string line;
    while (std::getline(file, line)) {
        if (!line.empty() && line[0] == '#') continue;
        if (std::optional<std::string> error = ParseLine(line, input)) return error;
    }
    std::stable_sort(input.events.begin(), input.events.end(),
                     [](const ScriptedEvent& a, const ScriptedEvent& b) { return a.at < b.at; });
    return std::nullopt;
}

void ClearScriptedInput() {
    ScriptedInput& input = Input();
    input.events.clear();
    input.next = 0;
    input.answers.clear();
    input.shotsAhead = 0;
}

void SetShotFolder(const std::string& utf8Path) { Input().shotFolder = utf8Path; }

}  // namespace platform
