/*
 * Holds one registry key handle and closes it on destruction or before the next open, so a
 * caller's early return needs no cleanup.
 */
#pragma once

#include "registry/WinReg.h"

// An open registry key, closed when it goes out of scope.
class RegKey {
public:
    RegKey() = default;
    ~RegKey() { Close(); }
    // A copy would close the same handle a second time.
    RegKey(const RegKey&) = delete;
    RegKey& operator=(const RegKey&) = delete;

    LONG Open(HKEY root, LPCSTR path, REGSAM access) {
        Close();
        return RegOpenKeyExA(root, path, 0, access, &key_);
    }
    LONG Create(HKEY root, LPCSTR path, REGSAM access, DWORD* disposition = nullptr) {
        Close();
        return RegCreateKeyExA(root, path, 0, nullptr, REG_OPTION_NON_VOLATILE, access, nullptr,
                               &key_, disposition);
    }
    void Close() {
        if (key_) RegCloseKey(key_);
        key_ = nullptr;
    }
    // Lends the handle to registry calls, or as the root of another Open; closing it stays with
    // this object.
    operator HKEY() const { return key_; }

private:
    HKEY key_ = nullptr;
};
