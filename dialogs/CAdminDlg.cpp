/*
 * Shows the ZEP users and runs the add, edit, delete and options commands on them. FillUserList
 * rebuilds the list box, m_mapDisplay and m_entryNames together from the users key, and Edit and
 * Delete go from the selected row through SelectedUser to the user name, not by parsing the
 * displayed text. A successful add fills the list again, while a successful delete removes just
 * its own row. The consistency check starts through a posted message after the first fill.
 */
#include "dialogs/CAdminDlg.h"

#include "app/CAdminApp.h"
#include "dialogs/CAboutDlg.h"
#include "dialogs/CAccountDlg.h"
#include "dialogs/CAddByNameDlg.h"
#include "dialogs/COptionsDlg.h"
#include "dialogs/CPickUserDlg.h"
#include "dialogs/CUserDetailsDlg.h"
#include "framework/face/WinBase.h"
#include "res/resource.h"
#include "seclib/VRNKSec.h"
#include "store/ConsistencyCheck.h"
#include "store/DisplayName.h"
#include "store/RegKey.h"
#include "store/RegValue.h"
#include "store/RegistryPaths.h"
#include "store/Settings.h"
#include "store/UserRecords.h"

namespace {

constexpr DWORD kNameBufferSize = 256;

// The full name as the mode keeps it; the record is opened only where it holds it.
bool FullNameOf(HKEY users, const char* user, CString& fullName) {
    RegKey record;
    if (IsRegistryMode()) record.Open(users, user, KEY_READ);
    return ReadFullName(record, user, fullName);
}

}  // namespace

CAdminDlg::CAdminDlg(CWnd* parent)
    : CDialog(IDD_ZEPADMIN_DIALOG, parent), m_hIcon(AfxLoadIcon(IDR_MAINFRAME)) {}

const MessageMap& CAdminDlg::GetMessageMap() const {
    static const MessageMap map = {
        OnNotify(LBN_DBLCLK, IDC_USERLIST, &CAdminDlg::OnDblclkUserList),
        OnClicked(IDC_ADD, &CAdminDlg::OnAdd),
        OnClicked(IDC_DEL, &CAdminDlg::OnDelete),
        OnClicked(IDC_EDIT, &CAdminDlg::OnEdit),
        OnNotify(LBN_SELCHANGE, IDC_USERLIST, &CAdminDlg::OnSelchangeUserList),
        OnClicked(IDC_OPTIONS, &CAdminDlg::OnOptions),
        OnMessage(WM_CHECK_USERS, &CAdminDlg::OnCheckUsers),
    };
    return map;
}

BOOL CAdminDlg::OnInitDialog() {
    CDialog::OnInitDialog();
    m_listUsers.SubclassDlgItem(IDC_USERLIST, this);
    m_btnDelete.SubclassDlgItem(IDC_DEL, this);
    m_btnEdit.SubclassDlgItem(IDC_EDIT, this);
    CString about;
    about.LoadString(IDS_ABOUTBOX);
    if (!about.IsEmpty()) {
        CMenu* menu = GetSystemMenu(FALSE);
        menu->AppendMenu(MF_SEPARATOR);
        menu->AppendMenu(MF_STRING, IDM_ABOUTBOX, about);
    }
    SetIcon(m_hIcon, TRUE);
    SetIcon(m_hIcon, FALSE);
    FillUserList();
    // Nothing is selected after the first fill; OnSelchangeUserList enables both once a row is
    // chosen.
    m_btnEdit.EnableWindow(FALSE);
    m_btnDelete.EnableWindow(FALSE);
    // Posted rather than called, so the check runs from the message loop after this method has
    // returned, not in the middle of setting up.
    PostMessage(WM_CHECK_USERS, 0, 0);
    return TRUE;
}

