/*
 * Runs MCI-style command strings against a list of open devices. A string is split into verb,
 * device and words; then, under one mutex, notices that have come due are posted and the verb is
 * dispatched. Opening picks a factory by type, and the other commands find their device by its
 * lower-cased name. A play with "notify" leaves a pending mark that is settled once, as
 * successful, superseded or aborted. A play with "wait" polls outside the lock.
 */
#include "platform/media/mci.h"

#include <algorithm>
#include <charconv>
#include <map>
#include <mutex>

#include "platform/media/pcm_device.h"
#include "platform/media/sequencer_device.h"
#include "platform/system/ascii_text.h"
#include "platform/system/clock.h"
#include "platform/system/end_signals.h"
#include "platform/window/window.h"

namespace platform {
namespace {

using zent::AsciiLower;

constexpr uint32_t kPlayWaitSliceMs = 10;

// The device list owns these, so a pointer from FindDevice holds only until a device is opened or
// closed.
struct OpenDevice {
    uint32_t id = 0;
    std::string name;  // alias or element, lower-cased
    std::unique_ptr<MciDevice> device;
    // Tells a paused device from a stopped one, as neither is playing, and holds back the success
    // notice meanwhile.
    bool paused = false;
    bool notifyPending = false;  // a "play ... notify" waits for its end
};

// The mutex guards the device list and the id counter. Type names are lower case because lookups
// lower theirs first.
struct MciState {
    std::mutex mutex;
    std::map<std::string, MciDeviceFactory> types{
        {"waveaudio", OpenWaveAudioDevice},
        {"sequencer", OpenSequencerDevice},
    };
    std::vector<OpenDevice> devices;
    uint32_t nextId = 1;
};

MciState& Mci() {
    static MciState state;
    return state;
}

// --- Parsing ----------------------------------------------------------------------------

// Words split at blanks; a quoted element (a file name with blanks) is one word.
std::vector<std::string> SplitWords(std::string_view command) {
    std::vector<std::string> words;
    size_t at = 0;
    while (at < command.size()) {
        if (command[at] == ' ' || command[at] == '\t') {
            ++at;
            continue;
        }
        const bool quoted = command[at] == '"';
        const size_t start = quoted ? at + 1 : at;
        // Without a closing quote the element runs to the end of the command.
        const size_t end = quoted ? command.find('"', start) : command.find_first_of(" \t", start);
        const size_t stop = end == std::string_view::npos ? command.size() : end;
        words.emplace_back(command.substr(start, stop - start));
        // Steps over the closing quote, which would otherwise open another quoted word.
        at = quoted && end != std::string_view::npos ? stop + 1 : stop;
    }
    return words;
}

// A parsed command: the verb, the device word and the keywords behind it (lower-cased, the
// "wait" and "notify" flags taken out).
struct Command {
    std::string verb;
    std::string device;  // as written: an element keeps its letter case
    std::vector<std::string> words;
    bool notify = false;
    bool wait = false;
};

Command ParseCommand(std::string_view text) {
    std::vector<std::string> split = SplitWords(text);
    Command command;
    if (!split.empty()) command.verb = AsciiLower(split[0]);
    if (split.size() > 1) command.device = split[1];
    for (size_t i = 2; i < split.size(); ++i) {
        // The lowered copy serves only the flag test; other words are stored as written, and their
        // readers lower them when comparing.
        std::string word = AsciiLower(split[i]);
        if (word == "notify") command.notify = true;
        else if (word == "wait") command.wait = true;
        else command.words.push_back(split[i]);
    }
    return command;
}

// The whole text must be a number: "", "-1", "12x" and values over 4294967295 give nothing.
std::optional<uint32_t> ParseNumber(std::string_view text) {
    uint32_t value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (error != std::errc() || end != text.data() + text.size()) return std::nullopt;
    return value;
}

// The value after `keyword` among the words, if the keyword is there.
std::optional<std::string> ValueAfter(const std::vector<std::string>& words, std::string_view keyword) {
    // A keyword that comes last has no value and counts as absent, so "play x from" plays as if
    // "from" were not there.
    for (size_t i = 0; i + 1 < words.size(); ++i)
        if (AsciiLower(words[i]) == keyword) return words[i + 1];
    return std::nullopt;
}

// --- Devices ----------------------------------------------------------------------------

OpenDevice* FindDevice(MciState& state, std::string_view name) {
    const std::string lower = AsciiLower(name);
    for (OpenDevice& open : state.devices)
        if (open.name == lower) return &open;
    return nullptr;
}

void PostNotice(const OpenDevice& open, uintptr_t result) {
    PostMessage(kMciNotifyMessage, result, static_cast<intptr_t>(open.id));
}

// A notice still owed for an earlier play ends with `result` when the play is cut short.
void SettleNotice(OpenDevice& open, uintptr_t result) {
    if (!open.notifyPending) return;
    open.notifyPending = false;
    PostNotice(open, result);
}

// The caller must hold the mutex, which cannot be locked twice by one thread.
void DeliverNoticesLocked(MciState& state) {
    for (OpenDevice& open : state.devices)
        if (open.notifyPending && !open.paused && !open.device->IsPlaying()) SettleNotice(open, kMciNotifySuccessful);
}

// A registered type name wins over the extension; "bgm\A.MID" gives "sequencer". An unknown
// extension gives an empty name, which matches no factory and so ends as an invalid device name.
std::string TypeForElement(const MciState& state, const std::string& element) {
    const std::string lower = AsciiLower(element);
    if (state.types.contains(lower)) return lower;
    const size_t dot = lower.rfind('.');
    const std::string extension = dot == std::string::npos ? std::string() : lower.substr(dot + 1);
    if (extension == "wav") return "waveaudio";
    if (extension == "mid" || extension == "midi" || extension == "rmi") return "sequencer";
    return {};
}

uint32_t OpenCommand(MciState& state, const Command& command, std::string* reply) {
    if (command.device.empty()) return mcierr::kMissingParameter;
    const std::optional<std::string> type = ValueAfter(command.words, "type");
    const std::string typeName = type ? AsciiLower(*type) : TypeForElement(state, command.device);
    const auto factory = state.types.find(typeName);
    if (factory == state.types.end()) return mcierr::kInvalidDeviceName;
    // "open cdaudio" names the device type itself and opens no element.
    const std::string element = AsciiLower(command.device) == typeName ? std::string() : command.device;
    const std::string name = AsciiLower(ValueAfter(command.words, "alias").value_or(command.device));
    // Checked before the factory runs, so a duplicate opens nothing. FindDevice relies on names
    // being unique.
    if (FindDevice(state, name)) return mcierr::kDuplicateAlias;
    uint32_t error = 0;
    std::unique_ptr<MciDevice> device = factory->second(element, error);
    // kHardware stands in when the factory set no number, since returning 0 would report success.
    if (!device) return error ? error : mcierr::kHardware;
    const uint32_t id = state.nextId++;
    state.devices.push_back({id, name, std::move(device)});
    if (reply) *reply = std::to_string(id);
    return 0;
}

uint32_t PlayCommand(OpenDevice& open, const Command& command) {
    if (ValueAfter(command.words, "to")) return mcierr::kUnsupportedFunction;
    std::optional<uint32_t> from;
    if (std::optional<std::string> text = ValueAfter(command.words, "from")) {
        from = ParseNumber(*text);
        if (!from) return mcierr::kBadInteger;
        // Starting exactly at the length is allowed. These checks precede any change, so a refused
        // play leaves the current sound and its notice alone.
        if (*from > open.device->LengthMs()) return mcierr::kOutOfRange;
    }
    // The old notice must be settled before the mark is set for the new play, or the new one would
    // be reported as superseded.
    SettleNotice(open, kMciNotifySuperseded);
    open.paused = false;
    open.notifyPending = command.notify;
    // The notice reaches the window while the engine waits, not only at the next command.
    if (command.notify) AddMainThreadService(DeliverMciNotices);
    return open.device->Play(from);
}

uint32_t SeekCommand(OpenDevice& open, const Command& command) {
    const std::optional<std::string> to = ValueAfter(command.words, "to");
    if (!to) return mcierr::kMissingParameter;
    const std::string where = AsciiLower(*to);
    // A number beyond the length is not refused here as it is in PlayCommand; the device's Seek
    // clamps it.
    std::optional<uint32_t> ms = where == "start" ? 0 : where == "end" ? open.device->LengthMs() : ParseNumber(where);
    if (!ms) return mcierr::kBadInteger;
    SettleNotice(open, kMciNotifyAborted);
    open.paused = false;
    open.device->Seek(*ms);
    return 0;
}

std::string ModeOf(const OpenDevice& open) {
    if (open.device->IsPlaying()) return "playing";
    return open.paused ? "paused" : "stopped";
}

uint32_t StatusCommand(OpenDevice& open, const Command& command, std::string* reply) {
    std::string item;
    // Joins the words with single blanks, so "TIME  Format" is compared as "time format".
    for (const std::string& word : command.words) item += (item.empty() ? "" : " ") + AsciiLower(word);
    std::string answer;
    if (item == "mode") answer = ModeOf(open);
    else if (item == "length") answer = std::to_string(open.device->LengthMs());
    else if (item == "position") answer = std::to_string(open.device->PositionMs());
    else if (item == "ready") answer = "true";
    else if (item == "time format") answer = "milliseconds";
    else return item.empty() ? mcierr::kMissingParameter : mcierr::kUnrecognizedKeyword;
    if (reply) *reply = answer;
    return 0;
}

uint32_t SetCommand(const Command& command) {
    const std::optional<std::string> format = ValueAfter(command.words, "format");
    // Accepts exactly three words, "time format" and a value. The size is tested before the first
    // word is read.
    if (!format || command.words.size() != 3 || AsciiLower(command.words[0]) != "time") return mcierr::kUnrecognizedKeyword;
    const std::string lower = AsciiLower(*format);
    return lower == "milliseconds" || lower == "ms" ? 0 : mcierr::kBadTimeFormat;
}

uint32_t StopOrClose(MciState& state, const Command& command) {
    const bool all = AsciiLower(command.device) == "all";
    // "all" leaves the target null and succeeds even with no device open.
    const OpenDevice* target = all ? nullptr : FindDevice(state, command.device);
    if (!all && !target) return mcierr::kInvalidDeviceName;
    auto chosen = [&](const OpenDevice& open) { return all || &open == target; };
    for (OpenDevice& open : state.devices) {
        if (!chosen(open)) continue;
        SettleNotice(open, kMciNotifyAborted);
        open.paused = false;
        open.device->Stop();
    }
    // Erasing comes last, after the notices are settled and the devices stopped, because it
    // destroys the devices.
    if (command.verb == "close") std::erase_if(state.devices, chosen);
    return 0;
}

uint32_t DeviceCommand(OpenDevice& open, const Command& command, std::string* reply) {
    if (command.verb == "play") return PlayCommand(open, command);
    if (command.verb == "seek") return SeekCommand(open, command);
    if (command.verb == "status") return StatusCommand(open, command, reply);
    if (command.verb == "set") return SetCommand(command);
    if (command.verb == "pause") {
        // Read before Stop, after which the device would no longer count as playing. Pausing an
        // idle device therefore gives "resume" nothing to start.
        open.paused = open.device->IsPlaying();
        open.device->Stop();
        return 0;
    }
    if (command.verb == "resume") {
        const bool wasPaused = open.paused;
        open.paused = false;
        // Goes on from where Stop left off. The pending mark is untouched, so the notice of the
        // original play is still owed.
        return wasPaused ? open.device->Play(std::nullopt) : 0;
    }
    return mcierr::kUnrecognizedCommand;
}

uint32_t RunCommand(MciState& state, const Command& command, std::string* reply) {
    if (command.verb.empty()) return mcierr::kMissingCommandString;
    if (command.verb == "open") return OpenCommand(state, command, reply);
    // Handled before the device lookup because "all" is not the name of an open device.
    if (command.verb == "stop" || command.verb == "close") return StopOrClose(state, command);
    OpenDevice* open = FindDevice(state, command.device);
    if (!open) return mcierr::kInvalidDeviceName;
    return DeviceCommand(*open, command, reply);
}

// Locks for one look only and finds the device by name again, so a device closed in the meantime
// ends the wait.
bool StillPlaying(MciState& state, std::string_view name) {
    std::lock_guard lock(state.mutex);
    const OpenDevice* open = FindDevice(state, name);
    return open && open->device->IsPlaying();
}

}  // namespace

uint32_t MciSendString(std::string_view text, std::string* reply) {
    // A command that fails or has no answer leaves the reply empty.
    if (reply) reply->clear();
    MciState& state = Mci();
    const Command command = ParseCommand(text);
    uint32_t error;
    {
        std::lock_guard lock(state.mutex);
        // Comes before the command, so a sound that had already ended is reported as successful,
        // not as superseded or aborted by this command.
        DeliverNoticesLocked(state);
        error = RunCommand(state, command, reply);
    }
    // "play ... wait" returns when the sound has played out, or at once when the program must
    // end: the sleep no longer waits then, and whoever called looks for the end next.
    if (error == 0 && command.verb == "play" && command.wait)
        while (!EndAsked() && StillPlaying(state, command.device)) SleepMs(kPlayWaitSliceMs);
    return error;
}

void DeliverMciNotices() {
    MciState& state = Mci();
    std::lock_guard lock(state.mutex);
    DeliverNoticesLocked(state);
}

}  // namespace platform
