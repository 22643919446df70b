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
#include "vrnksec/SssdStatus.h"

namespace vrnksec {
namespace {

// How often a burst of queries looks at the watch: a read of it is a system call,
// the coarse clock is not.
constexpr long long kCheckIntervalMs = 2;
// How long an account found by name serves again. A start asks about every user a
// few times within seconds; a removed account is seen at the next start. An absence
// is never kept: the person who adds a name just made in the directory is answered.
constexpr long long kFoundTtlMs = 60000;
// How long a directory that did not answer is taken to be out of reach.
constexpr long long kOutageHoldMs = 10000;
// How long sssd's word on its domains serves: the names of one start are asked within
// it, and an InfoPipe that does not answer costs its timeout once, not once a name.
constexpr long long kSssdStatusTtlMs = 2000;
// Looked up to learn whether the directory answers; no account has this name.
constexpr const char* kProbeName = "zep-nss-probe-";
// Where glibc finds nscd, and how often this library looks whether it is there.
constexpr const char* kNscdSocket = "/var/run/nscd/socket";
constexpr long long kNscdCheckIntervalMs = 1000;

std::function<void()>& RefreshObserver() {
    static std::function<void()> observer;
    return observer;
}

// Errors that concern the one name asked about, not the service behind it.
bool ConcernsTheNameOnly(int error) {
    return error == ERANGE || error == EINVAL;
}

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
    std::sort(group.members.begin(), group.members.end());
    return true;
}

// How many lines the file has, as far as it can be read.
size_t CountLines(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    char buffer[1 << 16];
    size_t lines = 0;
    while (in.read(buffer, sizeof(buffer)) || in.gcount() > 0)
        lines += static_cast<size_t>(std::count(buffer, buffer + in.gcount(), '\n'));
    return lines;
}

// Reads every line; false when the file cannot be read to its end. Room for every
// line is made first: a hundred thousand entries are not moved as the list grows.
template <class Entry, class Parse>
bool ReadEntries(const std::string& path, std::vector<Entry>& entries, Parse parse) {
    std::ifstream in(path);
    if (!in) return false;
    entries.reserve(CountLines(path) + 1);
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
    std::sort(entry.members.begin(), entry.members.end());
    return entry;
}

constexpr size_t kFirstBuffer = 4096;
constexpr size_t kLargestBuffer = size_t{1} << 24;

// The buffer of the lookups by name, made once: an entry is copied out of it before
// the next lookup.
std::vector<char>& LookupBuffer() {
    static thread_local std::vector<char> buffer(kFirstBuffer);
    return buffer;
}

// A lookup's buffer grown for a large entry is let go of after it.
void LetGoOfGrowth(std::vector<char>& buffer) {
    if (buffer.size() > kFirstBuffer) {
        buffer.resize(kFirstBuffer);
        buffer.shrink_to_fit();
    }
}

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
    std::vector<char>& buffer = LookupBuffer();
    found = false;
    int error = WithEntry<Entry>(buffer, call, [&](const Entry* entry) {
        if (entry) copy(*entry), found = true;
    });
    LetGoOfGrowth(buffer);
    return error == 0 ? 0 : (error > 0 ? error : EIO);
}

