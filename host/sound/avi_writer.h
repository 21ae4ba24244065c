#pragma once
#include <cstdint>
#include <span>
#include <string_view>

#include "host/graphics/surfaces/bmp_headers.h"

// The screen capture file: an uncompressed AVI with one video stream ("vids", handler "DIB ",
// named "Video #1") whose frames are 24-bit bottom-up DIBs, each written as a key frame at the
// index the script gives. Main thread only.

namespace zent {

// Starts the file for frames of `format` (24 bits, uncompressed) at `rate` frames a second,
// announcing `frameCount` frames; it takes its name only once finished, so a capture never
// finished leaves what stood there before. 1 on success, 0 when the format or rate is unusable
// or the file cannot be created. A capture still open is finished first.
int AviWriteOpen(std::string_view fileName, int32_t rate, int32_t frameCount, const BitmapInfoHeader& format);

// Writes one frame (rows padded to 4 bytes) at `frameIndex`; a later write to the same index
// replaces it. 0 when no capture is open, the pixels are short of a frame, the index is
// negative, the file would outgrow its 32-bit sizes, or the write fails.
int AviWriteFrame(std::span<const uint8_t> pixels, int32_t frameIndex);

// Finishes the file: the frames in index order, positions never written as empty frames up to
// the longer of the announced and the written length, then the index, and puts it at its name.
// 0 when it could not be written (the capture is closed all the same); without an open capture
// nothing happens, and 1.
int AviWriteClose();
// The program's end finishes a capture the game left open, as its data file: scripts that never
// close theirs still expect the recording on disk. A file that could not be written is told, and
// the end goes on.
void FinishAviCaptureAtTheEnd();

}  // namespace zent
