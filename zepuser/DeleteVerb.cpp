#include "app/CAdminApp.h"
#include "res/resource.h"
#include "seclib/VRNKSec.h"
#include "store/RegistryPaths.h"
#include "store/UserRecords.h"
#include "zepuser/UserState.h"
#include "zepuser/Verbs.h"

Outcome DeleteZepUser(const Request& request, MessageLog& log) {
    Outcome outcome;
    const std::optional<UserState> before = ReadUserState(*request.name);
    outcome.before = outcome.after = ToJson(before);
    if (!before) return outcome.Say(*request.name + " is not a ZEP user: nothing to delete");
    const std::string& name = before->name;
    // The record goes before the membership: without an answer about the membership
    // now, the deletion could not be finished by running it again.
    if (!IsRegistryMode() && IsUserInGroup(name.c_str(), kZepGroup) == -1) {
        const std::string why = NoAnswerMessage(name);
        return outcome.Fail(Outcome::kNoAnswer, why.empty() ? LoadedMessage(IDS_READ_ERROR) : why);
    }
    // A user others take their variables from stays, as in the dialog.
    CString users;
    if (FindTemplateUsers(name.c_str(), users) > 0)
        return outcome.Fail(Outcome::kRefused,
                            "This user cannot be deleted as it is used as a template for the "
                            "following users:\n" +
                                users.str());
    outcome.changed = true;
    outcome.after = Json::Null();
    if (request.check) return outcome.Say(name + " would be deleted");
    if (DeleteUser(name.c_str())) return outcome.Say(name + " was deleted");
    for (std::string& message : log.Take()) outcome.Say(std::move(message));
    outcome.Fail(GetLookupError() ? Outcome::kNoAnswer : Outcome::kRefused,
                 LoadedMessage(IDS_DELETE_INCOMPLETE));
    // What is left of the record, if anything, is what the next run starts from.
    const std::optional<UserState> left = ReadUserState(name);
    outcome.changed = !(left && *left == *before);
    outcome.after = ToJson(left);
    return outcome;
}
