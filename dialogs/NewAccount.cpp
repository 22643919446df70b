#include "dialogs/NewAccount.h"

#include "dialogs/CAccountDlg.h"
#include "framework/face/CWinApp.h"
#include "framework/face/WinBase.h"
#include "res/resource.h"
#include "seclib/VRNKSec.h"
#include "store/NoAnswer.h"

namespace {

// A home directory the account dialog made for the new account: taken away again,
// while still empty, unless the account is made.
class MadeHome {
public:
    explicit MadeHome(const CAccountDlg& account) {
        if (account.m_bCreatedHome) path_ = account.m_strHomePath;
    }
    ~MadeHome() {
        if (!path_.IsEmpty()) RemoveDirectoryA(path_);
    }
    MadeHome(const MadeHome&) = delete;
    MadeHome& operator=(const MadeHome&) = delete;
    void Keep() { path_.Empty(); }

private:
    CString path_;
};

// Creates the account; a home directory this command made becomes the account's.
void AddAccount(const CAccountDlg& account, MadeHome& home) {
    if (!AddNtUser(account.m_strUserName, account.m_strPassword, account.m_strDescription,
                   account.m_strHomePath)) {
        AfxMessageBox(IDS_NT_ADD_FAILED, MB_OK);
        return;
    }
    home.Keep();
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
    MadeHome home(account);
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
    AddAccount(account, home);
    refresh(account.m_strUserName);
    app->EndWaitCursor();
}
