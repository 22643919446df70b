// The security library on the Linux account system.

#include "seclib/VRNKSec.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <fstream>
#include <string>
#include <string_view>
#include <vector>

#include "vrnksec/AccountCache.h"
#include "vrnksec/AccountWalk.h"
#include "vrnksec/CommandRunner.h"
#include "vrnksec/KeyValueFile.h"
#include "vrnksec/NameRules.h"
#include "vrnksec/NssSources.h"
#include "vrnksec/PasswordHash.h"
#include "vrnksec/Paths.h"

using namespace vrnksec;

namespace {

// How the last enumeration ended.
std::int32_t g_enumError = 0;
// Why the last question about an account or group got no answer; 0 when it got one.
std::int32_t g_lookupError = 0;
// Why the last membership change was refused although both were found.
std::int32_t g_membershipRefusal = 0;
// Asked only to answer: nothing is written, to the account system or to the state.
bool g_queryOnly = false;
// The enumeration under way.
AccountWalk g_walk;
// The mark of a group this library is making: groupadd may succeed and the process
// end before the group's number is written down.
constexpr const char* kMarkPending = "pending";
constexpr std::int32_t kErrorMoreData = 234;
constexpr std::int32_t kErrorCantRead = 1012;
constexpr std::int32_t kErrorInvalidName = 1315;

// No exception crosses into the program, whatever the library meets: the
// operation then fails with its failure result.
template <class Body>
std::int32_t Guard(std::int32_t onFailure, Body body) noexcept {
    try {
        return body();
    } catch (...) {
        return onFailure;
    }
}

AccountCache* Accounts(const char* root) {
    AccountCache& cache = AccountCache::Instance();
    return cache.Refresh(root) ? &cache : nullptr;
}

// Begins a walk of the accounts outside group as the account system is now; false,
// with the enumeration's error set, when it cannot.
bool BeginWalk(const char* group) {
    g_walk.End();
    if (!IsValidAccountName(group)) {
        g_enumError = kErrorInvalidName;
        return false;
    }
    AccountCache* accounts = Accounts(AccountRoot());
    if (!accounts) {
        g_enumError = kErrorCantRead;
        return false;
    }
    // A group that does not exist has no members; one that could not be asked about
    // would make every member look like an outsider.
    GroupRef found;
    if (accounts->FindGroup(group, found) == Lookup::Failed) {
        g_enumError = kErrorCantRead;
        return false;
    }
    g_walk.Begin(group, accounts->KeptRegularAccounts(), std::move(found));
    return true;
}

// Runs a tool that changes the account system; what the cache holds is then old.
// The programs with which the tools flush the machine's caches of accounts.
const std::vector<std::string> kMachineCacheFlushers = {"/usr/sbin/sss_cache", "/usr/sbin/nscd"};

int RunTool(const std::vector<std::string>& argv, const std::string& input = {}) {
    if (g_queryOnly) return -1;
    // Another root's files change nothing the machine's caches hold.
    const bool machine = IsMachineRoot(AccountRoot());
    int status = CommandRunner::Run(argv, input,
                                    machine ? std::vector<std::string>{} : kMachineCacheFlushers);
    AccountCache::Instance().Invalidate();
    return status;
}

// The options that point a shadow-utils tool at the account root. Every option that
// carries text is one argument: the tools look for their root options in all of them.
std::vector<std::string> Command(const std::string& tool, const std::string& root) {
    std::vector<std::string> argv = {ToolPath(tool)};
    if (!IsMachineRoot(root)) argv.push_back("--prefix=" + root);
    return argv;
}

bool CopyOut(std::string_view text, char* buffer, std::int32_t size) {
    if (!buffer || size <= 0 || text.size() >= static_cast<size_t>(size)) return false;
    std::memcpy(buffer, text.data(), text.size());
    buffer[text.size()] = '\0';
    return true;
}

// As much of the text as fits, cut before a UTF-8 character that would not fit whole.
void CopyOutCut(std::string_view text, char* buffer, std::int32_t size) {
    size_t length = std::min(text.size(), static_cast<size_t>(size - 1));
    if (length < text.size())
        while (length > 0 && (static_cast<unsigned char>(text[length]) & 0xC0) == 0x80) --length;
    std::memcpy(buffer, text.data(), length);
    buffer[length] = '\0';
}

// The comment field's first part; the rest (room, telephones, other) is not the name.
std::string_view FullNameOf(const Account& account) {
    return std::string_view(account.gecos).substr(0, account.gecos.find(','));
}

KeyValueFile StateFile(const std::string& root) {
    return KeyValueFile(InRoot(root, "var/lib/vrnksec/state"));
}

std::string ConfigValue(const std::string& key) {
    KeyValueFile config(InRoot(AccountRoot(), "etc/vrnksec.conf"));
    config.Load();
    return config.Get(key);
}

// Keeps why a lookup got no answer, for GetLookupError.
Lookup Noted(Lookup found, const AccountCache* accounts) {
    g_lookupError = found != Lookup::Failed ? 0 : accounts ? accounts->LastError() : EIO;
    return found;
}

// An account by name, when the names are valid and the account system answers.
Lookup FindAccount(const char* user, AccountCache*& accounts, AccountRef& account) {
    account.reset();
    g_lookupError = 0;
    if (!IsValidAccountName(user)) return Lookup::Missing;
    accounts = Accounts(AccountRoot());
    return Noted(accounts ? accounts->FindAccount(user, account) : Lookup::Failed, accounts);
}

// A group of a valid name, in the account system this call has already reached and
// has changed nothing in since.
Lookup FindValidGroupIn(AccountCache* accounts, const char* group, GroupRef& entry) {
    entry.reset();
    return Noted(accounts->FindGroup(group, entry), accounts);
}

Lookup FindGroup(const char* group, AccountCache*& accounts, GroupRef& entry) {
    entry.reset();
    g_lookupError = 0;
    if (!IsValidAccountName(group)) return Lookup::Missing;
    accounts = Accounts(AccountRoot());
    return accounts ? FindValidGroupIn(accounts, group, entry) : Noted(Lookup::Failed, nullptr);
}

// The account and the group, both found in the root's account system, and both
// such that this library may change the membership: system accounts and groups
// are the machine's own.
struct Membership {
    AccountCache* accounts = nullptr;
    AccountRef account;
    GroupRef group;
};

std::string MarkKey(const std::string& group) {
    return "made." + group;
}

// Whether root's own group file defines the group: one that only a directory defines
// is changed there, by whoever keeps the directory.
bool DefinedLocally(const std::string& group) {
    std::ifstream groups(InRoot(AccountRoot(), "etc/group"));
    const std::string start = group + ":";
    for (std::string line; std::getline(groups, line);)
        if (line.rfind(start, 0) == 0) return true;
    return false;
}

// A mark that names no number yet: one of an earlier version ("yes"), or one left
// pending by a start that ended between groupadd and writing the number. The group of
// that name, a system group of the root's own files, is the one that was made; the
// number it is completed with, or empty.
std::string CompletedMark(const std::string& key, const std::string& mark) {
    if (key.rfind("made.", 0) != 0 || (mark != "yes" && mark != kMarkPending)) return {};
    const std::string name = key.substr(5);
    AccountCache* accounts = nullptr;
    GroupRef group;
    if (!IsValidAccountName(name.c_str()) ||
        FindGroup(name.c_str(), accounts, group) != Lookup::Found || !accounts->IsSystem(*group) ||
        !DefinedLocally(name))
        return {};
    return std::to_string(group->gid);
}

// A system group this library made (the ZEP group is one): its own to change, unlike
// the machine's. The mark names the group's number, so that another group of the
// same name made later is not taken for it. Asked only to answer, a mark the start
// would have completed counts as completed.
bool MadeHere(const Group& group) {
    KeyValueFile state = StateFile(AccountRoot());
    if (!state.Load()) return false;
    const std::string key = MarkKey(group.name), number = std::to_string(group.gid);
    const std::string mark = state.Get(key);
    return mark == number || (g_queryOnly && CompletedMark(key, mark) == number);
}

void CompleteMarks() {
    if (g_queryOnly) return;
    KeyValueFile state = StateFile(AccountRoot());
    if (!state.Load()) return;
    bool completed = false;
    for (const auto& [key, mark] : state.Entries()) {
        const std::string number = CompletedMark(key, mark);
        if (!number.empty()) completed = state.Set(key, number) || completed;
    }
    if (completed) state.Save();
}

// Both found, and the account one whose memberships this library may change.
bool FindMembership(const char* user, const char* group, Membership& m) {
    g_membershipRefusal = 0;
    return FindAccount(user, m.accounts, m.account) == Lookup::Found &&
           FindGroup(group, m.accounts, m.group) == Lookup::Found &&
           !m.accounts->IsSystem(*m.account);
}

// The group is one this library may change here; GetMembershipRefusal says why not.
bool MayChangeMembers(const Membership& m) {
    if (!DefinedLocally(m.group->name))
        g_membershipRefusal = kMembershipRefusedGroupInDirectory;
    else if (m.accounts->IsSystem(*m.group) && !MadeHere(*m.group))
        g_membershipRefusal = kMembershipRefusedSystemGroup;
    return g_membershipRefusal == 0;
}

// Joins or leaves a group; usermod takes an account from a directory as well.
int ChangeMembership(const Membership& m, bool join) {
    std::vector<std::string> modify = Command("usermod", AccountRoot());
    modify.insert(modify.end(), {join ? "--append" : "--remove", "--groups=" + m.group->name, "--",
                                 m.account->name});
    return RunTool(modify);
}

// An account surely gone leaves its name on the group's line, where no account tool
// that looks the name up can take it off: gpasswd edits the line as it stands.
int ForgetGoneMember(const char* user, const char* group) {
    AccountCache* accounts = nullptr;
    AccountRef account;
    if (FindAccount(user, accounts, account) != Lookup::Missing) return 0;
    GroupRef entry;
    if (FindGroup(group, accounts, entry) != Lookup::Found) return 0;
    if (!entry->HasMember(user)) return 1;
    Membership m{accounts, nullptr, entry};
    if (!MayChangeMembers(m)) return 0;
    const std::string root = AccountRoot();
    std::vector<std::string> forget = {ToolPath("gpasswd")};
    if (!IsMachineRoot(root)) forget.push_back("--root=" + root);
    forget.insert(forget.end(), {"--delete", user, "--", entry->name});
    return RunTool(forget) == 0 ? 1 : 0;
}

bool IsYes(const std::string& value) {
    return value == "yes" || value == "1" || value == "true";
}

bool UpdateState(const std::string& key, const std::string& value) {
    if (g_queryOnly) return false;
    KeyValueFile state = StateFile(AccountRoot());
    if (!state.Load()) return false;
    // Every start grants the group's right again: what the state says already is not
    // written, and waited for on the disk, once more.
    if (value.empty() ? !state.Has(key) : state.Get(key) == value) return true;
    if (value.empty())
        state.Erase(key);
    else if (!state.Set(key, value))
        return false;
    return state.Save();
}

// Creates the account; on a half-made one, takes it back. False when it is not there
// whole, also when the taking back failed.
bool CreateAccount(const char* user, const std::string& hash, const char* description,
                   const char* homeDir, const std::string& root) {
    // The home directory is recorded, not made: the administrator decides that elsewhere.
    std::vector<std::string> add = Command("useradd", root);
    add.push_back("--no-create-home");
    if (homeDir && *homeDir) add.push_back(std::string("--home-dir=") + homeDir);
    // The description is the comment field's last part; the full name, its first, stays empty.
    if (description && *description) add.push_back(std::string("--comment=,,,,") + description);
    add.insert(add.end(), {"--", user});
    if (RunTool(add) != 0) return false;
    // Without a password the account stays locked, as useradd leaves it.
    if (hash.empty()) return true;
    std::vector<std::string> setPassword = {ToolPath("chpasswd"), "--encrypted"};
    if (!IsMachineRoot(root)) setPassword.push_back("--root=" + root);
    if (RunTool(setPassword, std::string(user) + ":" + hash + "\n") == 0) return true;
    std::vector<std::string> remove = Command("userdel", root);
    remove.insert(remove.end(), {"--", user});
    RunTool(remove);
    return false;
}

}  // namespace

