#pragma once

#include "framework/face/CString.h"

class CDialog;
class CWnd;

// Carries one transfer between controls and members. A failed validation marks
// the transfer failed; the framework throws nothing.
class CDataExchange {
public:
    CDataExchange(CDialog* dialog, BOOL save) : m_pDlgWnd(dialog), m_bSaveAndValidate(save) {}
    void Fail() { failed_ = true; }
    bool Failed() const { return failed_; }

    CDialog* m_pDlgWnd;
    BOOL m_bSaveAndValidate;
    // The control the last DDX_Text exchanged, which a DDV check that follows applies to.
    int m_idLastControl = 0;

private:
    bool failed_ = false;
};

void DDX_Control(CDataExchange* pDX, int id, CWnd& control);
void DDX_Text(CDataExchange* pDX, int id, CString& value);
// Loading: becomes the edit's limit, in bytes, so that no longer text can be typed.
// Saving: a longer text is reported, the edit takes the focus, and the exchange fails.
void DDV_MaxChars(CDataExchange* pDX, const CString& value, int max);
void DDX_Check(CDataExchange* pDX, int id, int& value);
void DDX_CBIndex(CDataExchange* pDX, int id, int& index);
void DDX_CBString(CDataExchange* pDX, int id, CString& value);
