#include "framework/face/AfxWinMain.h"

#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <QApplication>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>

#include "framework/accessibility/AccessibilityBus.h"
#include "framework/face/CWinApp.h"

namespace {

const char* Setting(const char* name) {
    const char* value = std::getenv(name);
    return value && *value ? value : nullptr;
}

// Whether a local X display's socket takes a connection; a remote one is left to the
// toolkit to try.
bool LocalDisplayAnswers(const std::string& display) {
    if (display.empty() || display[0] != ':') return true;
    const std::string number = display.substr(1, display.find('.') - 1);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    const std::string path = "/tmp/.X11-unix/X" + number;
    if (path.size() >= sizeof(address.sun_path)) return true;
    std::memcpy(address.sun_path, path.c_str(), path.size() + 1);
    int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) return true;
    const bool answers =
        connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof(address)) == 0;
    close(fd);
    return answers;
}

// The toolkit ends the process with an abort when it finds no display; this says
// instead what to set. Empty when a display is there (or another platform was chosen).
std::string NoDisplayReason() {
    const char* platform = Setting("QT_QPA_PLATFORM");
    if (platform && std::strncmp(platform, "xcb", 3) != 0) return {};
    if (Setting("WAYLAND_DISPLAY") && !platform) return {};
    const char* display = Setting("DISPLAY");
    if (!display) return "DISPLAY is not set";
    if (!LocalDisplayAnswers(display)) return std::string("nothing answers on DISPLAY=") + display;
    return {};
}

}  // namespace

int AfxWinMain(int argc, char** argv, std::unique_ptr<CWinApp> (*createApp)(),
               const char* version) {
    if (std::string why = NoDisplayReason(); !why.empty()) {
        std::fprintf(stderr,
                     "%s: there is no display to show its windows on (%s).\n"
                     "Start it from the desktop, or set DISPLAY to the X display to use "
                     "(for example DISPLAY=:0), with XAUTHORITY if that display needs it.\n",
                     argc > 0 ? argv[0] : "zepadmin", why.c_str());
        return 1;
    }
    FindAccessibilityBus();
    QApplication toolkit(argc, argv);
    AnnounceOnAccessibilityBus();
    QApplication::setApplicationName("zepadmin");
    QApplication::setApplicationVersion(version);
    std::unique_ptr<CWinApp> app = createApp();
    // There is no message loop of its own: the program ends when InitInstance returns.
    app->InitInstance();
    app.reset();
    return 0;
}
