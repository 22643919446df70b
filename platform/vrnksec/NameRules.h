#pragma once

namespace vrnksec {

// A name shadow-utils would take for an account or group, checked before any
// command runs.
bool IsValidAccountName(const char* name);
// Free text for one part of the comment field: no field, part or line separators.
bool IsValidGecosField(const char* text);
// A home directory for an account: absent or empty, or an absolute path without
// field or line separators.
bool IsValidHomeDir(const char* path);
// Free text for the library's state file: one line.
bool IsValidStateText(const char* text);

}  // namespace vrnksec
