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

// Where a full key name lies in relation to ZEP's key.
enum class KeyPlace {
    Inside,     // ZEP's key or below it
    Above,      // a key that holds ZEP's key: HKEY_LOCAL_MACHINE\SOFTWARE\Quillmar and up
    Elsewhere,  // any other key, of any root
    Malformed,  // no key name at all: an empty part, a control character, too deep
};

// A full key name ("HKEY_LOCAL_MACHINE\SOFTWARE\..."; "HKLM" too where allowShort)
// located, and its path below the root when it is Inside. A 32-bit program's key as
// 64-bit Windows exports it (SOFTWARE\WOW6432Node\...) names the same key. A trailing
// backslash names the key before it. problem says why it is not Inside.
KeyPlace LocateKey(std::string_view fullName, bool allowShort, std::string& path,
                   std::string& problem);

// The path below the root of a key Inside; empty, with why in problem, for any other.
std::string ToZepPath(std::string_view fullName, bool allowShort, std::string& problem);

// Whether the key at a path Inside holds every ZEP user: ZEP's key, its version's key
// and its key of users.
bool HoldsEveryUser(std::string_view path);

}  // namespace regfile