extern "C" {

std::int32_t IsWin95(void) {
    return Guard(0, [] { return ConfigValue("platform") == "95" ? 1 : 0; });
}

std::int32_t IsDomainController(void) {
    return Guard(0, [] { return IsYes(ConfigValue("domain_controller")) ? 1 : 0; });
}

std::int32_t InitSecurity(void) {
    return Guard(0, [] {
        KeyValueFile config(InRoot(AccountRoot(), "etc/vrnksec.conf"));
        if (!config.Load()) return 0;
        CompleteMarks();
        return 1;
    });
}

std::int32_t IsAdministrator(void) {
    return Guard(0, [] {
        // The effective identity decides what the tools may write.
        return geteuid() == 0 && faccessat(AT_FDCWD, InRoot(AccountRoot(), "etc/passwd").c_str(),
                                           W_OK, AT_EACCESS) == 0
                   ? 1
                   : 0;
    });
}

std::int32_t UserExists(const char* user) {
    return Guard(0, [&] {
        AccountCache* accounts = nullptr;
        AccountRef account;
        return FindAccount(user, accounts, account) == Lookup::Found ? 1 : 0;
    });
}

std::int32_t GroupExists(const char* group) {
    return Guard(0, [&] {
        AccountCache* accounts = nullptr;
        GroupRef found;
        return FindGroup(group, accounts, found) == Lookup::Found ? 1 : 0;
    });
}

std::int32_t AddNtUser(const char* user, const char* password, const char* description,
                       const char* homeDir) {
    return Guard(0, [&] {
        std::string root = AccountRoot();
        if (!IsValidAccountName(user) || !IsValidGecosField(description) ||
            !IsValidHomeDir(homeDir))
            return 0;
        AccountCache* accounts = nullptr;
        AccountRef existing;
        if (FindAccount(user, accounts, existing) != Lookup::Missing) return 0;
        // Records match names without regard to case: such a twin could never be a ZEP user.
        if (accounts->ListsAccountIgnoringCase(user)) return 0;
        std::string hash;
        if (password && *password) {
            hash = HashPassword(password, root);
            if (hash.empty()) return 0;
        }
        return CreateAccount(user, hash, description, homeDir, root) ? 1 : 0;
    });
}

std::int32_t CreateGroup(const char* group, const char* comment) {
    return Guard(0, [&] {
        std::string root = AccountRoot();
        if (!IsValidAccountName(group)) return 0;
        // Only a sure "no such group" makes one: during an outage a group of the
        // directory's would be hidden behind a local one of the same name.
        AccountCache* accounts = nullptr;
        GroupRef existing;
        if (FindGroup(group, accounts, existing) != Lookup::Missing) return 0;
        if (!UpdateState(MarkKey(group), kMarkPending)) return 0;
        // A system group: it takes no id from the range of the people's own groups.
        std::vector<std::string> add = Command("groupadd", root);
        add.insert(add.end(), {"--system", "--", group});
        if (RunTool(add) != 0) {
            UpdateState(MarkKey(group), "");
            return 0;
        }
        GroupRef made;
        if (FindGroup(group, accounts, made) == Lookup::Found)
            UpdateState(MarkKey(group), std::to_string(made->gid));
        // Groups carry no comment on this platform; the library keeps it.
        if (comment && *comment && IsValidStateText(comment))
            UpdateState(std::string("comment.") + group, comment);
        return 1;
    });
}

std::int32_t AddUserToGroup(const char* user, const char* group) {
    return Guard(0, [&] {
        Membership m;
        if (!FindMembership(user, group, m)) return 0;
        if (m.group->Holds(*m.account)) return 1;
        if (!MayChangeMembers(m)) return 0;
        return ChangeMembership(m, true) == 0 ? 1 : 0;
    });
}

std::int32_t RemoveUserFromGroup(const char* user, const char* group) {
    return Guard(0, [&] {
        Membership m;
        if (!FindMembership(user, group, m)) return ForgetGoneMember(user, group);
        // A primary group cannot be left this way.
        if (m.account->gid == m.group->gid) return 0;
        if (!m.group->HasMember(user)) return 1;
        if (!MayChangeMembers(m)) return 0;
        return ChangeMembership(m, false) == 0 ? 1 : 0;
    });
}

std::int32_t IsUserInGroup(const char* user, const char* group) {
    return Guard(-1, [&] {
        if (!IsValidAccountName(group)) return -1;
        AccountCache* accounts = nullptr;
        AccountRef account;
        Lookup found = FindAccount(user, accounts, account);
        if (found == Lookup::Failed) return -1;
        GroupRef entry;
        // A group that is not there is a fault of the account system, not an answer.
        // Its members come from the answer that found it, which can say it failed.
        const Lookup groupFound =
            accounts ? FindValidGroupIn(accounts, group, entry) : FindGroup(group, accounts, entry);
        if (groupFound != Lookup::Found) return -1;
        return found == Lookup::Found && entry->Holds(*account) ? 1 : 0;
    });
}

std::int32_t GetUserHomeDir(const char* user, char* buffer, std::int32_t size) {
    return Guard(0, [&] {
        AccountCache* accounts = nullptr;
        AccountRef account;
        return FindAccount(user, accounts, account) == Lookup::Found &&
                       CopyOut(account->home, buffer, size)
                   ? 1
                   : 0;
    });
}

std::int32_t GetUserFullName(const char* user, char* buffer, std::int32_t size) {
    return Guard(0, [&] {
        AccountCache* accounts = nullptr;
        AccountRef account;
        return FindAccount(user, accounts, account) == Lookup::Found &&
                       CopyOut(FullNameOf(*account), buffer, size)
                   ? 1
                   : 0;
    });
}

std::int32_t EnumUsersNotInGroup(const char* group, std::uint32_t* resume, char* name,
                                 std::int32_t nameSize, char* fullName, std::int32_t fullNameSize) {
    g_enumError = 0;
    return Guard(0, [&] {
        if (!resume || !group || !name || nameSize <= 0 || !fullName || fullNameSize <= 0) {
            g_enumError = kErrorInvalidName;
            return 0;
        }
        if (!g_walk.Continues(group, *resume) && !BeginWalk(group)) return 0;
        std::uint32_t at = *resume;
        const Account* account = g_walk.Find(at);
        if (!account) {
            *resume = at;
            g_walk.End();
            return 0;
        }
        if (!CopyOut(account->name, name, nameSize)) {
            g_enumError = kErrorMoreData;
            return 0;
        }
        // A long full name is cut, so that no account after it drops out of the list.
        CopyOutCut(FullNameOf(*account), fullName, fullNameSize);
        *resume = at + 1;
        g_walk.HandedOut(at);
        return 1;
    });
}

std::int32_t GetEnumError(void) {
    return g_enumError;
}

std::int32_t GetLookupError(void) {
    return g_lookupError;
}

std::int32_t GetMembershipRefusal(void) {
    return g_membershipRefusal;
}

std::int32_t WouldRefuseMembership(const char* user, const char* group) {
    return Guard(-1, [&] {
        AccountCache* accounts = nullptr;
        AccountRef account;
        const Lookup found = FindAccount(user, accounts, account);
        // An account still to be made is no obstacle: the group alone decides.
        if (found == Lookup::Failed || (found == Lookup::Found && accounts->IsSystem(*account)))
            return -1;
        Membership m{accounts, account, nullptr};
        if (FindGroup(group, accounts, m.group) != Lookup::Found) return -1;
        MayChangeMembers(m);
        const std::int32_t refusal = g_membershipRefusal;
        g_membershipRefusal = 0;
        return refusal;
    });
}

std::int32_t SetQueryOnly(void) {
    g_queryOnly = true;
    return 1;
}

std::int32_t AccountsFromDirectory(void) {
    return Guard(0, [] { return NssSources::Read(AccountRoot()).directory ? 1 : 0; });
}

std::int32_t GrantGroupRights(const char* group, std::int32_t count, const char* const* rights) {
    return Guard(0, [&] {
        if (!IsValidAccountName(group) || count < 0 || (count > 0 && !rights) ||
            !GroupExists(group))
            return 0;
        std::string list;
        for (std::int32_t i = 0; i < count && rights[i]; ++i) {
            if (!IsValidAccountName(rights[i])) return 0;
            list += (list.empty() ? "" : ",") + std::string(rights[i]);
        }
        return UpdateState(std::string("rights.") + group, list) ? 1 : 0;
    });
}

std::int32_t SetAuthDomain(const char* domain) {
    return Guard(0, [&] {
        if (domain && !IsValidStateText(domain)) return 0;
        return UpdateState("domain", domain ? domain : "") ? 1 : 0;
    });
}

std::int32_t IsSystemAccount(const char* user) {
    return Guard(0, [&] {
        AccountCache* accounts = nullptr;
        AccountRef account;
        return FindAccount(user, accounts, account) == Lookup::Found && accounts->IsSystem(*account)
                   ? 1
                   : 0;
    });
}

std::int32_t SetHomeDirOwner(const char* user, const char* directory) {
    return Guard(0, [&] {
        AccountCache* accounts = nullptr;
        AccountRef account;
        if (!directory || directory[0] != '/' ||
            FindAccount(user, accounts, account) != Lookup::Found || accounts->IsSystem(*account))
            return 0;
        int fd = open(directory, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
        if (fd < 0) return 0;
        bool given = fchown(fd, account->uid, account->gid) == 0;
        close(fd);
        return given ? 1 : 0;
    });
}

}  // extern "C"
