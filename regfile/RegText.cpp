#include "regfile/RegText.h"

#include <array>
#include <cstdint>
#include <cstring>

namespace regfile {

namespace {

// Does not check c: the callers pass code points already decoded or taken from the Western table.
// 0x20AC, for one, takes the three-byte branch and becomes E2 82 AC.
void AppendUtf8(std::string& out, char32_t c) {
    if (c < 0x80) {
        out += static_cast<char>(c);
    } else if (c < 0x800) {
        out += static_cast<char>(0xC0 | (c >> 6));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
        out += static_cast<char>(0xE0 | (c >> 12));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (c >> 18));
        out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    }
}

// The next code point of UTF-8 text at i, which it moves past; none when the bytes
// there are not a well-formed, shortest, non-surrogate sequence.
std::optional<char32_t> NextUtf8(std::string_view text, size_t& i) {
    // Through unsigned char, because a signed char would make bytes from 0x80 up negative and let
    // them pass for ASCII.
    const auto byte = [&](size_t at) { return static_cast<unsigned char>(text[at]); };
    const unsigned char lead = byte(i);
    if (lead < 0x80) {
        ++i;
        return lead;
    }
    struct Form {
        unsigned char mask, bits;
        int extra;
        char32_t least;
    };
    // For each length: the lead bits to test and their pattern, the bytes that follow, and the
    // smallest code point that needs them. A stray continuation byte, or a lead from 0xF8 up,
    // matches no row.
    static constexpr Form kForms[] = {
        {0xE0, 0xC0, 1, 0x80}, {0xF0, 0xE0, 2, 0x800}, {0xF8, 0xF0, 3, 0x10000}};
    const Form* form = nullptr;
    for (const Form& f : kForms)
        if ((lead & f.mask) == f.bits) form = &f;
    // i + extra is the last byte of the sequence, so one cut off by the end of the text is refused
    // before it is read.
    if (!form || i + form->extra >= text.size()) return std::nullopt;
    const int extra = form->extra;
    // Clears the length marker and keeps the payload: 0xE2 with mask 0xF0 leaves 2.
    char32_t c = lead & static_cast<unsigned char>(~form->mask);
    for (int k = 1; k <= extra; ++k) {
        if ((byte(i + k) & 0xC0) != 0x80) return std::nullopt;
        c = (c << 6) | (byte(i + k) & 0x3F);
    }
    // C0 80 decodes to 0, below its least of 0x80, and ED A0 80 to the surrogate 0xD800; both are
    // refused.
    if (c < form->least || c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF)) return std::nullopt;
    i += extra + 1;
    return c;
}

// Bytes 0x80 to 0x9F of the Western code page; the rest match Latin-1. Unassigned
// places keep their C1 control.
constexpr std::array<char16_t, 32> kWestern = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0x008D, 0x017D, 0x008F, 0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178};

char32_t Western(char ch) {
    const auto b = static_cast<unsigned char>(ch);
    return b >= 0x80 && b < 0xA0 ? kWestern[b - 0x80] : b;
}

// The high bit of each of eight bytes: none is set in eight bytes of ASCII.
constexpr std::uint64_t kHighBits = 0x8080808080808080ull;

size_t Utf8Length(char32_t c) {
    return c < 0x80 ? 1 : c < 0x800 ? 2 : c < 0x10000 ? 3 : 4;
}

}  // namespace

bool IsUtf8(std::string_view bytes) {
    for (size_t i = 0; i < bytes.size();) {
        // Most text is ASCII: a byte below 0x80 stands for itself.
        if (static_cast<unsigned char>(bytes[i]) < 0x80) {
            ++i;
            continue;
        }
        if (!NextUtf8(bytes, i)) return false;
    }
    return true;
}

std::optional<std::string> Utf16leToUtf8(std::string_view bytes) {
    if (bytes.size() % 2 != 0) return std::nullopt;
    std::string out;
    out.reserve(bytes.size() / 2);
    const auto unit = [&](size_t at) {
        return static_cast<char16_t>(static_cast<unsigned char>(bytes[at]) |
                                     (static_cast<unsigned char>(bytes[at + 1]) << 8));
    };
    for (size_t i = 0; i < bytes.size(); i += 2) {
        char32_t c = unit(i);
        if (c >= 0xDC00 && c <= 0xDFFF) return std::nullopt;
        if (c >= 0xD800 && c <= 0xDBFF) {
            // i + 3 is the last byte of the second unit; a high surrogate that ends the text has
            // none.
            if (i + 3 >= bytes.size()) return std::nullopt;
            const char16_t low = unit(i + 2);
            if (low < 0xDC00 || low > 0xDFFF) return std::nullopt;
            // D83D DE00 gives 0x10000 + 0xF400 + 0x200 = 0x1F600.
            c = 0x10000 + ((c - 0xD800) << 10) + (low - 0xDC00);
            // Skips the low surrogate; the loop's own step skips the high one.
            i += 2;
        }
        AppendUtf8(out, c);
    }
    return out;
}

std::optional<std::string> Utf8ToUtf16le(std::string_view text) {
    // At most two bytes a byte of UTF-8; written in place, cut to length at the end.
    std::string out(text.size() * 2, '\0');
    size_t at = 0;
    const auto put = [&](char32_t u) {
        out[at++] = static_cast<char>(u & 0xFF);
        out[at++] = static_cast<char>(u >> 8);
    };
    for (size_t i = 0; i < text.size();) {
        // A file is mostly ASCII: eight bytes of it at a time, each its own unit.
        if (std::uint64_t word; i + 8 <= text.size() &&
                                (std::memcpy(&word, text.data() + i, 8), (word & kHighBits) == 0)) {
            for (int k = 0; k < 8; ++k) put(static_cast<unsigned char>(text[i + k]));
            i += 8;
            continue;
        }
        if (static_cast<unsigned char>(text[i]) < 0x80) {
            put(static_cast<unsigned char>(text[i++]));
            continue;
        }
        std::optional<char32_t> c = NextUtf8(text, i);
        if (!c) return std::nullopt;
        if (*c >= 0x10000) {
            put(0xD800 + ((*c - 0x10000) >> 10));
            put(0xDC00 + ((*c - 0x10000) & 0x3FF));
        } else {
            put(*c);
        }
    }
    out.resize(at);
    return out;
}

size_t WesternUtf8Length(char byte) {
    return Utf8Length(Western(byte));
}

void AppendWesternAsUtf8(std::string& out, char byte) {
    AppendUtf8(out, Western(byte));
}

std::string WesternToUtf8(std::string_view bytes) {
    // Sized once: a value's text may be all of a large file.
    size_t length = 0;
    // Counts by the same mapping the second loop appends with, so the reserved length is exact:
    // 0x80 counts 3, 0xE9 counts 2.
    for (char ch : bytes) length += WesternUtf8Length(ch);
    std::string out;
    out.reserve(length);
    for (char ch : bytes) AppendWesternAsUtf8(out, ch);
    return out;
}

}  // namespace regfile
