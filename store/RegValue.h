#pragma once

#include "framework/face/CString.h"
#include "registry/WinReg.h"

// A string value of at most 255 bytes with its NUL, whatever its stored type;
// anything longer reads as absent.
bool ReadStringValue(HKEY key, LPCSTR name, CString& text);
// A string value of any length, whatever its stored type, up to its first NUL: for
// values that must not be lost by reading and writing them back.
bool ReadWholeStringValue(HKEY key, LPCSTR name, CString& text);
// Writes text as REG_SZ with its terminating NUL.
bool WriteStringValue(HKEY key, LPCSTR name, LPCSTR text);
