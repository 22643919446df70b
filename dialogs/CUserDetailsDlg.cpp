/*
 * Edits one user's record: the home directory, the administrator mark, and either its own
 * environment variables or another user as the template for them. OnInitDialog reads the record
 * into the members before it fills the template box, which needs m_strSameAs. Variables are stored
 * or deleted at once by their own commands, so Cancel does not undo them; the home, the mark and
 * the template wait for OnOK. m_envNames and m_templateNames lead from a row back to the stored
 * name.
 */
#include "dialogs/CUserDetailsDlg.h"

#include <algorithm>
#include <string>
#include <vector>

#include "app/CAdminApp.h"
#include "dialogs/CAccountDlg.h"
#include "dialogs/CEnvVarDlg.h"
#include "framework/face/CWinApp.h"
#include "res/resource.h"
#include "seclib/VRNKSec.h"
#include "store/DisplayName.h"
#include "store/NoAnswer.h"
#include "store/RegKey.h"
#include "store/RegValue.h"
#include "store/RegistryPaths.h"
#include "store/UserRecords.h"

namespace {

// The registry's own limit for a value name, with its NUL.
constexpr DWORD kMaxValueName = 16384;
constexpr DWORD kNameBufferSize = 255;

// The variable at index, whatever the lengths; false at the end.
bool ReadVariable(HKEY key, DWORD index, std::vector<char>& name, CString& value) {
    DWORD nameLength = static_cast<DWORD>(name.size()), size = 0;
    // The first call passes no data buffer and learns the size of the value; the second fetches
    // its bytes. Each call replaces nameLength with the length of the name, so it is set back to
    // the whole buffer in between.
    if (RegEnumValueA(key, index, name.data(), &nameLength, nullptr, nullptr, nullptr, &size) !=
        ERROR_SUCCESS)
        return false;
    std::string data(size, '\0');
    nameLength = static_cast<DWORD>(name.size());
    if (RegEnumValueA(key, index, name.data(), &nameLength, nullptr, nullptr,
                      reinterpret_cast<LPBYTE>(data.data()), &size) != ERROR_SUCCESS)
        return false;
    data.resize(size);
    // Up to the first NUL: a string value carries its terminator.
    data.resize(data.find('\0') == std::string::npos ? data.size() : data.find('\0'));
    // The four bytes of "abc" with its NUL become "abc", and data without a NUL is kept whole.
    value = data;
    return true;
}

}  // namespace

CUserDetailsDlg::CUserDetailsDlg(LPCSTR userName, CWnd* parent)
    : CDialog(IDD_USER_DETAILS, parent), m_strUserName(userName) {}

const MessageMap& CUserDetailsDlg::GetMessageMap() const {
    static const MessageMap map = {
        OnClicked(IDC_ENV_ADD, &CUserDetailsDlg::OnAddEnv),
        OnClicked(IDC_ENV_DEL, &CUserDetailsDlg::OnDeleteEnv),
        OnClicked(IDC_ENV_EDIT, &CUserDetailsDlg::OnEditEnv),
        OnNotify(LBN_DBLCLK, IDC_ENV_LIST, &CUserDetailsDlg::OnEditEnv),
        OnClicked(IDC_USER_DETAILS, &CUserDetailsDlg::OnUserDetails),
        OnNotify(LBN_SELCHANGE, IDC_ENV_LIST, &CUserDetailsDlg::OnSelchangeEnvList),
        OnClicked(IDC_DETAILS_SAMEAS, &CUserDetailsDlg::OnSameAs),
    };
    return map;
}

void CUserDetailsDlg::DoDataExchange(CDataExchange* pDX) {
    DDX_Text(pDX, IDC_DETAILS_HOME, m_strHomeDir);
    DDX_Check(pDX, IDC_DETAILS_ADMIN, m_bAdministrator);
    DDX_Check(pDX, IDC_DETAILS_SAMEAS, m_bSameAs);
    DDX_CBString(pDX, IDC_DETAILS_TEMPLATE, m_strSameAs);
}

BOOL CUserDetailsDlg::OnInitDialog() {
    CDialog::OnInitDialog();
    m_listEnv.SubclassDlgItem(IDC_ENV_LIST, this);
    m_comboTemplate.SubclassDlgItem(IDC_DETAILS_TEMPLATE, this);
    if (!IsRegistryMode()) GetDlgItem(IDC_USER_DETAILS)->ShowWindow(FALSE);
    ReadRecord();
    FillEnvList();
    // The record was read after the base class had set up the dialog, so its values are put into
    // the controls here.
    UpdateData(FALSE);
    FillTemplateCombo();
    UpdateControls();
    CString caption;
    caption.LoadString(IDS_DETAILS_FOR);
    caption += m_strUserName;
    SetWindowText(caption);
    // UpdateControls may just have enabled these two. No variable is selected yet, so they are
    // switched off after it, not before.
    GetDlgItem(IDC_ENV_DEL)->EnableWindow(FALSE);
    GetDlgItem(IDC_ENV_EDIT)->EnableWindow(FALSE);
    return TRUE;
}

