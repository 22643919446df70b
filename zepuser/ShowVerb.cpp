#include <vector>

#include "zepuser/Setup.h"
#include "zepuser/UserState.h"
#include "zepuser/Verbs.h"

namespace {

Json Shown(const UserState& state, std::vector<std::string>& listing) {
    const char* account = AccountAnswer(state.name.c_str());
    listing.push_back(state.name);
    listing.push_back("  home: " + state.home);
    listing.push_back(std::string("  administrator: ") + (state.admin ? "yes" : "no"));
    listing.push_back("  same as: " + state.sameAs.value_or("-"));
    listing.push_back(std::string("  account: ") + account);
    for (const auto& [name, value] : state.env) listing.push_back("  " + name + "=" + value);
    return state.ToJson().Set("account", Json::Text(account));
}

}  // namespace

Outcome ShowUsers(const Request& request) {
    Outcome outcome;
    Json users = Json::Array();
    if (request.name) {
        std::optional<UserState> state = ReadUserState(*request.name);
        if (!state) return outcome.Fail(Outcome::kRefused, *request.name + " is not a ZEP user");
        users.Push(Shown(*state, outcome.listing));
    } else {
        for (const std::string& name : ZepUserNames()) {
            if (std::optional<UserState> state = ReadStoredUserState(name))
                users.Push(Shown(*state, outcome.listing));
        }
    }
    outcome.report.Set("users", std::move(users));
    return outcome;
}
