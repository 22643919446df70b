#pragma once

#include "registry/WinTypes.h"

// The tool's settings, values of the settings key. Readers fall back to the
// default (or zero) on a missing key or value, or one of another type.
DWORD GetSettingDword(LPCSTR name, DWORD defaultValue);
BOOL SetSettingDword(LPCSTR name, DWORD value);
// The buffer always ends with a NUL when the result is nonzero.
BOOL GetSettingString(LPCSTR name, LPSTR buffer, DWORD size);
BOOL SetSettingString(LPCSTR name, LPCSTR text);
bool GetSettingFlag(LPCSTR name, bool defaultValue);
// On failure the registry's error code is the thread's last error.
BOOL DeleteSetting(LPCSTR name);
