#include "platform/gdi/jpeg_decoder.h"

#include <csetjmp>
#include <cstdio>
#include <vector>

#include <jpeglib.h>

namespace platform {

namespace {

// libjpeg reports fatal errors through longjmp; every function that calls into it sets the
// jump point first and holds no object with a destructor across the calls.
struct DecoderState {
    jpeg_decompress_struct info{};
    jpeg_error_mgr errors{};
    std::jmp_buf failure{};
    bool created = false;
    bool headerRead = false;
};

void JumpOnError(j_common_ptr info) {
    std::longjmp(static_cast<DecoderState*>(info->client_data)->failure, 1);
}

void IgnoreMessage(j_common_ptr) {}

// Each 8x8 block of the fullest component holds at least one bit of coded data, its DC
// difference, however flat the picture. A file with fewer bits than that cannot fill the size
// its header promises, and decoding it would cost what a picture of that size costs. Pictures
// coded arithmetically are held to the same bound: only one of a single flat colour could
// fall under it.
bool DataCanFill(const jpeg_decompress_struct& info, size_t bytes) {
    const uint64_t blocks = (uint64_t{info.image_width} + 7) / 8 * ((uint64_t{info.image_height} + 7) / 8);
    return blocks <= uint64_t{bytes} * 8;
}

bool ReadHeader(DecoderState& s, std::span<const uint8_t> data) {
    if (setjmp(s.failure)) return false;
    jpeg_mem_src(&s.info, data.data(), static_cast<unsigned long>(data.size()));
    if (jpeg_read_header(&s.info, TRUE) != JPEG_HEADER_OK || !DataCanFill(s.info, data.size())) return false;
    s.info.out_color_space = JCS_EXT_BGR;
    return true;
}

bool ReadRows(DecoderState& s, JSAMPROW* rows) {
    if (setjmp(s.failure)) return false;
    jpeg_start_decompress(&s.info);
    if (s.info.output_components != 3) return false;
    while (s.info.output_scanline < s.info.output_height) {
        JDIMENSION done = jpeg_read_scanlines(&s.info, rows + s.info.output_scanline,
                                              s.info.output_height - s.info.output_scanline);
        if (done == 0) return false;
    }
    jpeg_finish_decompress(&s.info);
    return true;
}

}  // namespace

struct JpegDecoder::State : DecoderState {};

JpegDecoder::JpegDecoder(std::span<const uint8_t> data) : state_(std::make_unique<State>()) {
    State& s = *state_;
    s.info.err = jpeg_std_error(&s.errors);
    s.errors.error_exit = JumpOnError;
    s.errors.output_message = IgnoreMessage;
    s.info.client_data = static_cast<DecoderState*>(&s);
    jpeg_create_decompress(&s.info);
    s.created = true;
    s.headerRead = !data.empty() && ReadHeader(s, data);
}

JpegDecoder::~JpegDecoder() {
    if (state_->created) jpeg_destroy_decompress(&state_->info);
}

bool JpegDecoder::HeaderRead() const { return state_->headerRead; }

int JpegDecoder::Width() const { return state_->headerRead ? static_cast<int>(state_->info.image_width) : 0; }

int JpegDecoder::Height() const { return state_->headerRead ? static_cast<int>(state_->info.image_height) : 0; }

bool JpegDecoder::DecodeBottomUpBgr(uint8_t* bits, size_t stride) {
    if (!state_->headerRead || !bits) return false;
    const size_t height = state_->info.image_height;
    std::vector<JSAMPROW> rows(height);
    for (size_t y = 0; y < height; ++y) rows[y] = bits + (height - 1 - y) * stride;
    bool ok = ReadRows(*state_, rows.data());
    state_->headerRead = false;  // a decoder serves one decode
    return ok;
}

}  // namespace platform