void CUserDetailsDlg::ReadRecord() {
    RegKey key;
    // The name becomes part of a registry path, so it is checked before UserKeyPath uses it.
    if (!IsSafeUserName(m_strUserName) ||
        key.Open(HKEY_LOCAL_MACHINE, UserKeyPath(m_strUserName), KEY_READ) != ERROR_SUCCESS) {
        AfxMessageBox(IDS_REGISTRY_CORRUPT, MB_OK);
        return;
    }
    // Whole: OK writes it back, and a longer home than the others' must not come back empty.
    ReadWholeStringValue(key, "HOMEDIR", m_strHomeDir);
    CString value;
    // Only the success of the read counts, not the text: OnOK adds ADMINKEY for an administrator
    // and removes it for others.
    if (ReadStringValue(key, "ADMINKEY", value)) m_bAdministrator = TRUE;
    if (ReadStringValue(key, "ENVSAMEAS", value)) {
        m_strSameAs = value;
        m_bSameAs = TRUE;
    }
}

void CUserDetailsDlg::FillEnvList() {
    m_listEnv.ResetContent();
    m_envNames.Clear();
    RegKey key;
    // A user whose environment key does not open gets an empty list and no message.
    if (!IsSafeUserName(m_strUserName) ||
        key.Open(HKEY_LOCAL_MACHINE, UserEnvKeyPath(m_strUserName), KEY_READ) != ERROR_SUCCESS)
        return;
    std::vector<char> name(kMaxValueName);
    CString value, entry;
    m_listEnv.SetRedraw(FALSE);
    for (DWORD index = 0; ReadVariable(key, index, name, value); ++index) {
        entry.Format("%s=%s", name.data(), value.GetString());
        // The entry knows its variable: a name may itself hold "=".
        m_envNames.Add(m_listEnv, entry, name.data());
    }
    m_listEnv.SetRedraw(TRUE);
}

void CUserDetailsDlg::FillTemplateCombo() {
    CWinApp* app = AfxGetApp();
    m_comboTemplate.ResetContent();
    m_mapDisplay.RemoveAll();
    m_templateNames.Clear();
    int found = CB_ERR;
    // Once is enough: the next names meet the same outage.
    bool toldNoAnswer = false;
    app->BeginWaitCursor();
    m_comboTemplate.SetRedraw(FALSE);
    RegKey users;
    if (users.Open(HKEY_LOCAL_MACHINE, kUsersPath, KEY_READ) == ERROR_SUCCESS) {
        for (DWORD index = 0;; ++index) {
            char name[kNameBufferSize];
            DWORD length = sizeof(name);
            if (RegEnumKeyExA(users, index, name, &length, nullptr, nullptr, nullptr, nullptr) !=
                ERROR_SUCCESS)
                break;
            // The user being edited is left out, so that it cannot be chosen as its own template.
            if (m_strUserName == name) continue;
            CString display, fullName;
            RegKey record;
            if (record.Open(users, name, KEY_READ) == ERROR_SUCCESS) {
                CString sameAs;
                // If A already has B as its template, A is left out of the choice for the other
                // users.
                const bool hasTemplate = ReadStringValue(record, "ENVSAMEAS", sameAs);
                if (ReadFullName(record, name, fullName))
                    display.Format("%s (%s)", name, fullName.GetString());
                else if (!toldNoAnswer)
                    toldNoAnswer = ReportNoAnswer(name);
                record.Close();
                // Only a user without a template of its own can be one.
                if (hasTemplate) continue;
            }
            // A record that does not open is still listed, with an empty full name.
            FormatDisplayName(display, name, fullName);
            int at = m_templateNames.Add(m_comboTemplate, display, name);
            if (at != CB_ERR && m_strSameAs == name) found = at;
            m_mapDisplay.SetAt(display, name);
        }
    }
    users.Close();
    m_comboTemplate.SetRedraw(TRUE);
    app->EndWaitCursor();
    if (!m_bSameAs) return;
    // The stored target may be missing because its record is gone, or because it now has a
    // template itself and was left out above.
    if (found == CB_ERR) {
        CString text;
        text.Format("Warning: Same as.. target %s not found", m_strSameAs.GetString());
        AfxMessageBox(text, MB_OK);
        return;
    }
    m_comboTemplate.SetCurSel(found);
}

void CUserDetailsDlg::UpdateControls() {
    // m_bSameAs decides which half can be used: the template box, or the variable list with its
    // three buttons.
    const BOOL own = !m_bSameAs;
    m_comboTemplate.EnableWindow(m_bSameAs);
    m_listEnv.EnableWindow(own);
    for (int id : {IDC_ENV_ADD, IDC_ENV_DEL, IDC_ENV_EDIT}) GetDlgItem(id)->EnableWindow(own);
}

void CUserDetailsDlg::OnSameAs() {
    // The new state of the check box must reach m_bSameAs first, because UpdateControls goes by
    // the member and not by the control.
    UpdateData(TRUE);
    UpdateControls();
}

