#include "regfile/RegFileWriter.h"

#include <cstdio>
#include <optional>
#include <utility>

#include "regfile/RegText.h"
#include "registry/WinReg.h"

namespace regfile {

namespace {

// Appends the text between quotes, with backslashes and quotes escaped: runs without
// either are copied whole.
void AppendQuoted(std::string& out, std::string_view text) {
    out += '"';
    for (size_t start = 0;;) {
        const size_t special = text.find_first_of("\\\"", start);
        out.append(text.substr(start, special - start));
        if (special == std::string_view::npos) break;
        out += '\\';
        out += text[special];
        start = special + 1;
    }
    out += '"';
}

// Whether the text is one line of UTF-8 without a NUL; a text of ASCII, as nearly all
// names and values are, is looked at once.
bool IsOneUtf8Line(std::string_view text) {
    for (unsigned char c : text) {
        if (c >= 0x80)
            return text.find_first_of(std::string_view("\0\r\n", 3)) == std::string_view::npos &&
                   IsUtf8(text);
        if (c == '\0' || c == '\r' || c == '\n') return false;
    }
    return true;
}

// A text regedit can write between quotes and read back the same: one line, UTF-8,
// with no NUL but its terminator.
bool FitsInQuotes(std::string_view data) {
    if (data.empty() || data.back() != '\0') return false;
    data.remove_suffix(1);
    return IsOneUtf8Line(data);
}

// A name the file can hold: one line, UTF-8.
bool Writable(std::string_view name) {
    return IsOneUtf8Line(name);
}

}  // namespace

namespace {
// Enough text at once that writing costs little per byte, little enough not to count.
constexpr size_t kChunk = 1 << 20;
}  // namespace

RegFileWriter::RegFileWriter(Sink sink)
    : sink_(std::move(sink)), text_("Windows Registry Editor Version 5.00\r\n") {}

std::string RegFileWriter::Encoded(const std::string& text) const {
    // Texts were checked as they came, so the whole converts.
    std::string bytes = spilled_ ? "" : "\xFF\xFE";
    bytes += Utf8ToUtf16le(text).value_or(std::string());
    return bytes;
}

void RegFileWriter::Spill() {
    if (!sink_ || text_.size() < kChunk) return;
    if (!sinkFailed_ && !sink_(Encoded(text_))) sinkFailed_ = true;
    spilled_ = true;
    text_.clear();
}

bool RegFileWriter::Key(std::string_view fullName) {
    if (!Writable(fullName)) return false;
    text_ += "\r\n[";
    text_ += fullName;
    text_ += "]\r\n";
    Spill();
    return true;
}

bool RegFileWriter::Value(std::string_view name, DWORD type, std::string_view data) {
    if (!Writable(name) || !Append(name, type, data)) return false;
    Spill();
    return true;
}

void RegFileWriter::AppendName(std::string_view name) {
    if (name.empty())
        text_ += '@';
    else
        AppendQuoted(text_, name);
    text_ += '=';
}

bool RegFileWriter::Append(std::string_view name, DWORD type, std::string_view data) {
    // An empty text, even one stored without its terminator, is "" as regedit writes it.
    if (type == REG_SZ && (data.empty() || FitsInQuotes(data))) {
        AppendName(name);
        AppendQuoted(text_, data.substr(0, data.empty() ? 0 : data.size() - 1));
        text_ += "\r\n";
        return true;
    }
    if (type == REG_DWORD && data.size() == 4) {
        unsigned long number = 0;
        for (int i = 3; i >= 0; --i) number = (number << 8) | static_cast<unsigned char>(data[i]);
        char digits[16];
        std::snprintf(digits, sizeof(digits), "%08lx", number);
        AppendName(name);
        text_ += "dword:";
        text_ += digits;
        text_ += "\r\n";
        return true;
    }
    if (type == REG_SZ || type == REG_EXPAND_SZ || type == REG_MULTI_SZ) {
        std::optional<std::string> wide = Utf8ToUtf16le(data);
        if (!wide) return false;
        AppendName(name);
        Hex(type, *wide);
        return true;
    }
    AppendName(name);
    Hex(type, data);
    return true;
}

void RegFileWriter::Hex(DWORD type, std::string_view bytes) {
    // Lines break as regedit breaks them: after the comma that passes column 76, the
    // rest indented by two spaces. The line began with the value's name.
    size_t lineStart = text_.rfind('\n') + 1;
    if (type == REG_BINARY) {
        text_ += "hex:";
    } else {
        char tag[24];
        std::snprintf(tag, sizeof(tag), "hex(%lx):", static_cast<unsigned long>(type));
        text_ += tag;
    }
    static constexpr char kDigits[] = "0123456789abcdef";
    for (size_t i = 0; i < bytes.size(); ++i) {
        const auto b = static_cast<unsigned char>(bytes[i]);
        text_ += kDigits[b >> 4];
        text_ += kDigits[b & 15];
        if (i + 1 == bytes.size()) break;
        text_ += ',';
        if (text_.size() - lineStart > 76) {
            text_ += "\\\r\n";
            lineStart = text_.size();
            text_ += "  ";
        }
    }
    text_ += "\r\n";
}

std::string RegFileWriter::Finish() const {
    return Encoded(text_ + "\r\n");
}

}  // namespace regfile
