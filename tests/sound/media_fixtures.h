/*
 * Encodes generated tones and solid pictures into real media files, so that decoder tests need no
 * stored samples. WriteMediaFile opens an encoder and a stream for each track asked for, writes
 * the header, feeds the frames through Send and ends with the trailer. The order matters: the
 * container must know all its streams before the header, and each encoder must be drained before
 * the trailer. A step that returns false ends the work, and the destructors of Output and Encoder
 * release what was opened.
 */
#pragma once
// Small media files made with the media libraries' own encoders: an MP3 tone, and a movie of
// solid-coloured pictures with or without a tone track.
extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
}

#include <cmath>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace zent::test {

struct ToneTrack {
    const char* codec;  // "libmp3lame" or "pcm_s16le"
    int durationMs;
    // Peak value of the 16-bit samples, whose limit is 32767.
    int amplitude = 12000;
    int sampleRate = 44100;
    int channels = 1;  // every channel holds the same tone
};

struct PictureTrack {
    int width;
    int height;
    int fps;
    std::vector<uint32_t> colours;  // one 0xRRGGBB picture per frame, encoded as MJPEG
};

namespace media_detail {

// Owns the container context and the file opened through it.
struct Output {
    AVFormatContext* format = nullptr;
    ~Output() {
        if (!format) return;
        // The file handle is stored in the context, so it is closed before the context is freed;
        // it is still null when the work failed before the file was opened.
        if (format->pb) avio_closep(&format->pb);
        avformat_free_context(format);
    }
};

// Owns the codec context only. The stream belongs to the container context and is freed with it.
struct Encoder {
    AVCodecContext* codec = nullptr;
    AVStream* stream = nullptr;
    ~Encoder() { avcodec_free_context(&codec); }
};

// Passes one frame to the encoder and writes every packet that is ready. A null frame marks the
// end of input and drains the packets the encoder still holds back.
inline bool Send(AVFormatContext* format, Encoder& encoder, const AVFrame* frame) {
    if (avcodec_send_frame(encoder.codec, frame) < 0) return false;
    AVPacket* packet = av_packet_alloc();
    // One frame may yield no packet or several; the loop ends when the encoder wants more input or
    // is drained.
    while (avcodec_receive_packet(encoder.codec, packet) == 0) {
        // Writing the header may change the stream's time base, so times are converted from the
        // encoder's units for each packet.
        av_packet_rescale_ts(packet, encoder.codec->time_base, encoder.stream->time_base);
        packet->stream_index = encoder.stream->index;
        // The call takes over the packet's data and leaves it blank, ready for the next receive.
        av_interleaved_write_frame(format, packet);
    }
    av_packet_free(&packet);
    return true;
}

// Finds the encoder by name, lets `setup` fill in its settings and adds a stream for it. The
// settings must be complete before avcodec_open2, which reads them.
inline bool Open(AVFormatContext* format, Encoder& encoder, const char* name, const std::function<void(AVCodecContext*)>& setup) {
    const AVCodec* codec = avcodec_find_encoder_by_name(name);
    if (!codec) return false;
    encoder.codec = avcodec_alloc_context3(codec);
    setup(encoder.codec);
    if (format->oformat->flags & AVFMT_GLOBALHEADER) encoder.codec->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
    if (avcodec_open2(encoder.codec, codec, nullptr) < 0) return false;
    encoder.stream = avformat_new_stream(format, nullptr);
    encoder.stream->time_base = encoder.codec->time_base;
    // Copied only after opening, because the encoder may produce header data then that the
    // container has to store.
    return avcodec_parameters_from_context(encoder.stream->codecpar, encoder.codec) >= 0;
}

// Fills the three planes with one colour in full-range YCbCr. Red, 0xFF0000, becomes about 76, 85
// and 255; its last value works out at 255.5, which is why the results are clamped.
inline void FillPicture(AVFrame* frame, uint32_t rgb) {
    const double r = (rgb >> 16) & 0xFF, g = (rgb >> 8) & 0xFF, b = rgb & 0xFF;
    const auto clamp = [](double v) { return static_cast<uint8_t>(std::lround(std::min(255.0, std::max(0.0, v)))); };
    const uint8_t planes[3] = {clamp(0.299 * r + 0.587 * g + 0.114 * b),
                               clamp(-0.168736 * r - 0.331264 * g + 0.5 * b + 128),
                               clamp(0.5 * r - 0.418688 * g - 0.081312 * b + 128)};
    for (int plane = 0; plane < 3; ++plane) {
        // The two colour planes have half the rows, rounded up, so 24 rows of brightness go with
        // 12 of colour.
        const int rows = plane == 0 ? frame->height : (frame->height + 1) / 2;
        for (int y = 0; y < rows; ++y)
            std::fill_n(frame->data[plane] + y * frame->linesize[plane], frame->linesize[plane], planes[plane]);
    }
}

inline bool WritePictures(AVFormatContext* format, Encoder& encoder, const PictureTrack& track) {
    AVFrame* frame = av_frame_alloc();
    frame->format = encoder.codec->pix_fmt;
    frame->width = track.width;
    frame->height = track.height;
    bool ok = av_frame_get_buffer(frame, 0) >= 0;
    for (size_t i = 0; ok && i < track.colours.size(); ++i) {
        // The encoder may still hold the buffer of the previous picture; this gives the frame a
        // buffer of its own before it is overwritten.
        ok = av_frame_make_writable(frame) >= 0;
        FillPicture(frame, track.colours[i]);
        // Times count in pictures, as the time base is 1/fps: at 10 a second, picture 3 starts at
        // 300 ms.
        frame->pts = static_cast<int64_t>(i);
        ok = ok && Send(format, encoder, frame);
    }
    av_frame_free(&frame);
    return ok && Send(format, encoder, nullptr);
}

// Writes a 440 Hz sine in whole chunks. 400 ms at 44100 is 17640 samples; in chunks of 1024 that
// takes 18, or 18432 samples, so the sound runs to about 418 ms with silence at its end.
inline bool WriteTone(AVFormatContext* format, Encoder& encoder, const ToneTrack& track) {
    AVCodecContext* codec = encoder.codec;
    // A frame size of 0 means that the encoder takes any length, as PCM does.
    const int chunk = codec->frame_size > 0 ? codec->frame_size : 1024;
    const int64_t total = int64_t{codec->sample_rate} * track.durationMs / 1000;
    AVFrame* frame = av_frame_alloc();
    frame->format = codec->sample_fmt;
    frame->nb_samples = chunk;
    av_channel_layout_copy(&frame->ch_layout, &codec->ch_layout);
    frame->sample_rate = codec->sample_rate;
    bool ok = av_frame_get_buffer(frame, 0) >= 0;
    const bool planar = av_sample_fmt_is_planar(codec->sample_fmt) != 0;
    const int channels = codec->ch_layout.nb_channels;
    for (int64_t at = 0; ok && at < total; at += chunk) {
        ok = av_frame_make_writable(frame) >= 0;
        for (int i = 0; i < chunk; ++i) {
            // The phase comes from the position in the whole tone, so the wave runs on without a
            // click between chunks.
            const auto sample = at + i < total ? static_cast<int16_t>(track.amplitude * std::sin(2 * M_PI * 440.0 * static_cast<double>(at + i) / codec->sample_rate)) : int16_t{0};
            for (int c = 0; c < channels; ++c) {
                // Planar formats keep each channel in its own plane; packed ones interleave them
                // all in the first.
                if (planar) reinterpret_cast<int16_t*>(frame->data[c])[i] = sample;
                else reinterpret_cast<int16_t*>(frame->data[0])[i * channels + c] = sample;
            }
        }
        frame->pts = at;
        ok = ok && Send(format, encoder, frame);
    }
    av_frame_free(&frame);
    return ok && Send(format, encoder, nullptr);
}

}  // namespace media_detail

