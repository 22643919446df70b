/*
 * Warns about imported users whose records ZEP Administrator would offer to delete.
 * ImportedUsers::Note picks the user names out of the import's steps, and
 * ReportUsersWithoutAccounts sorts such names by what the account system says and prints up to
 * three lists. The report reads the registry, so it belongs after the import has been committed.
 */
#include "zepreg/AccountReport.h"

#include <ostream>
#include <set>
#include <string>

#include "regfile/OpenKey.h"
#include "registry/Hive.h"
#include "seclib/VRNKSec.h"
#include "store/RegistryPaths.h"

namespace {

// Account mode is the default: it is off only on Windows 95 or when the environment value begins
// with Y or y. A missing, empty or unreadable value leaves it on.
bool InAccountMode() {
    if (IsWin95()) return false;
    regfile::OpenKey environment;
    if (environment.Open(HKEY_LOCAL_MACHINE, kEnvironmentPath, KEY_READ) != ERROR_SUCCESS)
        return true;
    DWORD size = 0;
    if (RegQueryValueExA(environment, "ZEPNTREGPASSWORD", nullptr, nullptr, nullptr, &size) !=
            ERROR_SUCCESS ||
        size == 0)
        return true;
    std::string value(size, '\0');
    if (RegQueryValueExA(environment, "ZEPNTREGPASSWORD", nullptr, nullptr,
                         reinterpret_cast<LPBYTE>(value.data()), &size) != ERROR_SUCCESS)
        return true;
    return value[0] != 'Y' && value[0] != 'y';
}

}  // namespace

void ImportedUsers::Note(const regfile::RegOperation& step, const std::string& key) {
    if (step.kind != regfile::RegOperation::Kind::CreateKey) return;
    // The closing backslash keeps out the users key itself and any sibling whose name merely
    // begins the same way.
    static const std::string users = registry::FoldName(kUsersPath) + "\\";
    if (registry::FoldName(key).compare(0, users.size(), users) != 0) return;
    // A key below a user's makes the user's record too.
    const std::string rest = key.substr(users.size());
    // For bob\Settings this is bob.
    const std::string user = rest.substr(0, rest.find('\\'));
    // Spellings that differ only in case count once, and the first one met is kept for the report.
    if (folded_.insert(registry::FoldName(user)).second) names_.insert(user);
}

void ReportUsersWithoutAccounts(const std::set<std::string>& imported, std::ostream& out) {
    InitSecurity();
    if (!InAccountMode()) return;
    // Held open across the walk: one read of the hive serves every record.
    regfile::OpenKey users;
    if (users.Open(HKEY_LOCAL_MACHINE, kUsersPath, KEY_READ) != ERROR_SUCCESS) return;
    std::set<std::string> missing, outside, unanswered;
    for (const std::string& name : imported) {
        // A record deleted again later in the file is not there to be checked.
        regfile::OpenKey record;
        if (record.Open(users, name.c_str(), KEY_READ) != ERROR_SUCCESS) continue;
        // A failed lookup is not proof of a missing account, so GetLookupError decides between the
        // two lists.
        if (!UserExists(name.c_str())) {
            (GetLookupError() ? unanswered : missing).insert(name);
            continue;
        }
        switch (IsUserInGroup(name.c_str(), kZepGroup)) {
            case 0:
                outside.insert(name);
                break;
            case -1:
                unanswered.insert(name);
                break;
            default:
                break;
        }
    }
    // A list without names prints nothing, not even its heading.
    const auto list = [&out](const std::set<std::string>& names, const char* heading) {
        if (names.empty()) return;
        out << heading << "\n";
        for (const std::string& name : names) out << "  " << name << "\n";
    };
    list(missing,
         "These imported users have no account on this machine; ZEP Administrator's next "
         "start will offer to delete their records:");
    list(outside,
         "These imported users have an account that is not in the group ZEP_USERS; ZEP "
         "Administrator's next start will offer to delete their records:");
    list(unanswered, "The account system did not answer about these imported users:");
}