// What a source after the files has of name, by copy; false when only glibc's own
// walk can say.
template <class Entry, class Copy>
bool FindPastFiles(const NssChain& chain, const char* name, Copy copy) {
    std::vector<char>& buffer = LookupBuffer();
    Entry entry{};
    const bool found = chain.FindPastFiles(name, entry, buffer);
    if (found) copy(entry);
    LetGoOfGrowth(buffer);
    return found;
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

void AccountCache::SetRefreshObserver(std::function<void()> observer) {
    RefreshObserver() = std::move(observer);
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
                name == "login.defs" || name == "nsswitch.conf")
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
    if (RefreshObserver()) RefreshObserver()();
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
        if (MayHaveChanged() || (listingIncomplete_ && now - listedAtMs_ >= kOutageHoldMs))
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
    // What was found by name stays good across changes of the local files: a local
    // entry made since is found in the listing first, as NSS finds files first.
    if (root != root_) {
        askedAccounts_.clear();
        askedGroups_.clear();
        failure_ = 0;
    }
    listing_.reset();
    machineRoot_ = IsMachineRoot(root);
    sources_ = NssSources::Read(root);
    passwdChain_ = NssChain::Read(root, NssChain::Database::Passwd);
    groupChain_ = NssChain::Read(root, NssChain::Database::Group);
    auto listing = std::make_shared<Listing>();
    if (machineRoot_) {
        if (!ListThroughNss(listing->accounts, listing->groups)) return false;
        // A listing ends as if complete also when a directory did not answer.
        listingIncomplete_ = sources_.directory && !DirectoryAnswers();
        listedAtMs_ = NowMs();
    } else if (!ReadEntries(InRoot(root, "etc/passwd"), listing->accounts, ParseAccount) ||
               !ReadEntries(InRoot(root, "etc/group"), listing->groups, ParseGroup)) {
        return false;
    } else {
        listingIncomplete_ = false;
    }
    LoginDefs defs = LoginDefs::Read(root);
    uidMin_ = defs.uidMin;
    gidMin_ = defs.gidMin;
    for (const Account& account : listing->accounts)
        if (account.uid >= defs.uidMin && account.uid <= defs.uidMax)
            listing->regular.push_back(&account);
    listing->byName.Build(listing->accounts);
    listing->groupByName.Build(listing->groups);
    listing_ = std::move(listing);
    return true;
}

bool Group::HasMember(std::string_view name) const {
    auto at = std::lower_bound(members.begin(), members.end(), name);
    return at != members.end() && *at == name;
}

bool Group::Holds(const Account& account) const {
    return account.gid == gid || HasMember(account.name);
}

Lookup AccountCache::FindAccount(const char* name, AccountRef& account) {
    account.reset();
    lastError_ = 0;
    if (!listing_) return Lookup::Failed;
    if (const Account* listed = listing_->byName.Find(name)) {
        account = AccountRef(listing_, listed);
        return Lookup::Found;
    }
    if (!machineRoot_) return Lookup::Missing;
    return AskByName<passwd>(
        NssChain::Database::Passwd, askedAccounts_, name, account,
        [&](passwd* entry, char* buffer, size_t size, passwd** result) {
            return getpwnam_r(name, entry, buffer, size, result);
        },
        FromPasswd);
}

Lookup AccountCache::FindGroup(const char* name, GroupRef& group) {
    group.reset();
    lastError_ = 0;
    if (!listing_) return Lookup::Failed;
    if (const Group* listed = listing_->groupByName.Find(name)) {
        group = GroupRef(listing_, listed);
        return Lookup::Found;
    }
    if (!machineRoot_) return Lookup::Missing;
    return AskByName<struct group>(
        NssChain::Database::Group, askedGroups_, name, group,
        [&](struct group* entry, char* buffer, size_t size, struct group** result) {
            return getgrnam_r(name, entry, buffer, size, result);
        },
        FromGroup);
}

void AccountCache::NoteFailure(int error) {
    lastError_ = error;
    // One name's trouble says nothing of the others; sssd offline still answers for
    // those it has cached.
    if (ConcernsTheNameOnly(error)) return;
    failure_ = error;
    failedAtMs_ = NowMs();
}

bool AccountCache::NscdMayAnswer() {
    const long long now = NowMs();
    if (!nscdCheckedAtMs_ || now - nscdCheckedAtMs_ >= kNscdCheckIntervalMs) {
        struct stat st {};
        nscdMayAnswer_ = stat(kNscdSocket, &st) == 0;
        nscdCheckedAtMs_ = now;
    }
    return nscdMayAnswer_;
}

bool AccountCache::InOutage() const {
    return failure_ != 0 && NowMs() - failedAtMs_ < kOutageHoldMs;
}

int AccountCache::SourceCanBeBelieved(const std::string& service) {
    // winbind says "no such user" for everybody while no domain controller answers,
    // and there is no asking it whether one does.
    if (service == "winbind") return EHOSTDOWN;
    // sssd offline answers from its cache, and says "no such entry" for every name it
    // has not cached: only its own word that it is online makes that an answer.
    if (service != "sss") return 0;
    const long long now = NowMs();
    if (sssdAskedAtMs_ == 0 || now - sssdAskedAtMs_ >= kSssdStatusTtlMs) {
        sssdStatus_ = SssdDomainsOnline();
        sssdAskedAtMs_ = NowMs();
    }
    return sssdStatus_;
}

