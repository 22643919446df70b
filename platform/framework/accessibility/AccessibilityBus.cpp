#include "framework/accessibility/AccessibilityBus.h"

#include <QtGui/private/qguiapplication_p.h>
#include <qpa/qplatformaccessibility.h>
#include <qpa/qplatformintegration.h>
#include <sys/stat.h>
#include <unistd.h>
#include <xcb/xcb.h>

#include <QGuiApplication>
#include <QMetaObject>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <optional>
#include <regex>
#include <string>

#include "framework/widgets/UiLog.h"

namespace {

// What FindAccessibilityBus did, for the log once there is one.
std::string g_found;

bool IsSet(const char* name) {
    const char* value = std::getenv(name);
    return value && *value;
}

std::optional<std::string> RootWindowString(const char* name) {
    std::unique_ptr<xcb_connection_t, decltype(&xcb_disconnect)> x(xcb_connect(nullptr, nullptr),
                                                                   &xcb_disconnect);
    if (xcb_connection_has_error(x.get())) return std::nullopt;
    const xcb_setup_t* setup = xcb_get_setup(x.get());
    const xcb_screen_t* screen = xcb_setup_roots_iterator(setup).data;
    std::unique_ptr<xcb_intern_atom_reply_t, decltype(&std::free)> atom(
        xcb_intern_atom_reply(x.get(), xcb_intern_atom(x.get(), 1, std::strlen(name), name),
                              nullptr),
        &std::free);
    if (!screen || !atom || atom->atom == XCB_ATOM_NONE) return std::nullopt;
    std::unique_ptr<xcb_get_property_reply_t, decltype(&std::free)> property(
        xcb_get_property_reply(
            x.get(),
            xcb_get_property(x.get(), 0, screen->root, atom->atom, XCB_ATOM_STRING, 0, 1024),
            nullptr),
        &std::free);
    if (!property || property->format != 8) return std::nullopt;
    return std::string(static_cast<const char*>(xcb_get_property_value(property.get())),
                       xcb_get_property_value_length(property.get()));
}

// Any X client may write the root window, and a bus address can name more than a
// socket (a program to run, a host far away): only "unix:path=" to a socket owned by
// the person who started the program (pkexec tells who) is taken.
bool Acceptable(const std::string& address, std::string& why) {
    static const std::regex kForm("unix:path=(/[A-Za-z0-9_./-]+)(,guid=[0-9a-f]{32})?");
    std::smatch match;
    if (!std::regex_match(address, match, kForm)) {
        why = "not a local socket address";
        return false;
    }
    const std::string path = match[1];
    struct stat socketInfo {};
    if (lstat(path.c_str(), &socketInfo) != 0 || !S_ISSOCK(socketInfo.st_mode)) {
        why = "no socket at " + path;
        return false;
    }
    uid_t person = getuid();
    if (const char* starter = std::getenv("PKEXEC_UID"); starter && *starter)
        person = static_cast<uid_t>(std::strtoul(starter, nullptr, 10));
    if (socketInfo.st_uid != person) {
        why = path + " belongs to another user";
        return false;
    }
    return true;
}

}  // namespace

void FindAccessibilityBus() {
    // The toolkit's GTK theme, which a GNOME desktop picks, would load GTK's own bridge,
    // which registers the program as an empty GTK application in place of the toolkit's.
    setenv("NO_AT_BRIDGE", "1", 0);
    if (IsSet("AT_SPI_BUS_ADDRESS") || IsSet("DBUS_SESSION_BUS_ADDRESS") || !IsSet("DISPLAY") ||
        IsSet("WAYLAND_DISPLAY"))
        return;
    std::optional<std::string> address = RootWindowString("AT_SPI_BUS");
    if (!address) return;
    std::string why;
    if (!Acceptable(*address, why)) {
        g_found = "accessibility bus on the root window refused: " + why;
        return;
    }
    setenv("AT_SPI_BUS_ADDRESS", address->c_str(), 1);
    g_found = "accessibility bus from the root window: " + *address;
}

void AnnounceOnAccessibilityBus() {
    if (!g_found.empty()) qCInfo(lcUi).noquote() << QString::fromStdString(g_found);
    if (!IsSet("AT_SPI_BUS_ADDRESS")) return;
    // Given a bus, the toolkit connects to it but raises its "enabled" signal before
    // anything listens to it; raised again, it registers the program.
    QPlatformIntegration* integration = QGuiApplicationPrivate::platformIntegration();
    auto* bridge = dynamic_cast<QObject*>(integration ? integration->accessibility() : nullptr);
    if (!bridge || !QMetaObject::invokeMethod(bridge, "enabledChanged", Qt::QueuedConnection,
                                              Q_ARG(bool, true)))
        qCInfo(lcUi) << "the accessibility bridge could not be enabled";
}
