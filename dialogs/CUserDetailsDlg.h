#pragma once

#include "dialogs/EntryNames.h"
#include "framework/face/CDialog.h"
#include "framework/face/CMapStringToString.h"
#include "framework/face/Controls.h"

// One ZEP user's record: home directory, administrator rights, the template user
// whose environment the user shares, and the user's own environment variables;
// in registry-password mode also the account details. OK stores the first three;
// the variable buttons and "User Details" store at once.
class CUserDetailsDlg : public CDialog {
public:
    CUserDetailsDlg(LPCSTR userName, CWnd* parent);

    CString m_strHomeDir;
    BOOL m_bAdministrator = FALSE;
    BOOL m_bSameAs = FALSE;
    CString m_strSameAs;
    CString m_strUserName;
    CMapStringToString m_mapDisplay{10};

protected:
    void DoDataExchange(CDataExchange* pDX) override;
    BOOL OnInitDialog() override;
    void OnOK() override;
    const MessageMap& GetMessageMap() const override;

    void OnAddEnv();
    void OnDeleteEnv();
    void OnEditEnv();
    void OnUserDetails();
    void OnSelchangeEnvList();
    void OnSameAs();

    void FillEnvList();
    void FillTemplateCombo();
    void UpdateControls();

private:
    void ReadRecord();
    // The selected variable's entry; false when nothing is selected.
    bool SelectedEntry(CString& name, CString& value) const;
    void StoreVariable(const CString& name, const CString& value);
    void StoreTemplateUser();

    CListBox m_listEnv;
    CComboBox m_comboTemplate;
    // Two users with the same display text each store their own name.
    EntryNames m_templateNames;
    EntryNames m_envNames;
};
