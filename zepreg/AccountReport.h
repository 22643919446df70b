#pragma once

#include <iosfwd>
#include <set>
#include <string>

#include "regfile/RegOperation.h"

// The user names an import makes records for, without regard to case: told each step
// as it is written.
class ImportedUsers {
public:
    void Note(const regfile::RegOperation& step, const std::string& key);
    const std::set<std::string>& Names() const { return names_; }

private:
    std::set<std::string> folded_;
    std::set<std::string> names_;
};

// In account mode every ZEP user must be an account in ZEP_USERS, or the program's
// next start offers to delete the record: after an import, names the imported users
// for whom that is not so.
void ReportUsersWithoutAccounts(const std::set<std::string>& imported, std::ostream& out);
