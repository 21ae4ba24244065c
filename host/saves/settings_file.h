#pragma once
#include <cstdint>
#include <string>
#include <string_view>

#include "host/core/state/save_stream.h"
#include "host/storage/global_variables.h"

namespace zent {

// The player's window-menu settings as "envdata" holds them, in file order.
struct SettingsRecord {
    int32_t fullScreen = 0;
    int32_t soundOn = 1;
    int32_t textSpeed = 1;  // 0 slow, 1 middle, 2 fast
    int32_t clickPage = 0;
    std::string fontFace;
    int32_t cdAudioOn = 1;
    std::string cdDrive;
    int32_t voiceVolume = 0;  // attenuations 0..100
    int32_t effectVolume = 0;
    int32_t musicVolume = 0;
    int32_t readTextMode = 0;
    int32_t musicDownMode = 0;
    std::string saveFolder;
    int32_t autoModeTime = 0;  // ms; 99999 in the file stands for 0
};

inline constexpr std::string_view kSettingsFileName = "envdata";  // always in the current folder
constexpr int32_t kAutoModeTimeZero = 99999;

// Reading stops a string at its field's size: 256 bytes for names, 10 for the CD drive.
void TransferSettings(SaveStream& stream, SettingsRecord& record);

// The record of the current settings; strings are cut to what their fields can read back.
SettingsRecord CurrentSettings();
// Posts the window-menu commands that mark these settings (and switch to full screen).
void PostMenuMarks(const SettingsRecord& record);
// The bytes of "envdata" for the current settings.
std::string SettingsFileBytes();
// The save folder alone, before the script is loaded.
void ReadSaveFolderSetting();
// Every setting, after the definition block; the menu marks follow through window-menu
// commands posted to the main window, and are carried out, those of `game` among them,
// before the game starts.
FileLoad ReadSettingsFile();

}  // namespace zent
