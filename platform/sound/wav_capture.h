#pragma once
#include <cstdint>
#include <cstdio>
#include <memory>
#include <span>
#include <string>

namespace platform {

// Writes the mixer's output (44100 Hz 16-bit stereo) as a WAV file. The file is written under
// a temporary name and renamed into place by Finish, so a run cut short leaves no torn file. A
// device or a FIFO at the name is written into as a stream, its header naming unknown sizes.
class WavCapture {
public:
    // Nothing when the file cannot be made (errno says why).
    static std::unique_ptr<WavCapture> Create(const std::string& path);
    ~WavCapture();
    WavCapture(const WavCapture&) = delete;
    WavCapture& operator=(const WavCapture&) = delete;

    // Interleaved stereo samples; past the 4 GiB a WAV file can describe, the rest is dropped.
    void Append(std::span<const int16_t> samples);
    // Fills in the sizes and puts the file in place; false on a write error.
    bool Finish();

private:
    WavCapture(std::FILE* file, std::string path, bool inPlace);
    bool CloseStream();

    std::FILE* file_;
    std::string path_;
    bool inPlace_;
    uint32_t dataBytes_ = 0;
    bool failed_ = false;
};

}  // namespace platform
