#include "res/resource.h"
#include "seclib/VRNKSec.h"
#include "store/UserRecords.h"
#include "zepuser/UserState.h"
#include "zepuser/Verbs.h"

Outcome DeleteZepUser(const Request& request, MessageLog& log) {
    Outcome outcome;
    const std::string& name = *request.name;
    const std::optional<UserState> before = ReadUserState(name);
    outcome.before = ToJson(before);
    if (!before) return outcome.Say(name + " is not a ZEP user: nothing to delete");
    // A user others take their variables from stays, as in the dialog.
    CString users;
    if (FindTemplateUsers(name.c_str(), users) > 0)
        return outcome.Fail(Outcome::kRefused,
                            "This user cannot be deleted as it is used as a template for the "
                            "following users:\n" +
                                users.str());
    outcome.changed = true;
    if (request.check) return outcome.Say(name + " would be deleted");
    if (DeleteUser(name.c_str())) {
        outcome.after = ToJson(ReadUserState(name));
        return outcome.Say(name + " was deleted");
    }
    for (std::string& message : log.Take()) outcome.Say(std::move(message));
    outcome.Fail(GetLookupError() ? Outcome::kNoAnswer : Outcome::kRefused,
                 LoadedMessage(IDS_DELETE_INCOMPLETE));
    // What is left of the record, if anything, is what the next run starts from.
    const std::optional<UserState> left = ReadUserState(name);
    outcome.changed = !(left && *left == *before);
    outcome.after = ToJson(left);
    return outcome;
}
