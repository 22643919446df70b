#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "registry/WinTypes.h"

namespace regfile {

// One step of a regedit file, in the hive's terms: texts in UTF-8, string data with its
// terminating NUL. The key is named by its place in the file's list of keys, so that a
// long key path is held once however many values follow it.
struct RegOperation {
    enum class Kind : std::uint8_t { CreateKey, DeleteKey, SetValue, DeleteValue };
    Kind kind = Kind::CreateKey;
    DWORD type = 0;
    std::uint32_t key = 0;
    std::uint32_t line = 0;  // where the file says it
    std::string name;        // empty: the key's default value
    std::string data;
};

// What a file asks for: its keys (paths below HKEY_LOCAL_MACHINE, within ZEP's key),
// each once, and its steps in order.
struct RegFileContent {
    std::vector<std::string> keys;
    std::vector<RegOperation> operations;
    const std::string& KeyOf(const RegOperation& step) const { return keys[step.key]; }
};

}  // namespace regfile
