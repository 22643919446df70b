/*
 * Settles at construction whether the program works in registry-password mode, then runs a chain
 * of start-up checks and shows the main dialog only when none of them refuses. The order is
 * administrator, security library version, authentication domain, registry keys, group; the first
 * refusal ends the chain. The checks put their questions and errors in message boxes, which have
 * no owner window until InitInstance sets m_pMainWnd for the dialog.
 */
#include "app/CAdminApp.h"

#include "dialogs/CAdminDlg.h"
#include "framework/face/CWnd.h"
#include "res/Version.h"
#include "res/resource.h"
#include "seclib/VRNKSec.h"
#include "store/DisplayName.h"
#include "store/NoAnswer.h"
#include "store/RegKey.h"
#include "store/RegValue.h"
#include "store/RegistryPaths.h"
#include "store/Settings.h"
#include "vrnksec/ModuleVersion.h"

namespace {

// The security library by its file name, as the program is linked against it.
constexpr const char* kSecurityLibraryFile = "libvrnksec.so.1";
constexpr unsigned kMinimumMajor = 1;
constexpr unsigned kMinimumMinor = 9;
const char* const kGroupRights[] = {"SeInteractiveLogonRight", nullptr};

// The value's first byte forces registry-password mode when it is 'Y' or 'y'.
bool RegistryPasswordForced(HKEY environment) {
    CString value;
    // Only the first character counts, so "Yes" forces the mode as "y" does; a missing or an empty
    // value does not.
    return ReadStringValue(environment, "ZEPNTREGPASSWORD", value) &&
           (value.GetString()[0] == 'y' || value.GetString()[0] == 'Y');
}

}  // namespace

CAdminApp::CAdminApp() : CWinApp(nullptr) {
    AfxSetResources(&ZepResources());
    m_bRegistryMode = IsWin95();
    InitSecurity();
    LoadNameDisplay();
    RegKey environment;
    // The return below ends only the constructor: the mode then stays as IsWin95 set it.
    if (LONG code = environment.Open(HKEY_LOCAL_MACHINE, kEnvironmentPath, KEY_READ);
        code != ERROR_SUCCESS) {
        CString text;
        text.Format("Error code %lu", static_cast<unsigned long>(code));
        AfxMessageBox(text, MB_TASKMODAL | MB_ICONHAND);
        return;
    }
    // The value can only switch the mode on; an "N" does not undo what IsWin95 decided.
    if (RegistryPasswordForced(environment)) m_bRegistryMode = TRUE;
}

BOOL CAdminApp::OnIdle(LONG) {
    // No registry snapshot is held while the program waits for the person.
    RegEndReadSnapshot();
    return FALSE;
}

// Every box carries the product name as its title, and the help id is not used. The owner is null
// while no main window is set, as during the start-up checks.
int CAdminApp::DoMessageBox(LPCSTR prompt, UINT type, UINT) {
    HWND owner = m_pMainWnd ? m_pMainWnd->GetSafeHwnd() : nullptr;
    return MessageBoxA(owner, prompt, kProductName, type);
}

// FALSE is returned on every path, also after a normal run: the dialog has its own modal loop, so
// no main message loop is wanted afterwards.
BOOL CAdminApp::InitInstance() {
    Enable3dControls();
    // Taken from the platform and not from m_bRegistryMode, so the administrator, domain and group
    // checks still run when only the registry value forced the mode.
    const bool accountSystem = !IsWin95();
    if (accountSystem && !IsAdministrator()) {
        AfxMessageBox(IDS_NOT_ADMINISTRATOR, MB_TASKMODAL | MB_ICONHAND);
        return FALSE;
    }
    if (!CheckSecurityLibraryVersion()) return FALSE;
    if (accountSystem && !ApplyAuthenticationDomain()) return FALSE;
    if (!EnsureConfigured()) return FALSE;
    if (accountSystem && !EnsureGroup()) return FALSE;
    CAdminDlg dialog(nullptr);
    m_pMainWnd = &dialog;
    dialog.DoModal();
    // The dialog is a local object, so the pointer is cleared before it goes out of scope.
    m_pMainWnd = nullptr;
    return FALSE;
}

