/*
 * Gives the registry API its C entry points: each passes its arguments to the Registry that
 * Instance returns and, where it has a result, hands back that code unchanged. Parameters left
 * unnamed, such as the reserved ones, are ignored. RegQueryInfoKeyA alone does more, spreading one
 * KeyInfo over the caller's optional pointers. The scope, read-only and snapshot calls take no
 * handle, since they act on the Registry as a whole.
 */
#include "registry/WinReg.h"

#include <cstring>

#include "registry/Registry.h"

using registry::Registry;

extern "C" {

LONG RegOpenKeyExA(HKEY hKey, LPCSTR lpSubKey, DWORD, REGSAM samDesired, PHKEY phkResult) {
    return Registry::Instance().Open(hKey, lpSubKey, samDesired, phkResult);
}

// Class, options and security attributes have no effect on the key that is made.
LONG RegCreateKeyExA(HKEY hKey, LPCSTR lpSubKey, DWORD, LPSTR, DWORD, REGSAM samDesired,
                     const void*, PHKEY phkResult, LPDWORD lpdwDisposition) {
    return Registry::Instance().Create(hKey, lpSubKey, samDesired, phkResult, lpdwDisposition);
}

LONG RegQueryValueExA(HKEY hKey, LPCSTR lpValueName, LPDWORD, LPDWORD lpType, LPBYTE lpData,
                      LPDWORD lpcbData) {
    return Registry::Instance().Query(hKey, lpValueName, lpType, lpData, lpcbData);
}

LONG RegSetValueExA(HKEY hKey, LPCSTR lpValueName, DWORD, DWORD dwType, const BYTE* lpData,
                    DWORD cbData) {
    return Registry::Instance().Set(hKey, lpValueName, dwType, lpData, cbData);
}

// Class and last write time are not reported: whatever the caller passes for them stays as it was.
LONG RegEnumKeyExA(HKEY hKey, DWORD dwIndex, LPSTR lpName, LPDWORD lpcchName, LPDWORD, LPSTR,
                   LPDWORD, void*) {
    return Registry::Instance().EnumKey(hKey, dwIndex, lpName, lpcchName);
}

LONG RegEnumValueA(HKEY hKey, DWORD dwIndex, LPSTR lpValueName, LPDWORD lpcchValueName, LPDWORD,
                   LPDWORD lpType, LPBYTE lpData, LPDWORD lpcbData) {
    return Registry::Instance().EnumValue(hKey, dwIndex, lpValueName, lpcchValueName, lpType,
                                          lpData, lpcbData);
}

LONG RegQueryInfoKeyA(HKEY hKey, LPSTR lpClass, LPDWORD lpcchClass, LPDWORD, LPDWORD lpcSubKeys,
                      LPDWORD lpcbMaxSubKeyLen, LPDWORD lpcbMaxClassLen, LPDWORD lpcValues,
                      LPDWORD lpcbMaxValueNameLen, LPDWORD lpcbMaxValueLen,
                      LPDWORD lpcbSecurityDescriptor, void* lpftLastWriteTime) {
    Registry::KeyInfo info;
    // A failure returns before any output is written, so the caller's variables keep their values.
    if (LONG code = Registry::Instance().QueryInfo(hKey, info); code != ERROR_SUCCESS) return code;
    // Keys here have no class, security descriptor or time of their own.
    if (lpClass && lpcchClass && *lpcchClass > 0) lpClass[0] = '\0';
    // This comes after the test above, which needs the caller's capacity before it is replaced by
    // the length 0.
    if (lpcchClass) *lpcchClass = 0;
    if (lpcbMaxClassLen) *lpcbMaxClassLen = 0;
    if (lpcbSecurityDescriptor) *lpcbSecurityDescriptor = 0;
    // A FILETIME is two DWORDs, so these 8 bytes clear it whole.
    if (lpftLastWriteTime) std::memset(lpftLastWriteTime, 0, 2 * sizeof(DWORD));
    if (lpcSubKeys) *lpcSubKeys = info.subkeys;
    // Counted without the terminator: for a longest name of 12 characters the caller needs a
    // buffer of 13.
    if (lpcbMaxSubKeyLen) *lpcbMaxSubKeyLen = info.longestSubkey;
    if (lpcValues) *lpcValues = info.values;
    if (lpcbMaxValueNameLen) *lpcbMaxValueNameLen = info.longestValueName;
    if (lpcbMaxValueLen) *lpcbMaxValueLen = info.longestValueData;
    return ERROR_SUCCESS;
}

LONG RegDeleteKeyA(HKEY hKey, LPCSTR lpSubKey) {
    return Registry::Instance().DeleteKey(hKey, lpSubKey);
}

LONG RegDeleteValueA(HKEY hKey, LPCSTR lpValueName) {
    return Registry::Instance().DeleteValue(hKey, lpValueName);
}

LONG RegCloseKey(HKEY hKey) {
    return Registry::Instance().Close(hKey);
}

LONG RegBeginWriteScope(void) {
    return Registry::Instance().BeginWriteScope();
}

LONG RegEndWriteScope(void) {
    return Registry::Instance().EndWriteScope();
}

LONG RegCancelWriteScope(void) {
    return Registry::Instance().CancelWriteScope();
}

LONG RegAbandonWriteScope(void) {
    return Registry::Instance().AbandonWriteScope();
}

void RegUseReadOnlyHive(void) {
    // This sets the mode and forgets the path but opens nothing, so trouble with the hive can show
    // only in the code of a later call.
    Registry::Instance().UseReadOnly(true);
}

void RegEndReadSnapshot(void) {
    Registry::Instance().EndReadSnapshot();
}

}  // extern "C"
