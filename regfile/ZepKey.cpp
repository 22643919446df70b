/*
 * Decides where a key name from a regedit file lies relative to ZEP's key, and turns names at or
 * below it into hive paths. LocateKey does the work, splitting the name by the registry's own rule
 * and comparing part by part; ToZepPath keeps just its Inside answer. Names are compared folded
 * throughout, so case does not matter.
 */
#include "regfile/ZepKey.h"

#include <algorithm>
#include <string>
#include <vector>

#include "registry/Hive.h"
#include "registry/Registry.h"
#include "registry/WinReg.h"
#include "store/RegistryPaths.h"

namespace regfile {

namespace {

bool SameName(std::string_view a, std::string_view b) {
    return registry::FoldName(a) == registry::FoldName(b);
}

// The names of ZEP's key, from the root down.
const std::vector<std::string>& ZepParts() {
    static const std::vector<std::string> parts = [] {
        std::vector<std::string> split;
        // Copied to a string because the call takes a C string, and a string_view does not promise
        // a terminating NUL.
        registry::SplitKeyPath(std::string(kZepKey).c_str(), split);
        return split;
    }();
    return parts;
}

}  // namespace

// The checks run from form to place, and the first that fails sets problem and the answer. path is
// filled only for Inside; problem is not touched then, so it may hold an older text.
KeyPlace LocateKey(std::string_view fullName, bool allowShort, std::string& path,
                   std::string& problem) {
    path.clear();
    if (fullName.empty()) {
        problem = "the key has no name";
        return KeyPlace::Malformed;
    }
    // A NUL would end the name early on its way to the registry, and so name another key.
    if (std::any_of(fullName.begin(), fullName.end(),
                    [](char c) { return static_cast<unsigned char>(c) < 0x20; })) {
        problem = "a key name holds a control character";
        return KeyPlace::Malformed;
    }
    // Without a backslash the whole name is the root and parts stays empty, which ends as Above
    // for HKEY_LOCAL_MACHINE.
    const size_t cut = fullName.find('\\');
    const std::string_view root = fullName.substr(0, cut);
    std::vector<std::string> parts;
    // The rest as the registry itself splits it: one rule for every caller.
    if (cut != std::string_view::npos &&
        registry::SplitKeyPath(std::string(fullName.substr(cut + 1)).c_str(), parts) !=
            ERROR_SUCCESS) {
        problem = "the key name has an empty part, or one longer than 255 characters";
        return KeyPlace::Malformed;
    }
    if (!SameName(root, kRootName) && !(allowShort && SameName(root, "HKLM"))) {
        problem = "the key is not below " + std::string(kRootName);
        return KeyPlace::Elsewhere;
    }
    if (parts.size() > 1 && SameName(parts[0], "SOFTWARE") && SameName(parts[1], "WOW6432Node"))
        parts.erase(parts.begin() + 1);
    // Counted from the root, as the platform counts its limit of levels.
    if (parts.size() + 1 > kMaxKeyDepth) {
        problem = "the key lies more than " + std::to_string(kMaxKeyDepth) + " levels deep";
        return KeyPlace::Malformed;
    }
    const std::vector<std::string>& zep = ZepParts();
    // Compares as many parts as both have: SOFTWARE alone agrees as far as it goes and is Above,
    // while SOFTWARE\Other differs at the second part and is Elsewhere.
    const size_t shared = std::min(parts.size(), zep.size());
    for (size_t i = 0; i < shared; ++i)
        if (!SameName(parts[i], zep[i])) {
            problem =
                "the key lies outside " + std::string(kRootName) + "\\" + std::string(kZepKey);
            return KeyPlace::Elsewhere;
        }
    if (parts.size() < zep.size()) {
        problem = "the key holds " + std::string(kRootName) + "\\" + std::string(kZepKey) +
                  " and more besides";
        return KeyPlace::Above;
    }
    // Rebuilt from the parts, so a removed WOW6432Node does not come back; the file's own spelling
    // of case stays.
    for (const std::string& part : parts) {
        if (!path.empty()) path += '\\';
        path += part;
    }
    return KeyPlace::Inside;
}

// Empty cannot be mistaken for a path, since an Inside path has at least the parts of ZEP's key.
std::string ToZepPath(std::string_view fullName, bool allowShort, std::string& problem) {
    std::string path;
    return LocateKey(fullName, allowShort, path, problem) == KeyPlace::Inside ? path
                                                                              : std::string();
}

// Compares whole paths, so it expects the form LocateKey gives: no root name, no WOW6432Node.
bool HoldsEveryUser(std::string_view path) {
    return SameName(path, kZepKey) || SameName(path, kZepRootPath) || SameName(path, kUsersPath);
}

}  // namespace regfile
