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
    if (text.find_first_not_of("0123456789") == std::string_view::npos) return false;
    for (unsigned char c : text) {
        if (c <= 0x20 || c == 0x7F || c == ':' || c == ',' || c == '/' || c == '\\') return false;
    }
    return true;
}

bool IsValidComment(const char* text) {
    if (!text) return true;
    for (const char* p = text; *p; ++p)
        if (*p == ':' || *p == '\n' || *p == '\r') return false;
    return true;
}

}  // namespace vrnksec
