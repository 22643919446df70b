#pragma once
// The kernel and runtime services the dialogs use: directories, the thread's
// last error, and the existence test of a path.

#include "registry/WinTypes.h"

// Creates one directory, whose parent must exist, readable by all and writable by
// its owner (0755). FALSE on failure, with the system's error code as the last error.
BOOL CreateDirectoryA(LPCSTR path, const void* securityAttributes);
// Removes an empty directory. FALSE on failure, with the system's error code as the
// last error.
BOOL RemoveDirectoryA(LPCSTR path);
// The error code of the thread's last failed call here.
DWORD GetLastError();
void SetLastError(DWORD code);
// True when a file or directory of that name exists, whatever its kind.
bool PathExists(LPCSTR path);