void CUserDetailsDlg::OnSelchangeEnvList() {
    const BOOL selected = m_listEnv.GetCurSel() != LB_ERR;
    GetDlgItem(IDC_ENV_DEL)->EnableWindow(selected);
    GetDlgItem(IDC_ENV_EDIT)->EnableWindow(selected);
}

void CUserDetailsDlg::OnOK() {
    if (!UpdateData(TRUE)) return;
    // Each value is stored on its own: a failure is reported, but the rest are still stored and
    // the dialog closes.
    if (!SetUserValue(m_strUserName, "HOMEDIR", m_strHomeDir))
        AfxMessageBox(IDS_HOMEDIR_NOT_STORED, MB_OK);
    CButton sameAs;
    sameAs.Attach(GetDlgItem(IDC_DETAILS_SAMEAS)->Widget());
    if (sameAs.GetCheck())
        StoreTemplateUser();
    else
        DeleteUserValue(m_strUserName, "ENVSAMEAS");
    // Both calls return nonzero for success, so one test covers storing and removing.
    const int stored = m_bAdministrator ? SetUserValue(m_strUserName, "ADMINKEY", "")
                                        : DeleteUserValue(m_strUserName, "ADMINKEY");
    if (!stored) AfxMessageBox(IDS_ADMINKEY_FAILED, MB_OK);
    CDialog::OnOK();
}

void CUserDetailsDlg::StoreTemplateUser() {
    CString name;
    // Nothing chosen: the stored template stays as it was.
    if (!m_templateNames.Selected(m_comboTemplate, name)) return;
    if (!SetUserValue(m_strUserName, "ENVSAMEAS", name))
        AfxMessageBox("The template user was not stored because of an error.", MB_OK);
}

bool CUserDetailsDlg::SelectedEntry(CString& name, CString& value) const {
    const int selected = m_listEnv.GetCurSel();
    if (!m_envNames.NameAt(m_listEnv, selected, name)) return false;
    // The entry reads "name=value": what follows the name's own text is the value.
    CString entry;
    m_listEnv.GetText(selected, entry);
    // For the name "A=B" and the value "C" the entry is "A=B=C": skipping 3 + 1 characters leaves
    // "C", where a cut at the first "=" would give "B=C". The minimum keeps substr from throwing
    // when the entry is shorter than that.
    value = entry.str().substr(std::min(entry.str().size(), name.str().size() + 1));
    return true;
}

void CUserDetailsDlg::StoreVariable(const CString& name, const CString& value) {
    if (!SetUserEnvVar(m_strUserName, name, value))
        AfxMessageBox(IDS_ENVVAR_STORE_FAILED, MB_ICONHAND);
}

void CUserDetailsDlg::OnAddEnv() {
    CEnvVarDlg variable(TRUE, this);
    if (variable.DoModal() == IDOK) StoreVariable(variable.m_strName, variable.m_strValue);
    // The list is read again after Cancel too, so it shows what the registry holds now.
    FillEnvList();
}

void CUserDetailsDlg::OnDeleteEnv() {
    CString name, value;
    if (SelectedEntry(name, value) && !DeleteUserEnvVar(m_strUserName, name))
        AfxMessageBox(IDS_ENVVAR_DELETE_FAILED, MB_ICONHAND);
    FillEnvList();
}

void CUserDetailsDlg::OnEditEnv() {
    CString name, value;
    // This also handles a double-click. With no row selected no dialog opens, and the list is
    // simply read again.
    if (SelectedEntry(name, value)) {
        CEnvVarDlg variable(FALSE, this);
        variable.m_strName = name;
        variable.m_strValue = value;
        // The name cannot change in edit mode, so the new value goes under the name it was read
        // from.
        if (variable.DoModal() == IDOK) StoreVariable(variable.m_strName, variable.m_strValue);
    }
    FillEnvList();
}

void CUserDetailsDlg::OnUserDetails() {
    CAccountDlg account(TRUE, this);
    account.m_strUserName = m_strUserName;
    CString home, fullName, description;
    if (!ReadUserDetails(m_strUserName, home, fullName, description)) return;
    account.m_strHomePath = home;
    account.m_strFullName = fullName;
    account.m_strDescription = description;
    if (account.DoModal() != IDOK) return;
    // Null is passed when neither password box was changed, so that the preset text is not taken
    // for a new password.
    if (!UpdateUserRecord(account.m_strUserName, account.m_strHomePath,
                          account.m_bPasswordChanged ? account.m_strPassword.GetString() : nullptr,
                          account.m_strFullName, account.m_strDescription)) {
        AfxMessageBox(IDS_UPDATE_FAILED, MB_OK);
        return;
    }
    // The home just stored is what this dialog's OK stores again, not the old text.
    m_strHomeDir = account.m_strHomePath;
    // Only this control is set. UpdateData(FALSE) would also overwrite the other controls with the
    // members and lose choices not yet read from them.
    GetDlgItem(IDC_DETAILS_HOME)->SetWindowText(m_strHomeDir);
}
