/*
 * Checks the movie decoder by itself and then the movie commands built on it, with small movies
 * encoded on the spot. The pictures are solid colours, so one pixel is enough to tell which frame
 * is showing. The decoder tests pass times straight to AdvanceTo, while the command tests need a
 * window, the registered commands and the engine clock. Movie state is global, so TearDown stops
 * whatever a test left running before the base fixture goes.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>

#include "host/core/dispatch/dispatcher.h"
#include "host/core/dispatch/plugin_results.h"
#include "host/core/script/readers.h"
#include "host/core/script/script_text.h"
#include "host/graphics/composition/screen.h"
#include "host/graphics/transitions/picture_ops.h"
#include "host/sound/movies.h"
#include "platform/media/movie_decoder.h"
#include "platform/window/window.h"
#include "tests/sound/media_fixtures.h"
#include "tests/sound/sound_fixture.h"

namespace zent::test {
namespace {

constexpr uint32_t kRed = 0xFF0000, kGreen = 0x00FF00, kBlue = 0x0000FF, kWhite = 0xFFFFFF;

// Four pictures at 10 a second: red, green, blue, white.
PictureTrack FourColours() { return {32, 24, 10, {kRed, kGreen, kBlue, kWhite}}; }

// Whether a bottom-up BGR pixel is near the colour.
bool Near(const uint8_t* bgr, uint32_t rgb) {
    // The wanted colour in the pixel's byte order: red, 0xFF0000, becomes 0, 0, 255.
    const int want[3] = {static_cast<int>(rgb & 0xFF), static_cast<int>((rgb >> 8) & 0xFF), static_cast<int>(rgb >> 16)};
    // JPEG loss and the colour conversion shift the values a little, so each channel may be off by
    // up to 24.
    for (int i = 0; i < 3; ++i)
        if (std::abs(bgr[i] - want[i]) > 24) return false;
    return true;
}

class MovieDecoderTest : public GameFolderFixture {};

TEST_F(MovieDecoderTest, PicturesFollowTheMovieClock) {
    ASSERT_TRUE(WriteMediaFile(Folder() + "/op.avi", "avi", std::nullopt, FourColours()));
    std::string error;
    // The file was written as op.avi; the open is expected to ignore the case of the name.
    std::unique_ptr<platform::MovieDecoder> movie = platform::MovieDecoder::Open("OP.AVI", &error);
    ASSERT_TRUE(movie) << error;
    EXPECT_EQ(movie->Width(), 32);
    std::vector<uint8_t> rows;
    struct Step {
        uint32_t ms;
        bool changed;
        uint32_t colour;
    };
    // Pictures change at 0, 100, 200 and 300 ms. 99 still shows the first, and 250 falls within
    // blue, which began at 200.
    for (const Step& step : {Step{0, true, kRed}, Step{99, false, kRed}, Step{100, true, kGreen}, Step{250, true, kBlue},
                             Step{399, true, kWhite}}) {
        // True only when the call brings up another picture; the first call, at 0, counts as a
        // change because nothing was shown before.
        EXPECT_EQ(movie->AdvanceTo(step.ms), step.changed) << step.ms;
        ASSERT_TRUE(movie->ScaledPicture(16, 12, rows));
        EXPECT_TRUE(Near(rows.data(), step.colour)) << step.ms;
    }
    // 16 pixels of 3 bytes make 48 a row, for 12 rows.
    EXPECT_EQ(rows.size(), 48u * 12);
    EXPECT_FALSE(movie->EndedAt(399));
    // The fourth picture starts at 300 and also lasts its full 100 ms, so the end comes at 400.
    EXPECT_TRUE(movie->EndedAt(400));
    movie->Rewind();
    // After the rewind the first picture counts as new again.
    EXPECT_TRUE(movie->AdvanceTo(0));
    ASSERT_TRUE(movie->ScaledPicture(16, 12, rows));
    EXPECT_TRUE(Near(rows.data(), kRed));
}

// Converted without scaling, a small picture is written a row long by the scaler: none of it
// may land past the rows handed back, here in the spare room of the caller's vector.
TEST_F(MovieDecoderTest, APictureAtItsOwnSizeWritesNothingPastItsRows) {
    ASSERT_TRUE(WriteMediaFile(Folder() + "/op.avi", "avi", std::nullopt, PictureTrack{8, 6, 10, {kRed}}));
    std::string error;
    std::unique_ptr<platform::MovieDecoder> movie = platform::MovieDecoder::Open("op.avi", &error);
    ASSERT_TRUE(movie) << error;
    movie->AdvanceTo(0);
    // Six rows of 24 bytes, 144 in all.
    constexpr size_t kRowBytes = 8 * 3 * 6;
    constexpr size_t kSpare = 256;
    constexpr uint8_t kUntouched = 0xAB;
    // Every byte starts with the mark, so a write past the 144 bytes of picture would change one
    // of the 256 marks behind them.
    std::vector<uint8_t> rows(kRowBytes + kSpare, kUntouched);
    rows.clear();  // the memory stays the vector's
    ASSERT_TRUE(movie->ScaledPicture(8, 6, rows));
    ASSERT_EQ(rows.size(), kRowBytes);
    const uint8_t* spare = rows.data() + kRowBytes;
    EXPECT_EQ(std::count(spare, spare + kSpare, kUntouched), static_cast<std::ptrdiff_t>(kSpare));
    EXPECT_TRUE(Near(rows.data(), kRed));
}

TEST_F(MovieDecoderTest, FilesWithoutPicturesAreRefused) {
    ASSERT_TRUE(WriteMediaFile(Folder() + "/tone.mp3", "mp3", ToneTrack{"libmp3lame", 100}, std::nullopt));
    WriteBytes("junk.avi", "RIFF....AVI junk");
    std::string error;
    // Three ways to fail: a sound file without a video stream, bytes that are no movie, and a file
    // that does not exist.
    for (const char* name : {"tone.mp3", "junk.avi", "none.avi"}) {
        EXPECT_FALSE(platform::MovieDecoder::Open(name, &error)) << name;
        EXPECT_FALSE(error.empty());
    }
}

class MoviesTest : public SoundFixture {
protected:
    void SetUp() override {
        SoundFixture::SetUp();
        RecreateScreenSurfaces();
        // The movie draws into the window's picture; a quiet window stands in for the game's.
        ASSERT_TRUE(platform::InitDisplay(true));
        // Made only when there is none, so a window left by an earlier test is used again.
        if (!platform::MainWindowExists())
            platform::CreateMainWindow(ScreenWidth(), ScreenHeight(), [](const platform::Message&) -> intptr_t { return 0; });
        ASSERT_TRUE(WriteMediaFile(Folder() + "/op.avi", "avi", ToneTrack{"pcm_s16le", 400}, FourColours()));
        // DispatchCommand can find the movie command only once the commands are registered.
        RegisterAllCommands();
    }
    void TearDown() override {
        StopMovies();
        SoundFixture::TearDown();
    }
    // The command that starts at `position`, run as the interpreter runs it.
    static void RunCommandAt(size_t position) {
        // ReadToken starts at the script position, takes the command word and leaves the position
        // at the arguments for the command to read.
        Script().position = static_cast<int32_t>(position);
        DispatchCommand(ReadToken(), false);
    }
};

// Played out without clicks: shown (1), reason -1, the window back to the game picture.
TEST_F(MoviesTest, AMoviePlaysToItsEndOnTheEngineClock) {
    const uint32_t began = platform::TickCount();
    // The call returns only when the movie is over, so the clock has moved by its 400 ms and at
    // most a little more.
    EXPECT_EQ(MpegPlay("op.avi", true), 1);
    EXPECT_GE(platform::TickCount() - began, 400u);
    EXPECT_LT(platform::TickCount() - began, 450u);
    EXPECT_EQ(PluginResult().returnValue, -1);
    EXPECT_FALSE(Playback().movieActive);
    WriteBytes("broken.avi", "RIFF....AVI ");
    // A file that cannot be opened as a movie gives 0 instead of 1.
    EXPECT_EQ(MpegPlay("broken.avi", true), 0);
}

TEST_F(MoviesTest, AnAsynchronousMovieRunsWithTheTickAndStops) {
    LoadText("movie \"op.avi\", pos, 4, 2, 16, 12, async, loop\nmovie stop\n");
    RunCommandAt(0);
    EXPECT_TRUE(Playback().movieActive);
    EXPECT_TRUE(Playback().movieAsync);
    EXPECT_TRUE(Playback().movieLoop);
    // 50 ms past the last picture. The loop option does not restart the movie by itself here: the
    // end stays reported until RewindMovie is called.
    Advance(450);
    ShowMovieFrameDue();
    EXPECT_TRUE(MovieReachedEnd());
    RewindMovie();
    EXPECT_FALSE(MovieReachedEnd());
    // The second command is found by its text, so the offset need not be counted by hand.
    RunCommandAt(std::string(Script().text.data()).find("movie stop"));
    EXPECT_FALSE(Playback().movieActive);
}

TEST_F(MoviesTest, AWrongOptionIsAnError) {
    LoadText("movie \"op.avi\", big\n");
    // The option is read while the command runs, so the error appears at dispatch and not when the
    // text is loaded.
    const FatalReport report = ExpectFatal([] { RunCommandAt(0); });
    EXPECT_TRUE(report.text.starts_with("movie命令に与えるパラメータが間違っています。")) << report.text;
}

}  // namespace
}  // namespace zent::test
