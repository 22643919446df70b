#pragma once

#include <sys/types.h>

#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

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
    std::unordered_set<std::string> members;
};

// A snapshot of the accounts and groups of one root, read through NSS for the
// machine's own root and from the root's files otherwise, and read again only
// when the files change.
class AccountCache {
public:
    // Refreshes when needed; false when the account system cannot be read. A change
    // made outside this library shows within a few milliseconds.
    bool Refresh(const std::string& root);
    // Reads everything again at the next query; for changes this library made.
    void Invalidate() { loaded_ = false; }

    const Account* FindAccount(const std::string& name) const;
    // An account whose name equals this one without regard to ASCII case.
    const Account* FindAccountIgnoringCase(const std::string& name) const;
    bool IsSystem(const Account& account) const { return account.uid < uidMin_; }
    const Group* FindGroup(const std::string& name) const;
    bool IsMember(const Account& account, const Group& group) const;
    // Accounts with UID_MIN <= uid <= UID_MAX of the root, in name order.
    const std::vector<const Account*>& RegularAccounts() const { return regular_; }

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
    // Watches the root's etc folder, so that an unchanged cache costs one read per query.
    void Watch(const std::string& root);
    // Drains the watch; true when one of the files read may have changed.
    bool MayHaveChanged();

    std::string root_;
    FileId passwdId_, groupId_, defsId_;
    bool loaded_ = false;
    int watch_ = -1;
    long long lastCheckMs_ = 0;
    std::string watchedRoot_;
    std::vector<Account> accounts_;
    std::unordered_map<std::string, size_t> byName_;
    std::vector<Group> groups_;
    std::unordered_map<std::string, size_t> groupByName_;
    std::vector<const Account*> regular_;
    unsigned long uidMin_ = 1000;
};

}  // namespace vrnksec
