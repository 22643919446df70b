#pragma once

#include <string>
#include <unordered_map>

#include "framework/CString.h"

// Map from one string to another; SetAt replaces an entry with the same key.
class CMapStringToString {
public:
    explicit CMapStringToString(int /*blockSize*/ = 10) {}
    void SetAt(const char* key, const char* value) { map_[key] = value; }
    BOOL Lookup(const char* key, CString& value) const;
    void RemoveAll() { map_.clear(); }

private:
    std::unordered_map<std::string, std::string> map_;
};

inline BOOL CMapStringToString::Lookup(const char* key, CString& value) const {
    auto found = map_.find(key);
    if (found == map_.end()) return FALSE;
    value = found->second.c_str();
    return TRUE;
}
