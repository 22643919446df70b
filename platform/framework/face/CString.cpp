#include "framework/face/CString.h"

#include <cstdint>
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

// Copies a few bytes without a call: most runs of a display text are short.
void CopyShort(char* to, const char* from, size_t size) {
    if (size >= 8) {
        // Two words that overlap in the middle cover every size from 8 to 16.
        std::uint64_t head, tail;
        std::memcpy(&head, from, 8);
        std::memcpy(&tail, from + size - 8, 8);
        std::memcpy(to, &head, 8);
        std::memcpy(to + size - 8, &tail, 8);
    } else if (size >= 4) {
        std::uint32_t head, tail;
        std::memcpy(&head, from, 4);
        std::memcpy(&tail, from + size - 4, 4);
        std::memcpy(to, &head, 4);
        std::memcpy(to + size - 4, &tail, 4);
    } else if (size > 0) {
        const char first = from[0], middle = from[size / 2], last = from[size - 1];
        to[0] = first;
        to[size / 2] = middle;
        to[size - 1] = last;
    }
}

// A format made only of %s and %% conversions, taken apart into the runs of text it
// writes: the display texts of long lists are such, and are made without printf.
class StringsOnly {
public:
    // Takes the format apart; false for a format with any other conversion, or with more
    // runs than this keeps. Nothing is taken from the arguments yet, so that another
    // format can still give them all to printf.
    bool Parse(const char* format) {
        for (const char* p = format; *p;) {
            if (count_ == kMostRuns) return false;
            if (*p != '%') {
                const char* end = p + 1;
                while (*end && *end != '%') ++end;
                Keep(p, static_cast<size_t>(end - p));
                p = end;
            } else if (p[1] == '%') {
                Keep(p + 1, 1);
                p += 2;
            } else if (p[1] == 's') {
                Keep(nullptr, 0);
                p += 2;
            } else {
                return false;
            }
        }
        return true;
    }

    // The texts of the conversions, in order.
    void Take(va_list args) {
        for (size_t i = 0; i < count_; ++i) {
            if (runs_[i].text) continue;
            const char* text = va_arg(args, const char*);
            runs_[i].text = text ? text : "(null)";
            runs_[i].size = std::strlen(runs_[i].text);
            length_ += runs_[i].size;
        }
    }

    // Writes the text into out; the format or a text may lie in out itself.
    void Write(std::string& out) const {
        // A short text is made aside and copied in once: growing the string first would
        // fill it with bytes only to overwrite them.
        if (length_ <= kShort) {
            char made[kShort];
            WriteTo(made);
            out.assign(made, length_);
        } else if (Within(out)) {
            std::string made(length_, '\0');
            WriteTo(made.data());
            out = std::move(made);
        } else {
            out.resize(length_);
            WriteTo(out.data());
        }
    }

private:
    // Whether a run lies in out's storage, which writing would overwrite.
    bool Within(const std::string& out) const {
        const std::less<const char*> before;
        for (size_t i = 0; i < count_; ++i)
            if (!before(runs_[i].text, out.data()) &&
                before(runs_[i].text, out.data() + out.capacity() + 1))
                return true;
        return false;
    }

    void WriteTo(char* to) const {
        for (size_t i = 0; i < count_; ++i) {
            const Run& run = runs_[i];
            if (run.size <= 16)
                CopyShort(to, run.text, run.size);
            else
                std::memcpy(to, run.text, run.size);
            to += run.size;
        }
    }

    void Keep(const char* text, size_t size) {
        runs_[count_++] = {text, size};
        length_ += size;
    }

    static constexpr size_t kMostRuns = 16;
    static constexpr size_t kShort = 128;
    struct Run {
        // Null for a conversion whose text is not taken yet.
        const char* text;
        size_t size;
    };
    // Left unset until kept: clearing them would cost more than a short text's making.
    Run runs_[kMostRuns];
    size_t count_ = 0, length_ = 0;
};

}  // namespace

void CString::FormatV(const char* format, va_list args) {
    if (StringsOnly strings; strings.Parse(format)) {
        strings.Take(args);
        strings.Write(text_);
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