int AccountCache::AbsenceCanBeBelieved(NssChain::Database database, const std::string& name) {
    // Local files alone answer for themselves.
    if (!sources_.directory) return 0;
    const NssChain& chain = database == NssChain::Database::Passwd ? passwdChain_ : groupChain_;
    return chain.ConfirmAbsence(
        name, [this](const std::string& service) { return SourceCanBeBelieved(service); });
}

bool AccountCache::DirectoryAnswers() {
    // Each database by its own line: either may name a directory the other does not.
    for (NssChain::Database database : {NssChain::Database::Passwd, NssChain::Database::Group}) {
        bool exists = false;
        int error =
            database == NssChain::Database::Passwd
                ? AskNss<passwd>(
                      [](passwd* entry, char* buffer, size_t size, passwd** result) {
                          return getpwnam_r(kProbeName, entry, buffer, size, result);
                      },
                      [](const passwd&) {}, exists)
                : AskNss<struct group>(
                      [](struct group* entry, char* buffer, size_t size, struct group** result) {
                          return getgrnam_r(kProbeName, entry, buffer, size, result);
                      },
                      [](const struct group&) {}, exists);
        if (error != 0) {
            NoteFailure(error);
            return false;
        }
        lastError_ = exists ? 0 : AbsenceCanBeBelieved(database, kProbeName);
        if (lastError_ != 0) return false;
    }
    return true;
}

template <class Raw, class Entry, class Call, class Copy>
Lookup AccountCache::AskByName(NssChain::Database database,
                               std::unordered_map<std::string, Asked<Entry>>& asked,
                               const std::string& name, std::shared_ptr<const Entry>& found,
                               Call call, Copy copy) {
    if (auto known = asked.find(name); known != asked.end()) {
        if (NowMs() - known->second.atMs < kFoundTtlMs) {
            found = known->second.entry;
            return Lookup::Found;
        }
        asked.erase(known);
    }
    // A directory that just failed to answer is not asked again for a while: a slow
    // server would otherwise cost its whole timeout once for every name.
    if (InOutage()) {
        lastError_ = failure_;
        return Lookup::Failed;
    }
    std::shared_ptr<Entry> entry;
    const auto keep = [&](const Raw& raw) { entry = std::make_shared<Entry>(copy(raw)); };
    // The listing holds every entry of the files, which glibc would read whole again: a
    // warm directory answers in a tenth of that time. With nscd, glibc answers from it
    // first, old absences included, as every other tool sees them.
    const NssChain& chain = database == NssChain::Database::Passwd ? passwdChain_ : groupChain_;
    bool exists = !NscdMayAnswer() && FindPastFiles<Raw>(chain, name.c_str(), keep);
    if (!exists) {
        if (int error = AskNss<Raw>(call, keep, exists); error != 0) {
            NoteFailure(error);
            return Lookup::Failed;
        }
    }
    failure_ = 0;
    if (!exists) {
        lastError_ = AbsenceCanBeBelieved(database, name);
        return lastError_ == 0 ? Lookup::Missing : Lookup::Failed;
    }
    asked[name] = {entry, NowMs()};
    found = std::move(entry);
    return Lookup::Found;
}

const std::vector<const Account*>& AccountCache::RegularAccounts() const {
    static const std::vector<const Account*> none;
    if (!listing_) return none;
    // The walk goes in name order; the accounts themselves stay where they were read.
    if (!listing_->regularSorted) {
        std::sort(listing_->regular.begin(), listing_->regular.end(),
                  [](const Account* a, const Account* b) { return a->name < b->name; });
        listing_->regularSorted = true;
    }
    return listing_->regular;
}

std::shared_ptr<const std::vector<const Account*>> AccountCache::KeptRegularAccounts() const {
    if (!listing_) return nullptr;
    const std::vector<const Account*>& regular = RegularAccounts();
    return {listing_, &regular};
}

bool AccountCache::ListsAccountIgnoringCase(const std::string& name) const {
    if (!listing_) return false;
    for (const Account& account : listing_->accounts)
        if (strcasecmp(account.name.c_str(), name.c_str()) == 0) return true;
    return false;
}

}  // namespace vrnksec
