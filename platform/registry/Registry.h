#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "registry/Hive.h"
#include "registry/WinReg.h"

namespace registry {

// The process's view of HKEY_LOCAL_MACHINE: the open hive and the table of open
// handles behind the registry API. The hive file is taken from ZEPADMIN_HIVE.
class Registry {
public:
    static Registry& Instance();

    LONG Open(HKEY base, LPCSTR subKey, REGSAM access, PHKEY result);
    LONG Create(HKEY base, LPCSTR subKey, REGSAM access, PHKEY result, LPDWORD disposition);
    LONG Query(HKEY key, LPCSTR name, LPDWORD type, LPBYTE data, LPDWORD size);
    LONG Set(HKEY key, LPCSTR name, DWORD type, const BYTE* data, DWORD size);
    LONG EnumKey(HKEY key, DWORD index, LPSTR name, LPDWORD nameLength);
    LONG EnumValue(HKEY key, DWORD index, LPSTR name, LPDWORD nameLength, LPDWORD type, LPBYTE data,
                   LPDWORD size);
    LONG DeleteKey(HKEY key, LPCSTR subKey);
    LONG DeleteValue(HKEY key, LPCSTR name);
    LONG Close(HKEY key);
    LONG BeginWriteScope();
    LONG EndWriteScope();
    void EndReadSnapshot();

private:
    struct OpenKey {
        std::int64_t id = Hive::kRootId;
        REGSAM access = KEY_ALL_ACCESS;
        // Snapshots for enumeration by index, valid while the key's version stands.
        std::int64_t subkeysVersion = -1;
        std::vector<std::string> subkeys;
        std::int64_t valuesVersion = -1;
        std::vector<ValueRow> values;
    };

    // Opens the key at subKey below base; with create, makes what is missing.
    LONG Reach(HKEY base, LPCSTR subKey, REGSAM access, PHKEY result, bool create,
               LPDWORD disposition);
    LONG EnsureHive();
    // Finds the open key behind a handle and checks that it still exists.
    LONG Resolve(HKEY handle, OpenKey*& key);
    LONG Walk(std::int64_t from, const std::vector<std::string>& parts, std::int64_t& id);
    HKEY AddHandle(std::int64_t id, REGSAM access);

    std::string path_;
    std::unique_ptr<Hive> hive_;
    OpenKey root_;
    std::map<std::uintptr_t, std::unique_ptr<OpenKey>> handles_;
    std::uintptr_t nextHandle_ = 0x1000;
};

// Splits a subkey path into its names; refuses a leading "\", an empty name
// inside the path and a name over 255 characters.
LONG SplitKeyPath(LPCSTR path, std::vector<std::string>& parts);

}  // namespace registry
