/*
 * Describes the program's dialogs as data: for each, an id, a title, a size, a style, a font and a
 * list of controls. Each function builds its template on the first call and returns a reference to
 * that same constant object from then on, so callers may keep the reference. The templates carry
 * layout and starting state only; what a button does, what fills a list and what enables a control
 * is up to the code that finds the controls by id. Controls with IDC_STATIC share that id and
 * cannot be told apart by it.
 */
#include "res/Dialogs.h"

#include "framework/face/WinUser.h"
#include "res/resource.h"

// Fields of a control run id, class, text, x, y, width, height, style, in dialog units, which
// scale with the dialog's font. Here the text panel runs from 51 to 201 and the OK button starts
// at 210, so a longer version text has to fit the panel's 150 units or wrap within its height of
// 41.
const DialogTemplate& AboutBoxTemplate() {
    // A local static is set up once, even when several threads make the first call, and does not
    // depend on the order in which other files' globals are built.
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

// The one template with WS_VISIBLE and a minimize box. The user list is LBS_SORT, so a row's index
// follows from its text and not from the order of adding; code must not assume a new user lands at
// the end. LBS_NOINTEGRALHEIGHT keeps the list at its full 130 units instead of shrinking it to
// whole rows, and LBS_NOTIFY tells the dialog of selections and double clicks. ADD, DEL and EDIT
// stand at 180, right of the list, which ends at 175.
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

namespace {
// Shared by the dialogs below. DS_MODALFRAME gives only the frame; whether the dialog is modal
// depends on how it is run.
constexpr DWORD kModal = WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME | DS_SETFONT;
// ES_AUTOHSCROLL lets a text grow past the visible width; without it, typing would stop at the
// edge of the box. Fields add ES_PASSWORD or ES_READONLY to this.
constexpr DWORD kEdit = ES_AUTOHSCROLL | WS_BORDER | WS_TABSTOP;
// SS_REALSIZEIMAGE keeps the icon from being stretched to the control's size.
constexpr DWORD kIcon = SS_ICON | SS_REALSIZEIMAGE | SS_SUNKEN;
constexpr const char* kDirectoryNote =
    "Directory accounts are not listed; add them by name (Options).";
}  // namespace

// Takes a typed name, with buttons leading to the list or to a new account instead. Its title is
// the same as PickUserTemplate's, and both use IDC_CREATE_NEW_USER, so tell the two apart by
// dialog id. The label comes last in the list but is drawn just above the edit box: it covers 15
// to 25, where the box begins.
const DialogTemplate& AddByNameTemplate() {
    static const DialogTemplate dialog{
        IDD_ADD_BY_NAME,
        "Set up user for ZEP",
        157,
        90,
        kModal,
        "MS Sans Serif",
        8,
        {
            {IDC_BYNAME_USER, "edit", "", 5, 25, 70, 12, kEdit},
            {IDOK, "button", "OK", 100, 5, 50, 14, BS_DEFPUSHBUTTON | WS_TABSTOP},
            {IDCANCEL, "button", "Cancel", 100, 25, 50, 14, WS_TABSTOP},
            {static_cast<int>(ID_HELP), "button", "&Help", 100, 45, 50, 14, WS_TABSTOP},
            {IDC_CHOOSE_FROM_LIST, "button", "Choose from &List", 5, 45, 70, 14, WS_TABSTOP},
            {IDC_CREATE_NEW_USER, "button", "Create &New User", 5, 65, 70, 14, WS_TABSTOP},
            {IDC_STATIC, "icon", "128", 115, 65, 20, 20, kIcon},
            {IDC_STATIC, "static", "User Name", 5, 15, 50, 10, 0},
        }};
    return dialog;
}

// The list is sorted, so rows do not keep the order they were added in. The directory note lies
// below everything else, from 124 to 134, while the group box ends at 121; hiding it therefore
// leaves only blank space and moves no other control. The template itself sets no condition on the
// note, so the code that opens the dialog has to decide on it.
const DialogTemplate& PickUserTemplate() {
    static const DialogTemplate dialog{
        IDD_PICK_USER,
        "Set up user for ZEP",
        281,
        138,
        kModal,
        "MS Sans Serif",
        8,
        {
            {IDOK, "button", "OK", 224, 7, 50, 14, BS_DEFPUSHBUTTON | WS_TABSTOP},
            {IDCANCEL, "button", "Cancel", 224, 24, 50, 14, WS_TABSTOP},
            {IDC_STATIC, "groupbox", "Existing users not on ZEP", 7, 7, 211, 114, 0},
            {IDC_ACCOUNT_LIST, "listbox", "", 13, 20, 199, 73,
             LBS_SORT | LBS_NOTIFY | LBS_NOINTEGRALHEIGHT | WS_VSCROLL | WS_BORDER | WS_TABSTOP},
            {IDC_CREATE_NEW_USER, "button", "Create new user", 75, 97, 69, 14, WS_TABSTOP},
            {static_cast<int>(ID_HELP), "button", "&Help", 224, 41, 50, 14, WS_TABSTOP},
            {IDC_STATIC, "icon", "128", 238, 78, 21, 20, kIcon},
            // Shown only where accounts also come from a directory that does not list them.
            {IDC_PICK_DIRECTORY_NOTE, "static", kDirectoryNote, 7, 124, 267, 10, 0},
        }};
    return dialog;
}

// In a Win32 template the order of controls is also the tab order, so the edit boxes come first:
// the user tabs from User Name down to Home Path before reaching OK. Inserting a field elsewhere
// in the list changes that path even if it looks right on screen. Both password boxes hide what is
// typed, but nothing here compares them; that falls to the code that reads them.
const DialogTemplate& AccountTemplate() {
    static const DialogTemplate dialog{
        IDD_ACCOUNT,
        "Add a new user to the system",
        315,
        156,
        kModal,
        "MS Sans Serif",
        8,
        {
            {IDC_ACCOUNT_USER, "edit", "", 61, 20, 170, 14, kEdit},
            {IDC_ACCOUNT_FULLNAME, "edit", "", 61, 39, 170, 14, kEdit},
            {IDC_ACCOUNT_DESCRIPTION, "edit", "", 61, 57, 170, 14, kEdit},
            {IDC_ACCOUNT_PASSWORD, "edit", "", 60, 98, 67, 14, kEdit | ES_PASSWORD},
            {IDC_ACCOUNT_CONFIRM, "edit", "", 170, 98, 60, 14, kEdit | ES_PASSWORD},
            {IDC_ACCOUNT_HOME, "edit", "", 60, 122, 170, 14, kEdit},
            {IDOK, "button", "OK", 258, 7, 50, 14, BS_DEFPUSHBUTTON | WS_TABSTOP},
            {IDCANCEL, "button", "Cancel", 258, 24, 50, 14, WS_TABSTOP},
            {static_cast<int>(ID_HELP), "button", "&Help", 258, 41, 50, 14, WS_TABSTOP},
            {IDC_STATIC, "groupbox", "Personal Details", 7, 7, 234, 73, 0},
            {IDC_STATIC, "static", "User Name", 19, 22, 36, 8, 0},
            {IDC_STATIC, "static", "Full Name", 20, 42, 36, 8, 0},
            {IDC_STATIC, "static", "Description", 19, 60, 37, 8, 0},
            {IDC_STATIC, "groupbox", "Account Details", 7, 83, 235, 66, 0},
            {IDC_STATIC, "static", "Password", 15, 102, 33, 8, 0},
            {IDC_STATIC, "static", "Confirm", 138, 101, 24, 8, 0},
            {IDC_STATIC, "static", "Home Path", 14, 125, 42, 8, 0},
            {IDC_STATIC, "icon", "128", 273, 107, 18, 20, kIcon},
        }};
    return dialog;
}

// The combo box beside "Same as" starts disabled, and ticking the check box changes only its own
// mark, so code has to enable the list. Its height of 80 includes the dropped list: closed, it
// takes a single line, which is why it may reach from 70 to 150 although the variable list starts
// at 90. The false after a control's style starts it hidden. The variable buttons have ids of
// their own, apart from the main window's ADD, DEL and EDIT.
const DialogTemplate& UserDetailsTemplate() {
    static const DialogTemplate dialog{
        IDD_USER_DETAILS,
        "ZEP Administrator User Details",
        300,
        200,
        kModal,
        "MS Sans Serif",
        8,
        {
            {IDOK, "button", "OK", 243, 7, 50, 14, BS_DEFPUSHBUTTON | WS_TABSTOP},
            {IDCANCEL, "button", "Cancel", 243, 24, 50, 14, WS_TABSTOP},
            {static_cast<int>(ID_HELP), "button", "&Help", 243, 41, 50, 14, WS_TABSTOP},
            {IDC_STATIC, "groupbox", "General", 7, 7, 229, 48, 0},
            {IDC_STATIC, "static", "Home directory", 14, 20, 56, 8, 0},
            {IDC_DETAILS_HOME, "edit", "", 74, 18, 132, 12, kEdit},
            // Never shown: it has no behaviour.
            {IDC_DETAILS_BROWSE, "button", "...", 210, 18, 16, 12, WS_TABSTOP, false},
            {IDC_DETAILS_ADMIN, "button", "Give Administrator Rights", 14, 36, 110, 10,
             BS_AUTOCHECKBOX | BS_LEFTTEXT | WS_TABSTOP},
            {IDC_STATIC, "groupbox", "Environment", 7, 58, 229, 135, 0},
            {IDC_DETAILS_SAMEAS, "button", "Same as", 14, 72, 42, 10, BS_AUTOCHECKBOX | WS_TABSTOP},
            {IDC_DETAILS_TEMPLATE, "combobox", "", 58, 70, 120, 80,
             CBS_DROPDOWNLIST | WS_VSCROLL | WS_DISABLED | WS_TABSTOP},
            {IDC_ENV_LIST, "listbox", "", 14, 90, 164, 96,
             LBS_SORT | LBS_NOTIFY | LBS_NOINTEGRALHEIGHT | WS_VSCROLL | WS_BORDER | WS_TABSTOP},
            {IDC_ENV_ADD, "button", "ADD", 184, 90, 44, 14, WS_TABSTOP},
            {IDC_ENV_DEL, "button", "DEL", 184, 108, 44, 14, WS_TABSTOP},
            {IDC_ENV_EDIT, "button", "EDIT", 184, 126, 44, 14, WS_TABSTOP},
            {IDC_STATIC, "icon", "128", 258, 166, 20, 20, kIcon},
            {IDC_USER_DETAILS, "button", "User Details", 243, 75, 50, 14, WS_TABSTOP},
        }};
    return dialog;
}

// The value box is listed before the name box, though drawn below it, so it is the first tab stop
// and typing starts there. The name is read-only rather than disabled: it can still be selected
// and copied, and stays a tab stop through kEdit.
const DialogTemplate& EnvVarTemplate() {
    static const DialogTemplate dialog{
        IDD_ENV_VAR,
        "Change Environment Variable",
        250,
        48,
        kModal,
        "MS Sans Serif",
        8,
        {
            {IDC_ENV_VALUE, "edit", "", 40, 26, 146, 12, kEdit},
            {IDOK, "button", "OK", 193, 7, 50, 14, BS_DEFPUSHBUTTON | WS_TABSTOP},
            {IDCANCEL, "button", "Cancel", 193, 24, 50, 14, WS_TABSTOP},
            {IDC_ENV_NAME, "edit", "", 40, 8, 146, 12, kEdit | ES_READONLY},
            {IDC_STATIC, "static", "Name:", 7, 10, 30, 8, 0},
            {IDC_STATIC, "static", "Value:", 7, 28, 30, 8, 0},
        }};
    return dialog;
}

// The display choices have no CBS_SORT, so they keep the indexes 0 to 3 in the order given; code
// that works by index depends on that order. The true before them is the visible flag, spelled out
// only to reach the item list after it. The domain label has an id of its own, unlike other
// labels, so that code can address it together with its edit box.
const DialogTemplate& OptionsTemplate() {
    static const DialogTemplate dialog{
        IDD_OPTIONS,
        "ZEP Administrator Options",
        250,
        86,
        kModal,
        "MS Sans Serif",
        8,
        {
            {IDOK, "button", "OK", 193, 7, 50, 14, BS_DEFPUSHBUTTON | WS_TABSTOP},
            {IDCANCEL, "button", "Cancel", 193, 24, 50, 14, WS_TABSTOP},
            {IDC_STATIC, "static", "Name Display", 7, 9, 100, 8, 0},
            {IDC_OPTIONS_NAME_DISPLAY,
             "combobox",
             "",
             7,
             19,
             130,
             60,
             CBS_DROPDOWNLIST | WS_VSCROLL | WS_TABSTOP,
             true,
             {"User Name", "Full Name", "User Name (Full Name)", "Full Name(User Name)"}},
            {IDC_OPTIONS_DOMAIN_LABEL, "static", "Authentication Domain", 7, 39, 130, 8, 0},
            {IDC_OPTIONS_DOMAIN, "edit", "", 7, 49, 130, 12, kEdit},
            {IDC_OPTIONS_AVOID_LIST, "button", "Add User by name (not from list)", 7, 68, 150, 10,
             BS_AUTOCHECKBOX | WS_TABSTOP},
        }};
    return dialog;
}
