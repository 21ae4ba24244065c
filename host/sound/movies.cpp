/*
 * Shows movies over the game picture, using two MoviePlayers: one for the `mpegplay` and `movie`
 * commands, one for `avi`. StartMovie opens decoder and sound and notes the start tick; from then
 * on ShowDueFrame asks the decoder for the picture due at MovieClock and PresentMovie lays it over
 * a copy of the game screen. Blocking commands drive this from WaitForMovie, while an asynchronous
 * movie relies on calls to ShowMovieFrameDue. ReleasePlayer ends a movie and brings the game
 * picture back. Decoder and sound are swapped under SoundLock, which SetMovieVolume takes too.
 */
#include "host/sound/movies.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <mutex>
#include <optional>
#include <vector>

#include "host/core/dispatch/plugin_results.h"
#include "host/core/engine/fatal_error.h"
#include "host/core/state/input_state.h"
#include "host/graphics/composition/screen.h"
#include "host/graphics/transitions/picture_ops.h"
#include "host/sound/media_files.h"
#include "host/sound/mp3_music.h"
#include "host/sound/sound_channels.h"
#include "host/sound/sound_services.h"
#include "host/sound/sound_settings.h"
#include "platform/media/movie_decoder.h"
#include "platform/system/clock.h"
#include "platform/window/window.h"

