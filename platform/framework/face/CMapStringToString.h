#pragma once

#include <string>
#include <string_view>
#include <unordered_map>

#include "common/PackedStrings.h"
#include "framework/face/CString.h"

// Map from one string to another; SetAt replaces an entry with the same key. Entries
// are kept in the order set, packed, and indexed only when first looked up: a long
// list fills its map once per fill and looks it up rarely.
class CMapStringToString {
public:
    explicit CMapStringToString(int /*blockSize*/ = 10) {}
    void SetAt(const char* key, const char* value) { Set(key ? key : "", value ? value : ""); }
    void SetAt(const CString& key, const char* value) { Set(key.str(), value ? value : ""); }
    // Room for about size entries, so that a long fill does not grow the map step by step.
    void InitHashTable(UINT size, BOOL /*allocNow*/ = TRUE) {
        keys_.Reserve(size);
        values_.Reserve(size);
    }
    BOOL Lookup(const char* key, CString& value) const;
    void RemoveAll() {
        keys_.Clear();
        values_.Clear();
        index_.clear();
        indexed_ = false;
    }

private:
    void Set(std::string_view key, std::string_view value) {
        keys_.Add(key);
        values_.Add(value);
        indexed_ = false;
    }

    PackedStrings keys_;
    PackedStrings values_;
    // Key to the entry set last under it; its views into keys_ are made anew after a SetAt.
    mutable std::unordered_map<std::string_view, size_t> index_;
    mutable bool indexed_ = false;
};

inline BOOL CMapStringToString::Lookup(const char* key, CString& value) const {
    if (!indexed_) {
        index_.clear();
        for (size_t i = 0; i < keys_.Size(); ++i) index_[keys_.At(i)] = i;
        indexed_ = true;
    }
    auto found = index_.find(key ? key : "");
    if (found == index_.end()) return FALSE;
    value = CString(std::string(values_.At(found->second)));
    return TRUE;
}
