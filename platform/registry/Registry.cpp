#include "registry/Registry.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

namespace registry {
namespace {

constexpr const char* kDefaultHive = "/var/lib/zepadmin/hklm.db";

// Read at every call, without copying: a test or a tool may point it elsewhere.
const char* HivePath() {
    // Never taken by a program that runs with more rights than its caller.
    const char* path = secure_getenv("ZEPADMIN_HIVE");
    return path && *path ? path : kDefaultHive;
}

bool IsString(DWORD type) {
    return type == REG_SZ || type == REG_EXPAND_SZ || type == REG_MULTI_SZ;
}

// Copies a value's data out; a string that was stored without its terminator gets one
// where the buffer has room, as callers that print it expect.
void CopyData(DWORD type, std::string_view value, LPBYTE data, DWORD room) {
    // An empty value leaves the caller's buffer as it was.
    if (value.empty()) return;
    std::memcpy(data, value.data(), value.size());
    if (IsString(type) && room > value.size() && value.back() != '\0') data[value.size()] = 0;
}

}  // namespace

LONG SplitKeyPath(LPCSTR path, std::vector<std::string>& parts) {
    parts.clear();
    if (!path || !*path) return ERROR_SUCCESS;
    if (*path == '\\') return ERROR_BAD_PATHNAME;
    std::string_view rest(path);
    // Trailing separators name nothing more, as on the platform.
    while (!rest.empty() && rest.back() == '\\') rest.remove_suffix(1);
    while (!rest.empty()) {
        size_t cut = rest.find('\\');
        std::string_view name = rest.substr(0, cut);
        if (name.empty() || name.size() > kMaxKeyNameLength) return ERROR_BADKEY;
        parts.emplace_back(name);
        if (cut == std::string_view::npos) break;
        rest.remove_prefix(cut + 1);
    }
    return ERROR_SUCCESS;
}

Registry& Registry::Instance() {
    static Registry registry;
    return registry;
}

LONG Registry::EnsureHive() {
    const char* path = HivePath();
    if (hive_ && path_ == path) return ERROR_SUCCESS;
    // Another hive: handles of the old one, and what they listed, must not reach into it.
    slots_.clear();
    freeSlots_.clear();
    openCount_ = 0;
    recentLevels_.clear();
    root_ = OpenKey{};
    hive_.reset();
    path_ = path;
    return Hive::Open(path_, hive_, readOnly_ ? Hive::kReadOnly : Hive::kReadWrite);
}

LONG Registry::Resolve(HKEY handle, OpenKey*& key) {
    if (LONG code = EnsureHive(); code != ERROR_SUCCESS) return code;
    // Every operation resolves its handle first: from here it sees what others committed.
    hive_->Refresh();
    if (handle == HKEY_LOCAL_MACHINE) {
        key = &root_;
        return ERROR_SUCCESS;
    }
    Slot* slot = SlotOf(handle);
    if (!slot) return ERROR_INVALID_HANDLE;
    key = &slot->key;
    // Whether the key still exists is checked by each operation's own query.
    return ERROR_SUCCESS;
}

LONG Registry::Walk(std::int64_t from, const std::vector<std::string>& parts, std::int64_t& id) {
    id = from;
    if (parts.empty()) {
        std::int64_t version = 0;
        return from == Hive::kRootId ? ERROR_SUCCESS : hive_->Version(from, version);
    }
    if (LONG code = hive_->FindLiveChild(from, parts.front(), id); code != ERROR_SUCCESS)
        return code;
    for (size_t i = 1; i < parts.size(); ++i)
        if (LONG code = hive_->FindChild(id, parts[i], id); code != ERROR_SUCCESS) return code;
    return ERROR_SUCCESS;
}

Registry::Slot* Registry::SlotOf(HKEY handle) {
    const auto value = reinterpret_cast<std::uintptr_t>(handle);
    if (value < kHandleBase || (value - kHandleBase) % 4 != 0) return nullptr;
    const std::uintptr_t code = (value - kHandleBase) >> 2;
    const size_t index = code & ((std::uintptr_t{1} << kSlotBits) - 1);
    if (index >= slots_.size()) return nullptr;
    Slot& slot = slots_[index];
    // A handle closed since, whose place serves another key now, is no handle.
    return slot.open && slot.serial == (code >> kSlotBits) ? &slot : nullptr;
}

HKEY Registry::AddHandle(std::int64_t id, REGSAM access, std::shared_ptr<Level> level,
                         int levelRow) {
    // A free place, reused without allocating: a walk opens and closes a key per user.
    if (freeSlots_.empty()) {
        freeSlots_.push_back(slots_.size());
        slots_.emplace_back();
    }
    const size_t index = freeSlots_.back();
    freeSlots_.pop_back();
    Slot& slot = slots_[index];
    slot.open = true;
    ++slot.serial;
    slot.key.id = id;
    slot.key.access = access;
    slot.key.subkeys.reset();
    slot.key.level = std::move(level);
    // Found in a level that still holds: it exists as of that level's generation.
    slot.key.aliveGeneration = slot.key.level ? slot.key.level->generation : 0;
    slot.key.levelRow = levelRow;
    slot.key.valuesGeneration = 0;
    slot.key.values.clear();
    ++openCount_;
    return reinterpret_cast<HKEY>(
        kHandleBase + ((static_cast<std::uintptr_t>(slot.serial) << kSlotBits | index) << 2));
}

LONG Registry::Open(HKEY base, LPCSTR subKey, REGSAM access, PHKEY result) {
    // No key to open from: the caller's handle is left as it was.
    if (!base) return ERROR_INVALID_HANDLE;
    return Reach(base, subKey, access, result, false, nullptr);
}

LONG Registry::Create(HKEY base, LPCSTR subKey, REGSAM access, PHKEY result, LPDWORD disposition) {
    return Reach(base, subKey, access, result, true, disposition);
}

std::shared_ptr<Registry::Level> Registry::Current(const std::shared_ptr<Level>& level) {
    return level && level->generation == hive_->Generation() ? level : nullptr;
}

LONG Registry::EnsureAlive(OpenKey& key) {
    const std::uint64_t generation = hive_->Generation();
    if (key.id == Hive::kRootId || key.aliveGeneration == generation) return ERROR_SUCCESS;
    std::int64_t version = 0;
    if (LONG code = hive_->Version(key.id, version); code != ERROR_SUCCESS) return code;
    key.aliveGeneration = generation;
    return ERROR_SUCCESS;
}

LONG Registry::CurrentSubkeys(OpenKey& key, std::shared_ptr<Level>& level) {
    level = Current(key.subkeys);
    if (level) return ERROR_SUCCESS;
    for (const std::shared_ptr<Level>& recent : recentLevels_) {
        if (recent->parent != key.id || !Current(recent)) continue;
        key.subkeys = level = recent;
        return ERROR_SUCCESS;
    }
    auto fresh = std::make_shared<Level>();
    fresh->parent = key.id;
    fresh->generation = hive_->Generation();
    if (LONG code = EnsureAlive(key); code != ERROR_SUCCESS) return code;
    if (LONG code = hive_->ChildIds(key.id, fresh->children); code != ERROR_SUCCESS) return code;
    // A few levels are kept: the users key, and a user's environment.
    constexpr size_t kRecentLevels = 4;
    std::erase_if(recentLevels_, [&](const std::shared_ptr<Level>& old) { return !Current(old); });
    recentLevels_.insert(recentLevels_.begin(), fresh);
    if (recentLevels_.size() > kRecentLevels) recentLevels_.pop_back();
    key.subkeys = level = std::move(fresh);
    return ERROR_SUCCESS;
}

namespace {

std::size_t FoldedHash(std::string_view name) {
    std::size_t hash = 14695981039346656037ull;
    for (char c : name) hash = (hash ^ static_cast<unsigned char>(FoldChar(c))) * 1099511628211ull;
    return hash;
}

bool SameFolded(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (FoldChar(a[i]) != FoldChar(b[i])) return false;
    return true;
}

}  // namespace

int Registry::Level::Find(std::string_view name) {
    // A walk opens the subkeys in the order it lists them: the next row is the likely one.
    const size_t next = static_cast<size_t>(lastFound + 1);
    if (next < children.Size() && SameFolded(children.Name(next), name))
        return lastFound = static_cast<int>(next);
    if (rowsByName.empty()) {
        size_t size = 16;
        while (size < children.Size() * 2) size *= 2;
        rowsByName.assign(size, 0);
        const size_t mask = size - 1;
        for (size_t row = 0; row < children.Size(); ++row) {
            size_t at = FoldedHash(children.Name(row)) & mask;
            while (rowsByName[at] != 0) at = (at + 1) & mask;
            rowsByName[at] = static_cast<std::uint32_t>(row + 1);
        }
    }
    const size_t mask = rowsByName.size() - 1;
    for (size_t at = FoldedHash(name) & mask; rowsByName[at] != 0; at = (at + 1) & mask) {
        const int row = static_cast<int>(rowsByName[at] - 1);
        if (SameFolded(children.Name(static_cast<size_t>(row)), name)) return lastFound = row;
    }
    return -1;
}

LONG Registry::Reach(HKEY base, LPCSTR subKey, REGSAM access, PHKEY result, bool create,
                     LPDWORD disposition) {
    if (!result) return ERROR_INVALID_PARAMETER;
    // Callers close what is not null: a failed open leaves nothing to close.
    *result = nullptr;
    OpenKey* from = nullptr;
    std::vector<std::string> parts;
    std::int64_t id = 0;
    if (LONG code = SplitKeyPath(subKey, parts); code != ERROR_SUCCESS) return code;
    if (LONG code = Resolve(base, from); code != ERROR_SUCCESS) return code;
    // A subkey of a key that has listed its subkeys: known without a query.
    if (parts.size() == 1) {
        if (std::shared_ptr<Level> level = Current(from->subkeys)) {
            if (int row = level->Find(parts.front()); row >= 0) {
                if (disposition) *disposition = REG_OPENED_EXISTING_KEY;
                *result =
                    AddHandle(level->children.Id(static_cast<size_t>(row)), access, level, row);
                return ERROR_SUCCESS;
            }
        }
    }
    bool created = false;
    LONG code = Walk(from->id, parts, id);
    if (code == ERROR_FILE_NOT_FOUND && create) {
        if (!(from->access & KEY_CREATE_SUB_KEY)) return ERROR_ACCESS_DENIED;
        code = hive_->CreatePath(from->id, parts, id, created);
    }
    if (code != ERROR_SUCCESS) return code;
    if (disposition) *disposition = created ? REG_CREATED_NEW_KEY : REG_OPENED_EXISTING_KEY;
    *result = AddHandle(id, access);
    return ERROR_SUCCESS;
}

LONG Registry::Query(HKEY handle, LPCSTR name, LPDWORD type, LPBYTE data, LPDWORD size) {
    OpenKey* key = nullptr;
    if (LONG code = Resolve(handle, key); code != ERROR_SUCCESS) return code;
    if (!(key->access & KEY_QUERY_VALUE)) return ERROR_ACCESS_DENIED;
    if (data && !size) return ERROR_INVALID_PARAMETER;
    ValueRow queried;
    DWORD valueType = 0;
    std::string_view value;
    std::shared_ptr<Level> level = Current(key->level);
    if (level && key->levelRow >= 0) {
        // The value of every key of the level at once, the first time one is asked for.
        std::string fold = FoldName(name ? name : "");
        auto known = level->values.find(fold);
        if (known == level->values.end()) {
            ValueColumn column;
            if (LONG code =
                    hive_->ValueOfChildren(level->parent, fold, level->children.Size(), column);
                code != ERROR_SUCCESS)
                return code;
            known = level->values.emplace(std::move(fold), std::move(column)).first;
        }
        const ValueColumn& column = known->second;
        const size_t at = static_cast<size_t>(key->levelRow);
        if (column.Size() != level->children.Size()) return ERROR_CANTREAD;
        if (!column.Has(at)) return ERROR_FILE_NOT_FOUND;
        valueType = column.Type(at);
        value = column.Data(at);
    } else if (LONG code = hive_->QueryLiveValue(key->id, name ? name : "", queried);
               code != ERROR_SUCCESS) {
        return code;
    } else {
        valueType = queried.type;
        value = queried.data;
    }
    if (type) *type = valueType;
    if (!size) return ERROR_SUCCESS;
    DWORD needed = static_cast<DWORD>(value.size());
    if (data && *size < needed) {
        *size = needed;
        return ERROR_MORE_DATA;
    }
    if (data) CopyData(valueType, value, data, *size);
    *size = needed;
    return ERROR_SUCCESS;
}

LONG Registry::Set(HKEY handle, LPCSTR name, DWORD type, const BYTE* data, DWORD size) {
    OpenKey* key = nullptr;
    if (LONG code = Resolve(handle, key); code != ERROR_SUCCESS) return code;
    if (!(key->access & KEY_SET_VALUE)) return ERROR_ACCESS_DENIED;
    // Refused before a byte of the data is read.
    if ((size && !data) || (type == REG_DWORD && size != sizeof(DWORD)) ||
        size > hive_->MaxValueSize())
        return ERROR_INVALID_PARAMETER;
    std::string_view stored(reinterpret_cast<const char*>(data), size);
    // A string is stored with its terminator, whether the caller counted it or not; only
    // then is the data copied, a large value being as large again.
    std::string terminated;
    if (IsString(type) && !stored.empty() && stored.back() != '\0') {
        terminated.assign(stored).push_back('\0');
        stored = terminated;
    }
    return hive_->SetValue(key->id, name ? name : "", type, stored);
}

LONG Registry::EnumKey(HKEY handle, DWORD index, LPSTR name, LPDWORD nameLength) {
    OpenKey* key = nullptr;
    if (LONG code = Resolve(handle, key); code != ERROR_SUCCESS) return code;
    if (!(key->access & KEY_ENUMERATE_SUB_KEYS)) return ERROR_ACCESS_DENIED;
    if (!name || !nameLength) return ERROR_INVALID_PARAMETER;
    std::shared_ptr<Level> level;
    if (LONG code = CurrentSubkeys(*key, level); code != ERROR_SUCCESS) return code;
    if (index >= level->children.Size()) return ERROR_NO_MORE_ITEMS;
    const std::string_view found = level->children.Name(index);
    if (found.size() >= *nameLength) return ERROR_MORE_DATA;
    std::memcpy(name, found.data(), found.size());
    name[found.size()] = '\0';
    *nameLength = static_cast<DWORD>(found.size());
    return ERROR_SUCCESS;
}

LONG Registry::EnumValue(HKEY handle, DWORD index, LPSTR name, LPDWORD nameLength, LPDWORD type,
                         LPBYTE data, LPDWORD size) {
    OpenKey* key = nullptr;
    if (LONG code = Resolve(handle, key); code != ERROR_SUCCESS) return code;
    if (!(key->access & KEY_QUERY_VALUE)) return ERROR_ACCESS_DENIED;
    if (!name || !nameLength || (data && !size)) return ERROR_INVALID_PARAMETER;
    if (LONG code = CurrentValues(*key); code != ERROR_SUCCESS) return code;
    if (index >= key->values.size()) return ERROR_NO_MORE_ITEMS;
    const ValueRow& row = key->values[index];
    DWORD needed = static_cast<DWORD>(row.data.size());
    // What does not fit leaves both buffers and the name's length as they were, but
    // says the type and the data's size, so that a caller can size its next try.
    if (row.name.size() >= *nameLength || (data && *size < needed)) {
        if (type) *type = row.type;
        if (size) *size = needed;
        return ERROR_MORE_DATA;
    }
    std::memcpy(name, row.name.c_str(), row.name.size() + 1);
    *nameLength = static_cast<DWORD>(row.name.size());
    if (type) *type = row.type;
    if (data) CopyData(row.type, row.data, data, *size);
    if (size) *size = needed;
    return ERROR_SUCCESS;
}

LONG Registry::CurrentValues(OpenKey& key) {
    if (std::uint64_t generation = hive_->Generation(); generation != key.valuesGeneration) {
        if (LONG code = EnsureAlive(key); code != ERROR_SUCCESS) return code;
        if (LONG code = hive_->Values(key.id, key.values); code != ERROR_SUCCESS) return code;
        key.valuesGeneration = generation;
    }
    return ERROR_SUCCESS;
}

LONG Registry::QueryInfo(HKEY handle, KeyInfo& info) {
    OpenKey* key = nullptr;
    if (LONG code = Resolve(handle, key); code != ERROR_SUCCESS) return code;
    if (!(key->access & KEY_QUERY_VALUE)) return ERROR_ACCESS_DENIED;
    std::shared_ptr<Level> level;
    if (LONG code = CurrentSubkeys(*key, level); code != ERROR_SUCCESS) return code;
    // Kept for the enumeration of the values that usually follows.
    if (LONG code = CurrentValues(*key); code != ERROR_SUCCESS) return code;
    const std::vector<ValueRow>& values = key->values;
    info = KeyInfo{};
    info.subkeys = static_cast<DWORD>(level->children.Size());
    for (size_t row = 0; row < level->children.Size(); ++row)
        info.longestSubkey =
            std::max(info.longestSubkey, static_cast<DWORD>(level->children.Name(row).size()));
    info.values = static_cast<DWORD>(values.size());
    for (const ValueRow& row : values) {
        info.longestValueName =
            std::max(info.longestValueName, static_cast<DWORD>(row.name.size()));
        info.longestValueData =
            std::max(info.longestValueData, static_cast<DWORD>(row.data.size()));
    }
    return ERROR_SUCCESS;
}

LONG Registry::DeleteKey(HKEY handle, LPCSTR subKey) {
    // No name is no key to delete: the handle's own key is deleted only by naming "".
    if (!subKey) return ERROR_INVALID_PARAMETER;
    OpenKey* key = nullptr;
    std::vector<std::string> parts;
    std::int64_t id = 0;
    if (LONG code = SplitKeyPath(subKey, parts); code != ERROR_SUCCESS) return code;
    if (LONG code = Resolve(handle, key); code != ERROR_SUCCESS) return code;
    if (parts.empty() && !(key->access & DELETE)) return ERROR_ACCESS_DENIED;
    if (LONG code = Walk(key->id, parts, id); code != ERROR_SUCCESS) return code;
    return hive_->DeleteKey(id);
}

LONG Registry::DeleteValue(HKEY handle, LPCSTR name) {
    OpenKey* key = nullptr;
    if (LONG code = Resolve(handle, key); code != ERROR_SUCCESS) return code;
    if (!(key->access & KEY_SET_VALUE)) return ERROR_ACCESS_DENIED;
    return hive_->DeleteValue(key->id, name ? name : "");
}

LONG Registry::Close(HKEY handle) {
    if (handle == HKEY_LOCAL_MACHINE) return ERROR_SUCCESS;
    Slot* slot = SlotOf(handle);
    if (!slot) return ERROR_INVALID_HANDLE;
    slot->open = false;
    slot->key.subkeys.reset();
    slot->key.level.reset();
    freeSlots_.push_back(static_cast<size_t>(slot - slots_.data()));
    // With no key open, no operation is under way: nothing to share a snapshot with.
    if (--openCount_ == 0) EndReadSnapshot();
    return ERROR_SUCCESS;
}

void Registry::EndReadSnapshot() {
    if (hive_) hive_->EndRead();
}

LONG Registry::BeginWriteScope() {
    if (LONG code = EnsureHive(); code != ERROR_SUCCESS) return code;
    return hive_->BeginScope();
}

LONG Registry::EndWriteScope() {
    if (!hive_) return ERROR_INVALID_PARAMETER;
    return hive_->EndScope();
}

LONG Registry::CancelWriteScope() {
    if (!hive_) return ERROR_INVALID_PARAMETER;
    return hive_->CancelScope();
}

LONG Registry::AbandonWriteScope() {
    if (!hive_) return ERROR_INVALID_PARAMETER;
    return hive_->AbandonScope();
}

}  // namespace registry
