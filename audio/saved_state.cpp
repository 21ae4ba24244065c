/*
 * Turns the manager's loaded sounds into one text record and back, and keeps such records by key
 * in a scrambled file. Saving snapshots the sounds under the manager's lock and joins them into a
 * record; loading resets the manager, then loads the recorded sounds again one by one. The save,
 * delete and load commands share the table in States(): they fill it from the file, use or change
 * one key and clear it before returning, so only the file lasts between commands.
 */
#include "audio/saved_state.h"

#include <map>

#include "audio/text_numbers.h"
#include "platform/system/clock.h"
#include "platform/system/files.h"

namespace zentrel {
namespace {

constexpr char kScrambleByte = 0x71;
constexpr std::string_view kRecordPrefix = "f1";
constexpr std::string_view kSoundSeparator = "||";
// Shifts a saved volume from -10000..0 to the 0..10000 that Restore hands to SetVolume: -2500 goes
// in as 7500.
constexpr int32_t kVolumeScale = 10000;

struct SoundSnapshot {
    std::string file;
    int32_t volume = 0;
    int32_t pan = 0;
    bool streamed = false;
    bool looping = false;
};

// A duration of 0 means no pan fade. The end time is an unsigned 32-bit sum, so it wraps as the
// tick count does.
bool PanFadeRunning(const SoundEntry& entry, uint32_t now) {
    return entry.panDuration != 0 && platform::ClockReached(entry.panStart + entry.panDuration, now);
}

// What a restore needs to bring the sound back: a fade's target rather than where it stands.
SoundSnapshot Snapshot(const SoundEntry& entry, uint32_t now) {
    SoundSnapshot shot{entry.fileName};
    // During a fade, or after one has left the buffer silent, the buffer's own level is only
    // passing, so savedVolume is recorded instead.
    if (entry.fadeState == FadeState::None && !entry.fadedOut) entry.buffer->GetVolume(&shot.volume);
    else shot.volume = entry.savedVolume;
    if (PanFadeRunning(entry, now)) shot.pan = entry.panTo;
    else entry.buffer->GetPan(&shot.pan);
    shot.streamed = entry.streamed;
    // Restore starts a sound again only when this is set, so it needs a loop that is really
    // playing; one fading out to a stop counts as stopped already. A sound playing once comes back
    // loaded but not playing.
    shot.looping = entry.fadeState != FadeState::FadeOutStop && entry.looping && entry.buffer->IsPlaying();
    return shot;
}

// Each sound opens and closes with a bar, so two neighbours meet in the "||" that LoadState splits
// on. One looping sound gives "f1||a|a.wav|-2500|0|0|1||" as the whole record.
void AppendSound(std::string& record, const std::string& name, const SoundSnapshot& shot) {
    record += "|" + name + "|" + shot.file + "|" + std::to_string(shot.volume) + "|" + std::to_string(shot.pan) + "|" +
              (shot.streamed ? "1" : "0") + "|" + (shot.looping ? "1" : "0") + "|";
}

// Cuts the text before the next `separator` off `rest`; nothing when there is none.
std::optional<std::string> TakeUntil(std::string& rest, std::string_view separator) {
    const size_t at = rest.find(separator);
    if (at == std::string::npos) return std::nullopt;
    std::string head = rest.substr(0, at);
    rest.erase(0, at + separator.size());
    return head;
}

struct SavedSound {
    std::string name, file, volume, pan, streamed, looping;
};

// Five fields end at a bar and whatever remains is the sixth. A surplus bar therefore ends up in
// `looping`, which then is neither "1" nor "0", and the sound is rejected.
std::optional<SavedSound> ParseSound(std::string part) {
    SavedSound sound;
    for (std::string* field : {&sound.name, &sound.file, &sound.volume, &sound.pan, &sound.streamed}) {
        std::optional<std::string> value = TakeUntil(part, "|");
        if (!value) return std::nullopt;
        *field = std::move(*value);
    }
    sound.looping = std::move(part);
    if (sound.looping != "1" && sound.looping != "0") return std::nullopt;
    return sound;
}

void Restore(CResourceManager& manager, const SavedSound& sound) {
    const int mode = sound.streamed == "1" ? kLoadStreamed : kLoadStatic;
    // A sound that fails to load is skipped alone; LoadState goes on with the next one.
    if (!manager.Load(sound.name, sound.file, mode)) return;
    // Pan and volume need the entry that Load made, and are set before PlayLoop so that the loop
    // does not start at the wrong level.
    manager.SetPan(sound.name, ParseLenientInt(sound.pan), 0);
    manager.SetVolume(sound.name, ParseLenientInt(sound.volume) + kVolumeScale, 0);
    if (sound.looping == "1") manager.PlayLoop(sound.name, 0);
}

void ParseStateLines(std::string_view text) {
    StateStore& store = States();
    store.records.clear();
    while (!text.empty()) {
        const size_t end = text.find('\n');
        const std::string_view line = text.substr(0, end);
        text = end == std::string_view::npos ? std::string_view() : text.substr(end + 1);
        const size_t equals = line.find('=');
        // A line without '=' is all key and gets an empty value. Only the first '=' splits, so a
        // value may contain more of them.
        const std::string key(line.substr(0, equals));
        if (key.empty()) continue;
        const std::string value(equals == std::string_view::npos ? std::string_view() : line.substr(equals + 1));
        store.records.emplace(key, value);  // a key seen again keeps its first value
    }
}

}  // namespace

bool CResourceManager::SaveState(std::string& record) {
    std::lock_guard guard(lock_);
    const uint32_t now = platform::TickCount();
    // Sorted by name, so the record's order does not depend on the hash table's.
    std::map<std::string, SoundSnapshot> shots;
    // Sounds that are about to be freed, by a fade or at their end, are not worth bringing back.
    for (const auto& [name, entry] : sounds_)
        if (entry->fadeState != FadeState::FadeOutFree && !entry->freeOnEnd) shots[name] = Snapshot(*entry, now);
    record = std::string(kRecordPrefix) + "|";
    // An empty file name would put two bars side by side inside a sound, and LoadState would cut
    // it there.
    for (const auto& [name, shot] : shots)
        if (!name.empty() && !shot.file.empty()) AppendSound(record, name, shot);
    // Completes the last sound's "||"; with no sounds the record is "f1||", which loads as an
    // empty set.
    record += "|";
    return true;
}

bool CResourceManager::LoadState(const std::string& record) {
    std::lock_guard guard(lock_);
    // The reset comes before the prefix check, so a record with another prefix still resets the
    // manager and returns true. ResetAll and the calls in Restore can take the lock again because
    // it is re-entrant.
    ResetAll();
    std::string rest = record;
    if (TakeUntil(rest, kSoundSeparator) != std::string(kRecordPrefix)) return true;
    while (!rest.empty()) {
        const std::optional<std::string> part = TakeUntil(rest, kSoundSeparator);
        // A piece without its closing separator, as in a record cut short, ends the restore;
        // sounds restored before it stay.
        if (!part) break;
        const std::optional<SavedSound> sound = ParseSound(*part);
        if (!sound) break;
        Restore(*this, *sound);
    }
    return true;
}

StateStore& States() {
    static StateStore store;
    return store;
}

std::string ScrambleStateText(std::string text) {
    for (char& c : text) c = static_cast<char>(c ^ kScrambleByte);
    return text;
}

bool ReadStateFile() {
    const std::optional<std::string> bytes = platform::ReadWholeFile(States().fileName, platform::kLargestTextFile);
    if (!bytes) return false;
    // An empty file is a valid table without records, which is what WriteStateFile produces once
    // the last key is deleted.
    if (bytes->empty()) return true;
    const std::string text = ScrambleStateText(*bytes);
    // The text ends at the first zero byte after unscrambling, or at its full length if there is
    // none. The view points into `text`, which must outlive the parse.
    ParseStateLines(std::string_view(text).substr(0, text.find('\0')));
    return true;
}

// Replaces the whole file, so the table must hold all records to be kept. With no file name set it
// fails without writing.
bool WriteStateFile() {
    std::string text;
    for (const auto& [key, value] : States().records) text += key + "=" + value + "\n";
    return !States().fileName.empty() && platform::WriteFileAtomic(States().fileName, ScrambleStateText(text));
}

int SaveStateCommand(CResourceManager& manager, const std::string& key) {
    ReadStateFile();  // a missing file starts an empty table
    std::string record;
    manager.SaveState(record);
    States().records[key] = record;
    const bool written = WriteStateFile();
    States().records.clear();
    return written ? 1 : 0;
}

int DeleteStateCommand(const std::string& key) {
    ReadStateFile();
    States().records.erase(key);
    const bool written = WriteStateFile();
    States().records.clear();
    return written ? 1 : 0;
}

int LoadStateCommand(CResourceManager& manager, const std::string& key) {
    const bool read = ReadStateFile();
    const auto found = States().records.find(key);
    const bool restore = read && found != States().records.end();
    // Copied out because clearing the table destroys the string that `found` points to.
    const std::string record = restore ? found->second : std::string();
    States().records.clear();
    if (!restore) return 0;
    manager.LoadState(record);
    // Means that the record was found, not that each of its sounds loaded.
    return 1;
}

// Only stores the name; the next state command is the first to open the file.
int SetStateFileNameCommand(const std::string& file) {
    States().fileName = file;
    return 1;
}

}  // namespace zentrel
