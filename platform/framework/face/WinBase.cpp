#include "framework/face/WinBase.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

namespace {
thread_local DWORD t_lastError = 0;
}

DWORD GetLastError() {
    return t_lastError;
}

void SetLastError(DWORD code) {
    t_lastError = code;
}

BOOL RemoveDirectoryA(LPCSTR path) {
    if (!path || rmdir(path) != 0) {
        SetLastError(path ? static_cast<DWORD>(errno) : ENOENT);
        return FALSE;
    }
    return TRUE;
}

BOOL CreateDirectoryA(LPCSTR path, const void*) {
    if (!path || !*path) {
        SetLastError(ENOENT);
        return FALSE;
    }
    if (mkdir(path, 0755) != 0) {
        SetLastError(static_cast<DWORD>(errno));
        return FALSE;
    }
    // The mode whatever the umask, set on the directory just made, never through a
    // link that may have replaced it since.
    int fd = open(path, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd >= 0) {
        fchmod(fd, 0755);
        close(fd);
    }
    return TRUE;
}

bool PathExists(LPCSTR path) {
    struct stat st {};
    return path && *path && stat(path, &st) == 0;
}
