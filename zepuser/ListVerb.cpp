/*
 * Reports the user records under kUsersPath twice over: as objects in the report, for scripts, and
 * as display names in the listing, for people. Each round of the loop opens one subkey and adds
 * one entry to both, so they stay in the same order. When the key cannot be opened, the report
 * still has its mode and an empty users array.
 */
#include <string>

#include "app/CAdminApp.h"
#include "store/DisplayName.h"
#include "store/RegKey.h"
#include "store/RegValue.h"
#include "store/RegistryPaths.h"
#include "store/UserRecords.h"
#include "zepuser/Verbs.h"

namespace {
constexpr DWORD kNameBufferSize = 256;
}  // namespace

// As the main list and the template list read the users: one pass over the records,
// each opened once, nothing else of them read.
Outcome ListUsers() {
    Outcome outcome;
    Json users = Json::Array();
    RegKey records;
    if (records.Open(HKEY_LOCAL_MACHINE, kUsersPath, KEY_READ) == ERROR_SUCCESS) {
        for (DWORD index = 0;; ++index) {
            char name[kNameBufferSize];
            // The call overwrites length with that of the name found, so it is set anew for each
            // record.
            DWORD length = kNameBufferSize - 1;
            if (RegEnumKeyExA(records, index, name, &length, nullptr, nullptr, nullptr, nullptr) !=
                ERROR_SUCCESS)
                break;
            RegKey record;
            record.Open(records, name, KEY_READ);
            CString fullName, sameAs;
            ReadFullName(record, name, fullName);
            // A record that did not open is not asked for its template, and like one without
            // ENVSAMEAS it is listed with a null same_as.
            const bool hasTemplate = record && ReadStringValue(record, "ENVSAMEAS", sameAs);
            const CString display = ListedName(name, fullName);
            users.Push(Json::Object()
                           .Set("name", Json::Text(name))
                           .Set("full_name", Json::Text(fullName.str()))
                           .Set("display", Json::Text(display.str()))
                           .Set("same_as", hasTemplate ? Json::Text(sameAs.str()) : Json::Null()));
            outcome.listing.push_back(display.str());
        }
    }
    outcome.report.Set("mode", Json::Text(IsRegistryMode() ? "registry-password" : "account"))
        .Set("users", std::move(users));
    return outcome;
}
