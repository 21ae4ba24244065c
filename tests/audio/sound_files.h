#pragma once
#include <ogg/ogg.h>
#include <vorbis/vorbisenc.h>

#include <cmath>
#include <string>
#include <vector>

#include "tests/sound/wave_fixtures.h"

namespace zentrel::test {

// A 16-bit stereo 44100 Hz WAVE of `frames` frames of a steady 440 Hz tone.
inline std::string ToneFrames(uint32_t frames) {
    std::string pcm;
    pcm.reserve(frames * 4);
    for (uint32_t i = 0; i < frames; ++i) {
        const auto sample = static_cast<int16_t>(12000 * std::sin(2 * 3.14159265358979 * 440 * i / 44100));
        zent::test::PutU16(pcm, static_cast<uint16_t>(sample));
        zent::test::PutU16(pcm, static_cast<uint16_t>(sample));
    }
    return zent::test::RiffWave(zent::test::Chunk("fmt ", zent::test::PcmFormatBody()) + zent::test::Chunk("data", pcm));
}

// An Ogg Vorbis file of a tone with the given user comments ("LOOPSTART=1000", ...); the first
// `silentFrames` frames are silence. The channels whose bit is set in `toneChannels` (bit n for
// the n-th in the file's order) hold the same tone, the others silence. `serial` numbers its
// logical stream.
inline std::string EncodeOgg(uint32_t frames, const std::vector<std::string>& comments = {}, int rate = 44100,
                             uint32_t silentFrames = 0, int channels = 2, float amplitude = 0.4f, int serial = 7,
                             uint32_t toneChannels = ~0u) {
    vorbis_info info;
    vorbis_comment comment;
    vorbis_dsp_state dsp;
    vorbis_block block;
    ogg_stream_state stream;
    ogg_page page;
    ogg_packet header, commentHeader, codeHeader, packet;
    vorbis_info_init(&info);
    vorbis_encode_init_vbr(&info, channels, rate, 0.4f);
    vorbis_comment_init(&comment);
    for (const std::string& text : comments) vorbis_comment_add(&comment, text.c_str());
    vorbis_analysis_init(&dsp, &info);
    vorbis_block_init(&dsp, &block);
    ogg_stream_init(&stream, serial);
    std::string out;
    auto append = [&] {
        out.append(reinterpret_cast<const char*>(page.header), static_cast<size_t>(page.header_len));
        out.append(reinterpret_cast<const char*>(page.body), static_cast<size_t>(page.body_len));
    };
    vorbis_analysis_headerout(&dsp, &comment, &header, &commentHeader, &codeHeader);
    ogg_stream_packetin(&stream, &header);
    ogg_stream_packetin(&stream, &commentHeader);
    ogg_stream_packetin(&stream, &codeHeader);
    while (ogg_stream_flush(&stream, &page)) append();
    float** in = vorbis_analysis_buffer(&dsp, static_cast<int>(frames));
    for (int c = 0; c < channels; ++c)
        for (uint32_t i = 0; i < frames; ++i)
            in[c][i] = i < silentFrames || (toneChannels >> c & 1) == 0 ? 0.0f
                                                                        : amplitude * std::sin(2 * 3.14159265f * 440.0f * i / rate);
    vorbis_analysis_wrote(&dsp, static_cast<int>(frames));
    vorbis_analysis_wrote(&dsp, 0);
    while (vorbis_analysis_blockout(&dsp, &block) == 1) {
        vorbis_analysis(&block, nullptr);
        vorbis_bitrate_addblock(&block);
        while (vorbis_bitrate_flushpacket(&dsp, &packet)) {
            ogg_stream_packetin(&stream, &packet);
            while (ogg_stream_pageout(&stream, &page)) append();
        }
    }
    while (ogg_stream_flush(&stream, &page)) append();
    ogg_stream_clear(&stream);
    vorbis_block_clear(&block);
    vorbis_dsp_clear(&dsp);
    vorbis_comment_clear(&comment);
    vorbis_info_clear(&info);
    return out;
}

// The file with its last page claiming `frames` frames in all (its checksum made right again):
// a length the stream does not decode to. The sound must take more than one page, or the
// claim only moves where it begins.
inline std::string WithClaimedLength(std::string ogg, int64_t frames) {
    const size_t last = ogg.rfind("OggS");
    auto* header = reinterpret_cast<unsigned char*>(ogg.data() + last);
    for (int i = 0; i < 8; ++i) header[6 + i] = static_cast<unsigned char>(static_cast<uint64_t>(frames) >> (8 * i));
    const long headerBytes = 27 + header[26];
    ogg_page page{header, headerBytes, header + headerBytes, static_cast<long>(ogg.size() - last) - headerBytes};
    ogg_page_checksum_set(&page);
    return ogg;
}

// A chained Ogg Vorbis file: `links` streams of the tone one after the other, `frames` each.
inline std::string ChainedOgg(int links, uint32_t frames) {
    std::string out;
    for (int link = 0; link < links; ++link) out += EncodeOgg(frames, {}, 44100, 0, 2, 0.4f, 100 + link);
    return out;
}

}  // namespace zentrel::test
