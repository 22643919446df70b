#pragma once

#include <iosfwd>
#include <vector>

#include "regfile/RegOperation.h"

// In account mode every ZEP user must be an account in ZEP_USERS, or the program's
// next start offers to delete the record: after an import, names the imported users
// for whom that is not so.
void ReportUsersWithoutAccounts(const std::vector<regfile::RegOperation>& operations,
                                std::ostream& out);
