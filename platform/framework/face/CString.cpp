#include "framework/face/CString.h"

#include <cstdio>
#include <cstring>
#include <functional>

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

// A format made only of %s and %% conversions, with its texts measured: the display
// texts of long lists are such, and are made without printf.
struct StringsOnly {
    static constexpr size_t kMostTexts = 8;
    // Left unset until measured: clearing them would cost more than a short text's making.
    const char* texts[kMostTexts];
    size_t sizes[kMostTexts];
    size_t count = 0, length = 0;

    // Whether the format is such, with no more conversions than this keeps.
    static bool Fits(const char* format) {
        size_t conversions = 0;
        for (const char* p = format; *p; ++p) {
            if (*p != '%') continue;
            if (*++p == 's')
                ++conversions;
            else if (*p != '%')
                return false;
        }
        return conversions <= kMostTexts;
    }

    // Takes and measures the texts of a format that fits.
    void Measure(const char* format, va_list args) {
        for (const char* p = format; *p; ++p) {
            if (*p != '%' || *++p == '%') {
                ++length;
                continue;
            }
            const char* text = va_arg(args, const char*);
            texts[count] = text ? text : "(null)";
            sizes[count] = std::strlen(texts[count]);
            length += sizes[count++];
        }
    }

    // Whether the format or a text lies in out's storage, which writing would overwrite.
    bool Within(const char* format, const std::string& out) const {
        const std::less<const char*> before;
        const auto inside = [&](const char* text) {
            return !before(text, out.data()) && before(text, out.data() + out.capacity() + 1);
        };
        if (inside(format)) return true;
        for (size_t i = 0; i < count; ++i)
            if (inside(texts[i])) return true;
        return false;
    }

    void Write(const char* format, std::string& out) const {
        out.resize(length);
        char* to = out.data();
        size_t next = 0;
        for (const char* p = format; *p; ++p) {
            if (*p != '%') {
                *to++ = *p;
            } else if (*++p == '%') {
                *to++ = '%';
            } else {
                std::memcpy(to, texts[next], sizes[next]);
                to += sizes[next++];
            }
        }
    }
};

}  // namespace

void CString::FormatV(const char* format, va_list args) {
    if (StringsOnly::Fits(format)) {
        StringsOnly strings;
        strings.Measure(format, args);
        // The format or an argument may be this very text: then the new one is made
        // aside. Otherwise the text is made in place, in the room it already has.
        if (strings.Within(format, text_)) {
            std::string out;
            strings.Write(format, out);
            text_ = std::move(out);
        } else {
            strings.Write(format, text_);
        }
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
