#include "vrnksec/NssChain.h"

#include <dlfcn.h>
#include <grp.h>
#include <nss.h>
#include <pwd.h>
#include <strings.h>

#include <cctype>
#include <cerrno>
#include <fstream>
#include <map>
#include <memory>
#include <optional>
#include <string_view>

#include "vrnksec/Paths.h"

namespace vrnksec {
namespace {

using GetByName = nss_status (*)(const char* name, void* entry, char* buffer, size_t size,
                                 int* error);

// One source's module, loaded once and kept while the process runs.
class Module {
public:
    // Never throws for a missing library or symbol: the pointers stay null, and Ask reports that
    // as a source without a module.
    explicit Module(const std::string& service);
    ~Module() {
        if (handle_) dlclose(handle_);
    }
    Module(const Module&) = delete;
    Module& operator=(const Module&) = delete;
    GetByName Function(NssChain::Database database) const {
        return database == NssChain::Database::Passwd ? passwd_ : group_;
    }

private:
    void* handle_ = nullptr;
    GetByName passwd_ = nullptr;
    GetByName group_ = nullptr;
};

std::string& ModuleFolder() {
    static std::string folder;
    return folder;
}

Module::Module(const std::string& service) {
    const std::string file = "libnss_" + service + ".so.2";
    if (!ModuleFolder().empty())
        handle_ = dlopen((ModuleFolder() + "/" + file).c_str(), RTLD_NOW | RTLD_LOCAL);
    // Reached when no folder is set and also when the folder lacks this module, so a test may
    // replace some services and leave others to the system.
    if (!handle_) handle_ = dlopen(file.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!handle_) return;
    passwd_ =
        reinterpret_cast<GetByName>(dlsym(handle_, ("_nss_" + service + "_getpwnam_r").c_str()));
    group_ =
        reinterpret_cast<GetByName>(dlsym(handle_, ("_nss_" + service + "_getgrnam_r").c_str()));
}

const Module& ModuleOf(const std::string& service) {
    static std::map<std::string, std::unique_ptr<Module>> modules;
    // A failed load is kept too: a module installed later is not noticed until the process starts
    // again.
    std::unique_ptr<Module>& module = modules[service];
    if (!module) module = std::make_unique<Module>(service);
    return *module;
}

struct Asked {
    NssChain::Answer answer = NssChain::kNotFound;
    int error = 0;
    // Without a module the source has no entries; glibc takes its silence for UNAVAIL.
    bool noModule = false;
};

constexpr size_t kFirstBuffer = 4096;
constexpr size_t kLargestBuffer = size_t{1} << 24;

// One module's answer for name into entry, growing buffer while it says ERANGE, and
// the error it gave; nullopt when the entry does not fit the largest buffer.
std::optional<NssChain::Answer> Get(GetByName get, const char* name, void* entry,
                                    std::vector<char>& buffer, int& error) {
    if (buffer.empty()) buffer.resize(kFirstBuffer);
    for (;;) {
        // glibc hands a module errno itself, and some set errno alone.
        errno = 0;
        const nss_status status = get(name, entry, buffer.data(), buffer.size(), &errno);
        error = errno;
        if (status == NSS_STATUS_TRYAGAIN && error == ERANGE) {
            if (buffer.size() >= kLargestBuffer) return std::nullopt;
            buffer.resize(buffer.size() * 2);
            continue;
        }
        switch (status) {
            case NSS_STATUS_SUCCESS:
                return NssChain::kFound;
            case NSS_STATUS_NOTFOUND:
                return NssChain::kNotFound;
            case NSS_STATUS_TRYAGAIN:
                return NssChain::kTryAgain;
            default:
                return NssChain::kUnavailable;
        }
    }
}

Asked Ask(const std::string& service, NssChain::Database database, const std::string& name) {
    GetByName get = ModuleOf(service).Function(database);
    if (!get) return {NssChain::kNotFound, 0, true};
    passwd account{};
    group entry{};
    void* result = database == NssChain::Database::Passwd ? static_cast<void*>(&account)
                                                          : static_cast<void*>(&entry);
    std::vector<char> buffer(kFirstBuffer);
    int error = 0;
    const std::optional<NssChain::Answer> answer = Get(get, name.c_str(), result, buffer, error);
    if (!answer) return {NssChain::kTryAgain, ERANGE};
    switch (*answer) {
        case NssChain::kFound:
        case NssChain::kNotFound:
            return {*answer};
        case NssChain::kTryAgain:
            return {NssChain::kTryAgain, error > 0 ? error : EAGAIN};
        default:
            // A module that cannot reach its service often says ENOENT: nothing
            // about the name, everything about the service.
            return {NssChain::kUnavailable, error > 0 && error != ENOENT ? error : EHOSTDOWN};
    }
}

std::string_view Trimmed(std::string_view text) {
    while (!text.empty() && std::isspace(static_cast<unsigned char>(text.front())))
        text.remove_prefix(1);
    while (!text.empty() && std::isspace(static_cast<unsigned char>(text.back())))
        text.remove_suffix(1);
    return text;
}

std::optional<NssChain::Answer> StatusNamed(std::string_view name) {
    // In the order of the Answer values, since the index found here is cast to one.
    static constexpr std::string_view kNames[] = {"SUCCESS", "NOTFOUND", "UNAVAIL", "TRYAGAIN"};
    for (int i = 0; i < NssChain::kAnswers; ++i)
        if (name.size() == kNames[i].size() &&
            strncasecmp(name.data(), kNames[i].data(), name.size()) == 0)
            return static_cast<NssChain::Answer>(i);
    return std::nullopt;
}

// "[!UNAVAIL=return NOTFOUND = continue]" applied to the source before it; false when
// it is not one glibc takes, which ends the line there as it does for glibc.
bool ApplyActions(std::string_view items, NssChain::Source& source) {
    // Items apply from left to right, and a later one overrides an earlier one. From the defaults
    // {true, false, false, false}, "!UNAVAIL=return" gives {true, true, false, true}, and
    // "NOTFOUND=continue" after it gives {true, false, false, true}. Items before a malformed one
    // stay applied.
    while (!(items = Trimmed(items)).empty()) {
        const bool negated = items.front() == '!';
        if (negated) items.remove_prefix(1);
        const size_t equals = items.find('=');
        if (equals == std::string_view::npos) return false;
        const auto status = StatusNamed(Trimmed(items.substr(0, equals)));
        std::string_view rest = Trimmed(items.substr(equals + 1));
        size_t end = 0;
        while (end < rest.size() && !std::isspace(static_cast<unsigned char>(rest[end]))) ++end;
        const std::string_view action = rest.substr(0, end);
        items = rest.substr(end);
        const bool returns =
            strncasecmp(action.data(), "return", action.size()) == 0 && action.size() == 6;
        // Merging matters only once an entry is found, and the walk stops there anyway, so it
        // counts as going on.
        const bool goesOn =
            (action.size() == 8 && strncasecmp(action.data(), "continue", 8) == 0) ||
            (action.size() == 5 && strncasecmp(action.data(), "merge", 5) == 0);
        if (!status || (!returns && !goesOn)) return false;
        // A plain status sets its own answer; a negated one sets the other three and leaves the
        // named one as it was.
        for (int i = 0; i < NssChain::kAnswers; ++i)
            if ((i == *status) != negated) source.returns[i] = returns;
    }
    return true;
}

std::vector<NssChain::Source> ParseSources(std::string_view text) {
    std::vector<NssChain::Source> sources;
    while (!(text = Trimmed(text)).empty()) {
        if (text.front() == '[') {
            const size_t close = text.find(']');
            // An action needs a source before it to belong to. Stopping here keeps the sources
            // already read instead of dropping the whole line.
            if (sources.empty() || close == std::string_view::npos ||
                !ApplyActions(text.substr(1, close - 1), sources.back()))
                break;
            text.remove_prefix(close + 1);
            continue;
        }
        size_t end = 0;
        // A bracket ends the name even without a space, so "files[NOTFOUND=return]" is a source
        // and its action. The first character is neither space nor bracket, so every pass takes at
        // least one character and the loop ends.
        while (end < text.size() && !std::isspace(static_cast<unsigned char>(text[end])) &&
               text[end] != '[')
            ++end;
        sources.push_back({std::string(text.substr(0, end))});
        text.remove_prefix(end);
    }
    return sources;
}

// The services of the database's line; nullopt when the file has no such line.
std::optional<std::string> LineOf(const std::string& path, std::string_view database) {
    std::ifstream nsswitch(path);
    for (std::string line; std::getline(nsswitch, line);) {
        std::string_view text = Trimmed(std::string_view(line).substr(0, line.find('#')));
        size_t end = 0;
        while (end < text.size() && !std::isspace(static_cast<unsigned char>(text[end])) &&
               text[end] != ':')
            ++end;
        // The whole word before the colon must match, so a line for "passwd_compat" is not taken
        // for "passwd".
        if (text.substr(0, end) != database) continue;
        std::string_view rest = Trimmed(text.substr(end));
        if (rest.empty() || rest.front() != ':') continue;
        // The text may be empty: a line that names nothing gives an empty chain, not the default
        // used when the line is absent.
        return std::string(rest.substr(1));
    }
    return std::nullopt;
}

}  // namespace

void NssChain::SetModuleFolder(const std::string& folder) {
    ModuleFolder() = folder;
}

NssChain NssChain::Read(const std::string& root, Database database) {
    NssChain chain;
    chain.database_ = database;
    const auto line = LineOf(InRoot(root, "etc/nsswitch.conf"),
                             database == Database::Passwd ? "passwd" : "group");
    // glibc's own choice for a database the file does not name.
    chain.sources_ = ParseSources(line ? *line : "files");
    return chain;
}

// Doubt about one source does not end the walk, because a later one may still hold the entry. With
// "files sss", if both say not found but believe returns EHOSTDOWN for sss, the result is
// EHOSTDOWN.
int NssChain::ConfirmAbsence(const std::string& name, const Believe& believe) const {
    int unsure = 0;
    for (const Source& source : sources_) {
        const Asked asked = Ask(source.service, database_, name);
        // An entry outweighs any doubt noted earlier, and it ends the walk whatever the source's
        // SUCCESS action says.
        if (asked.answer == kFound) return EAGAIN;
        int why = asked.error;
        // Only a module that really answered is put to believe; a missing one keeps error 0 and
        // adds no doubt.
        if (asked.answer == kNotFound && !asked.noModule) why = believe(source.service);
        // The first error is kept; later ones do not replace it.
        if (!unsure) unsure = why;
        // A missing module follows the UNAVAIL action, so "[UNAVAIL=return]" after it stops the
        // walk here.
        if (source.returns[asked.noModule ? kUnavailable : asked.answer]) break;
    }
    return unsure;
}

bool NssChain::FindPastFiles(const char* name, passwd& entry, std::vector<char>& buffer) const {
    return FindPastFiles(Database::Passwd, name, &entry, buffer);
}

bool NssChain::FindPastFiles(const char* name, group& entry, std::vector<char>& buffer) const {
    return FindPastFiles(Database::Group, name, &entry, buffer);
}

bool NssChain::FindPastFiles(Database database, const char* name, void* entry,
                             std::vector<char>& buffer) const {
    // Only files asked first are all listed: a source before them may end a listing.
    if (database != database_ || sources_.empty() || sources_.front().service != "files")
        return false;
    for (size_t i = 0; i < sources_.size(); ++i) {
        const Source& source = sources_[i];
        std::optional<Answer> answer = kNotFound;
        if (i > 0) {
            GetByName get = ModuleOf(source.service).Function(database_);
            // A module this library cannot load may still be one glibc can.
            if (!get) return false;
            int error = 0;
            if (!(answer = Get(get, name, entry, buffer, error))) return false;
        }
        // After an entry, "continue" (or a group's "merge") asks the sources after it.
        if (*answer == kFound) return source.returns[kFound];
        if (source.returns[*answer]) return false;
    }
    return false;
}

}  // namespace vrnksec
