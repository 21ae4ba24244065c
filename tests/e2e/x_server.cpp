/*
 * Runs an Xvfb process for as long as an object lives and copies the pixels of a display's root
 * window. The constructor forks the server and blocks until its display number arrives through a
 * pipe; the name made from it is what ReadRootWindow takes to connect as an ordinary client.
 */
#include "tests/e2e/x_server.h"

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>

namespace e2e {
namespace {

// Xvfb takes a while to start on a busy machine; it names its display once it listens.
constexpr int kStartDeadlineMs = 120000;

// The deadline applies to each byte awaited, not to the whole number. End of file ends the loop
// too, so a server that exits without naming a display gives an empty string.
std::string ReadDisplayNumber(int fd) {
    std::string number;
    pollfd wait{fd, POLLIN, 0};
    while (::poll(&wait, 1, kStartDeadlineMs) == 1) {
        char c = 0;
        if (::read(fd, &c, 1) != 1 || c == '\n') break;
        number += c;
    }
    return number;
}

}  // namespace

OwnXServer::OwnXServer(int width, int height, const std::string& logFile) {
    int pipeEnds[2];
    if (::pipe(pipeEnds) != 0) return;
    // Made before the fork: the child of a process that may run threads allocates nothing.
    const std::string fd = std::to_string(pipeEnds[1]);
    const std::string screen = std::to_string(width) + "x" + std::to_string(height) + "x24";
    pid_ = ::fork();
    if (pid_ == 0) {
        ::close(pipeEnds[0]);
        const int log = ::open(logFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        if (log >= 0) {
            ::dup2(log, STDOUT_FILENO);
            ::dup2(log, STDERR_FILENO);
        }
        ::execlp("Xvfb", "Xvfb", "-displayfd", fd.c_str(), "-screen", "0", screen.c_str(), "-nolisten", "tcp",
                 static_cast<char*>(nullptr));
        ::_exit(127);
    }
    ::close(pipeEnds[1]);
    // This process has just closed its own write end; otherwise a child that died early would
    // never show as end of file and the read would wait out the deadline.
    const std::string number = pid_ > 0 ? ReadDisplayNumber(pipeEnds[0]) : std::string();
    ::close(pipeEnds[0]);
    if (!number.empty()) name_ = ":" + number;
}

OwnXServer::~OwnXServer() {
    // A failed fork leaves -1 here, and kill with -1 would signal every process this user may
    // signal.
    if (pid_ <= 0) return;
    ::kill(pid_, SIGTERM);
    ::waitpid(pid_, nullptr, 0);
}

RootPicture ReadRootWindow(const std::string& name) {
    RootPicture picture;
    Display* display = XOpenDisplay(name.c_str());
    if (!display) return picture;
    const int screen = DefaultScreen(display);
    picture.width = DisplayWidth(display, screen);
    picture.height = DisplayHeight(display, screen);
    XImage* image = XGetImage(display, RootWindow(display, screen), 0, 0, static_cast<unsigned>(picture.width),
                              static_cast<unsigned>(picture.height), AllPlanes, ZPixmap);
    if (image) {
        picture.pixels.reserve(static_cast<size_t>(picture.width) * picture.height);
        for (int y = 0; y < picture.height; ++y)
            for (int x = 0; x < picture.width; ++x)
                picture.pixels.push_back(static_cast<uint32_t>(XGetPixel(image, x, y)) & 0xFFFFFFu);
        XDestroyImage(image);
    } else {
        // Width and height go back to 0 so that they never promise pixels the empty vector lacks.
        picture.width = picture.height = 0;
    }
    XCloseDisplay(display);
    return picture;
}

}  // namespace e2e
