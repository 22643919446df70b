#pragma once
// The controls a dialog reaches by ID: thin views of the widgets behind them.

#include <cstdint>

#include "framework/face/CWnd.h"

class QListView;

using DWORD_PTR = std::uintptr_t;

class CButton : public CWnd {
public:
    int GetCheck() const;
    void SetCheck(int check);
};

class CStatic : public CWnd {};

class CEdit : public CWnd {
public:
    BOOL SetReadOnly(BOOL readOnly = TRUE);
    // The most bytes of text the person can enter; 0 lifts the limit.
    void SetLimitText(UINT maxBytes);
};

// A list box; with LBS_SORT it sorts its entries without regard to case.
class CListBox : public CWnd {
public:
    void ResetContent();
    // Room for items more entries, so that a long fill does not grow the list step by step.
    int InitStorage(int items, UINT bytes);
    int AddString(LPCSTR text);
    int DeleteString(UINT index);
    int GetCount() const;
    int GetCurSel() const;
    int SetCurSel(int index);
    int GetText(int index, CString& text) const;
    // A number the program keeps with an entry; it moves with the entry when sorted.
    int SetItemData(int index, DWORD_PTR data);
    DWORD_PTR GetItemData(int index) const;

private:
    // The list view behind the box, found once per widget attached: a long fill asks for
    // it twice an entry.
    QListView* View() const;
    mutable QListView* view_ = nullptr;
    mutable unsigned viewOfAttachment_ = 0;
};

class CComboBox : public CWnd {
public:
    void ResetContent();
    int AddString(LPCSTR text);
    int GetCount() const;
    int GetCurSel() const;
    int SetCurSel(int index);
    void GetLBText(int index, CString& text) const;
    int SetItemData(int index, DWORD_PTR data);
    DWORD_PTR GetItemData(int index) const;
};

constexpr int LB_ERR = -1;
constexpr int CB_ERR = -1;
