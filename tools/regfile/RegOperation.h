#pragma once

#include <cstddef>
#include <string>

#include "registry/WinTypes.h"

namespace regfile {

// One step of a regedit file, in the hive's terms: key paths below
// HKEY_LOCAL_MACHINE, texts in UTF-8, string data with its terminating NUL.
struct RegOperation {
    enum class Kind { CreateKey, DeleteKey, SetValue, DeleteValue };
    Kind kind = Kind::CreateKey;
    std::string key;
    std::string name;  // empty: the key's default value
    DWORD type = 0;
    std::string data;
    size_t line = 0;  // where the file says it
};

}  // namespace regfile
