/*
 * Screens text before it becomes a tool's argument or a field in a line-based file. An account
 * name must be present, while the other three checks also accept null, meaning no value was given.
 * They share one scan for the separators each refuses.
 */
#include "vrnksec/NameRules.h"

#include <cstring>
#include <string_view>

namespace vrnksec {
namespace {
constexpr size_t kMaxNameLength = 32;
}

bool IsValidAccountName(const char* name) {
    if (!name) return false;
    std::string_view text(name);
    if (text.empty() || text.size() > kMaxNameLength || text == "." || text == ".." ||
        text.front() == '-')
        return false;
    // A name of digits alone could be read as a numeric id: "1000" is refused, "u1000" passes.
    if (text.find_first_not_of("0123456789") == std::string_view::npos) return false;
    // Unsigned, so that UTF-8 bytes from 0x80 up do not turn negative and fall under the 0x20
    // limit.
    for (unsigned char c : text) {
        if (c <= 0x20 || c == 0x7F || c == ':' || c == ',' || c == '/' || c == '\\') return false;
    }
    return true;
}

namespace {
bool HasNone(const char* text, std::string_view refused) {
    for (const char* p = text; *p; ++p)
        if (refused.find(*p) != std::string_view::npos) return false;
    return true;
}
}  // namespace

bool IsValidGecosField(const char* text) {
    return !text || HasNone(text, ":,\n\r");
}

bool IsValidHomeDir(const char* path) {
    return !path || !*path || (path[0] == '/' && HasNone(path, ":\n\r"));
}

bool IsValidStateText(const char* text) {
    return !text || HasNone(text, "\n\r");
}

}  // namespace vrnksec
