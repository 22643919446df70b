#include "vrnksec/LoginDefs.h"

#include <fstream>
#include <sstream>

#include "vrnksec/Paths.h"

namespace vrnksec {

LoginDefs LoginDefs::Read(const std::string& root) {
    LoginDefs defs;
    std::ifstream in(InRoot(root, "etc/login.defs"));
    std::string line;
    while (std::getline(in, line)) {
        std::istringstream fields(line);
        std::string key, value;
        if (!(fields >> key >> value) || key[0] == '#') continue;
        try {
            if (key == "UID_MIN") defs.uidMin = std::stoul(value);
            if (key == "UID_MAX") defs.uidMax = std::stoul(value);
        } catch (...) {
            // A malformed number keeps the default, as shadow-utils does.
        }
        if (key == "ENCRYPT_METHOD") defs.encryptMethod = value;
    }
    return defs;
}

}  // namespace vrnksec
