/*
 * Reports ZEP users without changing them, either the one named in the request or all that have a
 * record. Each state read from the registry passes through Shown, which joins it with the account
 * system's answer and the names, and produces two forms at once: text lines in outcome.listing and
 * a Json object for the report. Print later picks one of the two, so a field added to one form has
 * to be added to the other by hand.
 */
#include <vector>

#include "app/CAdminApp.h"
#include "store/DisplayName.h"
#include "store/RegKey.h"
#include "store/RegValue.h"
#include "store/RegistryPaths.h"
#include "store/UserRecords.h"
#include "zepuser/Setup.h"
#include "zepuser/UserState.h"
#include "zepuser/Verbs.h"

namespace {

// The full name as the mode keeps it, and a record's description; empty when there is
// none (an account's description is the account system's).
struct Names {
    std::string fullName;
    std::string description;
};

Names NamesOf(const std::string& name) {
    RegKey record;
    // In account mode the key stays unopened, which is why the description below is read only when
    // record is open.
    if (IsRegistryMode()) record.Open(HKEY_LOCAL_MACHINE, UserKeyPath(name.c_str()), KEY_READ);
    CString fullName, description;
    ReadFullName(record, name.c_str(), fullName);
    if (record) ReadStringValue(record, "DESCRIPTION", description);
    return {fullName.str(), description.str()};
}

Json Shown(const UserState& state, std::vector<std::string>& listing) {
    const char* account = AccountAnswer(state.name.c_str());
    const Names names = NamesOf(state.name);
    listing.push_back(state.name);
    listing.push_back("  home: " + state.home);
    listing.push_back(std::string("  administrator: ") + (state.admin ? "yes" : "no"));
    listing.push_back("  same as: " + state.sameAs.value_or("-"));
    listing.push_back(std::string("  account: ") + account);
    for (const auto& [name, value] : state.env) listing.push_back("  " + name + "=" + value);
    // ToJson gives the fields held in the record; those set here are worked out for display and
    // take no part in comparing states.
    Json shown = state.ToJson()
                     .Set("account", Json::Text(account))
                     .Set("full_name", Json::Text(names.fullName))
                     .Set("display",
                          Json::Text(ListedName(state.name.c_str(), names.fullName.c_str()).str()));
    if (IsRegistryMode()) shown.Set("description", Json::Text(names.description));
    return shown;
}

}  // namespace

Outcome ShowUsers(const Request& request) {
    Outcome outcome;
    Json users = Json::Array();
    if (request.name) {
        // Goes through the stored spelling, so the user may be asked for in another case.
        std::optional<UserState> state = ReadUserState(*request.name);
        if (!state) return outcome.Fail(Outcome::kRefused, *request.name + " is not a ZEP user");
        users.Push(Shown(*state, outcome.listing));
    } else {
        for (const std::string& name : ZepUserNames()) {
            // The names come straight from the database and need no spelling lookup. One whose
            // record cannot be read, for instance because it was deleted since the enumeration, is
            // left out without failing the whole list.
            if (std::optional<UserState> state = ReadStoredUserState(name))
                users.Push(Shown(*state, outcome.listing));
        }
    }
    outcome.report.Set("mode", Json::Text(IsRegistryMode() ? "registry-password" : "account"))
        .Set("users", std::move(users));
    return outcome;
}
