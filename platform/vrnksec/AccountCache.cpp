#include "vrnksec/AccountCache.h"

#include <grp.h>
#include <pwd.h>
#include <strings.h>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <fstream>
#include <string_view>

#include "vrnksec/LoginDefs.h"
#include "vrnksec/Paths.h"

namespace vrnksec {
namespace {

// How often a burst of queries looks at the watch: a read of it is a system call,
// the coarse clock is not.
constexpr long long kCheckIntervalMs = 2;
// How long an answer by name serves again. A start asks about every user a few times
// within seconds; a removed account is seen at the next start.
constexpr long long kFoundTtlMs = 60000;
constexpr long long kMissingTtlMs = 5000;
// How long a directory that did not answer is taken to be out of reach.
constexpr long long kOutageHoldMs = 10000;

long long NowMs() {
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC_COARSE, &now);
    return static_cast<long long>(now.tv_sec) * 1000 + now.tv_nsec / 1000000;
}

std::vector<std::string_view> SplitFields(std::string_view line, char separator) {
    std::vector<std::string_view> fields;
    for (size_t start = 0;;) {
        size_t end = line.find(separator, start);
        fields.push_back(line.substr(start, end - start));
        if (end == std::string_view::npos) return fields;
        start = end + 1;
    }
}

// The first count fields of a line into fields; how many the line has, up to count + 1.
template <size_t N>
size_t SplitInto(std::string_view line, char separator, std::string_view (&fields)[N]) {
    size_t found = 0;
    for (size_t start = 0; found < N;) {
        size_t end = line.find(separator, start);
        fields[found++] = line.substr(start, end - start);
        if (end == std::string_view::npos) return found;
        start = end + 1;
    }
    return N + 1;
}

bool ParseId(std::string_view text, unsigned& id) {
    unsigned long number = 0;
    if (!ParseNumber(text, number)) return false;
    id = static_cast<unsigned>(number);
    return true;
}

// A line of passwd; false for anything that is not one (comments, "+" entries of
// the old compat syntax, short lines, ids out of range).
bool ParseAccount(std::string_view line, Account& account) {
    std::string_view f[7];
    unsigned uid = 0, gid = 0;
    if (SplitInto(line, ':', f) < 7 || f[0].empty() || f[0][0] == '+' || f[0][0] == '-' ||
        f[0][0] == '#' || !ParseId(f[2], uid) || !ParseId(f[3], gid))
        return false;
    account = {std::string(f[0]), uid, gid, std::string(f[4]), std::string(f[5])};
    return true;
}

bool ParseGroup(std::string_view line, Group& group) {
    std::string_view f[4];
    unsigned gid = 0;
    if (SplitInto(line, ':', f) < 4 || f[0].empty() || f[0][0] == '+' || f[0][0] == '-' ||
        f[0][0] == '#' || !ParseId(f[2], gid))
        return false;
    group = {std::string(f[0]), gid, {}};
    std::vector<std::string_view> members = SplitFields(f[3], ',');
    group.members.reserve(members.size());
    for (std::string_view member : members)
        if (!member.empty()) group.members.emplace_back(member);
    return true;
}

// Reads every line; false when the file cannot be read to its end.
template <class Entry, class Parse>
bool ReadEntries(const std::string& path, std::vector<Entry>& entries, Parse parse) {
    std::ifstream in(path);
    if (!in) return false;
    std::string line;
    while (std::getline(in, line)) {
        Entry entry;
        if (parse(line, entry)) entries.push_back(std::move(entry));
    }
    return in.eof() && !in.bad();
}

Account FromPasswd(const passwd& pw) {
    return {pw.pw_name, pw.pw_uid, pw.pw_gid, pw.pw_gecos ? pw.pw_gecos : "",
            pw.pw_dir ? pw.pw_dir : ""};
}

Group FromGroup(const group& gr) {
    Group entry{gr.gr_name, gr.gr_gid, {}};
    for (char** member = gr.gr_mem; member && *member; ++member)
        entry.members.emplace_back(*member);
    return entry;
}

constexpr size_t kFirstBuffer = 4096;
constexpr size_t kLargestBuffer = size_t{1} << 24;

// One reentrant NSS call, growing the buffer while it says ERANGE; use gets the entry,
// or null, while the buffer that holds its strings still lives. The call's error.
template <class Entry, class Call, class Use>
int WithEntry(std::vector<char>& buffer, Call call, Use use) {
    for (;;) {
        Entry entry{};
        Entry* result = nullptr;
        int error = call(&entry, buffer.data(), buffer.size(), &result);
        if (error == ERANGE && buffer.size() < kLargestBuffer) {
            buffer.resize(buffer.size() * 2);
            continue;
        }
        use(error == 0 ? result : nullptr);
        return error;
    }
}

// A lookup by name, its entry turned into ours by copy. Only "0 and no entry" means
// there is none: a module that cannot reach its directory answers with an error of
// its own, ENOENT among them. 0 when it answered, else that error.
template <class Entry, class Call, class Copy>
int AskNss(Call call, Copy copy, bool& found) {
    std::vector<char> buffer(kFirstBuffer);
    found = false;
    int error = WithEntry<Entry>(buffer, call, [&](const Entry* entry) {
        if (entry) copy(*entry), found = true;
    });
    return error == 0 ? 0 : (error > 0 ? error : EIO);
}

// Every entry NSS lists; false when the listing broke off with an error. ENOENT ends
// a listing normally.
template <class Entry, class Next, class Copy>
bool ListNss(Next next, Copy copy) {
    std::vector<char> buffer(kFirstBuffer);
    for (;;) {
        bool listed = false;
        int error = WithEntry<Entry>(buffer, next, [&](const Entry* entry) {
            if (entry) copy(*entry), listed = true;
        });
        if (!listed) return error == 0 || error == ENOENT;
    }
}

bool ListThroughNss(std::vector<Account>& accounts, std::vector<Group>& groups) {
    setpwent();
    bool listed =
        ListNss<passwd>(getpwent_r, [&](const passwd& pw) { accounts.push_back(FromPasswd(pw)); });
    endpwent();
    setgrent();
    listed =
        ListNss<group>(getgrent_r, [&](const group& gr) { groups.push_back(FromGroup(gr)); }) &&
        listed;
    endgrent();
    return listed;
}

}  // namespace

