#pragma once

#include <map>
#include <string>

namespace vrnksec {

// A file of "key=value" lines: the library's settings (etc/vrnksec.conf) and its
// state (var/lib/vrnksec/state) under the account root.
class KeyValueFile {
public:
    explicit KeyValueFile(std::string path) : path_(std::move(path)) {}

    // A missing file reads as empty; false only when it exists and cannot be read.
    bool Load();
    // Replaces the file whole, owner-only, through a temporary file and a rename.
    bool Save() const;

    std::string Get(const std::string& key) const;
    bool Has(const std::string& key) const { return entries_.count(key) != 0; }
    // Keys and values are single lines; false for any other.
    bool Set(const std::string& key, const std::string& value);
    void Erase(const std::string& key) { entries_.erase(key); }
    const std::map<std::string, std::string>& Entries() const { return entries_; }

private:
    std::string path_;
    std::map<std::string, std::string> entries_;
};

}  // namespace vrnksec
