/*
 * Checks a typed account name against the account system and the stored ZEP records before the
 * dialog may end with IDOK. OnOK reads the edit box directly, and each refusal leaves the dialog
 * open. Creating a new account puts its name into the same box, where it still has to pass OnOK.
 */
#include "dialogs/CAddByNameDlg.h"

#include "dialogs/NewAccount.h"
#include "framework/face/CWinApp.h"
#include "res/resource.h"
#include "seclib/VRNKSec.h"
#include "store/DisplayName.h"
#include "store/NoAnswer.h"
#include "store/UserRecords.h"

CAddByNameDlg::CAddByNameDlg(CWnd* parent) : CDialog(IDD_ADD_BY_NAME, parent) {}

const MessageMap& CAddByNameDlg::GetMessageMap() const {
    static const MessageMap map = {
        OnClicked(IDC_CREATE_NEW_USER, &CAddByNameDlg::OnCreateNewUser),
        OnClicked(IDC_CHOOSE_FROM_LIST, &CAddByNameDlg::OnChooseFromList),
    };
    return map;
}

void CAddByNameDlg::DoDataExchange(CDataExchange* pDX) {
    DDX_Control(pDX, IDC_BYNAME_USER, m_editUserName);
    DDX_Text(pDX, IDC_BYNAME_USER, m_strUserName);
}

BOOL CAddByNameDlg::OnInitDialog() {
    return CDialog::OnInitDialog();
}

void CAddByNameDlg::Refuse(UINT message, LPCSTR text) {
    CString shown;
    shown.Format(message, text);
    AfxMessageBox(shown, MB_ICONEXCLAMATION);
}

void CAddByNameDlg::OnOK() {
    CString name;
    m_editUserName.GetWindowText(name);
    if (name.IsEmpty()) {
        AfxMessageBox(IDS_NAME_REQUIRED, MB_ICONEXCLAMATION);
        return;
    }
    AfxGetApp()->BeginWaitCursor();
    const bool exists = UserExists(name);
    AfxGetApp()->EndWaitCursor();
    if (!exists) {
        // When ReportNoAnswer returns true the name is not called unknown, since a missing answer
        // does not prove that there is no such account.
        if (!ReportNoAnswer(name)) Refuse(IDS_NO_SUCH_USER, name);
        return;
    }
    // The pick list offers no system account; a typed name may not bring one in.
    if (IsSystemAccount(name)) {
        CString text;
        text.Format("%s is a system account and cannot be a ZEP user.", name.GetString());
        AfxMessageBox(text, MB_ICONEXCLAMATION);
        return;
    }
    // Starts empty, so the display name below has a valid text to work with even if no full name
    // is written.
    char fullName[256] = "";
    GetUserFullName(name, fullName, 255);
    if (UserRecordExists(name)) {
        CString display;
        FormatDisplayName(display, name, fullName);
        Refuse(IDS_ALREADY_ZEP_USER, display);
        return;
    }
    CDialog::OnOK();
}

void CAddByNameDlg::OnCreateNewUser() {
    CreateNewAccount(this, [this](const CString& user) { m_editUserName.SetWindowText(user); });
}

void CAddByNameDlg::OnChooseFromList() {
    // Skips the checks of OnOK; the caller opens the account list on this result.
    EndDialog(IDC_CHOOSE_FROM_LIST);
}