AccountCache& AccountCache::Instance() {
    static AccountCache cache;
    return cache;
}

bool AccountCache::Identify(const std::string& path, FileId& id) {
    struct stat st {};
    if (stat(path.c_str(), &st) != 0) return false;
    id = {st.st_dev, st.st_ino, st.st_size,
          static_cast<long long>(st.st_mtim.tv_sec) * 1000000000LL + st.st_mtim.tv_nsec};
    return true;
}

AccountCache::~AccountCache() {
    if (watch_ >= 0) close(watch_);
}

void AccountCache::Watch(const std::string& root) {
    if (watch_ >= 0) close(watch_);
    watchedRoot_.clear();
    watch_ = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    if (watch_ < 0) return;
    const uint32_t events = IN_MODIFY | IN_ATTRIB | IN_CLOSE_WRITE | IN_MOVED_TO | IN_MOVED_FROM |
                            IN_CREATE | IN_DELETE | IN_DELETE_SELF | IN_MOVE_SELF;
    if (inotify_add_watch(watch_, InRoot(root, "etc").c_str(), events) < 0) {
        close(watch_);
        watch_ = -1;
        return;
    }
    watchedRoot_ = root;
}

bool AccountCache::MayHaveChanged() {
    bool changed = false, folderGone = false;
    alignas(inotify_event) char buffer[4096];
    for (;;) {
        ssize_t n = read(watch_, buffer, sizeof(buffer));
        if (n <= 0) break;
        for (char* at = buffer; at < buffer + n;) {
            auto* event = reinterpret_cast<inotify_event*>(at);
            std::string_view name = event->len ? event->name : "";
            if (event->mask & (IN_IGNORED | IN_DELETE_SELF | IN_MOVE_SELF | IN_UNMOUNT))
                folderGone = true;
            if (folderGone || event->mask & IN_Q_OVERFLOW || name == "passwd" || name == "group" ||
                name == "login.defs")
                changed = true;
            at += sizeof(inotify_event) + event->len;
        }
    }
    // A new etc folder in its place needs a watch of its own.
    if (folderGone) {
        close(watch_);
        watch_ = -1;
    }
    return changed;
}

