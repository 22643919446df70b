#pragma once

#include <string>
#include <string_view>

namespace vrnksec {

// The settings of a root's etc/login.defs that the library follows.
struct LoginDefs {
    unsigned long uidMin = 1000;
    unsigned long uidMax = 60000;
    unsigned long gidMin = 1000;
    std::string encryptMethod = "SHA512";

    static LoginDefs Read(const std::string& root);
};

// A decimal id: digits only, below 2^32 - 1; false, and number untouched, otherwise.
bool ParseNumber(std::string_view text, unsigned long& number);

}  // namespace vrnksec
