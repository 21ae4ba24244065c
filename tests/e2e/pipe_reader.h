#pragma once
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>
#include <thread>

namespace e2e {

// A FIFO made at `path` and read whole by a thread while a run writes into it. The test holds a
// write end of its own from the start, so the reader sees the pipe's end only once Take() is
// called, after the run's own end; and the run finds a reader there from its first look.
class PipeReader {
public:
    explicit PipeReader(const std::string& path) {
        EXPECT_EQ(::mkfifo(path.c_str(), 0600), 0) << path;
        readEnd_ = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
        heldWriteEnd_ = ::open(path.c_str(), O_WRONLY | O_CLOEXEC);
        EXPECT_GE(heldWriteEnd_, 0) << path;
        reader_ = std::thread([this] {
            ::fcntl(readEnd_, F_SETFL, ::fcntl(readEnd_, F_GETFL) & ~O_NONBLOCK);
            char buffer[4096];
            for (ssize_t n; (n = ::read(readEnd_, buffer, sizeof buffer)) > 0;)
                got_.append(buffer, static_cast<size_t>(n));
        });
    }
    ~PipeReader() { Take(); }
    PipeReader(const PipeReader&) = delete;
    PipeReader& operator=(const PipeReader&) = delete;

    // Everything written into the pipe.
    const std::string& Take() {
        if (heldWriteEnd_ >= 0) ::close(heldWriteEnd_);
        heldWriteEnd_ = -1;
        if (reader_.joinable()) reader_.join();
        if (readEnd_ >= 0) ::close(readEnd_);
        readEnd_ = -1;
        return got_;
    }

private:
    int readEnd_ = -1;
    int heldWriteEnd_ = -1;
    std::thread reader_;
    std::string got_;
};

}  // namespace e2e