bool AccountCache::Refresh(const char* rootPath) {
    // The environment's own string: the same pointer, the same root, without comparing.
    const bool sameRoot =
        rootPath == lastRootPath_ || (root_ == rootPath && watchedRoot_ == rootPath);
    lastRootPath_ = rootPath;
    if (loaded_ && sameRoot && watch_ >= 0) {
        long long now = NowMs();
        if (now - lastCheckMs_ < kCheckIntervalMs) return true;
        lastCheckMs_ = now;
        // The watch saw the files change: read them again, even when a rewrite kept
        // their size and time.
        if (MayHaveChanged())
            loaded_ = false;
        else
            return true;
    }
    const std::string root = rootPath;
    if (root != watchedRoot_ || watch_ < 0) Watch(root);
    FileId passwd, group, defs;
    if (!Identify(InRoot(root, "etc/passwd"), passwd) ||
        !Identify(InRoot(root, "etc/group"), group)) {
        loaded_ = false;
        return false;
    }
    Identify(InRoot(root, "etc/login.defs"), defs);
    if (loaded_ && root == root_ && passwd == passwdId_ && group == groupId_ && defs == defsId_)
        return true;
    loaded_ = Load(root);
    root_ = root;
    passwdId_ = passwd, groupId_ = group, defsId_ = defs;
    return loaded_;
}

bool AccountCache::Load(const std::string& root) {
    lastAccount_ = nullptr;
    lastGroup_ = nullptr;
    byName_.Clear();
    groupByName_.Clear();
    accounts_.clear();
    groups_.clear();
    // What was asked by name stays good across changes of the local files: a local
    // entry made since is found in the listing first, as NSS finds files first.
    if (root != root_) {
        askedAccounts_.clear();
        askedGroups_.clear();
        failure_ = 0;
    }
    machineRoot_ = IsMachineRoot(root);
    if (machineRoot_) {
        if (!ListThroughNss(accounts_, groups_)) return false;
    } else if (!ReadEntries(InRoot(root, "etc/passwd"), accounts_, ParseAccount) ||
               !ReadEntries(InRoot(root, "etc/group"), groups_, ParseGroup)) {
        return false;
    }
    LoginDefs defs = LoginDefs::Read(root);
    uidMin_ = defs.uidMin;
    gidMin_ = defs.gidMin;
    regular_.clear();
    regularSorted_ = false;
    for (const Account& account : accounts_)
        if (account.uid >= defs.uidMin && account.uid <= defs.uidMax) regular_.push_back(&account);
    byName_.Build(accounts_);
    groupByName_.Build(groups_);
    IndexMemberships();
    return true;
}

void AccountCache::IndexMemberships() {
    memberships_.clear();
    for (const Group& group : groups_)
        for (const std::string& member : group.members)
            if (const Account* account = byName_.Find(member))
                memberships_.push_back(static_cast<std::uint64_t>(group.gid) << 32 |
                                       static_cast<std::uint64_t>(account - accounts_.data()));
    std::sort(memberships_.begin(), memberships_.end());
}

bool AccountCache::IsListedMember(const Account& account, const Group& group) const {
    if (account.gid == group.gid) return true;
    // Only accounts of the listing have a place in it.
    if (!IsListed(account)) return group.HasMember(account.name);
    const std::uint64_t key = static_cast<std::uint64_t>(group.gid) << 32 |
                              static_cast<std::uint64_t>(&account - accounts_.data());
    return std::binary_search(memberships_.begin(), memberships_.end(), key);
}

bool Group::HasMember(std::string_view name) const {
    return std::find(members.begin(), members.end(), name) != members.end();
}

