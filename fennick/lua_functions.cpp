// The Lua-callable services; the file, folder and colour choosers are in choosers.cpp.
#include "fennick/lua_functions.h"

#include <ifaddrs.h>
#include <net/if.h>
#include <netpacket/packet.h>
#include <sys/resource.h>

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <system_error>

#include "fennick/double_window.h"
#include "fennick/key_names.h"
#include "fennick/plugin_state.h"
#include "include/zent/dib_info.h"
#include "platform/system/calendar.h"
#include "platform/system/codepage.h"
#include "platform/system/files.h"
#include "platform/system/process.h"
#include "platform/window/top_windows.h"
#include "platform/window/window.h"

namespace fennick {
namespace {

// Carries out the services Lua scripts call: sprite checks, clipboard, input, file times, paths,
// priority and starting programs. A service reads its arguments from the LuaCall, numbered from 1,
// and pushes its results in the order the script receives them; returning without a push gives the
// script no value. Several depend on the shared plug-in state, and two change it: LuaGetFileTime
// remembers its path and LuaGetClick resets the input it reports.
constexpr size_t kFileTimePathLimit = 1023;
constexpr size_t kExecutablePathLimit = 4999;

bool SpriteLoaded(int sprite) {
    if (!State().getSpriteDIB) return false;
    // Zeroed first, so a sprite for which nothing is filled in keeps width 0 and counts as not
    // loaded.
    DibInfo info{};
    State().getSpriteDIB(sprite, &info);
    return info.width >= 1;
}

// The nice value nearest to each of the system's priority classes.
std::optional<int> NiceValueOfPriorityWord(std::string_view word) {
    // A lower nice value means a higher priority; -20 and 19 are the two ends of the Linux range.
    // The words must match exactly, in lower case.
    if (word == "realtime") return -20;
    if (word == "high") return -10;
    if (word == "above") return -5;
    if (word == "normal") return 0;
    if (word == "below") return 5;
    if (word == "idle") return 19;
    return std::nullopt;
}

std::string FormatHardwareAddress(const unsigned char* bytes) {
    // Six pairs of digits, five colons and the closing zero make 18 bytes.
    char text[18];
    std::snprintf(text, sizeof text, "%02X:%02X:%02X:%02X:%02X:%02X", bytes[0], bytes[1], bytes[2], bytes[3],
                  bytes[4], bytes[5]);
    return text;
}

// The last network adapter's address in the system's order; the loopback device is no
// adapter.
std::string LastAdapterAddress() {
    ifaddrs* list = nullptr;
    if (::getifaddrs(&list) != 0) return {};
    std::string address;
    for (const ifaddrs* entry = list; entry; entry = entry->ifa_next) {
        // An interface may be listed without an address, so the pointer is tested before its
        // family is read. Only AF_PACKET entries carry the hardware address.
        if (!entry->ifa_addr || entry->ifa_addr->sa_family != AF_PACKET || (entry->ifa_flags & IFF_LOOPBACK)) continue;
        const auto* link = reinterpret_cast<const sockaddr_ll*>(entry->ifa_addr);
        // Each match overwrites the one before, which leaves the last; with no six-byte address
        // the result stays empty.
        if (link->sll_halen == 6) address = FormatHardwareAddress(link->sll_addr);
    }
    ::freeifaddrs(list);
    return address;
}

// Builds the comma-separated list KeyStateByNames expects, so the arguments "a", "b" ask the same
// as the single argument "a,b".
std::string JoinArguments(const LuaCall& call) {
    std::string joined;
    for (int number = 1; number <= call.ArgumentCount(); ++number) {
        if (number > 1) joined += ',';
        joined += call.Text(number);
    }
    return joined;
}

std::string ExecutablePath() {
    std::error_code error;
    const std::filesystem::path path = std::filesystem::read_symlink("/proc/self/exe", error);
    return error ? std::string() : platform::Utf8ToCp932(path.string());
}

}  // namespace

void LuaSpriteExists(LuaCall& call) {
    for (int number = 1; number <= call.ArgumentCount(); ++number) {
        if (!SpriteLoaded(call.Integer(number))) {
            call.PushBoolean(false);
            return;
        }
    }
    // Reached when no argument failed, which includes a call without arguments.
    call.PushBoolean(true);
}

void LuaSetClipboard(LuaCall& call) {
    // Later arguments are tried only while the earlier ones fail; the first text the clipboard
    // accepts ends the call.
    for (int number = 1; number <= call.ArgumentCount(); ++number) {
        if (platform::SetClipboardText(call.Text(number))) {
            call.PushBoolean(true);
            return;
        }
    }
    call.PushBoolean(false);
}

void LuaGetClipboard(LuaCall& call) { call.PushText(platform::ClipboardText()); }

// A percentage, cut and not rounded: a scale of 1.5 gives 150, and 0.667 gives 66.
void LuaGetRate(LuaCall& call) { call.PushInteger(static_cast<int>(std::trunc(State().scale * 100.0))); }

// A path longer than the buffer would name another file once cut, so it is refused.
void LuaGetFileTime(LuaCall& call) {
    // The path outlasts the call, so a call without arguments asks about the last file again. A
    // refused path leaves the remembered one in place.
    std::string& path = State().fileTimePath;
    if (call.ArgumentCount() >= 1) {
        std::string given = call.Text(1);
        if (given.size() > kFileTimePathLimit) return;
        path = std::move(given);
    }
    const std::optional<platform::CalendarTime> time = platform::FileModifiedLocalTime(path);
    if (!time) return;
    for (int field : {time->year, time->month, time->day, time->hour, time->minute, time->second})
        call.PushInteger(field);
}

// Raising the priority needs a privilege the game may lack; then it stays as it was.
void LuaSetPriority(LuaCall& call) {
    if (call.ArgumentCount() < 1) return;
    if (const std::optional<int> nice = NiceValueOfPriorityWord(call.Text(1)))
        ::setpriority(PRIO_PROCESS, 0, *nice);
}

void LuaGetMacAddress(LuaCall& call) { call.PushText(LastAdapterAddress()); }

void LuaGetKey(LuaCall& call) { call.PushInteger(KeyStateByNames(JoinArguments(call)) ? 1 : 0); }

void LuaGetClick(LuaCall& call) {
    UtilityPluginState& s = State();
    call.PushBoolean(s.leftClicked);
    call.PushBoolean(s.rightClicked);
    call.PushInteger(s.wheel);
    call.PushBoolean(s.leftDown);
    call.PushBoolean(s.rightDown);
    // Reading uses the input up, so a click or wheel turn is reported once. The reset has to
    // follow the pushes above.
    s.leftClicked = s.rightClicked = s.leftDown = s.rightDown = false;
    s.wheel = 0;
}

void LuaGetMouse(LuaCall& call) {
    const UtilityPluginState& s = State();
    int x = 0;
    int y = 0;
    PointerInGame(s, x, y);
    const bool onPicture = x >= 0 && x < s.screenWidth && y >= 0 && y < s.screenHeight;
    // Any first argument that is not nil, even false, keeps the true position off the picture;
    // otherwise both values become -1.
    if (!call.Given(1) && !onPicture) x = y = -1;
    call.PushInteger(x);
    call.PushInteger(y);
}

void LuaSetCaption(LuaCall& call) {
    if (!call.Given(1)) return;
    const UtilityPluginState& s = State();
    if (s.windowSetUp) platform::SetTopWindowTitle(s.pluginWindow, call.Text(1));
    else platform::SetMainWindowTitle(call.Text(1));
}

// The part after the last separator names a file, which is not made.
void LuaMakePath(LuaCall& call) {
    if (!call.Given(1)) return;
    const std::string path = call.Text(1);
    const size_t lastSeparator = path.find_last_of("\\/");
    // "save/slot1/data.txt" makes save/slot1, and "save/slot1/" makes the same. A bare file name,
    // or one directly under the root, needs no folder.
    if (lastSeparator != std::string::npos && lastSeparator > 0) platform::CreateFolders(path.substr(0, lastSeparator));
}

void LuaGetExecutablePath(LuaCall& call) {
    const std::string path = ExecutablePath();
    // An overlong path is answered with empty text instead of a cut one, so the script still gets
    // one value.
    call.PushText(path.size() <= kExecutablePathLimit ? path : std::string());
}

// With parameters the file is started as a program with them; without, it is opened with
// what the desktop associates with it.
void LuaShellExecute(LuaCall& call) {
    if (!call.Given(1)) return;
    const std::string file = call.Text(1);
    const std::string parameters = call.Given(2) ? call.Text(2) : std::string();
    // An empty second argument counts as no parameters. When there are some, the file is put in
    // quotes so that blanks in its path do not split it.
    if (parameters.empty()) platform::OpenWithDefaultProgram(file);
    else platform::StartProgram("\"" + file + "\" " + parameters, 0);
}

}  // namespace fennick
