#pragma once
// The controls a dialog reaches by ID: thin views of the widgets behind them.

#include "framework/CWnd.h"

class CButton : public CWnd {
public:
    int GetCheck() const;
    void SetCheck(int check);
};

class CStatic : public CWnd {};

class CEdit : public CWnd {
public:
    BOOL SetReadOnly(BOOL readOnly = TRUE);
};

// A list box; with LBS_SORT it sorts its entries without regard to case.
class CListBox : public CWnd {
public:
    void ResetContent();
    int AddString(LPCSTR text);
    int DeleteString(UINT index);
    int GetCount() const;
    int GetCurSel() const;
    int SetCurSel(int index);
    int GetText(int index, CString& text) const;
};

class CComboBox : public CWnd {
public:
    void ResetContent();
    int AddString(LPCSTR text);
    int GetCount() const;
    int GetCurSel() const;
    int SetCurSel(int index);
    void GetLBText(int index, CString& text) const;
};

constexpr int LB_ERR = -1;
constexpr int CB_ERR = -1;
