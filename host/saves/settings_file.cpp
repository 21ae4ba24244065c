/*
 * Carries the player's settings between the live engine state and "envdata", with SettingsRecord
 * as the form in between. Loading fills a record from the file, checks it as a whole, stores it
 * into the window, sound, interpreter, folder and wait state, then posts menu commands and pumps
 * them. Saving gathers a record from that same state and turns it into bytes. Both directions run
 * through TransferSettings, so the file layout is defined in one place.
 */
#include "host/saves/settings_file.h"

#include <optional>

#include "host/core/dispatch/interpreter_state.h"
#include "host/core/engine/app_context.h"
#include "host/core/script/command_arguments.h"
#include "host/core/state/menu_commands.h"
#include "host/graphics/text/text_window.h"
#include "host/interaction/waits.h"
#include "host/sound/sound_settings.h"
#include "host/storage/save_folder.h"
#include "platform/system/codepage.h"
#include "platform/system/sjis_text.h"
#include "platform/window/window.h"

namespace zent {
namespace {

constexpr std::string_view kDefaultFaceUtf8 = "ＭＳ ゴシック";
constexpr size_t kNameFieldSize = 256;
constexpr size_t kCdDriveFieldSize = 10;
// An upper bound, so that messages which keep arriving cannot hold up the start.
constexpr int kMenuMessagesToPump = 100;
constexpr int32_t kFastestTextSpeed = 2;

bool InRange(int32_t value, int32_t low, int32_t high) { return value >= low && value <= high; }

// Values that index tables or scale volumes must lie in their ranges, else the file is damaged.
bool PlausibleSettings(const SettingsRecord& r) {
    // One value out of range rejects the whole record: a volume of 101 or a text speed of 3
    // discards the other settings too.
    return InRange(r.textSpeed, 0, kFastestTextSpeed) && InRange(r.voiceVolume, 0, kMaxVolume) &&
           InRange(r.effectVolume, 0, kMaxVolume) && InRange(r.musicVolume, 0, kMaxVolume);
}

// Sets `load` on every path and returns a record only together with FileLoad::Loaded, so callers
// never see a half-read one.
std::optional<SettingsRecord> ReadSettingsRecord(FileLoad& load) {
    std::optional<SaveStream> stream = SaveStream::OpenForReading(kSettingsFileName);
    if (!stream) {
        load = FileLoad::Missing;
        return std::nullopt;
    }
    SettingsRecord record;
    TransferSettings(*stream, record);
    if (stream->Damage() != StreamDamage::None || !PlausibleSettings(record)) {
        load = FileLoad::Damaged;
        return std::nullopt;
    }
    load = FileLoad::Loaded;
    return record;
}

// Full screen is not stored here; it takes effect through the command PostMenuMarks posts.
void StoreSettings(const SettingsRecord& r) {
    TextWindow& window = TextWin();
    window.face = r.fontFace;
    window.defaultFace = r.fontFace;
    window.speedIndex = r.textSpeed;
    window.clickPerPage = r.clickPage != 0;
    SoundSettings& sound = SoundPrefs();
    sound.soundOn = r.soundOn != 0;
    sound.cdAudioOn = r.cdAudioOn != 0;
    sound.cdDrive = r.cdDrive;
    // The file holds a single music volume, which fills the last two entries.
    sound.volumes = {r.voiceVolume, r.effectVolume, r.musicVolume, r.musicVolume};
    sound.musicDownMode = r.musicDownMode;
    Interpreter().readSkip = r.readTextMode != 0;
    SaveFolder().folder = r.saveFolder;
    // Three cases: 99999 sets 0 ms, 0 leaves the current time alone, and a value such as 3000 is
    // taken as it is.
    if (r.autoModeTime == kAutoModeTimeZero) ClickWait().autoTimeMs = 0;
    else if (r.autoModeTime != 0) ClickWait().autoTimeMs = r.autoModeTime;
}

void PostMenuCommand(uint16_t command) { platform::PostMessage(platform::msg::Command, command); }

void PumpMenuMessages() {
    for (int i = 0; i < kMenuMessagesToPump && platform::ProcessOneMessage(); ++i) {
    }
}

}  // namespace

// Full screen is switched by the window procedure; the other commands bring the window menu's
// marks in line with settings that are already in place.
void PostMenuMarks(const SettingsRecord& r) {
    // Commands are posted, not carried out at once; they wait in the queue until messages are
    // pumped.
    PostMenuCommand(r.fullScreen ? menu_command::FullScreen : menu_command::Windowed);
    PostMenuCommand(r.soundOn ? menu_command::WaveOn : menu_command::WaveOff);
    PostMenuCommand(r.readTextMode ? menu_command::ReadSkipOn : menu_command::ReadSkipOff);
    PostMenuCommand(r.cdAudioOn ? menu_command::CdOn : menu_command::CdOff);
    PostMenuCommand(r.clickPage ? menu_command::ClickPage : menu_command::ClickDefault);
    PostMenuCommand(TextSpeedCommand(r.textSpeed));
    if (r.fontFace == SJ(kDefaultFaceUtf8)) PostMenuCommand(menu_command::DefaultFont);
}

// The order and kind of these calls are the file format, for reading and writing alike; moving,
// adding or dropping one makes existing files read wrongly.
void TransferSettings(SaveStream& stream, SettingsRecord& r) {
    stream.Int(r.fullScreen);
    stream.Int(r.soundOn);
    stream.Int(r.textSpeed);
    stream.Int(r.clickPage);
    stream.String(r.fontFace, kNameFieldSize);
    stream.Int(r.cdAudioOn);
    stream.String(r.cdDrive, kCdDriveFieldSize);
    stream.Int(r.voiceVolume);
    stream.Int(r.effectVolume);
    stream.Int(r.musicVolume);
    stream.Int(r.readTextMode);
    stream.Int(r.musicDownMode);
    stream.String(r.saveFolder, kNameFieldSize);
    stream.Int(r.autoModeTime);
}

SettingsRecord CurrentSettings() {
    const TextWindow& window = TextWin();
    const SoundSettings& sound = SoundPrefs();
    SettingsRecord r;
    r.fullScreen = App().fullScreen;
    r.soundOn = sound.soundOn;
    r.textSpeed = window.speedIndex;
    r.clickPage = window.clickPerPage;
    // One byte less than the field, so at most 255 bytes for names and 9 for the drive.
    r.fontFace = platform::SjisPrefix(CurrentFace(window), kNameFieldSize - 1);
    r.cdAudioOn = sound.cdAudioOn;
    r.cdDrive = platform::SjisPrefix(sound.cdDrive, kCdDriveFieldSize - 1);
    r.voiceVolume = sound.volumes.voice;
    r.effectVolume = sound.volumes.soundEffects;
    r.musicVolume = sound.volumes.music;
    r.readTextMode = Interpreter().readSkip;
    r.musicDownMode = sound.musicDownMode;
    r.saveFolder = platform::SjisPrefix(SaveFolder().folder, kNameFieldSize - 1);
    // A stored 0 would mean "leave unchanged" when read back, so a real 0 is written as 99999.
    r.autoModeTime = ClickWait().autoTimeMs == 0 ? kAutoModeTimeZero : ClickWait().autoTimeMs;
    return r;
}

std::string SettingsFileBytes() {
    SettingsRecord record = CurrentSettings();
    SaveStream stream = SaveStream::ForWriting();
    TransferSettings(stream, record);
    return std::string(stream.Bytes());
}

// With a missing or damaged file the current folder stays, and the reason is dropped.
void ReadSaveFolderSetting() {
    FileLoad load;
    if (std::optional<SettingsRecord> record = ReadSettingsRecord(load)) SaveFolder().folder = record->saveFolder;
}

FileLoad ReadSettingsFile() {
    FileLoad load;
    std::optional<SettingsRecord> record = ReadSettingsRecord(load);
    if (record) {
        StoreSettings(*record);
        PostMenuMarks(*record);
    }
    // The marks `game` posted are carried out here too, with or without a file: left for the
    // game's first wait, they would undo what the script set at its start.
    PumpMenuMessages();
    return load;
}

}  // namespace zent
