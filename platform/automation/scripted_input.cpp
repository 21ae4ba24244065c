#include "platform/automation/scripted_input.h"

#include <algorithm>
#include <cstdio>
#include <deque>
#include <fstream>
#include <sstream>
#include <vector>

#include "platform/system/clock.h"
#include "platform/system/codepage.h"
#include "platform/widgets/gui.h"
#include "platform/widgets/menu_bar.h"
#include "platform/window/window.h"

namespace platform {
namespace {

enum class EventKind { Click, RightClick, Move, Wheel, KeyDown, KeyUp, Shot, Type, Menu, Set };

struct ScriptedEvent {
    uint32_t at;
    EventKind kind;
    int x = 0;
    int y = 0;
    std::string text;  // shot name, or typed code page 932 text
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
    ScriptedEvent e{static_cast<uint32_t>(at), EventKind::Click, 0, 0, {}};
    if (verb == "click" || verb == "move") {
        if (!(in >> e.x >> e.y)) return "bad input line: " + line;
        e.kind = verb == "click" ? EventKind::Click : EventKind::Move;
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
        std::string rest;
        std::getline(in >> std::ws, rest);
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

void Deliver(const ScriptedEvent& e) {
    int x, y;
    switch (e.kind) {
        case EventKind::Move: InjectInput({msg::MouseMove, 0, MakePointParam(e.x, e.y)}); break;
        case EventKind::Click:
            InjectInput({msg::MouseMove, 0, MakePointParam(e.x, e.y)});
            InjectInput({msg::LButtonDown, 0, MakePointParam(e.x, e.y)});
            InjectInput({msg::LButtonUp, 0, MakePointParam(e.x, e.y)});
            break;
        case EventKind::RightClick:
            PointerPosition(x, y);
            InjectInput({msg::RButtonDown, 0, MakePointParam(x, y)});
            InjectInput({msg::RButtonUp, 0, MakePointParam(x, y)});
            break;
        case EventKind::Wheel: {
            uint16_t delta = static_cast<uint16_t>(static_cast<int16_t>(e.y > 0 ? 120 : -120));
            InjectInput({msg::MouseWheel, static_cast<uintptr_t>(delta) << 16, 0});
            break;
        }
        case EventKind::KeyDown: InjectKey(e.x, true); break;
        case EventKind::KeyUp: InjectKey(e.x, false); break;
        case EventKind::Type:
            for (char c : e.text) InjectInput({msg::Char, static_cast<unsigned char>(c), 0});
            break;
        case EventKind::Menu:
            if (!ChooseWindowMenuCommand(static_cast<uint32_t>(e.x)))
                std::fprintf(stderr, "zent: no menu item %d to choose\n", e.x);
            break;
        case EventKind::Set:
            InjectInput({gui::kScriptedSettingMessage, static_cast<uintptr_t>(e.x), static_cast<intptr_t>(e.y)});
            break;
        case EventKind::Shot: {
            --Input().shotsAhead;
            std::string path = Input().shotFolder + "/" + e.text + ".png";
            if (!SaveWindowPicture(path)) std::fprintf(stderr, "zent: cannot write %s\n", path.c_str());
            break;
        }
    }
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

bool AreShotsAhead() { return Input().shotsAhead > 0; }

void ServiceScriptedInput() {
    ScriptedInput& input = Input();
    uint32_t now = TickCount();
    while (input.next < input.events.size() && input.events[input.next].at <= now) Deliver(input.events[input.next++]);
}

void ServiceDueShots() {
    ScriptedInput& input = Input();
    uint32_t now = TickCount();
    while (input.next < input.events.size() && input.events[input.next].kind == EventKind::Shot &&
           input.events[input.next].at <= now)
        Deliver(input.events[input.next++]);
}

std::optional<MessageBoxAnswer> TakeDueScriptedAnswer() {
    ScriptedInput& input = Input();
    if (input.answers.empty() || !ClockReached(TickCount(), input.answers.front().at)) return std::nullopt;
    MessageBoxAnswer answer = input.answers.front().answer;
    input.answers.pop_front();
    return answer;
}

std::optional<MessageBoxAnswer> TakeScriptedAnswer() {
    ScriptedInput& input = Input();
    if (input.answers.empty()) return std::nullopt;
    ScriptedAnswer a = input.answers.front();
    input.answers.pop_front();
    uint32_t now = TickCount();
    if (IsVirtualClock() && a.at > now) AdvanceVirtualClock(a.at - now);
    return a.answer;
}

}  // namespace platform
