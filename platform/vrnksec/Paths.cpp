#include "vrnksec/Paths.h"

#include <unistd.h>

#include <cstdlib>

namespace vrnksec {

const char* AccountRoot() {
    // Another root is for sandboxes and tests, which run as root. Anyone else gets the
    // machine's own: a root of their making could say there is no account system here,
    // and so spare them the administrator check.
    static const bool realRoot = getuid() == 0;
    const char* root = realRoot ? secure_getenv("VRNKSEC_ROOT") : nullptr;
    return root && *root ? root : "/";
}

bool IsMachineRoot(const std::string& root) {
    return root.find_first_not_of('/') == std::string::npos;
}

std::string InRoot(const std::string& root, const std::string& relative) {
    std::string base = root;
    while (base.size() > 1 && base.back() == '/') base.pop_back();
    return base == "/" ? "/" + relative : base + "/" + relative;
}

}  // namespace vrnksec
