#pragma once

#include "framework/face/CDialog.h"
#include "framework/face/Controls.h"

// Account mode's Add by a typed account name. Ends with IDOK (the name is an
// account that is not a ZEP user yet), IDCANCEL, or IDC_CHOOSE_FROM_LIST for the
// list of accounts instead.
class CAddByNameDlg : public CDialog {
public:
    explicit CAddByNameDlg(CWnd* parent);

    CEdit m_editUserName;
    // The account name as typed, handed back after IDOK.
    CString m_strUserName;

protected:
    void DoDataExchange(CDataExchange* pDX) override;
    BOOL OnInitDialog() override;
    void OnOK() override;
    const MessageMap& GetMessageMap() const override;

    void OnCreateNewUser();
    void OnChooseFromList();

private:
    // Refuses with a message formatted with text; the dialog stays open.
    void Refuse(UINT message, LPCSTR text);
};
