#include "VirtualDisplay.h"

#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

#include <cstdlib>

#include "ChildProcess.h"

VirtualDisplay::VirtualDisplay() {
    // A session that brings its own display, with its window manager and screen reader,
    // lends it.
    if (const char* session = std::getenv("ZEP_SESSION_DISPLAY"); session && *session) {
        name_ = session;
        return;
    }
    int ready[2];
    if (pipe2(ready, O_CLOEXEC) != 0) return;
    const std::string fd = std::to_string(ready[1]);
    server_ = std::make_unique<ChildProcess>(
        // -noreset: the root window keeps what a client that has gone put there, as a
        // desktop's display does, which always has its window manager connected.
        std::vector<std::string>{"Xvfb", "-displayfd", fd, "-screen", "0", "1024x768x24",
                                 "-nolisten", "tcp", "-noreset"},
        std::vector<std::string>{"PATH=/usr/bin:/bin"}, -1, -1, ready[1]);
    close(ready[1]);
    // Xvfb writes its display number once it accepts clients.
    std::string number;
    pollfd wait{ready[0], POLLIN, 0};
    char c;
    while (poll(&wait, 1, 10000) > 0 && read(ready[0], &c, 1) == 1 && c != '\n') number += c;
    close(ready[0]);
    if (!number.empty()) name_ = ":" + number;
}

VirtualDisplay::~VirtualDisplay() = default;
