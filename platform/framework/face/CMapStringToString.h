#pragma once

#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "framework/face/CString.h"

// Map from one string to another; SetAt replaces an entry with the same key. Entries
// are kept in the order set, and indexed only when first looked up: a long list fills
// its map once per fill and looks it up rarely.
class CMapStringToString {
public:
    explicit CMapStringToString(int /*blockSize*/ = 10) {}
    void SetAt(const char* key, const char* value) {
        entries_.emplace_back(key ? key : "", value ? value : "");
        indexed_ = false;
    }
    BOOL Lookup(const char* key, CString& value) const;
    void RemoveAll() {
        entries_.clear();
        index_.clear();
        indexed_ = false;
    }

private:
    std::vector<std::pair<std::string, std::string>> entries_;
    // Key to the entry set last under it.
    mutable std::unordered_map<std::string, size_t> index_;
    mutable bool indexed_ = false;
};

inline BOOL CMapStringToString::Lookup(const char* key, CString& value) const {
    if (!indexed_) {
        index_.clear();
        for (size_t i = 0; i < entries_.size(); ++i) index_[entries_[i].first] = i;
        indexed_ = true;
    }
    auto found = index_.find(key ? key : "");
    if (found == index_.end()) return FALSE;
    value = entries_[found->second].second.c_str();
    return TRUE;
}
