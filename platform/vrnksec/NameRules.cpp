#include "vrnksec/NameRules.h"

#include <cstring>
#include <string_view>

namespace vrnksec {
namespace {
constexpr size_t kMaxNameLength = 32;
}

bool IsValidAccountName(const char* name) {
    if (!name || !*name || *name == '-') return false;
    // One pass: every question by name asks this first.
    size_t length = 0;
    bool digitsOnly = true, dotsOnly = true;
    for (const char* p = name; *p; ++p, ++length) {
        const unsigned char c = static_cast<unsigned char>(*p);
        if (length == kMaxNameLength || c <= 0x20 || c == 0x7F || c == ':' || c == ',' ||
            c == '/' || c == '\\')
            return false;
        digitsOnly = digitsOnly && c >= '0' && c <= '9';
        dotsOnly = dotsOnly && c == '.';
    }
    return !digitsOnly && !(dotsOnly && length <= 2);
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
