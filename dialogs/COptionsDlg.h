#pragma once

#include "framework/face/CDialog.h"
#include "framework/face/Controls.h"

// The three settings: how lists name users, whether Add asks for a typed name, and
// the authentication domain. Its OK stores the Add setting and confirms a changed
// domain; the caller stores the other two after IDOK.
class COptionsDlg : public CDialog {
public:
    explicit COptionsDlg(CWnd* parent);

    CButton m_btnAvoidUserList;
    CStatic m_lblDomain;
    CEdit m_editDomain;
    int m_nNameDisplay = -1;
    CString m_strDomain;
    CString m_strOrigDomain;

protected:
    void DoDataExchange(CDataExchange* pDX) override;
    BOOL OnInitDialog() override;
    void OnOK() override;
};
