/*
 * Creates a temporary file next to the target with mkstemp, fills it, then flushes and renames it
 * into place. Open must succeed before Write or Commit, which return false without a descriptor.
 * Failed keeps the first problem only, and the destructor unlinks whatever name temporary_ still
 * holds.
 */
#include "zepreg/FileReplacement.h"

#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <utility>
#include <vector>

FileReplacement::FileReplacement(std::string target) : target_(std::move(target)) {}

FileReplacement::~FileReplacement() {
    if (fd_ >= 0) ::close(fd_);
    if (!temporary_.empty()) ::unlink(temporary_.c_str());
}

bool FileReplacement::Failed(const std::string& what, int error) {
    if (problem_.empty()) problem_ = what + ": " + std::strerror(error);
    return false;
}

bool FileReplacement::Open() {
    std::vector<char> name(target_.begin(), target_.end());
    const std::string pattern = ".zepreg-XXXXXX";
    name.insert(name.end(), pattern.begin(), pattern.end());
    name.push_back('\0');
    fd_ = mkstemp(name.data());
    if (fd_ < 0) return Failed(std::string("cannot create ") + name.data(), errno);
    temporary_ = name.data();
    return true;
}

bool FileReplacement::Write(std::string_view bytes) {
    if (fd_ < 0) return false;
    while (!bytes.empty()) {
        const ssize_t n = ::write(fd_, bytes.data(), bytes.size());
        if (n < 0 && errno == EINTR) continue;
        // A write of zero bytes sets no errno, so it is told as a full disk.
        if (n <= 0) return Failed("cannot write " + target_, n < 0 ? errno : ENOSPC);
        bytes.remove_prefix(static_cast<size_t>(n));
    }
    return true;
}

bool FileReplacement::Commit() {
    if (fd_ < 0) return false;
    const bool flushed = ::fsync(fd_) == 0;
    // Kept before close, which may change errno.
    const int error = errno;
    ::close(fd_);
    fd_ = -1;
    if (!flushed) return Failed("cannot write " + target_, error);
    if (::rename(temporary_.c_str(), target_.c_str()) != 0)
        return Failed("cannot write " + target_, errno);
    // The name is gone after the rename; clearing it keeps the destructor from unlinking.
    temporary_.clear();
    return true;
}
