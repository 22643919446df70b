#pragma once
// The controls a dialog reaches by ID: thin views of the widgets behind them.

#include <cstdint>
#include <string_view>

#include "framework/face/CWnd.h"

class QListView;
class ListBoxModel;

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
    int AddString(const CString& text) { return Add(text.str(), true); }
    int DeleteString(UINT index);
    int GetCount() const;
    int GetCurSel() const;
    int SetCurSel(int index);
    int GetText(int index, CString& text) const;
    // A number the program keeps with an entry; it moves with the entry when sorted.
    int SetItemData(int index, DWORD_PTR data);
    DWORD_PTR GetItemData(int index) const;

private:
    // Adds the text; the log names it unless the program gave none.
    int Add(std::string_view text, bool given);
    // The list view behind the box and its entries, found once per widget attached: a
    // long fill asks for them twice an entry. The framework gives a list view its
    // entries before it attaches it, and never others.
    QListView* View() const {
        Find();
        return view_;
    }
    ListBoxModel* Entries() const {
        Find();
        return entries_;
    }
    void Find() const {
        if (viewOfAttachment_ != attachments_) FindAgain();
    }
    void FindAgain() const;
    mutable QListView* view_ = nullptr;
    mutable ListBoxModel* entries_ = nullptr;
    mutable unsigned viewOfAttachment_ = 0;
};

class CComboBox : public CWnd {
public:
    void ResetContent();
    int AddString(LPCSTR text);
    int AddString(const CString& text) { return Add(text.str(), true); }
    int GetCount() const;
    int GetCurSel() const;
    int SetCurSel(int index);
    void GetLBText(int index, CString& text) const;
    int SetItemData(int index, DWORD_PTR data);
    DWORD_PTR GetItemData(int index) const;

private:
    int Add(std::string_view text, bool given);
};

constexpr int LB_ERR = -1;
constexpr int CB_ERR = -1;