void CAdminDlg::FillUserList() {
    // Many users take a moment: the person sees that something is under way.
    AfxGetApp()->BeginWaitCursor();
    // The rows, the display map and the entry names describe the same users and must be emptied
    // and filled together.
    m_listUsers.ResetContent();
    m_mapDisplay.RemoveAll();
    m_entryNames.Clear();
    // Many users: the list takes them all at once.
    m_listUsers.SetRedraw(FALSE);
    AddUsers();
    m_listUsers.SetRedraw(TRUE);
    AfxGetApp()->EndWaitCursor();
}

void CAdminDlg::AddUsers() {
    RegKey users;
    if (users.Open(HKEY_LOCAL_MACHINE, kUsersPath, KEY_READ) != ERROR_SUCCESS) return;
    DWORD count = 0;
    // The count only sizes the storage beforehand. The loop below does not depend on it and runs
    // until the enumeration fails.
    if (RegQueryInfoKeyA(users, nullptr, nullptr, nullptr, &count, nullptr, nullptr, nullptr,
                         nullptr, nullptr, nullptr, nullptr) == ERROR_SUCCESS) {
        m_listUsers.InitStorage(static_cast<int>(count), 0);
        m_mapDisplay.InitHashTable(count);
        m_entryNames.Reserve(count);
    }
    for (DWORD index = 0;; ++index) {
        char user[kNameBufferSize];
        // The call overwrites length with the length of the name it found, so it has to be set
        // again for each key.
        DWORD length = 255;
        if (RegEnumKeyExA(users, index, user, &length, nullptr, nullptr, nullptr, nullptr) !=
            ERROR_SUCCESS)
            break;
        CString fullName;
        FullNameOf(users, user, fullName);
        const CString display = ListedName(user, fullName);
        // Two users with the same display text share one map entry, while m_entryNames keeps a
        // name for each row.
        m_mapDisplay.SetAt(display, user);
        m_entryNames.Add(m_listUsers, display, user);
    }
}

void CAdminDlg::OnSelchangeUserList() {
    const BOOL selected = m_listUsers.GetCurSel() != LB_ERR;
    m_btnEdit.EnableWindow(selected);
    m_btnDelete.EnableWindow(selected);
}

// index is set even when the result is false, so callers must test the result before they use it.
bool CAdminDlg::SelectedUser(int& index, CString& user) const {
    index = m_listUsers.GetCurSel();
    return m_entryNames.NameAt(m_listUsers, index, user);
}

void CAdminDlg::OnAdd() {
    CWinApp* app = AfxGetApp();
    if (IsRegistryMode()) {
        CAccountDlg account(FALSE, this);
        if (account.DoModal() != IDOK) return;
        app->BeginWaitCursor();
        if (AddUserRecord(account.m_strUserName, account.m_strHomePath, account.m_strPassword,
                          account.m_strFullName, account.m_strDescription))
            FillUserList();
        else
            AfxMessageBox(IDS_ZEP_ADD_FAILED, MB_ICONEXCLAMATION);
        app->EndWaitCursor();
        return;
    }
    if (GetSettingFlag("AvoidUserList", false)) {
        CAddByNameDlg byName(this);
        // IDOK adds the typed name and leaves, and cancelling just leaves. Only
        // IDC_CHOOSE_FROM_LIST goes on to the pick dialog below.
        int result = byName.DoModal();
        if (result == IDOK) AddAccountUser(byName.m_strUserName);
        if (result != IDC_CHOOSE_FROM_LIST) return;
    }
    CPickUserDlg pick(this);
    if (pick.DoModal() == IDOK) AddAccountUser(pick.m_strSelectedUser);
}

void CAdminDlg::AddAccountUser(const CString& user) {
    CWinApp* app = AfxGetApp();
    app->BeginWaitCursor();
    // Account mode asks for a name alone, so the home, password, full name and description are
    // passed as null.
    if (AddUserRecord(user, nullptr, nullptr, nullptr, nullptr)) FillUserList();
    // The refusal's own message has said why, and who adds the user there: nothing
    // failed here to report.
    else if (RecordMembershipRefusal() != kMembershipRefusedGroupInDirectory)
        AfxMessageBox(IDS_NT_ADD_FAILED, MB_ICONEXCLAMATION);
    app->EndWaitCursor();
}

