/*
 * Starts from the built-in defaults and lets recognised lines of the file replace them, so a
 * missing file gives the defaults and a repeated number takes its last valid value.
 */
#include "vrnksec/LoginDefs.h"

#include <charconv>
#include <cstdint>
#include <fstream>
#include <sstream>

#include "vrnksec/Paths.h"

namespace vrnksec {

bool ParseNumber(std::string_view text, unsigned long& number) {
    std::uint64_t value = 0;
    // Parsing stops at the first character that is not a digit, so the end check is what refuses
    // "1000x"; 4294967294 passes, 4294967295 does not.
    auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    // An id is 32 bits, and (uid_t)-1 means "none" to the system.
    if (error != std::errc() || end != text.data() + text.size() || text.empty() ||
        value >= 0xFFFFFFFFull)
        return false;
    number = static_cast<unsigned long>(value);
    return true;
}

LoginDefs LoginDefs::Read(const std::string& root) {
    LoginDefs defs;
    std::ifstream in(InRoot(root, "etc/login.defs"));
    std::string line;
    while (std::getline(in, line)) {
        std::istringstream fields(line);
        std::string key, value;
        // A key with no value is skipped, and words after the second are ignored.
        if (!(fields >> key >> value) || key[0] == '#') continue;
        // A malformed number keeps the default, as shadow-utils does.
        if (key == "UID_MIN") ParseNumber(value, defs.uidMin);
        if (key == "UID_MAX") ParseNumber(value, defs.uidMax);
        if (key == "GID_MIN") ParseNumber(value, defs.gidMin);
        if (key == "ENCRYPT_METHOD") defs.encryptMethod = value;
    }
    return defs;
}

}  // namespace vrnksec
