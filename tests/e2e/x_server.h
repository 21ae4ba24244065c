#pragma once
// A virtual X display of the test's own, with no window manager on it, and the picture its
// root window shows: what a player on a bare X session sees, read from the server itself.
#include <sys/types.h>

#include <cstdint>
#include <string>
#include <vector>

namespace e2e {

class OwnXServer {
public:
    // Starts Xvfb on a display number it finds free, its messages into `logFile`.
    OwnXServer(int width, int height, const std::string& logFile);
    ~OwnXServer();
    OwnXServer(const OwnXServer&) = delete;
    OwnXServer& operator=(const OwnXServer&) = delete;

    bool Running() const { return !name_.empty(); }
    const std::string& Name() const { return name_; }  // ":N"

private:
    pid_t pid_ = -1;
    std::string name_;
};

// The root window's pixels as 0xRRGGBB, top row first; empty when the display does not open.
struct RootPicture {
    int width = 0;
    int height = 0;
    std::vector<uint32_t> pixels;
    uint32_t At(int x, int y) const { return pixels[static_cast<size_t>(y) * width + x]; }
};
RootPicture ReadRootWindow(const std::string& display);

}  // namespace e2e
