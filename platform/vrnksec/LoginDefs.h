#pragma once

#include <string>

namespace vrnksec {

// The settings of a root's etc/login.defs that the library follows.
struct LoginDefs {
    unsigned long uidMin = 1000;
    unsigned long uidMax = 60000;
    std::string encryptMethod = "SHA512";

    static LoginDefs Read(const std::string& root);
};

}  // namespace vrnksec
