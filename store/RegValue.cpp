#include "store/RegValue.h"

#include <cstring>

bool ReadStringValue(HKEY key, LPCSTR name, CString& text) {
    char buffer[256];
    DWORD size = 255;
    if (RegQueryValueExA(key, name, nullptr, nullptr, reinterpret_cast<LPBYTE>(buffer), &size) !=
        ERROR_SUCCESS)
        return false;
    buffer[size] = '\0';
    text = buffer;
    return true;
}

bool WriteStringValue(HKEY key, LPCSTR name, LPCSTR text) {
    return RegSetValueExA(key, name, 0, REG_SZ, reinterpret_cast<const BYTE*>(text),
                          static_cast<DWORD>(std::strlen(text) + 1)) == ERROR_SUCCESS;
}
