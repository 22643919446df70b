/*
 * Readies what a change to a user record rests on: the database's registry root, the group
 * kZepGroup, and the security library's consent to joining or leaving it. The functions share no
 * state of their own; each reports through the Outcome it is handed, and the bool ones return
 * false after filing the failure there. GetLookupError tells a lookup that got no answer from one
 * that found nothing, so it is read right after the lookup it concerns. EnsureZepGroup,
 * AccountAnswer and JoinAllowed answer at once in registry mode, while LeaveAllowed asks the
 * library whatever the mode.
 */
#include "zepuser/Setup.h"

#include "app/CAdminApp.h"
#include "res/resource.h"
#include "seclib/VRNKSec.h"
#include "store/RegKey.h"
#include "store/RegistryPaths.h"
#include "store/UserRecords.h"
#include "zepuser/Verbs.h"

namespace {

// The null closes the list and is not counted: GrantGroupRights is told 1.
const char* const kGroupRights[] = {"SeInteractiveLogonRight", nullptr};

// Why the library could not say whether it would change the user's membership: no
// answer, or notFound when it answered without finding the user.
void Unlearned(const std::string& name, const std::string& notFound, Outcome& outcome) {
    // Must come before any other lookup, since the message depends on how the last question went.
    const std::string why = NoAnswerMessage(name);
    if (why.empty())
        outcome.Fail(Outcome::kRefused, notFound);
    else
        outcome.Fail(Outcome::kNoAnswer, why);
}

// The result is false whatever the refusal, so callers can return it directly or end an || chain
// with it.
bool Refused(const std::string& name, std::int32_t refusal, bool adding, Outcome& outcome) {
    outcome.Fail(Outcome::kRefused, MembershipRefusalText(refusal, adding, name.c_str()).str());
    return false;
}

}  // namespace

bool EnsureDatabase(Outcome& outcome, bool check) {
    RegKey root;
    if (root.Open(HKEY_LOCAL_MACHINE, kZepRootPath, KEY_READ) == ERROR_SUCCESS) return true;
    if (check) {
        outcome.Say("the user database would be made");
        return true;
    }
    // The cast holds because RunZepUser builds a CAdminApp before it runs a verb.
    auto* app = static_cast<CAdminApp*>(AfxGetApp());
    if (!app->ConfigureRegistry()) {
        outcome.Fail(Outcome::kRefused, LoadedMessage(IDS_CONFIG_FAILED));
        return false;
    }
    outcome.changed = true;
    outcome.Say("the user database was made");
    return true;
}

bool EnsureZepGroup(Outcome& outcome, bool check) {
    if (IsRegistryMode() || GroupExists(kZepGroup)) return true;
    // Not known to be missing: a local group made now could hide the directory's.
    if (GetLookupError()) {
        outcome.Fail(Outcome::kNoAnswer, NoAnswerMessage(kZepGroup));
        return false;
    }
    if (check) {
        outcome.Say(std::string("the group ") + kZepGroup + " would be made");
        return true;
    }
    if (!CreateGroup(kZepGroup, LoadedMessage(IDS_GROUP_COMMENT).c_str())) {
        outcome.Fail(Outcome::kRefused, LoadedMessage(IDS_GROUP_CREATE_FAILED));
        return false;
    }
    GrantGroupRights(kZepGroup, 1, kGroupRights);
    outcome.Say(std::string("the group ") + kZepGroup + " was made");
    return true;
}

const char* AccountAnswer(const char* name) {
    if (IsRegistryMode() || UserExists(name)) return "yes";
    return GetLookupError() ? "no answer" : "no";
}

bool JoinAllowed(const std::string& name, bool madeNow, Outcome& outcome) {
    if (IsRegistryMode()) return true;
    if (!GroupExists(kZepGroup)) {
        // The library did answer and the group does not exist, so there is no membership to refuse
        // yet.
        if (!GetLookupError()) return true;
        outcome.Fail(Outcome::kNoAnswer, NoAnswerMessage(kZepGroup));
        return false;
    }
    // A member already: the library has nothing to change, and refuses nothing.
    const int member = madeNow ? 0 : IsUserInGroup(name.c_str(), kZepGroup);
    if (member == 1) return true;
    // A membership lookup that gave -1 is carried on as -1 without a second question; only a plain
    // 0 goes on to WouldRefuseMembership.
    const std::int32_t refusal = member == -1 ? -1 : WouldRefuseMembership(name.c_str(), kZepGroup);
    if (refusal > 0) return Refused(name, refusal, true, outcome);
    if (refusal == 0) return true;
    // Not found before it is made, an account this run makes cannot be asked about.
    if (madeNow && !GetLookupError()) return true;
    Unlearned(name, LoadedMessage(IDS_GROUP_ADD_FAILED) + " " + kZepGroup, outcome);
    return false;
}

bool LeaveAllowed(const std::string& name, std::int32_t& refusal, Outcome& outcome) {
    // Set before any return, so the caller can read refusal even when the result is true and see
    // kMembershipRefusedGroupInDirectory there.
    refusal = WouldRefuseMembership(name.c_str(), kZepGroup);
    if (refusal == -1) {
        Unlearned(name, LoadedMessage(IDS_READ_ERROR), outcome);
        return false;
    }
    return refusal == 0 || refusal == kMembershipRefusedGroupInDirectory ||
           Refused(name, refusal, false, outcome);
}
