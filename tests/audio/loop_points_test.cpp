/*
 * Checks the wave readers and the byte sources under them against small files built on the spot in
 * the fixture's scratch folder. A file is opened through a source, usually with a reader on top,
 * and its lengths, loop points or samples are compared with worked-out values or a reference tone.
 * The readers count lengths, seeks and loop points in frames but reads in bytes, so a 16-bit
 * stereo position is multiplied by 4 to find its bytes.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "audio/audio_readers.h"
#include "audio/byte_source.h"
#include "tests/audio/audio_fixture.h"
#include "tests/sound/media_fixtures.h"

namespace zentrel {
namespace {

class ReaderTest : public test::AudioFolderFixture {
protected:
    // The reader comes back only if it takes the file; otherwise it is destroyed and null is
    // returned, which is how the tests see a refusal. Offset and size 0 stand for the whole file.
    std::unique_ptr<CAudio_WaveReader> Open(std::unique_ptr<CAudio_WaveReader> reader, const std::string& file) {
        auto source = std::make_shared<CFileAdapter>();
        if (!source->Open(file, 0, 0) || !reader->Open(source)) return nullptr;
        return reader;
    }
    // One second of the tone as an MP3 file of its own.
    std::string Mp3Second(int rate, int channels) {
        // An ASSERT cannot stand in a function that returns a value, hence EXPECT. The next call
        // overwrites part.mp3, so its bytes are read back at once.
        EXPECT_TRUE(zent::test::WriteMediaFile("part.mp3", "mp3", zent::test::ToneTrack{"libmp3lame", 1000, 12000, rate, channels},
                                               std::nullopt));
        return ReadBytes("part.mp3");
    }
};

TEST_F(ReaderTest, AFileRegionReadsAndSeeksWithinItsBounds) {
    std::string bytes(2000, '\0');
    // The pattern repeats every 251 bytes, which does not divide the region's offset of 1000, so a
    // read from the wrong place shows: file byte 1300 holds 45, byte 300 holds 49.
    for (size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<char>(i % 251);
    WriteBytes("arc.bin", bytes);
    CFileAdapter region;
    ASSERT_TRUE(region.Open("arc.bin", 1000, 500));
    EXPECT_EQ(region.Tell(), 0u);
    EXPECT_EQ(region.GetSize(), 500u);
    ASSERT_TRUE(region.Seek(300, false));
    std::string got(800, '\0');
    ASSERT_EQ(region.Read(got.data(), 800), 200u);
    EXPECT_EQ(got.substr(0, 200), bytes.substr(1300, 200));
    // A seek past the end still succeeds but is held at the end, 600 becoming 500.
    ASSERT_TRUE(region.Seek(600, false));
    EXPECT_EQ(region.Tell(), 500u);
    ASSERT_TRUE(region.Seek(100, true));  // past the end from the current place: nothing to read
    EXPECT_EQ(region.Read(got.data(), 10), 0u);
}

// Finds any name at the same place, 6 bytes from offset 4, which in arc.zta is "archiv". It would
// find both.txt too, so getting the disk's text proves the order.
int LookupEverywhere(const char*, const char*, int* offset, int* size) {
    *offset = 4, *size = 6;
    return 1;
}

TEST_F(ReaderTest, SourcesComeFromTheDiskBeforeTheArchives) {
    WriteBytes("arc.zta", "....archived..");
    WriteBytes("both.txt", "on disk");
    EXPECT_EQ(ReadWholeSource(*OpenSourceFile("both.txt", LookupEverywhere)), "on disk");
    EXPECT_EQ(ReadWholeSource(*OpenSourceFile("only.txt", LookupEverywhere)), "archiv");
    EXPECT_EQ(OpenSourceFile("only.txt", nullptr), nullptr);
}

// From is the place playback leaves and To the place it goes back to, hence end and start. A value
// not found leaves its point alone: {From=-5;} gives end 5 and keeps start 7.
TEST_F(ReaderTest, LoopFilesSetEndFromFromAndStartFromTo) {
    struct Case {
        std::string text;
        uint32_t start, end;
    } cases[] = {
        {"Link{From=2646000;To=441000;}", 441000, 2646000},
        {"Link\r\n{\r\n  From = 88200 ;\r\n  To = 44100 ;\r\n}\r\n", 44100, 88200},
        {"Link{From=-5;}", 7, 5},           // the minus sign is skipped
        {"From=1;To=2;", 7, 9},             // no "Link": nothing changes
        {"Link{From=1;To=2;", 7, 9},        // no "}": nothing changes
        {"Link{To=3}", 7, 9},               // no ";" after "=": that value is left alone
    };
    WriteBytes("tone.wav", test::ToneFrames(100));
    for (const Case& c : cases) {
        auto reader = Open(MakePlainWavReader(), "tone.wav");
        ASSERT_TRUE(reader);
        // No case text sets 7 or 9, so these values show which points were left untouched.
        reader->SetLoopStart(7);
        reader->SetLoopEnd(9);
        ParseLoopFile(c.text, *reader);
        EXPECT_EQ(reader->GetLoopStart(), c.start) << c.text;
        EXPECT_EQ(reader->GetLoopEnd(), c.end) << c.text;
    }
}

// A length is added to the start, 1000 + 500 giving 1500, while LOOPOUT is itself the end. Names
// match in either case. With no loop comment, or a negative start, the loop covers all 8000
// frames.
TEST_F(ReaderTest, OggLoopCommentsSetTheLoopPoints) {
    struct Case {
        std::vector<std::string> comments;
        uint32_t start, end;
    } cases[] = {
        {{"LOOPSTART=1000", "LoopLength=500"}, 1000, 1500},
        {{"loopin=2000", "LOOPOUT=3000"}, 2000, 3000},
        {{"TITLE=x"}, 0, 8000},
        {{"LOOPSTART=-30"}, 0, 8000},
    };
    for (const Case& c : cases) {
        WriteBytes("loop.ogg", test::EncodeOgg(8000, c.comments));
        auto reader = Open(MakeOggReader(), "loop.ogg");
        ASSERT_TRUE(reader);
        EXPECT_EQ(reader->GetLength(), 8000u);
        EXPECT_EQ(reader->GetLoopStart(), c.start) << c.comments[0];
        EXPECT_EQ(reader->GetLoopEnd(), c.end) << c.comments[0];
    }
}

TEST_F(ReaderTest, PlainWavesSkipOtherChunksAndTrustNoLyingDataSize) {
    std::string pcm(400, '\x10');
    std::string data = zent::test::Chunk("data", pcm);
    // Bytes 4 to 7 of a chunk are its little-endian size, here 0x7FFFFFFF. The reader must count
    // the 400 bytes present instead, 100 frames of 4 bytes.
    data[4] = '\xFF', data[5] = '\xFF', data[6] = '\xFF', data[7] = '\x7F';  // claims 2 GB
    WriteBytes("odd.wav", zent::test::RiffWave(zent::test::Chunk("fmt ", zent::test::PcmFormatBody()) +
                                               zent::test::Chunk("LIST", "abcd") + data));
    auto reader = Open(MakePlainWavReader(), "odd.wav");
    ASSERT_TRUE(reader);
    EXPECT_EQ(reader->GetLength(), 100u);
    EXPECT_EQ(reader->GetLoopEnd(), 100u);
    std::string out(1000, '\0');
    uint32_t got = 0;
    EXPECT_TRUE(reader->Read(out.data(), 1000, &got));
    EXPECT_EQ(got, 400u);
    EXPECT_TRUE(reader->IsEnd());
    // Unlike the file source, a reader refuses a seek past its end.
    EXPECT_FALSE(reader->Seek(101));
}

TEST_F(ReaderTest, ANonPcmWaveIsRefusedByThePlainReaderAndTakenByTheCompressedOne) {
    std::string body = zent::test::PcmFormatBody();
    body[0] = 3;  // 32-bit float: neither reader plays it
    WriteBytes("float.wav", zent::test::RiffWave(zent::test::Chunk("fmt ", body) + zent::test::Chunk("data", std::string(64, '\0'))));
    EXPECT_FALSE(Open(MakePlainWavReader(), "float.wav"));
    EXPECT_FALSE(Open(MakeCompressedReader(), "float.wav"));
    EXPECT_FALSE(Open(MakeOggReader(), "float.wav"));
    WriteBytes("tone.wav", test::ToneFrames(441));
    auto reader = Open(MakeCompressedReader(), "tone.wav");
    ASSERT_TRUE(reader);
    EXPECT_EQ(reader->GetLength(), 441u);
}

// An extensible record of 16-bit samples streams from the file as plain PCM does; wider and float
// samples are decoded to 16 bits by the compressed reader.
TEST_F(ReaderTest, ExtensibleWavesAreReadAsTheirSubFormat) {
    struct Case {
        uint16_t subTag, bits, channels;
        bool plain;
    };
    for (const Case& c : {Case{1, 16, 2, true}, Case{1, 16, 1, true}, Case{1, 24, 2, false}, Case{3, 32, 1, false}}) {
        SCOPED_TRACE(testing::Message() << "tag " << c.subTag << ", " << c.bits << " bits, " << c.channels
                                        << " channels");
        WriteBytes("ext.wav", zent::test::ExtensibleToneWave(c.subTag, c.bits, c.channels, 10));
        EXPECT_EQ(Open(MakePlainWavReader(), "ext.wav") != nullptr, c.plain);
        auto reader = Open(c.plain ? MakePlainWavReader() : MakeCompressedReader(), "ext.wav");
        ASSERT_TRUE(reader);
        const WaveFormat format = reader->GetFormat();
        EXPECT_EQ(format.formatTag, 1);
        EXPECT_EQ(format.channels, c.channels);
        EXPECT_EQ(format.bitsPerSample, 16);
        EXPECT_EQ(reader->GetLength(), 441u);
        std::string pcm(2u * c.channels * 441, '\0');
        uint32_t got = 0;
        EXPECT_TRUE(reader->Read(pcm.data(), static_cast<uint32_t>(pcm.size()), &got));
        EXPECT_EQ(got, pcm.size());
        // The reference tone is 16-bit stereo, 4 bytes a frame, and only the left sample is
        // compared so that mono fits too. For mono, frame 200 is at byte 400 of the output and
        // byte 800 of the tone.
        const std::string tone = zent::test::TonePcm(10);
        for (size_t frame : {5u, 200u, 440u})
            EXPECT_EQ(pcm.substr(frame * 2 * c.channels, 2), tone.substr(frame * 4, 2)) << "frame " << frame;
    }
}

TEST_F(ReaderTest, BareDataWithoutAnMpegFrameIsRefused) {
    // An MPEG frame begins with the byte 0xFF, and this file holds none.
    WriteBytes("noise.mp3", "ID3\x03\x00\x00\x00\x00\x00\x02zz" + std::string(300, '\x55'));
    EXPECT_FALSE(Open(MakeCompressedReader(), "noise.mp3"));
}

// The result is cut to the bytes delivered, so a sound that ends early gives a shorter vector, not
// zero padding.
std::vector<uint8_t> ReadOn(CAudio_WaveReader& reader, uint32_t bytes) {
    std::vector<uint8_t> out(bytes);
    uint32_t got = 0;
    reader.Read(out.data(), bytes, &got);
    out.resize(got);
    return out;
}

// A file of a stereo second and a second in another format is read as one stereo sound; a seek
// into either part goes on with the frames a read from the start gives there. Where the rates
// differ, the whole is at the mixer's rate.
TEST_F(ReaderTest, AFileOfPartsInOtherFormatsSeeksWhereItReads) {
    // Ogg streams joined end to end need different serial numbers, hence the parameter. The rate
    // doubles as the frame count, which makes one second.
    auto oggSecond = [](int rate, int channels, int serial) {
        return test::EncodeOgg(static_cast<uint32_t>(rate), {}, rate, 0, channels, 0.4f, serial);
    };
    WriteBytes("mono.ogg", oggSecond(44100, 2, 1) + oggSecond(44100, 1, 2));
    WriteBytes("half.ogg", oggSecond(44100, 2, 1) + oggSecond(22050, 2, 2));
    WriteBytes("joined.mp3", Mp3Second(44100, 2) + Mp3Second(22050, 1));
    WriteBytes("mono.mp3", Mp3Second(44100, 2) + Mp3Second(44100, 1));
    const struct {
        const char* file;
        bool ogg;
    } cases[] = {{"mono.ogg", true}, {"half.ogg", true}, {"joined.mp3", false}, {"mono.mp3", false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file);
        auto reader = Open(c.ogg ? MakeOggReader() : MakeCompressedReader(), c.file);
        ASSERT_TRUE(reader);
        const WaveFormat format = reader->GetFormat();
        EXPECT_EQ(format.channels, 2);
        EXPECT_EQ(format.sampleRate, 44100u);
        const std::vector<uint8_t> whole = ReadOn(*reader, 44100 * 4 * 3);
        // At least 1.9 seconds, 335160 bytes, must be there. This also keeps the comparison below
        // inside the data: the furthest one ends at frame 70150, byte 280600.
        ASSERT_GT(whole.size(), 44100u * 4 * 19 / 10);
        // The length a stream plays to reaches the end of what is read (an MP3's counts the
        // frames' padding too).
        EXPECT_GE(uint64_t{reader->GetLength()} * 4, whole.size());
        EXPECT_NEAR(reader->GetLength(), 88200, 8820);
        // The middle of the first second and of the second one, so each part is entered by a seek.
        for (const uint32_t frame : {22050u, 66150u}) {
            ASSERT_TRUE(reader->Seek(frame)) << frame;
            const std::vector<uint8_t> read = ReadOn(*reader, 4000 * 4);
            EXPECT_TRUE(std::equal(read.begin(), read.end(), whole.begin() + frame * 4)) << frame;
            // The comparison above covers only the bytes read, so an empty or short read would
            // pass it.
            EXPECT_EQ(read.size(), 4000u * 4);
        }
    }
}

}  // namespace
}  // namespace zentrel
