#include "dialogs/NewAccount.h"

#include "dialogs/CAccountDlg.h"
#include "framework/CWinApp.h"
#include "res/resource.h"
#include "seclib/VRNKSec.h"
#include "store/NoAnswer.h"

namespace {

// Creates the account; a home directory this command made becomes the account's.
void AddAccount(const CAccountDlg& account) {
    if (!AddNtUser(account.m_strUserName, account.m_strPassword, account.m_strDescription,
                   account.m_strHomePath)) {
        AfxMessageBox(IDS_NT_ADD_FAILED, MB_OK);
        return;
    }
    if (account.m_bCreatedHome && !SetHomeDirOwner(account.m_strUserName, account.m_strHomePath)) {
        CString text;
        text.Format(IDS_HOME_NOT_HANDED, account.m_strHomePath.GetString(),
                    account.m_strUserName.GetString());
        AfxMessageBox(text, MB_ICONEXCLAMATION);
    }
}

}  // namespace

void CreateNewAccount(CDialog* parent, const std::function<void(const CString& user)>& refresh) {
    CAccountDlg account(FALSE, parent);
    if (account.DoModal() != IDOK) return;
    if (IsWin95()) {
        AfxMessageBox(IDS_NOT_ON_WIN95, MB_OK);
        return;
    }
    CWinApp* app = AfxGetApp();
    app->BeginWaitCursor();
    if (UserExists(account.m_strUserName)) {
        AfxMessageBox(IDS_USER_EXISTS, MB_OK);
        app->EndWaitCursor();
        return;
    }
    // Without an answer, a local account could shadow one of the directory.
    if (ReportNoAnswer(account.m_strUserName)) {
        app->EndWaitCursor();
        return;
    }
    AddAccount(account);
    refresh(account.m_strUserName);
    app->EndWaitCursor();
}
