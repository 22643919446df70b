#pragma once

#include "framework/face/CDialog.h"

// One environment variable: in add mode its name and value are typed; in edit
// mode the name is shown and only the value changes.
class CEnvVarDlg : public CDialog {
public:
    CEnvVarDlg(BOOL addMode, CWnd* parent);

    CString m_strValue;
    CString m_strName;
    const BOOL m_bAddMode;

protected:
    void DoDataExchange(CDataExchange* pDX) override;
    BOOL OnInitDialog() override;
    void OnOK() override;
};
