#pragma once

#include <string>

namespace vrnksec {

// Hashes a password in the process with the method a root's login.defs names;
// empty on failure.
std::string HashPassword(const char* password, const std::string& root);

}  // namespace vrnksec
