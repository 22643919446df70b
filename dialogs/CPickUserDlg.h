#pragma once

#include "dialogs/EntryNames.h"
#include "framework/face/CDialog.h"
#include "framework/face/CMapStringToString.h"
#include "framework/face/Controls.h"

// Account mode's Add from the list of the accounts that are not ZEP users yet.
class CPickUserDlg : public CDialog {
public:
    explicit CPickUserDlg(CWnd* parent);

    // The account name of the chosen entry, handed back after IDOK.
    CString m_strSelectedUser;
    CMapStringToString m_mapDisplay{10};

    // Empties the list and the map and fills both with the accounts outside the group.
    void FillAccountList();

protected:
    BOOL OnInitDialog() override;
    void OnOK() override;
    const MessageMap& GetMessageMap() const override;

    void OnCreateNewUser();
    void OnDblclkAccountList();

private:
    CListBox m_listAccounts;
    // Each entry's own account name, by the entry's item data: two entries with the
    // same display text still lead to two accounts.
    EntryNames m_entryNames;
};
