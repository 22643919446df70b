/*
 * Fills a string from a printf-style format or from the program's string resources. Both Format
 * overloads end in FormatV, which does the measuring and copying; an unknown resource id leaves
 * the text empty.
 */
#include "framework/CString.h"

#include <cstdio>

#include "framework/Resources.h"

void CString::Format(const char* format, ...) {
    va_list args;
    va_start(args, format);
    FormatV(format, args);
    va_end(args);
}

void CString::Format(UINT formatId, ...) {
    const char* format = AfxFindString(formatId);
    if (!format) {
        text_.clear();
        return;
    }
    va_list args;
    va_start(args, formatId);
    FormatV(format, args);
    va_end(args);
}

void CString::FormatV(const char* format, va_list args) {
    // Most texts fit a small buffer: one pass; a longer one is measured and made again.
    char small[256];
    va_list again;
    // The first vsnprintf uses up args, so a second pass needs its own copy, taken beforehand.
    va_copy(again, args);
    int length = std::vsnprintf(small, sizeof(small), format, args);
    if (length < 0) {
        text_.clear();
    } else if (static_cast<size_t>(length) < sizeof(small)) {
        text_.assign(small, static_cast<size_t>(length));
    } else {
        std::string out(static_cast<size_t>(length) + 1, '\0');
        std::vsnprintf(out.data(), out.size(), format, again);
        out.resize(static_cast<size_t>(length));
        text_ = std::move(out);
    }
    va_end(again);
}

BOOL CString::LoadString(UINT id) {
    const char* text = AfxFindString(id);
    text_ = text ? text : "";
    return text != nullptr;
}
