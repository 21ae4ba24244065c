#pragma once
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace platform {

// The media players the engine drives with MCI-style command strings, such as
//   open "bgm\a.mid" type sequencer alias zentmidi
//   play zentmidi from 0 notify
//   status zentwave mode
// Devices are found by alias (or by the element they were opened on) without regard to
// ASCII case. Every call returns 0 or one of the error numbers below. Calls come from the
// main thread.

namespace mcierr {
constexpr uint32_t kUnrecognizedKeyword = 259;
constexpr uint32_t kUnrecognizedCommand = 261;
constexpr uint32_t kHardware = 262;
constexpr uint32_t kOutOfMemory = 264;
constexpr uint32_t kInvalidDeviceName = 263;
constexpr uint32_t kMissingCommandString = 267;
constexpr uint32_t kBadInteger = 270;
constexpr uint32_t kMissingParameter = 273;
constexpr uint32_t kUnsupportedFunction = 274;
constexpr uint32_t kFileNotFound = 275;
constexpr uint32_t kOutOfRange = 282;
constexpr uint32_t kDuplicateAlias = 289;
constexpr uint32_t kBadTimeFormat = 293;
constexpr uint32_t kInvalidFile = 296;
}  // namespace mcierr

// A completion notice: posted to the main window for a "play ... notify" with the result in
// wParam and the device id in lParam.
constexpr uint32_t kMciNotifyMessage = 0x03B9;
constexpr uintptr_t kMciNotifySuccessful = 1;
constexpr uintptr_t kMciNotifySuperseded = 2;
constexpr uintptr_t kMciNotifyAborted = 4;

uint32_t MciSendString(std::string_view command, std::string* reply = nullptr);
// Posts the notices of devices that have played to their end since the last look. Every
// command string also does this first.
void DeliverMciNotices();

// One kind of device ("waveaudio", "sequencer" ...). Times are milliseconds.
class MciDevice {
public:
    virtual ~MciDevice() = default;
    virtual uint32_t Play(std::optional<uint32_t> fromMs) = 0;
    // Stops where it is; a later play without "from" goes on from there.
    virtual void Stop() = 0;
    // Leaves the device stopped at `ms`, clamped to the length.
    virtual void Seek(uint32_t ms) = 0;
    virtual bool IsPlaying() const = 0;
    virtual uint32_t LengthMs() const = 0;
    virtual uint32_t PositionMs() const = 0;
};

// Opens a device of one type on an element (a file name as the engine holds it, code page
// 932); nothing with `error` set when it cannot.
using MciDeviceFactory = std::function<std::unique_ptr<MciDevice>(const std::string& element, uint32_t& error)>;

}  // namespace platform
