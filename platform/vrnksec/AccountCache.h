#pragma once

#include <sys/types.h>

#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "vrnksec/NameIndex.h"

namespace vrnksec {

struct Account {
    std::string name;
    uid_t uid = 0;
    gid_t gid = 0;
    std::string gecos;
    std::string home;
};

struct Group {
    std::string name;
    gid_t gid = 0;
    std::vector<std::string> members;
    bool HasMember(std::string_view name) const;
};

// What a lookup by name found.
enum class Lookup { Found, Missing, Failed };

// The accounts and groups of one root. Another root is its etc files, read whole
// and read again when they change. The machine's own root is whatever NSS gives:
// the accounts it lists are kept the same way, and a name it does not list (a
// directory service need not list) is asked for by name, its answer kept a while.
class AccountCache {
public:
    // Refreshes when needed; false when the account system cannot be read. A change
    // made outside this library shows within a few milliseconds.
    bool Refresh(const char* root);
    // Reads everything again at the next query; for changes this library made.
    void Invalidate() { loaded_ = false; }

    Lookup FindAccount(const std::string& name, const Account*& account);
    Lookup FindGroup(const std::string& name, const Group*& group);
    // An account whose name equals this one without regard to ASCII case, among those
    // the account system lists.
    const Account* FindAccountIgnoringCase(const std::string& name) const;
    Lookup IsMember(const Account& account, const Group& group);
    // The account system's error when the last FindAccount or FindGroup got no
    // answer; 0 when it answered, yes or no.
    int LastError() const { return lastError_; }
    // Listed by the account system, not only found by name.
    bool IsListed(const Account& account) const {
        return !accounts_.empty() && &account >= accounts_.data() &&
               &account < accounts_.data() + accounts_.size();
    }
    // Membership as the listed groups show it, without asking anyone: for walks.
    bool IsListedMember(const Account& account, const Group& group) const;
    // Below UID_MIN or GID_MIN of the root: the system's own, root included.
    bool IsSystem(const Account& account) const { return account.uid < uidMin_; }
    bool IsSystem(const Group& group) const { return group.gid < gidMin_; }
    // Accounts with UID_MIN <= uid <= UID_MAX of the root, in name order.
    const std::vector<const Account*>& RegularAccounts() const;

    static AccountCache& Instance();
    AccountCache() = default;
    ~AccountCache();
    AccountCache(const AccountCache&) = delete;
    AccountCache& operator=(const AccountCache&) = delete;

private:
    struct FileId {
        dev_t dev = 0;
        ino_t ino = 0;
        off_t size = -1;
        long long mtimeNs = 0;
        bool operator==(const FileId&) const = default;
    };
    static bool Identify(const std::string& path, FileId& id);
    bool Load(const std::string& root);
    // Watches the root's etc folder, so that an unchanged cache costs no read of it.
    void Watch(const std::string& root);
    // Drains the watch; true when one of the files read may have changed. Re-arms
    // the watch when the folder itself went away or was replaced.
    bool MayHaveChanged();

    std::string root_;
    FileId passwdId_, groupId_, defsId_;
    bool loaded_ = false;
    bool machineRoot_ = false;
    int watch_ = -1;
    long long lastCheckMs_ = 0;
    std::string watchedRoot_;
    const char* lastRootPath_ = nullptr;
    std::vector<Account> accounts_;
    NameIndex<Account> byName_;
    std::vector<Group> groups_;
    NameIndex<Group> groupByName_;
    // Put in name order the first time a walk needs them.
    mutable std::vector<const Account*> regular_;
    mutable bool regularSorted_ = false;
    // What NSS said of a name it does not list, and when.
    template <class Entry>
    struct Asked {
        bool found = false;
        Entry entry;
        long long atMs = 0;
    };
    template <class Raw, class Entry, class Call, class Copy>
    Lookup AskByName(std::map<std::string, Asked<Entry>>& asked, const std::string& name,
                     const Entry*& found, Call call, Copy copy);
    std::map<std::string, Asked<Account>> askedAccounts_;
    std::map<std::string, Asked<Group>> askedGroups_;
    // The error of the last lookup by name that got no answer, and when it came.
    int failure_ = 0;
    long long failedAtMs_ = 0;
    int lastError_ = 0;
    unsigned long uidMin_ = 1000;
    unsigned long gidMin_ = 1000;
    // Every listed membership as (gid << 32 | account's place in accounts_), sorted.
    std::vector<std::uint64_t> memberships_;
    void IndexMemberships();
    // The last listed entries found, good until the next load.
    const Account* lastAccount_ = nullptr;
    const Group* lastGroup_ = nullptr;
};

}  // namespace vrnksec