namespace zent {
namespace {

constexpr uint32_t kMovieRestMs = 2;
constexpr uint32_t kAviRestMs = 50;
constexpr int32_t kSmallAviScreenWidth = 640;

// One movie on the window: its pictures, its sound and where it stands on the engine's clock.
struct MoviePlayer {
    std::unique_ptr<platform::MovieDecoder> decoder;
    std::shared_ptr<platform::SoundBuffer> sound;
    std::string tempFile;
    MovieRect rect;
    uint32_t startTick = 0;  // the engine's clock at the movie's time 0
    uint32_t pausedAt = 0;
    bool paused = false;
    std::vector<uint8_t> picture;  // the current picture at the rectangle's size
    std::vector<uint8_t> window;   // the game picture with the movie over it
};

struct MovieStates {
    MoviePlayer movie;  // `mpegplay`, `mpegplay2` and `movie`
    MoviePlayer avi;    // `avi`
};

MovieStates& Movies() {
    static MovieStates state;
    return state;
}

// Milliseconds into the movie. With a start tick of 1000 the clock reads 3500 at tick 4500; paused
// at tick 3000, it stays at 2000. The unsigned subtraction stays right when the tick count wraps
// round.
uint32_t MovieClock(const MoviePlayer& player) {
    return (player.paused ? player.pausedAt : platform::TickCount()) - player.startTick;
}

// The game picture with the movie's picture laid over its rectangle, clipped to the screen.
void PresentMovie(MoviePlayer& player) {
    const DIBDescriptor& screen = Screens().screen.desc;
    if (!screen.bits || player.picture.empty() || !platform::MainWindowExists()) return;
    const int32_t screenStride = DibStride(24, screen.width);
    // Works on a copy, so the game's own picture stays intact and can be shown again when the
    // movie goes.
    player.window.assign(screen.bits, screen.bits + static_cast<size_t>(screenStride) * screen.height);
    const MovieRect& r = player.rect;
    const int32_t pictureStride = DibStride(24, r.width);
    // For x = -10 and width 100 on a 640 wide screen, left is 0 and right is 90: each row skips
    // the picture's first 10 pixels and copies 90. A rectangle wholly off one side gives left >=
    // right and copies nothing.
    const int32_t left = std::max(0, r.x), right = std::min(screen.width, r.x + r.width);
    for (int32_t row = 0; row < r.height && left < right; ++row) {
        const int32_t y = r.y + row;
        if (y < 0 || y >= screen.height) continue;
        // Both pictures are stored bottom row first, while `row` and `y` count from the top, so
        // both indices are flipped.
        const uint8_t* from = player.picture.data() + static_cast<size_t>(r.height - 1 - row) * pictureStride +
                              static_cast<size_t>(left - r.x) * 3;
        uint8_t* to = player.window.data() + static_cast<size_t>(screen.height - 1 - y) * screenStride +
                      static_cast<size_t>(left) * 3;
        std::memcpy(to, from, static_cast<size_t>(right - left) * 3);
    }
    platform::PresentFrame(player.window.data(), screen.width, screen.height, screenStride);
}

// `always` presents the picture even when it has not changed, for a window that may have been
// painted over.
void ShowDueFrame(MoviePlayer& player, bool always) {
    if (!player.decoder) return;
    const bool changed = player.decoder->AdvanceTo(MovieClock(player));
    // A picture that cannot be scaled is emptied, and PresentMovie then draws nothing rather than
    // an outdated frame.
    if (changed && !player.decoder->ScaledPicture(player.rect.width, player.rect.height, player.picture))
        player.picture.clear();
    if (changed || always) PresentMovie(player);
}

// Sound that outlasts the pictures holds off the end. The player must have a decoder.
bool PlayedOut(const MoviePlayer& player) {
    return player.decoder->EndedAt(MovieClock(player)) && !(player.sound && player.sound->IsPlaying());
}

// Opens the movie in `file` (resolved by the caller) and starts it; false when the file shows
// no pictures, with the reason in `error`.
bool StartMovie(MoviePlayer& player, const std::string& file, const MovieRect& rect, std::string* error) {
    std::unique_ptr<platform::MovieDecoder> decoder = platform::MovieDecoder::Open(file, error);
    if (!decoder) {
        RemoveTemporary(player.tempFile);
        return false;
    }
    // Loaded before the lock is taken, so other users of the lock do not wait for the decoding. A
    // movie may have no sound, and the pointer is tested wherever it is used.
    std::shared_ptr<platform::SoundBuffer> sound = LoadMediaSound(file, platform::kLargestMovieFile);
    {
        std::lock_guard guard(SoundLock());
        player.decoder = std::move(decoder);
        player.sound = std::move(sound);
    }
    player.rect = rect;
    player.paused = false;
    // Taken after the loading, so the time that took does not make the movie skip its first
    // pictures.
    player.startTick = platform::TickCount();
    if (player.sound) player.sound->Play(false);
    ShowDueFrame(player, true);
    return true;
}

// A movie in the window: a file that cannot be had or shown starts nothing.
bool StartGraphMovie(const std::string& name, const MovieRect& rect) {
    MoviePlayer& player = Movies().movie;
    // The old movie must be gone before FindOrExtractMediaFile deletes its temporary file. This
    // also clears the movie flags, so BeginMovie has to come after the start.
    ReleaseMovie();
    const std::optional<std::string> file = FindOrExtractMediaFile(name, player.tempFile);
    std::string error;
    return file && StartMovie(player, *file, rect, &error);
}

void RewindPlayer(MoviePlayer& player) {
    if (!player.decoder) return;
    player.decoder->Rewind();
    player.startTick = platform::TickCount();
    // Makes the clock read 0 for a paused movie as well, which then waits at its beginning without
    // sound.
    player.pausedAt = player.startTick;
    if (player.sound) {
        player.sound->SetPosition(0);
        if (!player.paused) player.sound->Play(false);
    }
}

// Takes the movie off the window: the game picture shows again.
void ReleasePlayer(MoviePlayer& player) {
    // Noted before the decoder goes: the game picture is redrawn only if there was a movie to take
    // off.
    const bool shown = player.decoder != nullptr && platform::MainWindowExists();
    {
        std::lock_guard guard(SoundLock());
        if (player.sound) player.sound->Stop();
        player.sound.reset();
        player.decoder.reset();
    }
    player.picture.clear();
    player.paused = false;
    // Comes after the decoder is destroyed, so the file is no longer in use when it is deleted.
    RemoveTemporary(player.tempFile);
    if (shown) ShowScreenSurface();
}

// By default no click ends the wait, just the movie's end or the program's.
struct WaitRule {
    bool stopOnLeftClick = false;
    bool stopOnRightClick = false;
    uint32_t restMs = kMovieRestMs;
};

// True when the movie played to its end; false when a click or the program's end cut it short.
bool WaitForMovie(MoviePlayer& player, const WaitRule& rule) {
    // Each round shows the due picture, lets the window handle a message, and only then tests
    // clicks and the end, so a click handled in this round counts at once.
    for (;;) {
        ShowDueFrame(player, false);
        platform::ProcessOneMessageOrSleep();
        if ((rule.stopOnLeftClick && Clicks().leftClick) || (rule.stopOnRightClick && Clicks().rightClick) ||
            Input().ending)
            return false;
        if (PlayedOut(player)) return true;
        platform::SleepMs(rule.restMs);
    }
}

MovieRect WholeScreenRect() { return {0, 0, ScreenWidth(), ScreenHeight()}; }

void BeginMovie(bool async, bool loop) {
    PlaybackState& playback = Playback();
    playback.movieActive = true;
    playback.movieAsync = async;
    playback.movieLoop = loop;
    // The volume goes to the movie's sound buffer, so the movie must already have been started.
    SetMovieVolume(GraphVolumeLevel(SoundPrefs().volumes.currentMusic));
}

// --- `movie` ---------------------------------------------------------------------------------

// Until the end (again and again with `loop`), a click with `click`, or the program's end.
void WaitForMovieCommand(const MovieRequest& request) {
    MoviePlayer& player = Movies().movie;
    // Only a movie that played to its end is rewound; a click or the program's end makes
    // WaitForMovie return false and breaks the loop.
    while (WaitForMovie(player, {.stopOnLeftClick = request.click}) && request.loop)
        RewindPlayer(player);
    ReleaseMovie();
}

}  // namespace

int MpegPlay(const std::string& fileName, bool clickToStop) {
    if (!StartGraphMovie(fileName, WholeScreenRect())) return 0;
    BeginMovie(false, false);
    WaitForMovie(Movies().movie, {.stopOnLeftClick = clickToStop, .stopOnRightClick = clickToStop});
    // The script receives 1 for a left click, 0 for a right click and -1 for neither; left wins if
    // both are set.
    PluginResult().returnValue = Clicks().leftClick ? 1 : Clicks().rightClick ? 0 : -1;
    Clicks().rightClick = 0;
    ReleaseMovie();
    return 1;
}

void PlayMovie(const MovieRequest& request) {
    if (!StartGraphMovie(request.fileName, request.position.value_or(WholeScreenRect()))) return;
    BeginMovie(request.async, request.loop);
    // An asynchronous movie returns to the script at once and stays loaded.
    if (!request.async) WaitForMovieCommand(request);
}

int AviPlay(const std::string& fileName, bool clickToStop) {
    MoviePlayer& player = Movies().avi;
    // A screen 640 wide gets a 640 x 480 movie; other widths get 800 x 600.
    const MovieRect rect = ScreenWidth() == kSmallAviScreenWidth ? MovieRect{0, 0, 640, 480} : MovieRect{0, 0, 800, 600};
    const std::optional<std::string> file = FindOrExtractMediaFile(fileName, player.tempFile);
    // A silenced load error counts as done.
    if (!file) return 1;
    std::string error;
    // Unlike the other movie commands, which quietly start nothing, `avi` makes a file it cannot
    // show a fatal error with the decoder's reason.
    if (!StartMovie(player, *file, rect, &error)) FatalScriptError("AVI Error 1", error);
    WaitForMovie(player, {.stopOnLeftClick = clickToStop, .restMs = kAviRestMs});
    ReleasePlayer(player);
    return 1;
}

void SetMovieVolume(int32_t level) {
    std::lock_guard guard(SoundLock());
    if (Movies().movie.sound) Movies().movie.sound->SetVolume(level);
}

void ShowMovieFrameDue() {
    // A paused movie is left out, because PauseMovie has put the game picture back and a frame
    // would cover it.
    if (Playback().movieActive && Playback().movieAsync && !Movies().movie.paused) ShowDueFrame(Movies().movie, true);
}

void StopMovies() {
    ReleaseMovie();
    ReleasePlayer(Movies().avi);
}

// The decoder test has to come first, since PlayedOut uses it unchecked.
bool MovieReachedEnd() { return Movies().movie.decoder && PlayedOut(Movies().movie); }

void RewindMovie() { RewindPlayer(Movies().movie); }

void PauseMovie() {
    MoviePlayer& player = Movies().movie;
    // A second pause must not move `pausedAt`, or the time between the two would count as played.
    if (player.paused || !player.decoder) return;
    player.pausedAt = platform::TickCount();
    player.paused = true;
    if (player.sound) player.sound->Stop();
    ShowScreenSurface();
}

void ResumeMovie() {
    MoviePlayer& player = Movies().movie;
    if (!player.paused) return;
    // Shifts the start by the length of the pause. Started at 1000, paused at 3000 and resumed at
    // 8000, the start becomes 6000 and the clock goes on from 2000. PlayedOut below reads that
    // clock, so this must come first.
    player.startTick += platform::TickCount() - player.pausedAt;
    player.paused = false;
    if (player.sound && !PlayedOut(player)) player.sound->Play(false);
    ShowDueFrame(player, true);
}

// Can be called with no movie loaded: there is then nothing to take off the window, and the flags
// are simply cleared.
void ReleaseMovie() {
    ReleasePlayer(Movies().movie);
    PlaybackState& playback = Playback();
    playback.movieActive = false;
    playback.movieAsync = false;
    playback.movieLoop = false;
}

}  // namespace zent