void CAdminDlg::OnDelete() {
    int index = LB_ERR;
    CString user;
    if (!SelectedUser(index, user)) return;
    CString text;
    text.Format(IDS_CONFIRM_DELETE, user.GetString());
    if (AfxMessageBox(text, MB_OKCANCEL | MB_ICONQUESTION) != IDOK) return;
    CString templateUsers;
    AfxGetApp()->BeginWaitCursor();
    // A user that others name as their template is kept, since its removal would leave their
    // template setting without a target.
    const int templateCount = FindTemplateUsers(user, templateUsers);
    AfxGetApp()->EndWaitCursor();
    if (templateCount > 0) {
        text.Format(
            "This user cannot be deleted as it is used as a template for the following "
            "users:\n%s",
            templateUsers.GetString());
        AfxMessageBox(text, MB_ICONEXCLAMATION);
        return;
    }
    // The row goes first, by the index found before the questions. If DeleteUser then fails, the
    // refill below brings back whatever is still stored.
    m_listUsers.DeleteString(static_cast<UINT>(index));
    if (DeleteUser(user)) {
        m_btnEdit.EnableWindow(FALSE);
        m_btnDelete.EnableWindow(FALSE);
        return;
    }
    AfxMessageBox(IDS_DELETE_INCOMPLETE, MB_ICONEXCLAMATION);
    // A record that still exists must stay listed.
    FillUserList();
}

void CAdminDlg::OnEdit() {
    int index = LB_ERR;
    CString user;
    if (!SelectedUser(index, user)) return;
    CUserDetailsDlg details(user, this);
    details.DoModal();
}

void CAdminDlg::OnDblclkUserList() {
    OnEdit();
}

void CAdminDlg::OnOptions() {
    COptionsDlg options(this);
    options.m_nNameDisplay = static_cast<int>(GetSettingDword("NameDisplay", 2));
    // Both members get the stored text, so a later difference shows that the person changed it.
    // With nothing stored, both stay empty.
    char domain[255];
    if (GetSettingString("Domain", domain, sizeof(domain)))
        options.m_strDomain = options.m_strOrigDomain = domain;
    if (options.DoModal() != IDOK) return;
    SetSettingDword("NameDisplay", static_cast<DWORD>(options.m_nNameDisplay));
    // An emptied domain removes the setting instead of storing an empty text.
    if (!(options.m_strDomain == options.m_strOrigDomain)) {
        if (!options.m_strDomain.IsEmpty()) {
            SetSettingString("Domain", options.m_strDomain);
        } else if (!DeleteSetting("Domain")) {
            CString text;
            text.Format("Could not delete key; code %d", static_cast<int>(GetLastError()));
            AfxMessageBox(text, MB_ICONHAND);
        }
    }
    // The stored choice is loaded before the refill, so that the rows are built under the new
    // setting.
    LoadNameDisplay();
    FillUserList();
}

LRESULT CAdminDlg::OnCheckUsers(WPARAM, LPARAM) {
    AfxGetApp()->BeginWaitCursor();
    int messagesShown = 0;
    CheckUserConsistency(messagesShown);
    AfxGetApp()->EndWaitCursor();
    // A check that asked nothing ran on at once after the first fill and changed no
    // record: the list shows what a second fill would. One that waited for the person
    // may have let others change the records meanwhile.
    if (messagesShown > 0) FillUserList();
    return 1;
}

void CAdminDlg::OnSysCommand(UINT id, LPARAM param) {
    // Windows uses the low four bits of a system command id itself, so they are masked off first:
    // 0x0013, for example, compares as 0x0010. IDM_ABOUTBOX must therefore end in a zero hex
    // digit.
    if ((id & 0xFFF0) == IDM_ABOUTBOX) {
        CAboutDlg about;
        about.DoModal();
        return;
    }
    CDialog::OnSysCommand(id, param);
}

void CAdminDlg::OnDestroy() {
    if (CWinApp* app = AfxGetApp()) app->CloseHelp();
    CDialog::OnDestroy();
}
