/*
 * Offers the accounts outside ZEP and hands the chosen name back in m_strSelectedUser.
 * FillAccountList fills the rows, the map and the entry names in one pass, and OnOK turns the
 * selected row into its account name through m_entryNames. A double-click takes the same way as
 * OK.
 */
#include "dialogs/CPickUserDlg.h"

#include "dialogs/NewAccount.h"
#include "framework/face/CWinApp.h"
#include "res/resource.h"
#include "seclib/VRNKSec.h"
#include "store/UserRecords.h"

CPickUserDlg::CPickUserDlg(CWnd* parent) : CDialog(IDD_PICK_USER, parent) {}

const MessageMap& CPickUserDlg::GetMessageMap() const {
    static const MessageMap map = {
        OnClicked(IDC_CREATE_NEW_USER, &CPickUserDlg::OnCreateNewUser),
        OnNotify(LBN_DBLCLK, IDC_ACCOUNT_LIST, &CPickUserDlg::OnDblclkAccountList),
    };
    return map;
}

BOOL CPickUserDlg::OnInitDialog() {
    CDialog::OnInitDialog();
    m_listAccounts.SubclassDlgItem(IDC_ACCOUNT_LIST, this);
    // A directory answers by name only: its accounts cannot be in this list.
    if (IsWin95() || !AccountsFromDirectory())
        GetDlgItem(IDC_PICK_DIRECTORY_NOTE)->ShowWindow(FALSE);
    FillAccountList();
    return TRUE;
}

void CPickUserDlg::FillAccountList() {
    CWinApp* app = AfxGetApp();
    app->BeginWaitCursor();
    m_listAccounts.ResetContent();
    m_mapDisplay.RemoveAll();
    m_entryNames.Clear();
    m_listAccounts.SetRedraw(FALSE);
    if (!IsWin95()) {
        const std::int32_t error =
            ForEachAccountNotInZep([this](const char* name, const char*, const CString& display) {
                m_mapDisplay.SetAt(display, name);
                m_entryNames.Add(m_listAccounts, display, name);
            });
        // Drawing is switched on before the message box, so the list is not left frozen while the
        // person reads it. The call after the block covers Windows 95, where no accounts are
        // requested.
        m_listAccounts.SetRedraw(TRUE);
        if (error) {
            CString text;
            text.Format("Error %ld reading user list", static_cast<long>(error));
            AfxMessageBox(text, MB_OK);
        }
    }
    m_listAccounts.SetRedraw(TRUE);
    app->EndWaitCursor();
}

void CPickUserDlg::OnOK() {
    int selected = m_listAccounts.GetCurSel();
    if (selected == LB_ERR) {
        AfxMessageBox(IDS_SELECT_USER, MB_OK);
        return;
    }
    if (!m_entryNames.NameAt(m_listAccounts, selected, m_strSelectedUser)) return;
    CDialog::OnOK();
}

void CPickUserDlg::OnCreateNewUser() {
    // The new account is not selected; the person still chooses it from the refilled list.
    CreateNewAccount(this, [this](const CString&) { FillAccountList(); });
}

void CPickUserDlg::OnDblclkAccountList() {
    // A double-click with nothing selected is ignored, so it does not bring up the message in
    // OnOK.
    if (m_listAccounts.GetCurSel() != LB_ERR) OnOK();
}
