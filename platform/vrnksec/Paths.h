#pragma once

#include <string>

namespace vrnksec {

// The root of the account system: VRNKSEC_ROOT, or "/" for the machine's own. Read
// at every call, without copying; for a process whose real user is not root, always "/".
const char* AccountRoot();
bool IsMachineRoot(const std::string& root);
// A path inside the root, from a relative one such as "etc/passwd".
std::string InRoot(const std::string& root, const std::string& relative);

}  // namespace vrnksec
