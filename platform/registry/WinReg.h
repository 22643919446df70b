#pragma once
// The registry API on the hive: the subset the system uses, with the
// registry's names, codes and rules.
//
// Where this registry answers otherwise than Windows, on purpose:
// - A string (REG_SZ, REG_EXPAND_SZ, REG_MULTI_SZ) is stored with its terminator,
//   whether the caller counted it or not. Windows adds one only when the byte after
//   the given size happens to be a NUL, which would mean reading past the caller's data.
// - A REG_DWORD of any size but 4 is refused (ERROR_INVALID_PARAMETER): every reader
//   of ZEP's database takes a REG_DWORD for 4 bytes.
// - Creating a key takes the right to create on the handle it is created from: a
//   handle opened for reading cannot make keys below it.
// - Names of more than 255 characters are refused (ERROR_BADKEY), and a path that
//   begins with a backslash (ERROR_BAD_PATHNAME); trailing backslashes name the key
//   before them.
// As Windows answers, where a caller might expect otherwise:
// - A failed open or create leaves a null handle; an open from a null root returns
//   ERROR_INVALID_HANDLE and leaves the caller's handle as it was.
// - Reading an empty value (a REG_SZ of 0 bytes among them) leaves the caller's
//   buffer untouched; a string without its terminator gets one where there is room.

#include "registry/WinTypes.h"

struct HKEY__;
using HKEY = HKEY__*;
using PHKEY = HKEY*;
using REGSAM = DWORD;

// Predefined root; the only one the system uses.
inline HKEY const HKEY_LOCAL_MACHINE =
    reinterpret_cast<HKEY>(static_cast<std::uintptr_t>(0x80000002u));

constexpr REGSAM KEY_QUERY_VALUE = 0x0001;
constexpr REGSAM KEY_SET_VALUE = 0x0002;
constexpr REGSAM KEY_CREATE_SUB_KEY = 0x0004;
constexpr REGSAM KEY_ENUMERATE_SUB_KEYS = 0x0008;
constexpr REGSAM KEY_NOTIFY = 0x0010;
constexpr REGSAM DELETE = 0x00010000;
constexpr REGSAM READ_CONTROL = 0x00020000;
constexpr REGSAM KEY_READ = READ_CONTROL | KEY_QUERY_VALUE | KEY_ENUMERATE_SUB_KEYS | KEY_NOTIFY;
constexpr REGSAM KEY_WRITE = READ_CONTROL | KEY_SET_VALUE | KEY_CREATE_SUB_KEY;
constexpr REGSAM KEY_ALL_ACCESS = 0x000F003F;

constexpr DWORD REG_NONE = 0;
constexpr DWORD REG_SZ = 1;
constexpr DWORD REG_EXPAND_SZ = 2;
constexpr DWORD REG_BINARY = 3;
constexpr DWORD REG_DWORD = 4;
constexpr DWORD REG_MULTI_SZ = 7;

constexpr DWORD REG_OPTION_NON_VOLATILE = 0;
constexpr DWORD REG_CREATED_NEW_KEY = 1;
constexpr DWORD REG_OPENED_EXISTING_KEY = 2;

constexpr LONG ERROR_SUCCESS = 0;
constexpr LONG ERROR_FILE_NOT_FOUND = 2;
constexpr LONG ERROR_ACCESS_DENIED = 5;
constexpr LONG ERROR_INVALID_HANDLE = 6;
constexpr LONG ERROR_INVALID_PARAMETER = 87;
constexpr LONG ERROR_BAD_PATHNAME = 161;
constexpr LONG ERROR_MORE_DATA = 234;
constexpr LONG ERROR_NO_MORE_ITEMS = 259;
constexpr LONG ERROR_BADDB = 1009;
constexpr LONG ERROR_BADKEY = 1010;
constexpr LONG ERROR_CANTOPEN = 1011;
constexpr LONG ERROR_CANTREAD = 1012;
constexpr LONG ERROR_CANTWRITE = 1013;
constexpr LONG ERROR_KEY_DELETED = 1018;

constexpr DWORD kMaxKeyNameLength = 255;

extern "C" {
LONG RegOpenKeyExA(HKEY hKey, LPCSTR lpSubKey, DWORD ulOptions, REGSAM samDesired, PHKEY phkResult);
LONG RegCreateKeyExA(HKEY hKey, LPCSTR lpSubKey, DWORD Reserved, LPSTR lpClass, DWORD dwOptions,
                     REGSAM samDesired, const void* lpSecurityAttributes, PHKEY phkResult,
                     LPDWORD lpdwDisposition);
LONG RegQueryValueExA(HKEY hKey, LPCSTR lpValueName, LPDWORD lpReserved, LPDWORD lpType,
                      LPBYTE lpData, LPDWORD lpcbData);
LONG RegSetValueExA(HKEY hKey, LPCSTR lpValueName, DWORD Reserved, DWORD dwType, const BYTE* lpData,
                    DWORD cbData);
LONG RegEnumKeyExA(HKEY hKey, DWORD dwIndex, LPSTR lpName, LPDWORD lpcchName, LPDWORD lpReserved,
                   LPSTR lpClass, LPDWORD lpcchClass, void* lpftLastWriteTime);
LONG RegEnumValueA(HKEY hKey, DWORD dwIndex, LPSTR lpValueName, LPDWORD lpcchValueName,
                   LPDWORD lpReserved, LPDWORD lpType, LPBYTE lpData, LPDWORD lpcbData);
LONG RegQueryInfoKeyA(HKEY hKey, LPSTR lpClass, LPDWORD lpcchClass, LPDWORD lpReserved,
                      LPDWORD lpcSubKeys, LPDWORD lpcbMaxSubKeyLen, LPDWORD lpcbMaxClassLen,
                      LPDWORD lpcValues, LPDWORD lpcbMaxValueNameLen, LPDWORD lpcbMaxValueLen,
                      LPDWORD lpcbSecurityDescriptor, void* lpftLastWriteTime);
LONG RegDeleteKeyA(HKEY hKey, LPCSTR lpSubKey);
LONG RegDeleteValueA(HKEY hKey, LPCSTR lpValueName);
LONG RegCloseKey(HKEY hKey);

// Extensions of this platform, in the manner of the registry's transacted calls.
// Writes between the two calls are committed together when the outermost scope ends:
// no other reader, and no crash, sees some of them without the others. Scopes nest.
// A scope that could not begin (another writer held the hive too long) refuses every
// write made in it, and its end reports the failure: nothing of it is written.
LONG RegBeginWriteScope(void);
LONG RegEndWriteScope(void);
// Ends the outermost scope without committing: none of its writes happened.
// ERROR_INVALID_PARAMETER inside a nested scope, which stays open.
LONG RegCancelWriteScope(void);
// Ends a scope whose work did not finish: the outermost scope around it, or it,
// takes back every write, and an enclosing scope's end reports the failure.
LONG RegAbandonWriteScope(void);
// Called before the first registry call: the hive is read without writing a byte to
// it or beside it. It is never made; a missing hive reads as an empty
// HKEY_LOCAL_MACHINE; every write is refused with ERROR_ACCESS_DENIED.
void RegUseReadOnlyHive(void);
// Ends the read snapshot that calls share while the program is busy; the program
// calls it before it waits for the person, so that it never holds one while idle.
void RegEndReadSnapshot(void);
}
