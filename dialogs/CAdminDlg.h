#pragma once

#include "dialogs/EntryNames.h"
#include "framework/face/CDialog.h"
#include "framework/face/CMapStringToString.h"
#include "framework/face/Controls.h"

// The main window: the ZEP users by display text, and the commands on them.
class CAdminDlg : public CDialog {
public:
    explicit CAdminDlg(CWnd* parent = nullptr);

    // Empties the list and the display map and fills both from the users key.
    void FillUserList();

    CListBox m_listUsers;
    CButton m_btnDelete;
    CButton m_btnEdit;
    CMapStringToString m_mapDisplay{10};

protected:
    BOOL OnInitDialog() override;
    void OnSysCommand(UINT id, LPARAM param) override;
    void OnDestroy() override;
    const MessageMap& GetMessageMap() const override;

    void OnSelchangeUserList();
    void OnAdd();
    void OnDelete();
    void OnEdit();
    void OnDblclkUserList();
    void OnOptions();
    LRESULT OnCheckUsers(WPARAM wParam, LPARAM lParam);

private:
    // The user name behind the selected entry; false when there is none.
    bool SelectedUser(int& index, CString& user) const;
    // Adds every user of the users key to the list and the display map.
    void AddUsers();
    // Stores the record of an account chosen in account mode; refills the list.
    void AddAccountUser(const CString& user);

    HICON m_hIcon;
    // Each entry's own user name, by the entry's item data: two users with the same
    // display text each stay reachable.
    EntryNames m_entryNames;
};

constexpr UINT WM_CHECK_USERS = WM_USER + 1;
