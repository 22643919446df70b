#include "framework/face/CString.h"

#include <cstdio>
#include <cstring>

#include "framework/face/Resources.h"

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

namespace {

// Formats text made only of %s and %% conversions without printf: the display texts of
// long lists are such. False, having written nothing, for any other format.
bool FormatStringsOnly(const char* format, va_list args, std::string& out) {
    size_t length = 0;
    va_list measure;
    va_copy(measure, args);
    for (const char* p = format; *p; ++p) {
        if (*p != '%') {
            ++length;
        } else if (*++p == '%') {
            ++length;
        } else if (*p == 's') {
            const char* text = va_arg(measure, const char*);
            length += text ? std::strlen(text) : 6;
        } else {
            va_end(measure);
            return false;
        }
    }
    va_end(measure);
    out.clear();
    out.reserve(length);
    va_list copy;
    va_copy(copy, args);
    for (const char* p = format; *p;) {
        // The plain run up to the next conversion, in one piece.
        const char* percent = std::strchr(p, '%');
        const char* end = percent ? percent : p + std::strlen(p);
        out.append(p, static_cast<size_t>(end - p));
        if (!percent) break;
        if (percent[1] == '%') {
            out += '%';
        } else {
            const char* text = va_arg(copy, const char*);
            out += text ? text : "(null)";
        }
        p = percent + 2;
    }
    va_end(copy);
    return true;
}

}  // namespace

void CString::FormatV(const char* format, va_list args) {
    if (std::string out; FormatStringsOnly(format, args, out)) {
        text_ = std::move(out);
        return;
    }
    // Most texts fit a small buffer: one pass; a longer one is measured and made again.
    char small[256];
    va_list again;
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