std::string CAdminApp::SecurityLibraryPath() const {
    return vrnksec::LoadedModulePath(kSecurityLibraryFile);
}

BOOL CAdminApp::CheckSecurityLibraryVersion() {
    const std::string path = SecurityLibraryPath();
    vrnksec::ModuleVersion version;
    if (path.empty() || !vrnksec::ReadModuleVersion(path, version)) return FALSE;
    // The minor number matters only when the majors are equal: 1.9 and 2.0 pass, 1.8 and 0.12 do
    // not.
    if (version.major > kMinimumMajor ||
        (version.major == kMinimumMajor && version.minor >= kMinimumMinor))
        return TRUE;
    CString text;
    text.Format(IDS_WRONG_VERSION, version.major, version.minor, kMinimumMajor, kMinimumMinor,
                path.c_str());
    AfxMessageBox(text, MB_TASKMODAL | MB_ICONHAND);
    return FALSE;
}

BOOL CAdminApp::ApplyAuthenticationDomain() {
    char domain[255];
    if (!GetSettingString("Domain", domain, sizeof(domain))) return TRUE;
    if (!IsDomainController()) {
        SetAuthDomain(domain);
        return TRUE;
    }
    CString text;
    text.Format(IDS_DOMAIN_CONTROLLER, domain);
    // Yes deletes the stored domain, so the next start finds none and does not ask. Any other
    // answer stops the start and keeps the setting.
    if (AfxMessageBox(text, MB_YESNO | MB_ICONEXCLAMATION) != IDYES) return FALSE;
    DeleteSetting("Domain");
    return TRUE;
}

BOOL CAdminApp::EnsureConfigured() {
    RegKey root;
    if (root.Open(HKEY_LOCAL_MACHINE, kZepRootPath, KEY_READ) == ERROR_SUCCESS) return TRUE;
    if (AfxMessageBox(IDS_NOT_CONFIGURED, MB_OKCANCEL | MB_ICONQUESTION) != IDOK) return FALSE;
    if (ConfigureRegistry()) return TRUE;
    AfxMessageBox(IDS_CONFIG_FAILED, MB_TASKMODAL | MB_ICONHAND);
    return FALSE;
}

int CAdminApp::ConfigureRegistry() {
    RegKey quillmar, zep, version, users;
    // Each key is created under the one before it, and the chain stops at the first failure. Keys
    // made up to then stay, since nothing here removes them.
    return quillmar.Create(HKEY_LOCAL_MACHINE, "SOFTWARE\\Quillmar", KEY_WRITE) == ERROR_SUCCESS &&
           zep.Create(quillmar, "ZEP", KEY_WRITE) == ERROR_SUCCESS &&
           version.Create(zep, "2.0", KEY_WRITE) == ERROR_SUCCESS &&
           users.Create(version, "USERS", KEY_WRITE) == ERROR_SUCCESS;
}

BOOL CAdminApp::EnsureGroup() {
    if (!GroupExists(kZepGroup)) {
        // Not known to be missing: a local group made now could hide the directory's.
        if (ReportNoAnswer(kZepGroup)) return FALSE;
        CString text, comment;
        text.Format(IDS_CREATE_GROUP, kZepGroup);
        if (AfxMessageBox(text, MB_TASKMODAL | MB_OKCANCEL | MB_ICONQUESTION) != IDOK) return FALSE;
        comment.LoadString(IDS_GROUP_COMMENT);
        if (!CreateGroup(kZepGroup, comment)) {
            AfxMessageBox(IDS_GROUP_CREATE_FAILED, MB_TASKMODAL | MB_ICONHAND);
            return FALSE;
        }
    }
    // Reached for a group that already existed as well as for a new one. The 1 matches the single
    // name in kGroupRights, without its closing null.
    GrantGroupRights(kZepGroup, 1, kGroupRights);
    return TRUE;
}
