/*
 * Wraps the ANSI registry calls on HKEY_LOCAL_MACHINE so that tests can plant keys and values,
 * read them back and print a whole subtree as text. The helpers that take a path open the key and
 * close it again themselves; SubkeyNames walks a key that its caller opened and still has to
 * close. Failure shows in the result, as false or a marker text, and does not fail the test by
 * itself.
 */
#pragma once

#include <cstring>
#include <string>
#include <vector>

#include "registry/WinReg.h"

// Small helpers for tests that set up or inspect the hive directly.
namespace regtest {

// No disposition is asked for, so true means that the key exists now, not that it was missing
// before.
inline bool CreateKey(const char* path) {
    HKEY key = nullptr;
    if (RegCreateKeyExA(HKEY_LOCAL_MACHINE, path, 0, nullptr, 0, KEY_WRITE, nullptr, &key,
                        nullptr) != ERROR_SUCCESS)
        return false;
    RegCloseKey(key);
    return true;
}

inline bool KeyExists(const char* path) {
    HKEY key = nullptr;
    if (RegOpenKeyExA(HKEY_LOCAL_MACHINE, path, 0, KEY_READ, &key) != ERROR_SUCCESS) return false;
    RegCloseKey(key);
    return true;
}

inline bool SetString(const char* path, const char* name, const std::string& text) {
    HKEY key = nullptr;
    if (RegCreateKeyExA(HKEY_LOCAL_MACHINE, path, 0, nullptr, 0, KEY_WRITE, nullptr, &key,
                        nullptr) != ERROR_SUCCESS)
        return false;
    // The size counts the closing NUL: "abc" is stored as 4 bytes. ReadString takes that NUL off
    // again, ReadRaw leaves it in.
    LONG code = RegSetValueExA(key, name, 0, REG_SZ, reinterpret_cast<const BYTE*>(text.c_str()),
                               static_cast<DWORD>(text.size() + 1));
    RegCloseKey(key);
    return code == ERROR_SUCCESS;
}

inline bool SetDword(const char* path, const char* name, DWORD value) {
    HKEY key = nullptr;
    if (RegCreateKeyExA(HKEY_LOCAL_MACHINE, path, 0, nullptr, 0, KEY_WRITE, nullptr, &key,
                        nullptr) != ERROR_SUCCESS)
        return false;
    LONG code = RegSetValueExA(key, name, 0, REG_DWORD, reinterpret_cast<const BYTE*>(&value), 4);
    RegCloseKey(key);
    return code == ERROR_SUCCESS;
}

// The value's bytes as stored, or "<absent>".
inline std::string ReadRaw(const char* path, const char* name, DWORD* type = nullptr) {
    HKEY key = nullptr;
    if (RegOpenKeyExA(HKEY_LOCAL_MACHINE, path, 0, KEY_READ, &key) != ERROR_SUCCESS)
        return "<absent>";
    DWORD size = 0;
    DWORD found = 0;
    std::string data;
    // The first call has no buffer and only learns the size; the second fetches the bytes. The
    // caller's type stays untouched when the value is absent.
    if (RegQueryValueExA(key, name, nullptr, &found, nullptr, &size) == ERROR_SUCCESS) {
        data.resize(size);
        RegQueryValueExA(key, name, nullptr, &found, reinterpret_cast<LPBYTE>(data.data()), &size);
        if (type) *type = found;
    } else {
        data = "<absent>";
    }
    RegCloseKey(key);
    return data;
}

// A REG_SZ value as text without its NUL, or "<absent>".
inline std::string ReadString(const char* path, const char* name) {
    std::string raw = ReadRaw(path, name);
    if (raw != "<absent>" && !raw.empty() && raw.back() == '\0') raw.pop_back();
    return raw;
}

}  // namespace regtest

namespace regtest {

// The names of a key's subkeys, in enumeration order; none when it does not open.
inline std::vector<std::string> SubkeyNames(HKEY key) {
    std::vector<std::string> names;
    char name[256];
    for (DWORD i = 0;; ++i) {
        // The call overwrites length with the length of the name it found, so it is set back to
        // the full buffer on each turn.
        DWORD length = sizeof(name);
        if (RegEnumKeyExA(key, i, name, &length, nullptr, nullptr, nullptr, nullptr) !=
            ERROR_SUCCESS)
            break;
        names.emplace_back(name, length);
    }
    return names;
}

// Every key and value below path, one per line, in enumeration order: a picture
// of the hive to compare before and after.
inline std::string Dump(const std::string& path) {
    std::string out;
    HKEY key = nullptr;
    if (RegOpenKeyExA(HKEY_LOCAL_MACHINE, path.c_str(), 0, KEY_READ, &key) != ERROR_SUCCESS)
        return "<no " + path + ">\n";
    out += "[" + path + "]\n";
    for (DWORD i = 0;; ++i) {
        char name[256];
        DWORD nameLength = sizeof(name), type = 0, size = 0;
        if (RegEnumValueA(key, i, name, &nameLength, nullptr, &type, nullptr, &size) !=
            ERROR_SUCCESS)
            break;
        // The walk gives only name and type; ReadRaw opens the path again for the data. A REG_SZ
        // "x" named V gives "V:1=x" with its NUL before the line break.
        out += std::string(name) + ":" + std::to_string(type) + "=" + ReadRaw(path.c_str(), name) +
               "\n";
    }
    for (DWORD i = 0;; ++i) {
        char name[256];
        DWORD length = sizeof(name);
        if (RegEnumKeyExA(key, i, name, &length, nullptr, nullptr, nullptr, nullptr) !=
            ERROR_SUCCESS)
            break;
        // Depth first: a key's own values come before its subkeys, and each subkey prints its
        // whole block before the next.
        out += Dump(path + "\\" + name);
    }
    RegCloseKey(key);
    return out;
}

}  // namespace regtest
