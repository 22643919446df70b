/*
 * Keeps the key and value pairs in a sorted map in memory: Load fills it, Set changes it, and
 * nothing reaches the disk until Save. Load drops comments and lines without '=', so a later Save
 * writes the file without them.
 */
#include "vrnksec/KeyValueFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <fstream>

namespace vrnksec {

bool KeyValueFile::Load() {
    entries_.clear();
    std::ifstream in(path_);
    if (!in) return errno == ENOENT;
    std::string line;
    while (std::getline(in, line)) {
        size_t eq = line.find('=');
        if (line.empty() || line[0] == '#' || eq == std::string::npos) continue;
        // The split is at the first '=', so "a=b=c" gives key "a" and value "b=c"; a repeated key
        // keeps its last value.
        entries_[line.substr(0, eq)] = line.substr(eq + 1);
    }
    return true;
}

bool KeyValueFile::Save() const {
    std::error_code error;
    std::filesystem::create_directories(std::filesystem::path(path_).parent_path(), error);
    std::string tmp = path_ + ".new-XXXXXX";
    int fd = mkstemp(tmp.data());
    if (fd < 0) return false;
    fchmod(fd, 0600);
    std::string text;
    for (const auto& [key, value] : entries_) text += key + "=" + value + "\n";
    // A short write counts as a failure, and fsync comes before the rename so that the final name
    // is not given to data that failed to reach the disk.
    bool written = write(fd, text.data(), text.size()) == static_cast<ssize_t>(text.size());
    written = fsync(fd) == 0 && written;
    close(fd);
    if (!written || rename(tmp.c_str(), path_.c_str()) != 0) {
        unlink(tmp.c_str());
        return false;
    }
    return true;
}

std::string KeyValueFile::Get(const std::string& key) const {
    auto found = entries_.find(key);
    return found == entries_.end() ? std::string() : found->second;
}

bool KeyValueFile::Set(const std::string& key, const std::string& value) {
    auto singleLine = [](const std::string& s) {
        return s.find_first_of("\r\n") == std::string::npos;
    };
    if (key.empty() || key.find('=') != std::string::npos || !singleLine(key) || !singleLine(value))
        return false;
    entries_[key] = value;
    return true;
}

}  // namespace vrnksec
