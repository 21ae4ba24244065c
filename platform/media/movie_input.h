#pragma once
// The FFmpeg pieces the movie and music decoders share. Only files of platform/media include
// this header: the engine above sees no FFmpeg type.
#include "platform/media/ffmpeg_entries.h"

#include <memory>
#include <string>
#include <string_view>

namespace platform::media {

struct FormatCloser {
    void operator()(AVFormatContext* context) const { Av().avformat_close_input(&context); }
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

// An opened file with its stream information read; nothing (and `error` set) otherwise.
FormatPtr OpenMediaFile(std::string_view name, std::string* error);

// The decoder of the best stream of `type`; `streamIndex` receives its number.
CodecPtr OpenStreamDecoder(AVFormatContext* format, AVMediaType type, int* streamIndex, std::string* error);

// The next decoded frame of stream `streamIndex`, packets read as needed and the decoder
// drained at the end of the file. False at the end or on an error.
bool DecodeNextFrame(AVFormatContext* format, AVCodecContext* codec, int streamIndex, AVPacket* packet,
                     AVFrame* frame);

std::string ErrorText(int code);

}  // namespace platform::media
