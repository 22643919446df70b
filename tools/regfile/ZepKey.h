#pragma once
// The one key that regedit files may reach here, and how their key names become
// hive paths.

#include <string>
#include <string_view>

namespace regfile {

inline constexpr std::string_view kRootName = "HKEY_LOCAL_MACHINE";
inline constexpr std::string_view kZepKey = "SOFTWARE\\Quillmar\\ZEP";
// The platform's limits: levels of keys, and characters of a value's name.
inline constexpr size_t kMaxKeyDepth = 512;
inline constexpr size_t kMaxValueNameLength = 16383;

// A full key name ("HKEY_LOCAL_MACHINE\SOFTWARE\..."; "HKLM" too where allowShort)
// to its path below the root, within ZEP's key. A 32-bit program's key as 64-bit
// Windows exports it (SOFTWARE\WOW6432Node\...) names the same key. Empty, with why
// in problem, when the name is malformed or reaches outside.
std::string ToZepPath(std::string_view fullName, bool allowShort, std::string& problem);

}  // namespace regfile