// Writes a file of the container `container` ("mp3", "avi") at `path`; false when the
// libraries lack an encoder or the file cannot be written.
inline bool WriteMediaFile(const std::string& path, const char* container, const std::optional<ToneTrack>& tone,
                           const std::optional<PictureTrack>& pictures) {
    using namespace media_detail;
    // Declared before the encoders, so it is destroyed after them.
    Output out;
    if (avformat_alloc_output_context2(&out.format, nullptr, container, path.c_str()) < 0) return false;
    Encoder video, audio;
    if (pictures && !Open(out.format, video, "mjpeg", [&](AVCodecContext* c) {
            c->width = pictures->width;
            c->height = pictures->height;
            c->time_base = AVRational{1, pictures->fps};
            c->framerate = AVRational{pictures->fps, 1};
            c->pix_fmt = AV_PIX_FMT_YUVJ420P;
            // A fixed, fine quantiser instead of a bit rate keeps the decoded colours close to
            // those asked for.
            c->global_quality = FF_QP2LAMBDA * 2;
            c->flags |= AV_CODEC_FLAG_QSCALE;
        }))
        return false;
    if (tone && !Open(out.format, audio, tone->codec, [&](AVCodecContext* c) {
            c->sample_rate = tone->sampleRate;
            c->time_base = AVRational{1, tone->sampleRate};
            // Both choices are 16-bit, which WriteTone relies on when it stores its samples.
            c->sample_fmt = c->codec->id == AV_CODEC_ID_PCM_S16LE ? AV_SAMPLE_FMT_S16 : AV_SAMPLE_FMT_S16P;
            av_channel_layout_default(&c->ch_layout, tone->channels);
            c->bit_rate = 128000;
        }))
        return false;
    if (avio_open(&out.format->pb, path.c_str(), AVIO_FLAG_WRITE) < 0) return false;
    if (avformat_write_header(out.format, nullptr) < 0) return false;
    // All pictures are sent before any sound; the interleaving writer queues packets and puts the
    // two streams in order of time.
    if (pictures && !WritePictures(out.format, video, *pictures)) return false;
    if (tone && !WriteTone(out.format, audio, *tone)) return false;
    return av_write_trailer(out.format) >= 0;
}

}  // namespace zent::test
