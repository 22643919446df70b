#pragma once

#include <array>
#include <functional>
#include <string>
#include <vector>

struct passwd;
struct group;

namespace vrnksec {

// The sources that a root's nsswitch.conf names for accounts or for groups, in order,
// with the action that follows each answer, read as glibc reads them. glibc answers
// a lookup with the last source it asked: "files ldap systemd" says "no such user"
// for everybody while the directory is out of reach. Each source's own NSS module,
// asked in turn, tells apart what glibc folds into one answer.
class NssChain {
public:
    enum class Database { Passwd, Group };
    // What a source answered, in the order of glibc's statuses.
    enum Answer { kFound, kNotFound, kUnavailable, kTryAgain, kAnswers };
    struct Source {
        std::string service;
        // Whether the walk ends after each answer; by default only after an entry.
        std::array<bool, kAnswers> returns{true, false, false, false};
    };
    // 0 when a source's "no such entry" can be believed now, else why not (errno).
    using Believe = std::function<int(const std::string& service)>;

    static NssChain Read(const std::string& root, Database database);
    // For tests: modules are looked for in this folder before the system's.
    static void SetModuleFolder(const std::string& folder);

    const std::vector<Source>& Sources() const { return sources_; }
    // Asks every source glibc would ask for name, in turn, as glibc does. 0 when
    // each one asked says surely that there is no such entry; otherwise the error
    // of a source that could not answer (or EAGAIN when one has the entry after all).
    int ConfirmAbsence(const std::string& name, const Believe& believe) const;
    // Looks name up as glibc would, source by source, but takes "files", asked first, at
    // the word of a caller that holds all its entries and found none of that name:
    // glibc reads the whole file again at every lookup. True with entry filled in, its
    // strings in buffer, when a later source has it and glibc's walk ends there. False
    // for every other outcome, whose errors only glibc's own walk reports exactly.
    bool FindPastFiles(const char* name, passwd& entry, std::vector<char>& buffer) const;
    bool FindPastFiles(const char* name, group& entry, std::vector<char>& buffer) const;

private:
    bool FindPastFiles(Database database, const char* name, void* entry,
                       std::vector<char>& buffer) const;

    Database database_ = Database::Passwd;
    std::vector<Source> sources_;
};

}  // namespace vrnksec
