#include "vrnksec/Paths.h"

#include <cstdlib>

namespace vrnksec {

const char* AccountRoot() {
    const char* root = std::getenv("VRNKSEC_ROOT");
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
