#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <unordered_map>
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
    // What callers size their buffers by: counts, and the longest names (in characters,
    // without the terminator) and data (in bytes).
    struct KeyInfo {
        DWORD subkeys = 0, longestSubkey = 0, values = 0, longestValueName = 0,
              longestValueData = 0;
    };
    LONG QueryInfo(HKEY key, KeyInfo& info);
    LONG DeleteKey(HKEY key, LPCSTR subKey);
    LONG DeleteValue(HKEY key, LPCSTR name);
    LONG Close(HKEY key);
    LONG BeginWriteScope();
    LONG EndWriteScope();
    LONG CancelWriteScope();
    LONG AbandonWriteScope();
    // From the next call on: read without writing a byte to the hive or beside it.
    void UseReadOnly(bool readOnly) {
        readOnly_ = readOnly;
        path_.clear();  // opened again, in the new way
    }
    void EndReadSnapshot();

private:
    // What a handle learned of its subkeys when it enumerated them, shared with the
    // handles opened through it: their ids, and values of them all as they are asked
    // for, each one query for the whole level. Good for one hive generation.
    struct Level {
        std::int64_t parent = 0;
        std::uint64_t generation = 0;
        KeyListing children;
        // The row of a subkey by its name, without regard to case: a flat table made the
        // first time a subkey is opened through the level, so that a walk that only
        // lists does not pay for it.
        std::vector<std::uint32_t> rowsByName;
        int lastFound = -1;
        int Find(std::string_view name);
        // value name folded -> the value of every subkey, row for row
        std::unordered_map<std::string, ValueColumn> values;
    };
    struct OpenKey {
        std::int64_t id = Hive::kRootId;
        REGSAM access = KEY_ALL_ACCESS;
        std::shared_ptr<Level> subkeys;  // this key's subkeys, once enumerated
        std::shared_ptr<Level> level;    // the level this key was opened through
        int levelRow = -1;               // and its row there
        // The generation in which the key was last seen to exist; 0 for none.
        std::uint64_t aliveGeneration = 0;
        // The values, for enumeration by index.
        std::uint64_t valuesGeneration = 0;
        std::vector<ValueRow> values;
    };

    // Opens the key at subKey below base; with create, makes what is missing.
    LONG Reach(HKEY base, LPCSTR subKey, REGSAM access, PHKEY result, bool create,
               LPDWORD disposition);
    LONG EnsureHive();
    // Finds the open key behind a handle and checks that it still exists.
    LONG Resolve(HKEY handle, OpenKey*& key);
    LONG Walk(std::int64_t from, const std::vector<std::string>& parts, std::int64_t& id);
    HKEY AddHandle(std::int64_t id, REGSAM access, std::shared_ptr<Level> level = nullptr,
                   int levelRow = -1);
    // The key's subkeys as of now; reads them again when the hive has changed.
    LONG CurrentSubkeys(OpenKey& key, std::shared_ptr<Level>& level);
    // Whether the key still exists, asked of the hive once per generation.
    LONG EnsureAlive(OpenKey& key);
    // The key's values, read again only when the hive may have changed since.
    LONG CurrentValues(OpenKey& key);
    // A level that still holds, or null.
    std::shared_ptr<Level> Current(const std::shared_ptr<Level>& level);

    std::string path_;
    bool readOnly_ = false;
    std::unique_ptr<Hive> hive_;
    // The levels listed last, by key, so that the next walk over the same key, through
    // another handle, finds them while the hive has not changed.
    std::vector<std::shared_ptr<Level>> recentLevels_;
    OpenKey root_;
    // Open handles in places that are reused; a handle's value says its place and how
    // often that place had been used, so that an old handle never reaches a new key.
    struct Slot {
        OpenKey key;
        std::uint32_t serial = 0;
        bool open = false;
    };
    static constexpr std::uintptr_t kHandleBase = 0x1000;
    static constexpr int kSlotBits = 20;
    Slot* SlotOf(HKEY handle);
    std::vector<Slot> slots_;
    std::vector<size_t> freeSlots_;
    size_t openCount_ = 0;
};

// Splits a subkey path into its names; refuses a leading "\", an empty name
// inside the path and a name over 255 characters.
LONG SplitKeyPath(LPCSTR path, std::vector<std::string>& parts);

}  // namespace registry
