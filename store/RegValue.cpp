/*
 * Reads and writes text values through a key the caller has opened; the readers leave text as it
 * was when they fail.
 */
#include "store/RegValue.h"

#include <algorithm>
#include <cstring>
#include <string>

bool ReadStringValue(HKEY key, LPCSTR name, CString& text) {
    char buffer[256];
    // One byte of the 256 is held back, so a full read of 255 still leaves buffer[255] for the
    // NUL.
    DWORD size = 255;
    if (RegQueryValueExA(key, name, nullptr, nullptr, reinterpret_cast<LPBYTE>(buffer), &size) !=
        ERROR_SUCCESS)
        return false;
    buffer[size] = '\0';
    text = buffer;
    return true;
}

bool ReadWholeStringValue(HKEY key, LPCSTR name, CString& text) {
    DWORD size = 0;
    if (RegQueryValueExA(key, name, nullptr, nullptr, nullptr, &size) != ERROR_SUCCESS)
        return false;
    std::string data(size, '\0');
    if (RegQueryValueExA(key, name, nullptr, nullptr, reinterpret_cast<LPBYTE>(data.data()),
                         &size) != ERROR_SUCCESS)
        return false;
    // Without a NUL, find gives npos and the size wins; "ab" stored with its NUL reads 3 bytes and
    // is cut to 2.
    data.resize(std::min<size_t>(size, data.find('\0')));
    text = data;
    return true;
}

bool WriteStringValue(HKEY key, LPCSTR name, LPCSTR text) {
    return RegSetValueExA(key, name, 0, REG_SZ, reinterpret_cast<const BYTE*>(text),
                          static_cast<DWORD>(std::strlen(text) + 1)) == ERROR_SUCCESS;
}
