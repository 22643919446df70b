#pragma once

#include "framework/face/CString.h"
#include "framework/face/WinUser.h"

class QWidget;

// A window or control, reached by the widget behind it.
class CWnd {
public:
    CWnd() = default;
    virtual ~CWnd() = default;
    CWnd(const CWnd&) = delete;
    CWnd& operator=(const CWnd&) = delete;

    void Attach(QWidget* widget) {
        widget_ = widget;
        ++attachments_;
    }
    QWidget* Widget() const { return widget_; }
    HWND GetSafeHwnd() const { return reinterpret_cast<HWND>(widget_); }

    BOOL EnableWindow(BOOL enable = TRUE);
    BOOL IsWindowEnabled() const;
    BOOL ShowWindow(BOOL show);
    BOOL IsWindowVisible() const;
    void SetWindowText(LPCSTR text);
    void GetWindowText(CString& text) const;
    void SetFocus();
    // FALSE: the control is not redrawn, and a list or combo box takes the entries added
    // meanwhile all at once, in order, when TRUE comes back.
    void SetRedraw(BOOL redraw = TRUE);
    // Makes this object the view of a control of a dialog.
    BOOL SubclassDlgItem(UINT id, CWnd* parent);

protected:
    QWidget* widget_ = nullptr;
    // Counts the widgets attached, so that what is found from one is not taken for the next.
    unsigned attachments_ = 0;
};
