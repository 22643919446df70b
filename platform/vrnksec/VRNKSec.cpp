// The security library on the Linux account system.

#include "seclib/VRNKSec.h"

#include <fcntl.h>
#include <unistd.h>

#include <cstring>
#include <string>
#include <vector>

#include "vrnksec/AccountCache.h"
#include "vrnksec/CommandRunner.h"
#include "vrnksec/KeyValueFile.h"
#include "vrnksec/NameRules.h"
#include "vrnksec/PasswordHash.h"
#include "vrnksec/Paths.h"

using namespace vrnksec;

namespace {

// How the last enumeration ended.
std::int32_t g_enumError = 0;
constexpr std::int32_t kErrorMoreData = 234;
constexpr std::int32_t kErrorCantRead = 1012;
constexpr std::int32_t kErrorInvalidName = 1315;

AccountCache* Accounts(const std::string& root) {
    AccountCache& cache = AccountCache::Instance();
    return cache.Refresh(root) ? &cache : nullptr;
}

// Runs a tool that changes the account system; what the cache holds is then old.
int RunTool(const std::vector<std::string>& argv, const std::string& input = {}) {
    int status = CommandRunner::Run(argv, input);
    AccountCache::Instance().Invalidate();
    return status;
}

// The options that point a shadow-utils tool at the account root.
std::vector<std::string> Command(const std::string& tool, const std::string& root) {
    std::vector<std::string> argv = {ToolPath(tool)};
    if (!IsMachineRoot(root)) argv.push_back("--prefix=" + root);
    return argv;
}

bool CopyOut(const std::string& text, char* buffer, std::int32_t size) {
    if (!buffer || size <= 0 || text.size() >= static_cast<size_t>(size)) return false;
    std::memcpy(buffer, text.c_str(), text.size() + 1);
    return true;
}

// The comment field's first part; the rest (room, telephones, other) is not the name.
std::string FullNameOf(const Account& account) {
    return account.gecos.substr(0, account.gecos.find(','));
}

KeyValueFile StateFile(const std::string& root) {
    return KeyValueFile(InRoot(root, "var/lib/vrnksec/state"));
}

std::string ConfigValue(const std::string& key) {
    KeyValueFile config(InRoot(AccountRoot(), "etc/vrnksec.conf"));
    config.Load();
    return config.Get(key);
}

// The account and the group, both found in the root's account system.
struct Membership {
    AccountCache* accounts = nullptr;
    const Account* account = nullptr;
    const Group* group = nullptr;
};

bool FindMembership(const std::string& root, const char* user, const char* group, Membership& m) {
    if (!IsValidAccountName(user) || !IsValidAccountName(group)) return false;
    m.accounts = Accounts(root);
    m.account = m.accounts ? m.accounts->FindAccount(user) : nullptr;
    m.group = m.accounts ? m.accounts->FindGroup(group) : nullptr;
    return m.account && m.group;
}

bool IsYes(const std::string& value) {
    return value == "yes" || value == "1" || value == "true";
}

bool UpdateState(const std::string& key, const std::string& value) {
    KeyValueFile state = StateFile(AccountRoot());
    if (!state.Load()) return false;
    if (value.empty())
        state.Erase(key);
    else if (!state.Set(key, value))
        return false;
    return state.Save();
}

}  // namespace

