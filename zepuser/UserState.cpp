/*
 * Reads user records from the registry into UserState values and turns them into Json. A name
 * typed by a person goes through ReadUserState, which first finds the stored spelling by walking
 * ZepUserNames; a name already taken from that list can go straight to ReadStoredUserState, which
 * spares a walk for each user. The functions open their keys for reading only and keep nothing
 * between calls.
 */
#include "zepuser/UserState.h"

#include <vector>

#include "registry/Hive.h"
#include "store/RegKey.h"
#include "store/RegValue.h"
#include "store/RegistryPaths.h"
#include "store/UserRecords.h"

namespace {

// The registry's own limit for a value name, with its NUL.
constexpr DWORD kMaxValueName = 16384;

std::map<std::string, std::string> ReadVariables(const std::string& name) {
    std::map<std::string, std::string> variables;
    RegKey environment;
    // A user without an environment key simply has no variables.
    if (environment.Open(HKEY_LOCAL_MACHINE, UserEnvKeyPath(name.c_str()), KEY_READ) !=
        ERROR_SUCCESS)
        return variables;
    std::vector<char> valueName(kMaxValueName);
    for (DWORD index = 0;; ++index) {
        // Reset on each pass, because RegEnumValueA overwrites it with the length of the name it
        // found; left alone, a short name would make the next longer one fail and end the loop
        // early.
        DWORD length = kMaxValueName;
        if (RegEnumValueA(environment, index, valueName.data(), &length, nullptr, nullptr, nullptr,
                          nullptr) != ERROR_SUCCESS)
            break;
        CString value;
        ReadWholeStringValue(environment, valueName.data(), value);
        variables[valueName.data()] = value.str();
    }
    return variables;
}

}  // namespace

std::optional<UserState> ReadUserState(const std::string& asked) {
    // The database finds a record in any case; the account system knows one spelling.
    return ReadStoredUserState(StoredUserName(asked));
}

std::optional<UserState> ReadStoredUserState(const std::string& name) {
    RegKey record;
    // The name is tested first because it becomes part of the key path.
    if (!IsSafeUserName(name.c_str()) ||
        record.Open(HKEY_LOCAL_MACHINE, UserKeyPath(name.c_str()), KEY_READ) != ERROR_SUCCESS)
        return std::nullopt;
    UserState state;
    state.name = name;
    CString text;
    // Without a HOMEDIR the home stays empty, whereas a missing ENVSAMEAS leaves sameAs unset,
    // which ToJson shows as null.
    if (ReadWholeStringValue(record, "HOMEDIR", text)) state.home = text.str();
    // Any ADMINKEY makes an administrator, whatever it holds.
    state.admin =
        RegQueryValueExA(record, "ADMINKEY", nullptr, nullptr, nullptr, nullptr) == ERROR_SUCCESS;
    if (ReadStringValue(record, "ENVSAMEAS", text)) state.sameAs = text.str();
    state.env = ReadVariables(name);
    return state;
}

std::vector<std::string> ZepUserNames() {
    std::vector<std::string> names;
    RegKey users;
    if (users.Open(HKEY_LOCAL_MACHINE, kUsersPath, KEY_READ) != ERROR_SUCCESS) return names;
    for (DWORD index = 0;; ++index) {
        // A registry key name has at most 255 characters, so this holds the longest with its NUL.
        char name[256];
        DWORD length = sizeof(name);
        if (RegEnumKeyExA(users, index, name, &length, nullptr, nullptr, nullptr, nullptr) !=
            ERROR_SUCCESS)
            break;
        names.emplace_back(name);
    }
    return names;
}

// Both sides are folded before comparing, so "bob" finds a record stored as "Bob" and returns
// "Bob". A name without a record comes back unchanged, and opening its key then fails in
// ReadStoredUserState.
std::string StoredUserName(const std::string& name) {
    const std::string folded = registry::FoldName(name);
    for (const std::string& stored : ZepUserNames()) {
        if (registry::FoldName(stored) == folded) return stored;
    }
    return name;
}

Json UserState::ToJson() const {
    return Json::Object()
        .Set("name", Json::Text(name))
        .Set("home", Json::Text(home))
        .Set("admin", Json::Bool(admin))
        .Set("same_as", sameAs ? Json::Text(*sameAs) : Json::Null())
        .Set("env", Json::FromMap(env));
}

Json ToJson(const std::optional<UserState>& state) {
    return state ? state->ToJson() : Json::Null();
}
