#include "dialogs/CEnvVarDlg.h"

#include "framework/face/CWinApp.h"
#include "framework/face/Controls.h"
#include "res/resource.h"

namespace {
constexpr int kMaxValue = 255;
}

CEnvVarDlg::CEnvVarDlg(BOOL addMode, CWnd* parent)
    : CDialog(IDD_ENV_VAR, parent), m_bAddMode(addMode) {}

void CEnvVarDlg::DoDataExchange(CDataExchange* pDX) {
    DDX_Text(pDX, IDC_ENV_VALUE, m_strValue);
    DDV_MaxChars(pDX, m_strValue, kMaxValue);
    DDX_Text(pDX, IDC_ENV_NAME, m_strName);
}

BOOL CEnvVarDlg::OnInitDialog() {
    CDialog::OnInitDialog();
    if (!m_bAddMode) return TRUE;
    CEdit name;
    name.Attach(GetDlgItem(IDC_ENV_NAME)->Widget());
    name.SetReadOnly(FALSE);
    CString caption;
    caption.LoadString(IDS_ADD_ENVVAR);
    SetWindowText(caption);
    name.SetFocus();
    return FALSE;
}

void CEnvVarDlg::OnOK() {
    if (!UpdateData(TRUE)) return;
    if (m_strName.IsEmpty()) {
        AfxMessageBox(IDS_ENVVAR_NEEDS_NAME, MB_OK);
        return;
    }
    // No environment can hold such a name. One stored by another program is still
    // edited under its own name, which edit mode does not let change.
    if (m_bAddMode && m_strName.str().find('=') != std::string::npos) {
        AfxMessageBox(IDS_ENVVAR_NAME_EQUALS, MB_ICONEXCLAMATION);
        GetDlgItem(IDC_ENV_NAME)->SetFocus();
        return;
    }
    CDialog::OnOK();
}
