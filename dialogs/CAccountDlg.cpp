/*
 * Collects and checks one account's details and leaves them in public members for the caller to
 * store. DoDataExchange moves text between controls and members; OnOK reads it, refuses bad values
 * one at a time with a message, and closes the dialog only after EnsureHomeDirectory agrees. In
 * edit mode the password boxes start filled, so the caller must look at m_bPasswordChanged before
 * it uses m_strPassword.
 */
#include "dialogs/CAccountDlg.h"

#include "framework/face/CWinApp.h"
#include "framework/face/Controls.h"
#include "framework/face/WinBase.h"
#include "res/resource.h"
#include "store/UserRecords.h"

namespace {

constexpr int kMaxUserName = 20;
// The 11 characters preset in edit mode must fit this limit, because DoDataExchange checks
// untouched boxes too.
constexpr int kMaxPassword = 14;
// Stands for the stored password in edit mode; nothing compares or stores it.
constexpr const char* kPlaceholderPassword = "PLACEHOLDER";

bool IsTrailingSpace(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

// Works on a copy: "ab \t" gives "ab", and a text of blanks alone gives an empty string. Leading
// blanks stay.
CString TrimRight(const CString& text) {
    std::string trimmed = text.str();
    while (!trimmed.empty() && IsTrailingSpace(trimmed.back())) trimmed.pop_back();
    return CString(trimmed);
}

}  // namespace

CAccountDlg::CAccountDlg(BOOL editMode, CWnd* parent)
    : CDialog(IDD_ACCOUNT, parent), m_bEditMode(editMode) {
    // Both get the same text, so untouched boxes pass the comparison in OnOK.
    if (m_bEditMode) m_strPassword = m_strConfirm = kPlaceholderPassword;
}

const MessageMap& CAccountDlg::GetMessageMap() const {
    static const MessageMap map = {
        OnNotify(EN_CHANGE, IDC_ACCOUNT_PASSWORD, &CAccountDlg::OnChangePassword),
        OnNotify(EN_CHANGE, IDC_ACCOUNT_CONFIRM, &CAccountDlg::OnChangePassword),
    };
    return map;
}

void CAccountDlg::DoDataExchange(CDataExchange* pDX) {
    DDX_Text(pDX, IDC_ACCOUNT_DESCRIPTION, m_strDescription);
    DDX_Text(pDX, IDC_ACCOUNT_HOME, m_strHomePath);
    DDX_Text(pDX, IDC_ACCOUNT_FULLNAME, m_strFullName);
    DDX_Text(pDX, IDC_ACCOUNT_USER, m_strUserName);
    DDV_MaxChars(pDX, m_strUserName, kMaxUserName);
    DDX_Text(pDX, IDC_ACCOUNT_PASSWORD, m_strPassword);
    DDV_MaxChars(pDX, m_strPassword, kMaxPassword);
    DDX_Text(pDX, IDC_ACCOUNT_CONFIRM, m_strConfirm);
    DDV_MaxChars(pDX, m_strConfirm, kMaxPassword);
}

BOOL CAccountDlg::OnInitDialog() {
    CDialog::OnInitDialog();
    if (!m_bEditMode) {
        GetDlgItem(IDC_ACCOUNT_USER)->SetFocus();
        return FALSE;
    }
    CString caption;
    caption.Format(IDS_EDIT_DETAILS_FOR, m_strUserName.GetString());
    SetWindowText(caption);
    CEdit name;
    name.Attach(GetDlgItem(IDC_ACCOUNT_USER)->Widget());
    name.SetReadOnly(TRUE);
    GetDlgItem(IDC_ACCOUNT_FULLNAME)->SetFocus();
    return FALSE;
}

void CAccountDlg::OnChangePassword() {
    m_bPasswordChanged = TRUE;
}

BOOL CAccountDlg::Refuse(UINT message, int focus) {
    AfxMessageBox(message, MB_OK);
    GetDlgItem(focus)->SetFocus();
    return FALSE;
}

void CAccountDlg::OnOK() {
    if (!UpdateData(TRUE)) return;
    if (!(m_strPassword == m_strConfirm)) {
        Refuse(IDS_PASSWORD_MISMATCH, IDC_ACCOUNT_PASSWORD);
        return;
    }
    if (m_strHomePath.IsEmpty()) {
        Refuse(IDS_SELECT_HOME, IDC_ACCOUNT_HOME);
        return;
    }
    // A relative path would be made in whatever folder the program runs in.
    if (m_strHomePath.str()[0] != '/') {
        Refuse(IDS_HOME_NOT_ABSOLUTE, IDC_ACCOUNT_HOME);
        return;
    }
    // Trimming comes before the length test, so "a  " counts as one character and is refused.
    // Writing the members back keeps a later read of the controls from returning the untrimmed
    // name.
    m_strUserName = TrimRight(m_strUserName);
    UpdateData(FALSE);
    if (m_strUserName.GetLength() < 2) {
        Refuse(IDS_NAME_TOO_SHORT, IDC_ACCOUNT_PASSWORD);
        return;
    }
    // Said now, before a home is made, rather than as a failure of the store.
    if (!m_bEditMode) {
        if (const char* fault = NewUserNameFault(m_strUserName)) {
            CString text;
            text.Format(IDS_BAD_USER_NAME, m_strUserName.GetString(), fault);
            AfxMessageBox(text, MB_OK);
            GetDlgItem(IDC_ACCOUNT_USER)->SetFocus();
            return;
        }
    }
    // The one step that can change the disk comes last, so no earlier refusal leaves a new
    // directory behind.
    if (!EnsureHomeDirectory()) return;
    CDialog::OnOK();
}

// TRUE lets the dialog close but does not promise a directory: answering No to the question also
// returns TRUE. FALSE means that creation failed.
BOOL CAccountDlg::EnsureHomeDirectory() {
    if (PathExists(m_strHomePath)) return TRUE;
    if (AfxMessageBox(IDS_CREATE_HOME, MB_YESNO | MB_ICONASTERISK) != IDYES) return TRUE;
    if (CreateDirectoryA(m_strHomePath, nullptr)) {
        m_bCreatedHome = TRUE;
        return TRUE;
    }
    CString text;
    text.Format(IDS_HOME_NOT_CREATED, static_cast<int>(GetLastError()));
    AfxMessageBox(text, MB_OK);
    GetDlgItem(IDC_ACCOUNT_HOME)->SetFocus();
    return FALSE;
}
