#include <cstdint>

#include "app/CAdminApp.h"
#include "res/resource.h"
#include "seclib/VRNKSec.h"
#include "store/DisplayName.h"
#include "store/RegistryPaths.h"
#include "zepuser/Verbs.h"

namespace {
constexpr std::int32_t kEnumBufferSize = 200;
}  // namespace

Outcome ListAccounts() {
    Outcome outcome;
    Json accounts = Json::Array();
    // Registry-password mode has no accounts to pick from; a directory lists none of
    // its own, and is reached by name.
    const bool directory = !IsRegistryMode() && AccountsFromDirectory();
    if (!IsRegistryMode()) {
        std::uint32_t resume = 0;
        char name[kEnumBufferSize], fullName[kEnumBufferSize];
        while (EnumUsersNotInGroup(kZepGroup, &resume, name, kEnumBufferSize, fullName,
                                   kEnumBufferSize)) {
            CString display;
            FormatDisplayName(display, name, fullName);
            accounts.Push(Json::Object()
                              .Set("name", Json::Text(name))
                              .Set("full_name", Json::Text(fullName))
                              .Set("display", Json::Text(display.str())));
            outcome.listing.push_back(display.str());
        }
        if (const std::int32_t error = GetEnumError())
            outcome.Fail(Outcome::kNoAnswer,
                         "Error " + std::to_string(error) + " reading user list");
    }
    outcome.report.Set("accounts", std::move(accounts)).Set("directory", Json::Bool(directory));
    return outcome;
}
