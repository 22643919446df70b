#include "app/CAdminApp.h"
#include "registry/RegWriteScope.h"
#include "res/resource.h"
#include "store/ConsistencyCheck.h"
#include "store/RegistryPaths.h"
#include "store/UserRecords.h"
#include "zepuser/UserState.h"
#include "zepuser/Verbs.h"

Outcome CheckUsers(const Request& request) {
    Outcome outcome;
    Json offered = Json::Array(), deleted = Json::Array();
    const auto report = [&]() -> Outcome& {
        outcome.report.Set("offered", offered).Set("deleted", deleted);
        return outcome;
    };
    if (IsRegistryMode())
        return report().Say("registry-password mode: every record is its own account");
    for (const std::string& name : ZepUserNames()) {
        const Verdict verdict = ExamineUser(name.c_str());
        if (verdict == Verdict::Unreadable) {
            const std::string why = NoAnswerMessage(name);
            return report().Fail(Outcome::kNoAnswer,
                                 why.empty() ? LoadedMessage(IDS_READ_ERROR) : why);
        }
        if (verdict == Verdict::InOrder) continue;
        const bool gone = verdict == Verdict::AccountGone;
        offered.Push(Json::Object()
                         .Set("name", Json::Text(name))
                         .Set("reason", Json::Text(gone ? "account gone" : "left group")));
        outcome.Say(gone ? name + ": the account is gone"
                         : name + ": the account has left the group " + kZepGroup);
        // Only an account that is certainly gone loses its record; one that merely left
        // the group may be coming back.
        if (!gone || !request.apply) continue;
        // Others take their variables from it: they would be left pointing at nothing.
        CString users;
        if (FindTemplateUsers(name.c_str(), users) > 0) {
            outcome.Say(name + ": record kept, as the template of " + users.str());
            continue;
        }
        outcome.changed = true;
        if (!request.check &&
            DeleteKeyTree(HKEY_LOCAL_MACHINE, UserKeyPath(name.c_str())) != ERROR_SUCCESS) {
            return report().Fail(Outcome::kRefused,
                                 name + ": " + LoadedMessage(IDS_OPERATION_FAILED));
        }
        deleted.Push(Json::Text(name));
        outcome.Say(name + (request.check ? ": the record would be deleted" : ": record deleted"));
    }
    if (outcome.messages.empty()) outcome.Say("every ZEP user's account is in order");
    return report();
}
