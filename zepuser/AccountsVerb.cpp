/*
 * Answers the accounts verb: each account that is not yet a ZEP user goes into a JSON array and,
 * as its display text, into the plain listing.
 */
#include <cstdint>

#include "app/CAdminApp.h"
#include "res/resource.h"
#include "seclib/VRNKSec.h"
#include "store/UserRecords.h"
#include "zepuser/Verbs.h"

Outcome ListAccounts() {
    Outcome outcome;
    Json accounts = Json::Array();
    // Registry-password mode has no accounts to pick from; a directory lists none of
    // its own, and is reached by name.
    const bool directory = !IsRegistryMode() && AccountsFromDirectory();
    // In registry-password mode nothing is enumerated: the report still carries an empty array,
    // with directory false.
    if (!IsRegistryMode()) {
        const std::int32_t error = ForEachAccountNotInZep(
            [&](const char* name, const char* fullName, const CString& display) {
                accounts.Push(Json::Object()
                                  .Set("name", Json::Text(name))
                                  .Set("full_name", Json::Text(fullName))
                                  .Set("display", Json::Text(display.str())));
                outcome.listing.push_back(display.str());
            });
        // An error does not end the function: the report is still set below, with whatever the
        // callback pushed before it.
        if (error)
            outcome.Fail(Outcome::kNoAnswer,
                         "Error " + std::to_string(error) + " reading user list");
    }
    outcome.report.Set("accounts", std::move(accounts)).Set("directory", Json::Bool(directory));
    return outcome;
}
