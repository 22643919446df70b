/*
 * Gives templates, message maps and widget code one set of numbers to compare. Values repeat
 * between kinds of control, so a number has meaning only together with the control or message it
 * came with.
 */
#pragma once
// Message-box flags and results, window messages, notifications and styles:
// the numbers the dialogs and resources are written in.

#include "registry/WinTypes.h"

struct HWND__;
using HWND = HWND__*;

constexpr UINT MB_OK = 0x0;
constexpr UINT MB_OKCANCEL = 0x1;
constexpr UINT MB_YESNO = 0x4;
// The low four bits hold one choice, not separate flags: 0x24 masked with 0xF gives MB_YESNO, and
// with MB_ICONMASK gives MB_ICONQUESTION.
constexpr UINT MB_TYPEMASK = 0xF;
constexpr UINT MB_ICONHAND = 0x10;
constexpr UINT MB_ICONQUESTION = 0x20;
constexpr UINT MB_ICONEXCLAMATION = 0x30;
constexpr UINT MB_ICONASTERISK = 0x40;
constexpr UINT MB_ICONMASK = 0xF0;
constexpr UINT MB_TASKMODAL = 0x2000;

constexpr int IDOK = 1;
constexpr int IDCANCEL = 2;
constexpr int IDYES = 6;
constexpr int IDNO = 7;
constexpr UINT ID_HELP = 57670;
// Several items may share this ID, so DialogWidget::Build leaves them out of its ID map.
constexpr int IDC_STATIC = -1;

constexpr UINT WM_USER = 0x0400;
constexpr UINT WM_SYSCOMMAND = 0x0112;

constexpr UINT BN_CLICKED = 0;
constexpr UINT LBN_SELCHANGE = 1;
constexpr UINT LBN_DBLCLK = 2;
constexpr UINT EN_CHANGE = 0x0300;
constexpr UINT CBN_SELCHANGE = 1;

constexpr UINT SC_MINIMIZE = 0xF020;
constexpr UINT SC_CLOSE = 0xF060;
constexpr UINT MF_STRING = 0x0;
constexpr UINT MF_SEPARATOR = 0x800;

constexpr DWORD WS_POPUP = 0x80000000;
constexpr DWORD WS_VISIBLE = 0x10000000;
constexpr DWORD WS_DISABLED = 0x08000000;
constexpr DWORD WS_CAPTION = 0x00C00000;
constexpr DWORD WS_BORDER = 0x00800000;
constexpr DWORD WS_VSCROLL = 0x00200000;
constexpr DWORD WS_SYSMENU = 0x00080000;
constexpr DWORD WS_GROUP = 0x00020000;
constexpr DWORD WS_TABSTOP = 0x00010000;
// Same bit as WS_GROUP; Build reads it as a minimize box only from the dialog's own style.
constexpr DWORD WS_MINIMIZEBOX = 0x00020000;
constexpr DWORD WS_EX_APPWINDOW = 0x00040000;

constexpr DWORD DS_MODALFRAME = 0x80;
constexpr DWORD DS_SETFONT = 0x40;
constexpr DWORD DS_3DLOOK = 0x4;

constexpr DWORD BS_DEFPUSHBUTTON = 0x1;
// Includes the BS_DEFPUSHBUTTON bit, so MakeItem compares all four low bits before it considers a
// default button.
constexpr DWORD BS_AUTOCHECKBOX = 0x3;
constexpr DWORD BS_LEFTTEXT = 0x20;

constexpr DWORD LBS_NOTIFY = 0x1;
constexpr DWORD LBS_SORT = 0x2;
constexpr DWORD LBS_NOINTEGRALHEIGHT = 0x100;

constexpr DWORD SS_CENTER = 0x1;
constexpr DWORD SS_ICON = 0x3;
constexpr DWORD SS_NOPREFIX = 0x80;
constexpr DWORD SS_REALSIZEIMAGE = 0x800;
constexpr DWORD SS_SUNKEN = 0x1000;

constexpr DWORD ES_AUTOHSCROLL = 0x80;
constexpr DWORD ES_PASSWORD = 0x20;
constexpr DWORD ES_READONLY = 0x800;

constexpr DWORD CBS_DROPDOWNLIST = 0x3;
