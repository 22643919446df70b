/*
 * Reads and writes single values of the settings key, opening the key anew for each call, so
 * nothing is kept between calls. The setters create the key when it is missing, while the readers
 * and DeleteSetting only open it. GetSettingFlag is built on GetSettingString and takes over its
 * checks.
 */
#include "store/Settings.h"

#include <cstring>

#include "framework/face/WinBase.h"
#include "store/RegKey.h"
#include "store/RegistryPaths.h"

namespace {
constexpr DWORD kFlagBufferSize = 512;
}

DWORD GetSettingDword(LPCSTR name, DWORD defaultValue) {
    RegKey key;
    if (key.Open(HKEY_LOCAL_MACHINE, kSettingsPath, KEY_READ) != ERROR_SUCCESS) return defaultValue;
    DWORD type = 0, value = 0, size = sizeof(value);
    LONG code =
        RegQueryValueExA(key, name, nullptr, &type, reinterpret_cast<LPBYTE>(&value), &size);
    // Success alone is not enough: the string "abc" with its NUL also fills four bytes, so the
    // type is checked too.
    return code == ERROR_SUCCESS && type == REG_DWORD && size == sizeof(value) ? value
                                                                               : defaultValue;
}

BOOL SetSettingDword(LPCSTR name, DWORD value) {
    RegKey key;
    if (key.Create(HKEY_LOCAL_MACHINE, kSettingsPath, KEY_WRITE) != ERROR_SUCCESS) return FALSE;
    return RegSetValueExA(key, name, 0, REG_DWORD, reinterpret_cast<const BYTE*>(&value),
                          sizeof(value)) == ERROR_SUCCESS;
}

BOOL GetSettingString(LPCSTR name, LPSTR buffer, DWORD size) {
    if (!buffer || size == 0) return FALSE;
    RegKey key;
    if (key.Open(HKEY_LOCAL_MACHINE, kSettingsPath, KEY_READ) != ERROR_SUCCESS) return FALSE;
    DWORD type = 0, read = size;
    if (RegQueryValueExA(key, name, nullptr, &type, reinterpret_cast<LPBYTE>(buffer), &read) !=
            ERROR_SUCCESS ||
        type != REG_SZ)
        return FALSE;
    // A value written without its NUL by another writer must not run off the buffer.
    if (read == 0 || buffer[read - 1] != '\0') {
        // An unterminated value needs a spare byte: with size 4, "abc" gets its NUL at index 3,
        // but "abcd" fails. An empty value becomes an empty text.
        if (read >= size) return FALSE;
        buffer[read] = '\0';
    }
    return TRUE;
}

BOOL SetSettingString(LPCSTR name, LPCSTR text) {
    RegKey key;
    if (!text || key.Create(HKEY_LOCAL_MACHINE, kSettingsPath, KEY_WRITE) != ERROR_SUCCESS)
        return FALSE;
    return RegSetValueExA(key, name, 0, REG_SZ, reinterpret_cast<const BYTE*>(text),
                          static_cast<DWORD>(std::strlen(text) + 1)) == ERROR_SUCCESS;
}

bool GetSettingFlag(LPCSTR name, bool defaultValue) {
    char buffer[kFlagBufferSize];
    if (!GetSettingString(name, buffer, sizeof(buffer))) return defaultValue;
    // Only the first letter counts, so "Yes" is true, and an empty text or "1" is false. The
    // default serves only when no string could be read.
    return buffer[0] == 'y' || buffer[0] == 'Y';
}

BOOL DeleteSetting(LPCSTR name) {
    RegKey key;
    LONG code = key.Open(HKEY_LOCAL_MACHINE, kSettingsPath, KEY_WRITE);
    // Tried only on an open key, so code holds the first failure, whichever call it came from.
    if (code == ERROR_SUCCESS) code = RegDeleteValueA(key, name);
    // The registry's code, for a caller that reports it.
    if (code != ERROR_SUCCESS) SetLastError(static_cast<DWORD>(code));
    return code == ERROR_SUCCESS;
}
