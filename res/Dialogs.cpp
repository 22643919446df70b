#include "res/Dialogs.h"

#include "framework/WinUser.h"
#include "res/resource.h"

const DialogTemplate& AboutBoxTemplate() {
    static const DialogTemplate dialog{
        IDD_ABOUTBOX,
        "About ZEP Administrator",
        249,
        58,
        WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME | DS_SETFONT,
        "MS Sans Serif",
        8,
        {
            {IDC_STATIC, "icon", "128", 16, 17, 20, 20, SS_ICON | SS_REALSIZEIMAGE | SS_SUNKEN},
            {IDC_STATIC, "static", "ZEP Administrator Version 5.04.00", 51, 10, 150, 41,
             SS_CENTER | SS_NOPREFIX | SS_SUNKEN | WS_BORDER | WS_GROUP},
            {IDOK, "button", "OK", 210, 7, 32, 14, BS_DEFPUSHBUTTON | WS_GROUP | WS_TABSTOP},
        }};
    return dialog;
}

const DialogTemplate& MainWindowTemplate() {
    static const DialogTemplate dialog{
        IDD_ZEPADMIN_DIALOG,
        "ZEP Administrator",
        280,
        167,
        WS_POPUP | WS_VISIBLE | WS_CAPTION | WS_SYSMENU | WS_MINIMIZEBOX | DS_MODALFRAME |
            DS_3DLOOK | DS_SETFONT,
        "MS Sans Serif",
        8,
        {
            {IDOK, "button", "OK", 220, 7, 50, 14, BS_DEFPUSHBUTTON | WS_TABSTOP},
            {IDCANCEL, "button", "Cancel", 220, 24, 50, 14, WS_TABSTOP},
            {static_cast<int>(ID_HELP), "button", "&Help", 220, 42, 50, 14, WS_TABSTOP},
            {IDC_STATIC, "groupbox", "Users", 7, 7, 205, 151, 0},
            {IDC_USERLIST, "listbox", "", 15, 20, 160, 130,
             LBS_SORT | LBS_NOTIFY | LBS_NOINTEGRALHEIGHT | WS_VSCROLL | WS_BORDER | WS_TABSTOP},
            {IDC_ADD, "button", "ADD", 180, 20, 24, 12, WS_TABSTOP},
            {IDC_DEL, "button", "DEL", 180, 36, 24, 12, WS_TABSTOP},
            {IDC_EDIT, "button", "EDIT", 180, 50, 24, 12, WS_TABSTOP},
            {IDC_STATIC, "icon", "128", 233, 100, 20, 20, SS_ICON | SS_REALSIZEIMAGE | SS_SUNKEN},
            {IDC_OPTIONS, "button", "&Options", 220, 138, 50, 14, WS_TABSTOP},
        }};
    return dialog;
}
