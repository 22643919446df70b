#pragma once

#include "framework/face/CString.h"

// How lists name a user: 0 user name, 1 full name, 2 "user (full)", 3 "full (user)".
extern int g_nNameDisplay;

int LoadNameDisplay();
// Leaves output as the caller prepared it for a style outside 0..3.
void FormatDisplayName(CString& output, LPCSTR userName, LPCSTR fullName);
// A user as the main list shows it: a style outside 0..3 shows "user (full)".
CString ListedName(LPCSTR userName, LPCSTR fullName);
