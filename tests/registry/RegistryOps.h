#pragma once

#include <sstream>
#include <string>

#include "registry/WinReg.h"

// One change to the registry as a line of text ("create PATH", "set PATH NAME TEXT",
// "delval PATH NAME", "delkey PATH"), made through the API; its result code. The same
// for the test and for the second process it drives.
inline LONG ApplyRegistryOp(const std::string& line) {
    std::istringstream words(line);
    std::string verb, path, name, text;
    words >> verb >> path >> name >> text;
    if (verb == "create" || verb == "set") {
        HKEY key = nullptr;
        LONG code = RegCreateKeyExA(HKEY_LOCAL_MACHINE, path.c_str(), 0, nullptr, 0, KEY_WRITE,
                                    nullptr, &key, nullptr);
        if (code == ERROR_SUCCESS && verb == "set")
            code = RegSetValueExA(key, name.c_str(), 0, REG_SZ,
                                  reinterpret_cast<const BYTE*>(text.c_str()),
                                  static_cast<DWORD>(text.size() + 1));
        if (key) RegCloseKey(key);
        return code;
    }
    if (verb == "delval") {
        HKEY key = nullptr;
        LONG code = RegOpenKeyExA(HKEY_LOCAL_MACHINE, path.c_str(), 0, KEY_WRITE, &key);
        if (code == ERROR_SUCCESS) code = RegDeleteValueA(key, name.c_str());
        if (key) RegCloseKey(key);
        return code;
    }
    if (verb == "delkey") return RegDeleteKeyA(HKEY_LOCAL_MACHINE, path.c_str());
    return ERROR_INVALID_PARAMETER;
}
