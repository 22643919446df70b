#pragma once

#include <sys/types.h>

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "vrnksec/NameIndex.h"
#include "vrnksec/NssChain.h"
#include "vrnksec/NssSources.h"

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
    // In name order, so that a membership is one search.
    std::vector<std::string> members;
    bool HasMember(std::string_view name) const;
    // Primary group, or named among the members.
    bool Holds(const Account& account) const;
};

// An answer keeps what it points at alive: reading the files again never moves or
// frees an entry a caller still holds.
using AccountRef = std::shared_ptr<const Account>;
using GroupRef = std::shared_ptr<const Group>;

// What a lookup by name found.
enum class Lookup { Found, Missing, Failed };

// The accounts and groups of one root. Another root is its etc files, read whole
// and read again when they change. The machine's own root is whatever NSS gives:
// the accounts it lists are kept the same way, and a name it does not list (a
// directory service need not list) is asked for by name, of the sources after the
// files first, since the listing holds all of theirs; an account found that way
// serves again for a minute, an absence is asked again every time. An absence is
// believed only when every source nsswitch has glibc ask says so and can be
// believed: sssd must say it is online, winbind is never taken at its word.
class AccountCache {
public:
    // Refreshes when needed; false when the account system cannot be read. A change
    // of the local files made outside this library shows at the next call that is
    // more than a few milliseconds later.
    bool Refresh(const char* root);
    // Reads everything again at the next query; for changes this library made.
    void Invalidate() { loaded_ = false; }

    Lookup FindAccount(const char* name, AccountRef& account);
    Lookup FindGroup(const char* name, GroupRef& group);
    // An account whose name equals this one without regard to ASCII case, among those
    // the account system lists.
    bool ListsAccountIgnoringCase(const std::string& name) const;
    // The account system's error when the last FindAccount or FindGroup got no
    // answer; 0 when it answered, yes or no.
    int LastError() const { return lastError_; }
    // Below UID_MIN or GID_MIN of the root: the system's own, root included.
    bool IsSystem(const Account& account) const { return account.uid < uidMin_; }
    bool IsSystem(const Group& group) const { return group.gid < gidMin_; }
    // Accounts with UID_MIN <= uid <= UID_MAX of the root, in name order; good until
    // the next Refresh.
    const std::vector<const Account*>& RegularAccounts() const;
    // The same, kept as they are for as long as the answer is held; null when nothing
    // was read.
    std::shared_ptr<const std::vector<const Account*>> KeptRegularAccounts() const;
    // The services that nsswitch.conf names for accounts and groups.
    const NssSources& Sources() const { return sources_; }

    static AccountCache& Instance();
    AccountCache() = default;
    ~AccountCache();
    AccountCache(const AccountCache&) = delete;
    AccountCache& operator=(const AccountCache&) = delete;

    // Called at the start of every Refresh; lets a test change the account files
    // between two lookups of one operation.
    static void SetRefreshObserver(std::function<void()> observer);

private:
    struct FileId {
        dev_t dev = 0;
        ino_t ino = 0;
        off_t size = -1;
        long long mtimeNs = 0;
        bool operator==(const FileId&) const = default;
    };
    // Everything one reading of the account system listed. Its indexes point into it:
    // it stays where it was made.
    struct Listing {
        Listing() = default;
        Listing(const Listing&) = delete;
        Listing& operator=(const Listing&) = delete;
        std::vector<Account> accounts;
        NameIndex<Account> byName;
        std::vector<Group> groups;
        NameIndex<Group> groupByName;
        // Put in name order the first time a walk needs them.
        std::vector<const Account*> regular;
        bool regularSorted = false;
    };
    static bool Identify(const std::string& path, FileId& id);
    bool Load(const std::string& root);
    // Watches the root's etc folder, so that an unchanged cache costs no read of it.
    void Watch(const std::string& root);
    // Drains the watch; true when one of the files read may have changed. Re-arms
    // the watch when the folder itself went away or was replaced.
    bool MayHaveChanged();
    // 0 when "no such entry" from the account system for name can be believed now;
    // else why not.
    int AbsenceCanBeBelieved(NssChain::Database database, const std::string& name);
    // 0 when a source's own "no such entry" can be believed now; else why not.
    int SourceCanBeBelieved(const std::string& service);
    // Whether the directory answers now; a listing taken while it does not is not kept.
    bool DirectoryAnswers();
    void NoteFailure(int error);
    bool InOutage() const;
    // Whether nscd may be running, as of the last second.
    bool NscdMayAnswer();

    std::string root_;
    FileId passwdId_, groupId_, defsId_;
    bool loaded_ = false;
    bool machineRoot_ = false;
    int watch_ = -1;
    long long lastCheckMs_ = 0;
    std::string watchedRoot_;
    const char* lastRootPath_ = nullptr;
    NssSources sources_;
    NssChain passwdChain_, groupChain_;
    std::shared_ptr<Listing> listing_;
    // A listing taken while the directory did not answer lacks its entries: it serves
    // only as long as an outage is held.
    bool listingIncomplete_ = false;
    long long listedAtMs_ = 0;
    // What NSS found by name of an entry it does not list, and when.
    template <class Entry>
    struct Asked {
        std::shared_ptr<const Entry> entry;
        long long atMs = 0;
    };
    template <class Raw, class Entry, class Call, class Copy>
    Lookup AskByName(NssChain::Database database,
                     std::unordered_map<std::string, Asked<Entry>>& asked, const std::string& name,
                     std::shared_ptr<const Entry>& found, Call call, Copy copy);
    // By name without order: a start asks of each of its users three times.
    std::unordered_map<std::string, Asked<Account>> askedAccounts_;
    std::unordered_map<std::string, Asked<Group>> askedGroups_;
    bool nscdMayAnswer_ = false;
    long long nscdCheckedAtMs_ = 0;
    // What sssd last said of its domains (0 online), and when.
    int sssdStatus_ = 0;
    long long sssdAskedAtMs_ = 0;
    // The error of the last outage, and when it came.
    int failure_ = 0;
    long long failedAtMs_ = 0;
    int lastError_ = 0;
    unsigned long uidMin_ = 1000;
    unsigned long gidMin_ = 1000;
};

}  // namespace vrnksec
