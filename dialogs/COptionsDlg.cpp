/*
 * Lets the person edit the settings, reading and writing AvoidUserList itself and leaving the
 * others to the caller. The caller fills m_strDomain and m_strOrigDomain with the same text, so
 * OnOK asks its question only about a changed domain. Any answer but Yes keeps the dialog open.
 */
#include "dialogs/COptionsDlg.h"

#include "app/CAdminApp.h"
#include "framework/face/CWinApp.h"
#include "res/resource.h"
#include "seclib/VRNKSec.h"
#include "store/Settings.h"

COptionsDlg::COptionsDlg(CWnd* parent)
    : CDialog(IDD_OPTIONS, parent), m_strOrigDomain(m_strDomain) {}

void COptionsDlg::DoDataExchange(CDataExchange* pDX) {
    DDX_Control(pDX, IDC_OPTIONS_AVOID_LIST, m_btnAvoidUserList);
    DDX_Control(pDX, IDC_OPTIONS_DOMAIN_LABEL, m_lblDomain);
    DDX_Control(pDX, IDC_OPTIONS_DOMAIN, m_editDomain);
    DDX_CBIndex(pDX, IDC_OPTIONS_NAME_DISPLAY, m_nNameDisplay);
    DDX_Text(pDX, IDC_OPTIONS_DOMAIN, m_strDomain);
}

BOOL COptionsDlg::OnInitDialog() {
    CDialog::OnInitDialog();
    // The domain is the account system's: not in registry-password mode, and not on a
    // domain controller. The library is asked only in account mode.
    const BOOL domainEditable = !IsRegistryMode() && !IsDomainController();
    m_editDomain.EnableWindow(domainEditable);
    m_lblDomain.EnableWindow(domainEditable);
    m_btnAvoidUserList.SetCheck(GetSettingFlag("AvoidUserList", false) ? 1 : 0);
    return TRUE;
}

void COptionsDlg::OnOK() {
    UpdateData(TRUE);
    SetSettingString("AvoidUserList", m_btnAvoidUserList.GetCheck() == 1 ? "Y" : "N");
    if (!(m_strDomain == m_strOrigDomain)) {
        if (AfxMessageBox(IDS_DOMAIN_CHANGED, MB_YESNO | MB_ICONQUESTION) != IDYES) return;
        AfxMessageBox(IDS_RESTART_SERVICE, MB_ICONASTERISK);
    }
    // UpdateData has already filled the members, so the dialog ends directly instead of through
    // CDialog::OnOK.
    EndDialog(IDOK);
}