Lookup AccountCache::FindAccount(const std::string& name, const Account*& account) {
    // The questions about one account come together: the last answer serves again.
    if (lastAccount_ && lastAccount_->name == name) {
        account = lastAccount_;
        return Lookup::Found;
    }
    account = nullptr;
    lastError_ = 0;
    if (const Account* listed = byName_.Find(name)) {
        account = lastAccount_ = listed;
        return Lookup::Found;
    }
    if (!machineRoot_) return Lookup::Missing;
    return AskByName<passwd>(
        askedAccounts_, name, account,
        [&](passwd* entry, char* buffer, size_t size, passwd** result) {
            return getpwnam_r(name.c_str(), entry, buffer, size, result);
        },
        FromPasswd);
}

Lookup AccountCache::FindGroup(const std::string& name, const Group*& group) {
    if (lastGroup_ && lastGroup_->name == name) {
        group = lastGroup_;
        return Lookup::Found;
    }
    group = nullptr;
    lastError_ = 0;
    if (const Group* listed = groupByName_.Find(name)) {
        group = lastGroup_ = listed;
        return Lookup::Found;
    }
    if (!machineRoot_) return Lookup::Missing;
    return AskByName<struct group>(
        askedGroups_, name, group,
        [&](struct group* entry, char* buffer, size_t size, struct group** result) {
            return getgrnam_r(name.c_str(), entry, buffer, size, result);
        },
        FromGroup);
}

template <class Raw, class Entry, class Call, class Copy>
Lookup AccountCache::AskByName(std::map<std::string, Asked<Entry>>& asked, const std::string& name,
                               const Entry*& found, Call call, Copy copy) {
    const long long now = NowMs();
    if (auto known = asked.find(name); known != asked.end()) {
        const Asked<Entry>& answer = known->second;
        if (now - answer.atMs < (answer.found ? kFoundTtlMs : kMissingTtlMs)) {
            found = answer.found ? &answer.entry : nullptr;
            return answer.found ? Lookup::Found : Lookup::Missing;
        }
    }
    // A directory that just failed to answer is not asked again for a while: a slow
    // server would otherwise cost its whole timeout once for every name.
    if (failure_ != 0 && now - failedAtMs_ < kOutageHoldMs) {
        lastError_ = failure_;
        return Lookup::Failed;
    }
    Entry entry;
    bool exists = false;
    int error = AskNss<Raw>(
        call, [&](const Raw& raw) { entry = copy(raw); }, exists);
    if (error != 0) {
        failure_ = lastError_ = error;
        failedAtMs_ = NowMs();
        return Lookup::Failed;
    }
    failure_ = 0;
    Asked<Entry>& answer = asked[name];
    answer = {exists, std::move(entry), NowMs()};
    found = exists ? &answer.entry : nullptr;
    return exists ? Lookup::Found : Lookup::Missing;
}

const std::vector<const Account*>& AccountCache::RegularAccounts() const {
    // The walk goes in name order; the accounts themselves stay where they were read.
    if (!regularSorted_) {
        std::sort(regular_.begin(), regular_.end(),
                  [](const Account* a, const Account* b) { return a->name < b->name; });
        regularSorted_ = true;
    }
    return regular_;
}

const Account* AccountCache::FindAccountIgnoringCase(const std::string& name) const {
    for (const Account& account : accounts_)
        if (strcasecmp(account.name.c_str(), name.c_str()) == 0) return &account;
    return nullptr;
}

Lookup AccountCache::IsMember(const Account& account, const Group& group) {
    if (IsListedMember(account, group)) return Lookup::Found;
    if (!machineRoot_) return Lookup::Missing;
    // getgrouplist tells no outage: a directory that just failed to answer would only
    // seem to hold no membership.
    if (failure_ != 0 && NowMs() - failedAtMs_ < kOutageHoldMs) return Lookup::Failed;
    // A directory service may hold memberships that no listed group shows.
    std::vector<gid_t> groups(64);
    for (;;) {
        int count = static_cast<int>(groups.size());
        if (getgrouplist(account.name.c_str(), account.gid, groups.data(), &count) >= 0) {
            groups.resize(static_cast<size_t>(count));
            break;
        }
        if (count <= static_cast<int>(groups.size())) return Lookup::Failed;
        groups.resize(static_cast<size_t>(count));
    }
    return std::find(groups.begin(), groups.end(), group.gid) != groups.end() ? Lookup::Found
                                                                              : Lookup::Missing;
}

}  // namespace vrnksec
