#include "zepuser/Setup.h"

#include "app/CAdminApp.h"
#include "res/resource.h"
#include "seclib/VRNKSec.h"
#include "store/RegKey.h"
#include "store/RegistryPaths.h"
#include "zepuser/Verbs.h"

namespace {

const char* const kGroupRights[] = {"SeInteractiveLogonRight", nullptr};

}  // namespace

bool EnsureDatabase(Outcome& outcome, bool check) {
    RegKey root;
    if (root.Open(HKEY_LOCAL_MACHINE, kZepRootPath, KEY_READ) == ERROR_SUCCESS) return true;
    if (check) {
        outcome.Say("the user database would be made");
        return true;
    }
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
