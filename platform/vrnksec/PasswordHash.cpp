/*
 * Picks a hash method from the root's login.defs, has libcrypt make a fresh salt for it, and
 * hashes the password in memory. Null or a libcrypt failure gives an empty string; an empty
 * password is still hashed.
 */
#include "vrnksec/PasswordHash.h"

#include <crypt.h>
#include <strings.h>

#include <cstring>
#include <memory>

#include "vrnksec/LoginDefs.h"

namespace vrnksec {
namespace {

const char* PrefixFor(const std::string& method) {
    if (strcasecmp(method.c_str(), "YESCRYPT") == 0) return "$y$";
    if (strcasecmp(method.c_str(), "SHA256") == 0) return "$5$";
    if (strcasecmp(method.c_str(), "MD5") == 0) return "$1$";
    if (strcasecmp(method.c_str(), "SHA512") == 0) return "$6$";
    // An unknown or unset method falls back to the library's preferred one.
    return crypt_preferred_method();
}

}  // namespace

std::string HashPassword(const char* password, const std::string& root) {
    if (!password) return {};
    char setting[CRYPT_GENSALT_OUTPUT_SIZE];
    const char* prefix = PrefixFor(LoginDefs::Read(root).encryptMethod);
    // A count of 0 takes the method's default cost, and null random bytes make the library draw
    // its own.
    if (!crypt_gensalt_rn(prefix, 0, nullptr, 0, setting, sizeof(setting))) return {};
    auto data = std::make_unique<crypt_data>();
    std::memset(data.get(), 0, sizeof(crypt_data));
    const char* hash = crypt_rn(password, setting, data.get(), sizeof(crypt_data));
    // Failure may come as a string starting with '*', which must not pass for a hash. The result
    // is copied before the wipe because the hash lies inside the work area.
    std::string result = hash && hash[0] != '*' ? hash : "";
    // The work area held the password.
    explicit_bzero(data.get(), sizeof(crypt_data));
    return result;
}

}  // namespace vrnksec
