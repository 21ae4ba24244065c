#pragma once
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "platform/media/midi_events.h"
#include "platform/sound/sound_device.h"

namespace platform {

// MIDI files hold a few kilobytes of events; a larger file than this is damaged.
constexpr uint64_t kLargestMidiFile = 16ull << 20;
// The synthesiser is fed at most this many events a block: a song may stand millions of notes
// at one tick, and each costs the synthesiser a search through its voices. The rest wait for
// the next blocks, the song's time held meanwhile. Far more than any real song sends at once.
constexpr uint32_t kMostMidiEventsABlock = 512;

// The format every song comes out in.
constexpr PcmFormat kMidiFormat{2, kMixRate, 16};

// Renders a standard MIDI file piece by piece into kMidiFormat with FluidSynth and the system's
// General MIDI sound font, loaded once for the process. Rendering runs in float and is rounded
// here, so the same file gives the same samples on every run. Renderers share the font: all of
// them must be used from one thread at a time.
class MidiRenderer {
public:
    // Nothing, with `error` set, when the file is no standard MIDI file with events to play or
    // there is no synthesiser or font. The events are read from `file` as they fall due: it
    // must outlive the renderer. They are played for at most `longestMs`.
    static std::unique_ptr<MidiRenderer> Open(std::span<const uint8_t> file, std::string& error,
                                              uint32_t longestMs = kLongestMidiSongMs);
    ~MidiRenderer();
    MidiRenderer(const MidiRenderer&) = delete;
    MidiRenderer& operator=(const MidiRenderer&) = delete;

    // Appends the next piece of the song (a few milliseconds) to `pcm`; nothing once Done.
    // Returns how many of the file's events it took, at most kMostMidiEventsABlock.
    uint32_t RenderPiece(std::vector<uint8_t>& pcm);
    // The song has rung out: the notes still sounding after its last event have died away.
    bool Done() const { return phase_ == Phase::Done; }
    // Bytes from the start where the song counts as over, known once its last event has been
    // rendered; what follows is the release tail of the notes still sounding.
    std::optional<uint64_t> EndBytes() const { return endBytes_; }
    // Bytes handed out so far.
    uint64_t RenderedBytes() const { return renderedBytes_; }

    struct Synth;

private:
    enum class Phase { Events, Tail, Done };
    MidiRenderer(const MidiFileLayout& layout, uint64_t longestBytes);
    uint32_t RenderEventBlock(std::vector<uint8_t>& pcm);
    void SendDueEvents();
    void RenderTailBlock(std::vector<uint8_t>& pcm);
    void EndEvents(uint64_t endBytes);

    std::unique_ptr<Synth> synth_;
    MidiSchedule schedule_;
    uint64_t longestBytes_;
    Phase phase_ = Phase::Events;
    uint64_t renderedBytes_ = 0;
    uint64_t songFrames_ = 0;            // the song's own time: it holds while due events wait
    bool waiting_ = false;               // due events wait for later blocks
    std::optional<uint32_t> blockSent_;  // events sent while the current block is made
    uint64_t lastEventBlockBytes_ = 0;   // where the block that sent the latest event began
    uint64_t tailFrames_ = 0;
    std::optional<uint64_t> endBytes_;
};

// The sound font used, empty when none is installed.
const std::string& GeneralMidiSoundFont();

}  // namespace platform
