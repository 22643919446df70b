/*
 * Turns a full key name into the path below the root that the registry calls use, or refuses it.
 * ToZepPath cuts the name at its backslashes, checks and drops the root, drops the 32-bit view's
 * extra level, and only then compares what is left with ZEP's key. Refusals return an empty path
 * with the reason in problem.
 */
#include "regfile/ZepKey.h"

#include <algorithm>
#include <string>
#include <vector>

#include "registry/Hive.h"
#include "registry/WinReg.h"

namespace regfile {

namespace {

// Both sides are folded by the hive's own rule, so names that differ only in case match here as
// they do there.
bool SameName(std::string_view a, std::string_view b) {
    return registry::FoldName(a) == registry::FoldName(b);
}

// There is always at least one part: an empty path gives one empty part, so parts[0] exists. The
// views point into the caller's text.
std::vector<std::string_view> Split(std::string_view path) {
    std::vector<std::string_view> parts;
    for (;;) {
        const size_t at = path.find('\\');
        parts.push_back(path.substr(0, at));
        if (at == std::string_view::npos) return parts;
        path.remove_prefix(at + 1);
    }
}

}  // namespace

std::string ToZepPath(std::string_view fullName, bool allowShort, std::string& problem) {
    while (!fullName.empty() && fullName.back() == '\\') fullName.remove_suffix(1);
    std::vector<std::string_view> parts = Split(fullName);
    if (!SameName(parts[0], kRootName) && !(allowShort && SameName(parts[0], "HKLM"))) {
        problem = "the key is not below " + std::string(kRootName);
        return {};
    }
    parts.erase(parts.begin());
    if (parts.size() > 1 && SameName(parts[0], "SOFTWARE") && SameName(parts[1], "WOW6432Node"))
        parts.erase(parts.begin() + 1);
    const std::vector<std::string_view> zep = Split(kZepKey);
    // Whole parts are compared, so a sibling such as ZEP2 does not pass as ZEP. The length test
    // comes first and keeps parts[i] in range.
    bool inside = parts.size() >= zep.size();
    for (size_t i = 0; inside && i < zep.size(); ++i) inside = SameName(parts[i], zep[i]);
    if (!inside) {
        problem = "the key lies outside " + std::string(kRootName) + "\\" + std::string(kZepKey);
        return {};
    }
    // Counted from the root, as the platform counts its limit of levels.
    if (parts.size() + 1 > kMaxKeyDepth) {
        problem = "the key lies more than " + std::to_string(kMaxKeyDepth) + " levels deep";
        return {};
    }
    std::string path;
    for (std::string_view part : parts) {
        if (part.empty() || part.size() > kMaxKeyNameLength) {
            problem = part.empty() ? "the key name has an empty part"
                                   : "a key name is longer than 255 characters";
            return {};
        }
        // A NUL would end the name early on its way to the registry, and so name another key.
        if (std::any_of(part.begin(), part.end(),
                        [](char c) { return static_cast<unsigned char>(c) < 0x20; })) {
            problem = "a key name holds a control character";
            return {};
        }
        if (!path.empty()) path += '\\';
        path += part;
    }
    // The caller's spelling is kept, not that of kZepKey.
    return path;
}

}  // namespace regfile
