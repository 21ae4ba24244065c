#pragma once
// The FFmpeg pieces the movie and music decoders share. Only files of platform/media include
// this header: the engine above sees no FFmpeg type.
#include "platform/media/ffmpeg_entries.h"

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

namespace platform::media {

// Closes the file and frees what ends its reads early (see OpenMediaFile).
struct FormatCloser {
    void operator()(AVFormatContext* context) const;
};
struct CodecFreer {
    void operator()(AVCodecContext* context) const { Av().avcodec_free_context(&context); }
};
struct FrameFreer {
    void operator()(AVFrame* frame) const { Av().av_frame_free(&frame); }
};
struct PacketFreer {
    void operator()(AVPacket* packet) const { Av().av_packet_free(&packet); }
};
using FormatPtr = std::unique_ptr<AVFormatContext, FormatCloser>;
using CodecPtr = std::unique_ptr<AVCodecContext, CodecFreer>;
using FramePtr = std::unique_ptr<AVFrame, FrameFreer>;
using PacketPtr = std::unique_ptr<AVPacket, PacketFreer>;

// An opened file with its stream information read; nothing (and `error` set) otherwise. Only
// a regular file of at most `largestFile` bytes is handed to the libraries. Its reads end early
// when the player asks the engine to end or the time limit passes, and the open also after a
// few seconds, as a junk file can keep the libraries probing for minutes.
FormatPtr OpenMediaFile(std::string_view name, uint64_t largestFile, std::string* error);
// Where a read of the libraries may have been ended early for the player's request or the time
// limit, the program ends here on the main thread, as it would have at the next statement:
// the caller would otherwise take the cut for a damaged file.
void EndIfReadWasCutShort();

// The decoder of the best stream of `type`; `streamIndex` receives its number.
CodecPtr OpenStreamDecoder(AVFormatContext* format, AVMediaType type, int* streamIndex, std::string* error);

// The next decoded frame of stream `streamIndex`, packets read as needed and the decoder
// drained at the end of the file. False at the end or on an error.
bool DecodeNextFrame(AVFormatContext* format, AVCodecContext* codec, int streamIndex, AVPacket* packet,
                     AVFrame* frame);

std::string ErrorText(int code);

}  // namespace platform::media
