// Seeds the sandbox that ./run starts the program on: of the accounts that the
// account root (VRNKSEC_ROOT) already holds, makes some ZEP users in the hive
// (ZEPADMIN_HIVE), one of them the template of another.

#include <cstdio>
#include <cstring>
#include <string>

#include "registry/WinReg.h"
#include "seclib/VRNKSec.h"

namespace {

struct ZepUser {
    const char* name;
    // Null, or the name of another entry in the table. main writes it as ENVSAMEAS, so bwayne's
    // record names jdoe.
    const char* sameAs;
};

const ZepUser kZepUsers[] = {
    {"jdoe", nullptr}, {"asmith", nullptr}, {"bwayne", "jdoe"}, {"cjones", nullptr}};

// RegCreateKeyExA opens the key if it exists and creates it if not, so callers need not create
// path first. An existing value of that name is overwritten.
bool SetString(const std::string& path, const char* name, const char* text) {
    HKEY key = nullptr;
    if (RegCreateKeyExA(HKEY_LOCAL_MACHINE, path.c_str(), 0, nullptr, 0, KEY_WRITE, nullptr, &key,
                        nullptr) != ERROR_SUCCESS)
        return false;
    // REG_SZ data counts its closing NUL, hence the + 1: "jdoe" is stored as 5 bytes.
    LONG code = RegSetValueExA(key, name, 0, REG_SZ, reinterpret_cast<const BYTE*>(text),
                               static_cast<DWORD>(std::strlen(text) + 1));
    RegCloseKey(key);
    return code == ERROR_SUCCESS;
}

bool CreateKey(const std::string& path) {
    HKEY key = nullptr;
    if (RegCreateKeyExA(HKEY_LOCAL_MACHINE, path.c_str(), 0, nullptr, 0, KEY_WRITE, nullptr, &key,
                        nullptr) != ERROR_SUCCESS)
        return false;
    RegCloseKey(key);
    return true;
}

}  // namespace

int main() {
    const std::string root = "Software\\Quillmar\\ZEP\\2.0";
    const std::string users = root + "\\USERS";
    bool ok = CreateKey(root + "\\Environment") && CreateKey(users) &&
              SetString(root + "\\Environment", "ZEPNTREGPASSWORD", "N");
    // The call stands before && ok, so the group is still created after an earlier failure, while
    // ok stays false.
    if (!GroupExists("ZEP_USERS")) ok = CreateGroup("ZEP_USERS", "Users of ZEP") && ok;
    for (const ZepUser& person : kZepUsers) {
        std::string home = std::string("/home/") + person.name;
        std::string record = users + "\\" + person.name;
        // Within one user the chain stops at the first step that fails. With ok placed last, a
        // failure for one user doesn't keep the next from being tried, yet it still reaches the
        // exit code.
        ok = UserExists(person.name) && AddUserToGroup(person.name, "ZEP_USERS") &&
             CreateKey(record + "\\Environment") && SetString(record, "HOMEDIR", home.c_str()) &&
             ok;
        ok = SetString(record + "\\Environment", "ZEP_LANG", "en") && ok;
        if (person.sameAs) ok = SetString(record, "ENVSAMEAS", person.sameAs) && ok;
    }
    if (!ok) std::fprintf(stderr, "seeding the sandbox failed\n");
    return ok ? 0 : 1;
}
