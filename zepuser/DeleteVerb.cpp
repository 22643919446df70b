#include "app/CAdminApp.h"
#include "res/resource.h"
#include "seclib/VRNKSec.h"
#include "store/RegistryPaths.h"
#include "store/UserRecords.h"
#include "zepuser/Setup.h"
#include "zepuser/UserState.h"
#include "zepuser/Verbs.h"

namespace {

// The record alone, as the consistency check deletes the record of an account that is
// gone: there is no membership to leave.
bool DeleteRecordOnly(const std::string& name, Outcome& outcome) {
    if (DeleteKeyTree(HKEY_LOCAL_MACHINE, UserKeyPath(name.c_str())) != ERROR_SUCCESS) {
        outcome.Fail(Outcome::kRefused, LoadedMessage(IDS_OPERATION_FAILED));
        return false;
    }
    outcome.Say(name + " was deleted");
    return true;
}

// As Delete does: the record, and in account mode the membership. A group kept in a
// directory has its members changed there: the deletion is whole from here, and the
// library's message tells whoever keeps the directory what is left to do.
bool DeleteAsTheDialog(const std::string& name, MessageLog& log, Outcome& outcome) {
    if (DeleteUser(name.c_str())) {
        outcome.Say(name + " was deleted");
        return true;
    }
    for (std::string& message : log.Take()) outcome.Say(std::move(message));
    if (!ReadUserState(name) && GetMembershipRefusal() == kMembershipRefusedGroupInDirectory)
        return true;
    outcome.Fail(GetLookupError() ? Outcome::kNoAnswer : Outcome::kRefused,
                 LoadedMessage(IDS_DELETE_INCOMPLETE));
    return false;
}

}  // namespace

Outcome DeleteZepUser(const Request& request, MessageLog& log) {
    Outcome outcome;
    const std::optional<UserState> before = ReadUserState(*request.name);
    outcome.before = outcome.after = ToJson(before);
    if (!before) return outcome.Say(*request.name + " is not a ZEP user: nothing to delete");
    const std::string& name = before->name;
    // The record goes before the membership: without an answer about the membership
    // now, the deletion could not be finished by running it again.
    const int member = IsRegistryMode() ? 0 : IsUserInGroup(name.c_str(), kZepGroup);
    if (member == -1) {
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
    // Every refusal comes before the first write; what the library leaves to a
    // directory's keeper is no refusal.
    const bool inGroup = !IsRegistryMode() && member == 1;
    std::int32_t refusal = 0;
    if (inGroup && !LeaveAllowed(name, refusal, outcome)) return outcome;
    outcome.changed = true;
    outcome.after = Json::Null();
    if (request.check) {
        outcome.Say(name + " would be deleted");
        if (refusal == kMembershipRefusedGroupInDirectory)
            outcome.Say("whoever keeps the directory must then remove " + name +
                        " from the group " + kZepGroup + " there");
        return outcome;
    }
    // Nothing to leave for an account outside the group, or gone: userdel took it out.
    const bool deleted = inGroup || IsRegistryMode() ? DeleteAsTheDialog(name, log, outcome)
                                                     : DeleteRecordOnly(name, outcome);
    if (deleted) return outcome;
    // What is left of the record, if anything, is what the next run starts from.
    const std::optional<UserState> left = ReadUserState(name);
    outcome.changed = !(left && *left == *before);
    outcome.after = ToJson(left);
    return outcome;
}
