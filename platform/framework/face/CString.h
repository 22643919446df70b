#pragma once

#include <cstdarg>
#include <string>

#include "registry/WinTypes.h"

// The framework's 8-bit string: bytes, NUL-terminated, with printf-style
// formatting that the compiler checks wherever the format is a literal.
class CString {
public:
    CString() = default;
    CString(const char* text) : text_(text ? text : "") {}
    CString(const std::string& text) : text_(text) {}

    operator LPCSTR() const { return text_.c_str(); }
    LPCSTR GetString() const { return text_.c_str(); }
    const std::string& str() const { return text_; }
    int GetLength() const { return static_cast<int>(text_.size()); }
    bool IsEmpty() const { return text_.empty(); }
    void Empty() { text_.clear(); }

    CString& operator=(const char* text) {
        text_ = text ? text : "";
        return *this;
    }
    CString& operator+=(const char* text) {
        text_ += text ? text : "";
        return *this;
    }
    bool operator==(const CString& other) const { return text_ == other.text_; }
    bool operator==(const char* other) const { return text_ == (other ? other : ""); }
    void Format(const char* format, ...) __attribute__((format(printf, 2, 3)));
    // Formats with a string-table entry as the format; empty when there is none.
    void Format(UINT formatId, ...);
    void FormatV(const char* format, va_list args);
    // Loads a string-table entry; false and empty when there is none.
    BOOL LoadString(UINT id);

private:
    std::string text_;
};