extern "C" {

std::int32_t IsWin95(void) {
    return ConfigValue("platform") == "95" ? 1 : 0;
}

std::int32_t IsDomainController(void) {
    return IsYes(ConfigValue("domain_controller")) ? 1 : 0;
}

std::int32_t InitSecurity(void) {
    KeyValueFile config(InRoot(AccountRoot(), "etc/vrnksec.conf"));
    return config.Load() ? 1 : 0;
}

std::int32_t IsAdministrator(void) {
    return geteuid() == 0 && access(InRoot(AccountRoot(), "etc/passwd").c_str(), W_OK) == 0 ? 1 : 0;
}

std::int32_t UserExists(const char* user) {
    if (!IsValidAccountName(user)) return 0;
    AccountCache* accounts = Accounts(AccountRoot());
    return accounts && accounts->FindAccount(user) ? 1 : 0;
}

std::int32_t GroupExists(const char* group) {
    if (!IsValidAccountName(group)) return 0;
    AccountCache* accounts = Accounts(AccountRoot());
    return accounts && accounts->FindGroup(group) ? 1 : 0;
}

std::int32_t AddNtUser(const char* user, const char* password, const char* description,
                       const char* homeDir) {
    std::string root = AccountRoot();
    if (!IsValidAccountName(user) || !IsValidGecosField(description) || !IsValidHomeDir(homeDir))
        return 0;
    // Records match names without regard to case: such a twin could never be a ZEP user.
    AccountCache* accounts = Accounts(root);
    if (!accounts || accounts->FindAccountIgnoringCase(user)) return 0;
    std::string hash;
    if (password && *password) {
        hash = HashPassword(password, root);
        if (hash.empty()) return 0;
    }
    // The home directory is recorded, not made: the administrator decides that elsewhere.
    // Text from outside travels inside its option, never as an argument of its own that
    // the tools could read as an option.
    std::vector<std::string> add = Command("useradd", root);
    add.push_back("--no-create-home");
    if (homeDir && *homeDir) add.push_back(std::string("--home-dir=") + homeDir);
    // The description is the comment field's last part; the full name, its first, stays empty.
    if (description && *description) add.push_back(std::string("--comment=,,,,") + description);
    add.insert(add.end(), {"--", user});
    if (RunTool(add) != 0) return 0;
    // Without a password the account stays locked, as useradd leaves it.
    if (hash.empty()) return 1;
    std::vector<std::string> setPassword = {ToolPath("chpasswd"), "--encrypted"};
    if (!IsMachineRoot(root)) setPassword.push_back("--root=" + root);
    if (RunTool(setPassword, std::string(user) + ":" + hash + "\n") == 0) return 1;
    // Leave nothing half-made behind; if that fails too, nothing is reported as created.
    std::vector<std::string> remove = Command("userdel", root);
    remove.insert(remove.end(), {"--", user});
    RunTool(remove);
    return 0;
}

std::int32_t CreateGroup(const char* group, const char* comment) {
    std::string root = AccountRoot();
    if (!IsValidAccountName(group) || GroupExists(group)) return 0;
    std::vector<std::string> add = Command("groupadd", root);
    add.insert(add.end(), {"--", group});
    if (RunTool(add) != 0) return 0;
    // Groups carry no comment on this platform; the library keeps it.
    if (comment && *comment) UpdateState(std::string("comment.") + group, comment);
    return 1;
}

std::int32_t AddUserToGroup(const char* user, const char* group) {
    std::string root = AccountRoot();
    Membership m;
    if (!FindMembership(root, user, group, m)) return 0;
    if (m.accounts->IsMember(*m.account, *m.group)) return 1;
    std::vector<std::string> modify = Command("usermod", root);
    modify.insert(modify.end(), {"-a", "-G", group, "--", user});
    return RunTool(modify) == 0 ? 1 : 0;
}

std::int32_t RemoveUserFromGroup(const char* user, const char* group) {
    std::string root = AccountRoot();
    Membership m;
    if (!FindMembership(root, user, group, m)) return 0;
    // A primary group cannot be left this way.
    if (m.account->gid == m.group->gid) return 0;
    if (!m.group->members.count(user)) return 1;
    std::vector<std::string> modify = Command("usermod", root);
    modify.insert(modify.end(), {"-r", "-G", group, "--", user});
    return RunTool(modify) == 0 ? 1 : 0;
}

std::int32_t IsUserInGroup(const char* user, const char* group) {
    if (!IsValidAccountName(user) || !IsValidAccountName(group)) return 0;
    AccountCache* accounts = Accounts(AccountRoot());
    if (!accounts) return -1;
    const Account* account = accounts->FindAccount(user);
    const Group* found = accounts->FindGroup(group);
    return account && found && accounts->IsMember(*account, *found) ? 1 : 0;
}

std::int32_t GetUserHomeDir(const char* user, char* buffer, std::int32_t size) {
    if (!IsValidAccountName(user)) return 0;
    AccountCache* accounts = Accounts(AccountRoot());
    const Account* account = accounts ? accounts->FindAccount(user) : nullptr;
    return account && CopyOut(account->home, buffer, size) ? 1 : 0;
}

std::int32_t GetUserFullName(const char* user, char* buffer, std::int32_t size) {
    if (!IsValidAccountName(user)) return 0;
    AccountCache* accounts = Accounts(AccountRoot());
    const Account* account = accounts ? accounts->FindAccount(user) : nullptr;
    return account && CopyOut(FullNameOf(*account), buffer, size) ? 1 : 0;
}

std::int32_t EnumUsersNotInGroup(const char* group, std::uint32_t* resume, char* name,
                                 std::int32_t nameSize, char* fullName, std::int32_t fullNameSize) {
    g_enumError = 0;
    if (!resume || !IsValidAccountName(group)) {
        g_enumError = kErrorInvalidName;
        return 0;
    }
    AccountCache* accounts = Accounts(AccountRoot());
    if (!accounts) {
        g_enumError = kErrorCantRead;
        return 0;
    }
    const Group* found = accounts->FindGroup(group);
    const auto& regular = accounts->RegularAccounts();
    for (std::uint32_t i = *resume; i < regular.size(); ++i) {
        const Account& account = *regular[i];
        if (found && accounts->IsMember(account, *found)) continue;
        if (!CopyOut(account.name, name, nameSize) ||
            !CopyOut(FullNameOf(account), fullName, fullNameSize)) {
            g_enumError = kErrorMoreData;
            return 0;
        }
        *resume = i + 1;
        return 1;
    }
    *resume = static_cast<std::uint32_t>(regular.size());
    return 0;
}

std::int32_t IsSystemAccount(const char* user) {
    if (!IsValidAccountName(user)) return 0;
    AccountCache* accounts = Accounts(AccountRoot());
    const Account* account = accounts ? accounts->FindAccount(user) : nullptr;
    return account && accounts->IsSystem(*account) ? 1 : 0;
}

std::int32_t SetHomeDirOwner(const char* user, const char* directory) {
    if (!IsValidAccountName(user) || !directory || directory[0] != '/') return 0;
    AccountCache* accounts = Accounts(AccountRoot());
    const Account* account = accounts ? accounts->FindAccount(user) : nullptr;
    if (!account || accounts->IsSystem(*account)) return 0;
    int fd = open(directory, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) return 0;
    bool given = fchown(fd, account->uid, account->gid) == 0;
    close(fd);
    return given ? 1 : 0;
}

std::int32_t GetEnumError(void) {
    return g_enumError;
}

std::int32_t GrantGroupRights(const char* group, std::int32_t count, const char* const* rights) {
    if (!IsValidAccountName(group) || count < 0 || (count > 0 && !rights) || !GroupExists(group))
        return 0;
    std::string list;
    for (std::int32_t i = 0; i < count && rights[i]; ++i) {
        if (!IsValidAccountName(rights[i])) return 0;
        list += (list.empty() ? "" : ",") + std::string(rights[i]);
    }
    return UpdateState(std::string("rights.") + group, list) ? 1 : 0;
}

std::int32_t SetAuthDomain(const char* domain) {
    if (domain && !IsValidStateText(domain)) return 0;
    return UpdateState("domain", domain ? domain : "") ? 1 : 0;
}

}  // extern "C"
