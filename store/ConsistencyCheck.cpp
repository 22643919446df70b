#include "store/ConsistencyCheck.h"

#include "app/CAdminApp.h"
#include "res/resource.h"
#include "seclib/VRNKSec.h"
#include "store/RegKey.h"
#include "store/RegistryPaths.h"
#include "store/UserRecords.h"

Verdict ExamineUser(const char* name) {
    // An account system that cannot answer says "no such account" too: only a
    // membership query tells the two apart, so that no record is offered for deletion
    // because of an outage.
    const bool exists = UserExists(name);
    switch (IsUserInGroup(name, kZepGroup)) {
        case -1:
            return Verdict::Unreadable;
        case 0:
            return exists ? Verdict::LeftGroup : Verdict::AccountGone;
        default:
            return exists ? Verdict::InOrder : Verdict::AccountGone;
    }
}

namespace {

bool AskToDelete(UINT question, const char* name) {
    CString text;
    text.Format(question, name);
    return AfxMessageBox(text, MB_YESNO | MB_ICONEXCLAMATION) == IDYES;
}

}  // namespace

int CheckUserConsistency() {
    int messagesShown = 0;
    return CheckUserConsistency(messagesShown);
}

int CheckUserConsistency(int& messagesShown) {
    messagesShown = 0;
    if (IsRegistryMode()) return 1;
    RegKey users;
    if (users.Open(HKEY_LOCAL_MACHINE, kUsersPath, KEY_READ) != ERROR_SUCCESS) return 1;
    for (DWORD index = 0;;) {
        char name[256];
        DWORD length = 255;
        if (RegEnumKeyExA(users, index, name, &length, nullptr, nullptr, nullptr, nullptr) !=
            ERROR_SUCCESS)
            break;
        Verdict verdict = ExamineUser(name);
        // Every verdict but this one is told to the person, as a question or an error.
        if (verdict != Verdict::InOrder) ++messagesShown;
        if (verdict == Verdict::Unreadable) {
            AfxMessageBox(IDS_READ_ERROR, MB_ICONHAND);
            break;
        }
        bool deleted = false;
        if (verdict != Verdict::InOrder &&
            AskToDelete(verdict == Verdict::AccountGone ? IDS_ACCOUNT_GONE : IDS_LEFT_GROUP,
                        name)) {
            deleted = DeleteKeyTree(HKEY_LOCAL_MACHINE, UserKeyPath(name)) == ERROR_SUCCESS;
            if (!deleted) AfxMessageBox(IDS_OPERATION_FAILED, MB_ICONHAND);
            // The name of an account that is gone would stay on the group's line.
            if (deleted && verdict == Verdict::AccountGone) RemoveUserFromGroup(name, kZepGroup);
        }
        // After a deletion the next record has moved into this index: examine it next.
        if (!deleted) ++index;
    }
    return 1;
}
