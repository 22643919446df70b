/*
 * Asks sssd over the system bus for its domains, then asks each in turn whether it is online. The
 * first domain that is offline or silent settles the result, so 0 needs a yes from every one.
 * Owning wrappers release the bus, the replies and the errors on each way out.
 */
#include "vrnksec/SssdStatus.h"

#include <systemd/sd-bus.h>

#include <cerrno>
#include <memory>
#include <string>
#include <vector>

namespace vrnksec {
namespace {

constexpr const char* kService = "org.freedesktop.sssd.infopipe";
constexpr const char* kInfoPipe = "/org/freedesktop/sssd/infopipe";
constexpr const char* kInfoPipeInterface = "org.freedesktop.sssd.infopipe";
constexpr const char* kDomainInterface = "org.freedesktop.sssd.infopipe.Domains.Domain";
// A responder that is not running is started by the bus; one that hangs is not waited for.
constexpr uint64_t kCallTimeoutUs = 5'000'000;

struct BusDeleter {
    void operator()(sd_bus* bus) const { sd_bus_flush_close_unref(bus); }
};
struct MessageDeleter {
    void operator()(sd_bus_message* message) const { sd_bus_message_unref(message); }
};
using Bus = std::unique_ptr<sd_bus, BusDeleter>;
using Message = std::unique_ptr<sd_bus_message, MessageDeleter>;

// Must outlive the call that fills it, since the destructor frees what the bus library stored
// there.
class BusError {
public:
    ~BusError() { sd_bus_error_free(&error_); }
    sd_bus_error* get() { return &error_; }

private:
    sd_bus_error error_ = SD_BUS_ERROR_NULL;
};

// Null stands for every failure alike, whether the service is absent, refuses or times out; the
// error's details are dropped.
Message Call(sd_bus* bus, const char* path, const char* interface, const char* method) {
    BusError error;
    sd_bus_message* reply = nullptr;
    if (sd_bus_call_method(bus, kService, path, interface, method, error.get(), &reply, "") < 0)
        return nullptr;
    return Message(reply);
}

bool ListDomains(sd_bus* bus, std::vector<std::string>& domains) {
    Message reply = Call(bus, kInfoPipe, kInfoPipeInterface, "ListDomains");
    if (!reply || sd_bus_message_enter_container(reply.get(), 'a', "o") < 0) return false;
    for (;;) {
        const char* path = nullptr;
        int read = sd_bus_message_read(reply.get(), "o", &path);
        if (read < 0) return false;
        if (read == 0) break;
        // The path points into the reply, so it is copied before the reply is released.
        domains.emplace_back(path);
    }
    return sd_bus_message_exit_container(reply.get()) >= 0;
}

// 1 online, 0 offline, -1 no answer.
int IsOnline(sd_bus* bus, const std::string& domain) {
    Message reply = Call(bus, domain.c_str(), kDomainInterface, "IsOnline");
    // An int and not a bool, because sd-bus writes a whole int for type "b".
    int online = 0;
    if (!reply || sd_bus_message_read(reply.get(), "b", &online) < 0) return -1;
    return online ? 1 : 0;
}

}  // namespace

int SssdDomainsOnline() {
    sd_bus* opened = nullptr;
    if (sd_bus_open_system(&opened) < 0) return ENOTCONN;
    Bus bus(opened);
    // The limit holds for each call, not for the whole question: with three domains, four calls
    // may take up to twenty seconds together.
    sd_bus_set_method_call_timeout(bus.get(), kCallTimeoutUs);
    std::vector<std::string> domains;
    // An empty list has to be caught here, or the loop would pass over it and report everything
    // online.
    if (!ListDomains(bus.get(), domains) || domains.empty()) return ENOTCONN;
    // Order matters when several domains fail: if the first is offline and the second gives no
    // answer, the result is EHOSTDOWN and the second is never asked.
    for (const std::string& domain : domains) {
        switch (IsOnline(bus.get(), domain)) {
            case 1:
                continue;
            case 0:
                return EHOSTDOWN;
            default:
                return ENOTCONN;
        }
    }
    return 0;
}

}  // namespace vrnksec
