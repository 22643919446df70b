#pragma once

#include "framework/face/CDialog.h"

// The details of one account: new (nothing exists yet) or edit (an existing user
// in registry-password mode, whose name cannot change). Checks what was typed,
// trims the name, offers to create a missing home directory, and hands the values
// back in its members; it stores nothing itself.
class CAccountDlg : public CDialog {
public:
    CAccountDlg(BOOL editMode, CWnd* parent);

    CString m_strDescription;
    CString m_strHomePath;
    CString m_strFullName;
    CString m_strUserName;
    CString m_strPassword;
    CString m_strConfirm;
    const BOOL m_bEditMode;
    // Set once the person changes either password box.
    BOOL m_bPasswordChanged = FALSE;
    // Set when this dialog created the home directory, so that it can be handed to
    // a new account.
    BOOL m_bCreatedHome = FALSE;

protected:
    void DoDataExchange(CDataExchange* pDX) override;
    BOOL OnInitDialog() override;
    void OnOK() override;
    const MessageMap& GetMessageMap() const override;

    void OnChangePassword();

private:
    // Stays open with a message and the focus on a control; FALSE to the caller.
    BOOL Refuse(UINT message, int focus);
    BOOL EnsureHomeDirectory();
};
