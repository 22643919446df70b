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
    va_list measure;
    va_copy(measure, args);
    int length = std::vsnprintf(nullptr, 0, format, measure);
    va_end(measure);
    if (length < 0) {
        text_.clear();
        return;
    }
    std::string out(static_cast<size_t>(length) + 1, '\0');
    std::vsnprintf(out.data(), out.size(), format, args);
    out.resize(static_cast<size_t>(length));
    text_ = std::move(out);
}

BOOL CString::LoadString(UINT id) {
    const char* text = AfxFindString(id);
    text_ = text ? text : "";
    return text != nullptr;
}
