#include "vrnksec/AccountCache.h"

#include <grp.h>
#include <pwd.h>
#include <strings.h>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <fstream>
#include <sstream>

#include "vrnksec/LoginDefs.h"
#include "vrnksec/Paths.h"

namespace vrnksec {
namespace {

// How often a burst of queries looks at the watch: a read of it is a system call,
// the coarse clock is not.
constexpr long long kCheckIntervalMs = 2;

long long NowMs() {
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC_COARSE, &now);
    return static_cast<long long>(now.tv_sec) * 1000 + now.tv_nsec / 1000000;
}

std::vector<std::string> SplitFields(const std::string& line, char separator) {
    std::vector<std::string> fields;
    std::string field;
    std::istringstream in(line);
    while (std::getline(in, field, separator)) fields.push_back(field);
    if (!line.empty() && line.back() == separator) fields.emplace_back();
    return fields;
}

bool ParseId(const std::string& text, unsigned long& id) {
    if (text.empty() || text.find_first_not_of("0123456789") != std::string::npos) return false;
    id = std::stoul(text);
    return true;
}

bool ReadPasswdFile(const std::string& path, std::vector<Account>& accounts) {
    std::ifstream in(path);
    if (!in) return false;
    std::string line;
    while (std::getline(in, line)) {
        std::vector<std::string> f = SplitFields(line, ':');
        unsigned long uid = 0, gid = 0;
        if (f.size() < 7 || f[0].empty() || !ParseId(f[2], uid) || !ParseId(f[3], gid)) continue;
        accounts.push_back({f[0], static_cast<uid_t>(uid), static_cast<gid_t>(gid), f[4], f[5]});
    }
    return true;
}

bool ReadGroupFile(const std::string& path, std::vector<Group>& groups) {
    std::ifstream in(path);
    if (!in) return false;
    std::string line;
    while (std::getline(in, line)) {
        std::vector<std::string> f = SplitFields(line, ':');
        unsigned long gid = 0;
        if (f.size() < 4 || f[0].empty() || !ParseId(f[2], gid)) continue;
        Group group{f[0], static_cast<gid_t>(gid), {}};
        for (std::string& member : SplitFields(f[3], ','))
            if (!member.empty()) group.members.insert(std::move(member));
        groups.push_back(std::move(group));
    }
    return true;
}

void ReadThroughNss(std::vector<Account>& accounts, std::vector<Group>& groups) {
    setpwent();
    while (passwd* pw = getpwent())
        accounts.push_back({pw->pw_name, pw->pw_uid, pw->pw_gid, pw->pw_gecos ? pw->pw_gecos : "",
                            pw->pw_dir ? pw->pw_dir : ""});
    endpwent();
    setgrent();
    while (group* gr = getgrent()) {
        Group entry{gr->gr_name, gr->gr_gid, {}};
        for (char** member = gr->gr_mem; member && *member; ++member) entry.members.insert(*member);
        groups.push_back(std::move(entry));
    }
    endgrent();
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
    bool changed = false;
    alignas(inotify_event) char buffer[4096];
    for (;;) {
        ssize_t n = read(watch_, buffer, sizeof(buffer));
        if (n <= 0) break;
        for (char* at = buffer; at < buffer + n;) {
            auto* event = reinterpret_cast<inotify_event*>(at);
            std::string name = event->len ? event->name : "";
            if (event->mask & (IN_Q_OVERFLOW | IN_IGNORED | IN_DELETE_SELF | IN_MOVE_SELF) ||
                name == "passwd" || name == "group" || name == "login.defs")
                changed = true;
            at += sizeof(inotify_event) + event->len;
        }
    }
    return changed;
}

bool AccountCache::Refresh(const std::string& root) {
    if (loaded_ && root == root_ && watch_ >= 0 && root == watchedRoot_) {
        long long now = NowMs();
        if (now - lastCheckMs_ < kCheckIntervalMs) return true;
        lastCheckMs_ = now;
        if (!MayHaveChanged()) return true;
    }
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
    accounts_.clear();
    groups_.clear();
    if (IsMachineRoot(root)) {
        ReadThroughNss(accounts_, groups_);
    } else if (!ReadPasswdFile(InRoot(root, "etc/passwd"), accounts_) ||
               !ReadGroupFile(InRoot(root, "etc/group"), groups_)) {
        return false;
    }
    std::sort(accounts_.begin(), accounts_.end(),
              [](const Account& a, const Account& b) { return a.name < b.name; });
    byName_.clear();
    groupByName_.clear();
    regular_.clear();
    LoginDefs defs = LoginDefs::Read(root);
    uidMin_ = defs.uidMin;
    for (size_t i = 0; i < accounts_.size(); ++i) {
        byName_.emplace(accounts_[i].name, i);
        if (accounts_[i].uid >= defs.uidMin && accounts_[i].uid <= defs.uidMax)
            regular_.push_back(&accounts_[i]);
    }
    for (size_t i = 0; i < groups_.size(); ++i) groupByName_.emplace(groups_[i].name, i);
    return true;
}

const Account* AccountCache::FindAccount(const std::string& name) const {
    auto found = byName_.find(name);
    return found == byName_.end() ? nullptr : &accounts_[found->second];
}

const Account* AccountCache::FindAccountIgnoringCase(const std::string& name) const {
    for (const Account& account : accounts_)
        if (strcasecmp(account.name.c_str(), name.c_str()) == 0) return &account;
    return nullptr;
}

const Group* AccountCache::FindGroup(const std::string& name) const {
    auto found = groupByName_.find(name);
    return found == groupByName_.end() ? nullptr : &groups_[found->second];
}

bool AccountCache::IsMember(const Account& account, const Group& group) const {
    return account.gid == group.gid || group.members.count(account.name) > 0;
}

}  // namespace vrnksec
