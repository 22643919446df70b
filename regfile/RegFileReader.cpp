#include "regfile/RegFileReader.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <optional>

#include "regfile/RegText.h"
#include "regfile/ZepKey.h"
#include "registry/WinReg.h"

namespace regfile {

namespace {

constexpr std::string_view kHeader5 = "Windows Registry Editor Version 5.00";
constexpr std::string_view kHeader4 = "REGEDIT4";

bool IsBlank(char c) {
    return c == ' ' || c == '\t';
}

std::string_view TrimLeft(std::string_view s) {
    while (!s.empty() && IsBlank(s.front())) s.remove_prefix(1);
    return s;
}

std::string_view TrimRight(std::string_view s) {
    while (!s.empty() && IsBlank(s.back())) s.remove_suffix(1);
    return s;
}

std::string_view Trim(std::string_view s) {
    return TrimRight(TrimLeft(s));
}

bool IsComment(std::string_view trimmed) {
    return !trimmed.empty() && (trimmed.front() == ';' || trimmed.front() == '#');
}

// What follows data on its line: nothing, or a comment.
bool OnlyCommentFollows(std::string_view rest) {
    rest = TrimLeft(rest);
    return rest.empty() || rest.front() == ';';
}

// Data up to a comment, which in data without quotes begins at the first ';'.
std::string_view WithoutComment(std::string_view s) {
    return s.substr(0, s.find(';'));
}

bool StartsWithNoCase(std::string_view s, std::string_view prefix) {
    if (s.size() < prefix.size()) return false;
    for (size_t i = 0; i < prefix.size(); ++i)
        if (std::tolower(static_cast<unsigned char>(s[i])) != prefix[i]) return false;
    return true;
}

// A bounded piece of the file for a message, its control characters shown escaped. A
// key's name is shown whole unless it is very long.
constexpr size_t kShownData = 24;
constexpr size_t kShownKey = 300;
std::string Excerpt(std::string_view s, size_t most = kShownData) {
    size_t length = std::min(s.size(), most);
    // Not in the middle of a UTF-8 character.
    while (length < s.size() && length > 0 &&
           (static_cast<unsigned char>(s[length]) & 0xC0) == 0x80)
        --length;
    std::string shown;
    static constexpr char kDigits[] = "0123456789abcdef";
    for (char c : s.substr(0, length)) {
        const auto byte = static_cast<unsigned char>(c);
        if (byte < 0x20 || byte == 0x7F) {
            shown += "\\x";
            shown += kDigits[byte >> 4];
            shown += kDigits[byte & 15];
        } else {
            shown += c;
        }
    }
    if (length < s.size()) shown += "...";
    return shown;
}

// A quoted text at the start of s, with regedit's two escapes, in UTF-8: a Western
// file's bytes are decoded one by one. s moves past it. Measured before it is made, so
// that a text as long as a value is held once and at its size, with room for the
// terminator a string value gets.
std::optional<std::string> Quoted(std::string_view& s, bool western, size_t most,
                                  std::string& problem) {
    size_t end = 1, size = 0;
    for (;; ++end) {
        if (end >= s.size()) {
            problem = "a text has no closing quote";
            return std::nullopt;
        }
        if (s[end] == '"') break;
        if (s[end] == '\0') {
            problem = "a text holds a NUL character";
            return std::nullopt;
        }
        if (s[end] == '\\') {
            if (end + 1 >= s.size() || (s[end + 1] != '\\' && s[end + 1] != '"')) {
                problem = "a backslash in a text is followed by neither \\ nor \"";
                return std::nullopt;
            }
            ++end;
        }
        size += western ? WesternUtf8Length(s[end]) : 1;
        if (size > most) {
            problem = "a text is longer than an import takes";
            return std::nullopt;
        }
    }
    std::string text;
    text.reserve(size + 1);
    for (size_t i = 1; i < end; ++i) {
        if (s[i] == '\\') ++i;
        if (western)
            AppendWesternAsUtf8(text, s[i]);
        else
            text += s[i];
    }
    s.remove_prefix(end + 1);
    return text;
}

std::optional<unsigned long> HexNumber(std::string_view digits, size_t maxDigits) {
    if (digits.empty() || digits.size() > maxDigits) return std::nullopt;
    unsigned long value = 0;
    auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), value, 16);
    if (error != std::errc() || end != digits.data() + digits.size()) return std::nullopt;
    return value;
}

// Bytes written as "01,ff,00", a trailing comma allowed; false at the first that is not.
bool HexBytes(std::string_view piece, std::string& data, std::string_view& bad) {
    while (!(piece = TrimLeft(piece)).empty()) {
        const size_t comma = piece.find(',');
        std::optional<unsigned long> byte = HexNumber(TrimRight(piece.substr(0, comma)), 2);
        if (!byte) {
            bad = piece;
            return false;
        }
        data += static_cast<char>(*byte);
        if (comma == std::string_view::npos) break;
        piece.remove_prefix(comma + 1);
    }
    return true;
}

bool IsStringType(DWORD type) {
    return type == REG_SZ || type == REG_EXPAND_SZ || type == REG_MULTI_SZ;
}

}  // namespace

bool RegFileReader::Fail(size_t line, const std::string& what) {
    problem_ = line ? "line " + std::to_string(line) + ": " + what : what;
    return false;
}

bool RegFileReader::Read(std::string bytes, const Sink& sink) {
    content_ = RegFileContent();
    leftOut_.clear();
    leftOutCount_ = 0;
    current_ = Current::None;
    at_ = 0;
    lineNumber_ = 0;
    decodeFailed_ = false;
    stoppedBySink_ = false;
    sink_ = sink ? &sink : nullptr;
    bytes_ = std::move(bytes);
    bool read = Decode() && ReadHeader();
    for (std::string_view line; read && NextLine(line);) {
        line_ = lineNumber_;
        line = Trim(line);
        if (line.empty() || IsComment(line)) continue;
        read = line.front() == '[' ? ReadKey(line) : ReadValue(line);
    }
    sink_ = nullptr;
    return read && !decodeFailed_;
}

bool RegFileReader::Keep(RegOperation step) {
    if (!sink_) {
        content_.operations.push_back(std::move(step));
        return true;
    }
    if ((*sink_)(step, currentPath_)) return true;
    stoppedBySink_ = true;
    problem_.clear();
    return false;
}

bool RegFileReader::Decode() {
    const std::string_view view(bytes_);
    if (view.size() >= 2 && view[0] == '\xFF' && view[1] == '\xFE') {
        if (view.size() % 2 != 0)
            return Fail(0, "the file is UTF-16 but its length is odd: it was cut short");
        encoding_ = Encoding::Utf16;
        at_ = 2;
        return true;
    }
    if (view.size() >= 2 && view[0] == '\xFE' && view[1] == '\xFF')
        return Fail(0, "the file is UTF-16 big-endian, which regedit never writes");
    if (view.size() >= 3 && view.substr(0, 3) == "\xEF\xBB\xBF") {
        if (!IsUtf8(view.substr(3))) return Fail(0, "the file is marked UTF-8 but is not");
        encoding_ = Encoding::Utf8;
        at_ = 3;
        return true;
    }
    // 8-bit files are read where they lie: what a line is made of is ASCII in both, and
    // only the texts taken from a Western file are decoded.
    encoding_ = IsUtf8(view) ? Encoding::Utf8 : Encoding::Western;
    return true;
}

bool RegFileReader::NextLine(std::string_view& line) {
    if (encoding_ == Encoding::Utf16) return NextUtf16Line(line);
    if (at_ >= bytes_.size()) return false;
    const size_t end = bytes_.find_first_of("\r\n", at_);
    const size_t stop = end == std::string::npos ? bytes_.size() : end;
    line = std::string_view(bytes_).substr(at_, stop - at_);
    at_ = stop + 1;
    if (end != std::string::npos && bytes_[end] == '\r' && at_ < bytes_.size() &&
        bytes_[at_] == '\n')
        ++at_;
    ++lineNumber_;
    return true;
}

bool RegFileReader::Decoded(std::string_view raw, std::string_view& line) {
    // The longest line a value an import takes can need, however it is written; past
    // it, decoding alone would take more than the file.
    constexpr size_t kLongestLine = 2 * kMaxValueSize + 4096;
    if (raw.size() > kLongestLine) {
        decodeFailed_ = true;
        return Fail(lineNumber_, "the line is longer than any line an import takes");
    }
    // A comment is decoded no further than its first character.
    size_t first = 0;
    while (first + 1 < raw.size() && (raw[first] == ' ' || raw[first] == '\t') &&
           raw[first + 1] == 0)
        first += 2;
    if (first + 1 >= raw.size() ||
        ((raw[first] == ';' || raw[first] == '#') && raw[first + 1] == 0)) {
        line = first + 1 >= raw.size() ? std::string_view() : std::string_view(";");
        return true;
    }
    std::optional<std::string> text = Utf16leToUtf8(raw);
    if (!text) {
        decodeFailed_ = true;
        return Fail(lineNumber_, "the file is UTF-16 but holds a broken surrogate pair");
    }
    decoded_ = std::move(*text);
    line = decoded_;
    return true;
}

bool RegFileReader::NextUtf16Line(std::string_view& line) {
    const auto unit = [this](size_t at) {
        return static_cast<unsigned>(static_cast<unsigned char>(bytes_[at])) |
               static_cast<unsigned>(static_cast<unsigned char>(bytes_[at + 1])) << 8;
    };
    if (decodeFailed_ || at_ + 1 >= bytes_.size()) return false;
    size_t stop = at_;
    while (stop + 1 < bytes_.size() && unit(stop) != '\r' && unit(stop) != '\n') stop += 2;
    const std::string_view raw = std::string_view(bytes_).substr(at_, stop - at_);
    const bool cr = stop + 1 < bytes_.size() && unit(stop) == '\r';
    at_ = std::min(stop + 2, bytes_.size());
    if (cr && at_ + 1 < bytes_.size() && unit(at_) == '\n') at_ += 2;
    ++lineNumber_;
    return Decoded(raw, line);
}

bool RegFileReader::ReadHeader() {
    for (std::string_view line; NextLine(line);) {
        line = Trim(line);
        if (line.empty()) continue;
        if (line == kHeader5 || line == kHeader4) {
            unicode_ = line == kHeader5;
            return true;
        }
        break;
    }
    return Fail(std::max<size_t>(lineNumber_, 1), "the file does not begin with \"" +
                                                      std::string(kHeader5) + "\" or \"" +
                                                      std::string(kHeader4) + "\"");
}

bool RegFileReader::ReadKey(std::string_view line) {
    if (line.back() != ']') return Fail(line_, "the key name has no closing ]");
    // Past the longest name a key can have the line names none; it is not looked at
    // further, which would take several times its size.
    constexpr size_t kLongestKeyLine =
        kRootName.size() + (kMaxKeyDepth + 1) * (kMaxKeyNameLength + 1) + 3;
    if (line.size() > kLongestKeyLine)
        return Fail(line_, "the key name is longer than any key's: " + Shown(line, kShownKey));
    std::string decoded;
    if (encoding_ == Encoding::Western) line = decoded = WesternToUtf8(line);
    std::string_view name = line.substr(1, line.size() - 2);
    const bool remove = !name.empty() && name.front() == '-';
    if (remove) name.remove_prefix(1);
    std::string path, problem;
    const KeyPlace place = LocateKey(name, false, path, problem);
    if (place == KeyPlace::Malformed) return Fail(line_, problem + ": " + Excerpt(name, kShownKey));
    // One line of a file, easily overlooked, takes no more than some of the users.
    if (remove && (place == KeyPlace::Above || (place == KeyPlace::Inside && HoldsEveryUser(path))))
        return Fail(line_, "the file would delete " + Excerpt(name, kShownKey) +
                               ", and every ZEP user with it");
    if (place != KeyPlace::Inside) {
        // Nothing outside ZEP's key is changed; what lies there is named, not refused.
        if (leftOutCount_++ < kLeftOutNamed) leftOut_.push_back(Excerpt(line, kShownKey));
        current_ = remove ? Current::None : Current::LeftOut;
        return true;
    }
    RegOperation step;
    step.kind = remove ? RegOperation::Kind::DeleteKey : RegOperation::Kind::CreateKey;
    step.line = static_cast<std::uint32_t>(line_);
    // Values after a deleted key belong to no key.
    current_ = remove ? Current::None : Current::Key;
    if (sink_) {
        currentPath_ = std::move(path);
    } else {
        step.key = static_cast<std::uint32_t>(content_.keys.size());
        content_.keys.push_back(std::move(path));
    }
    return Keep(std::move(step));
}

bool RegFileReader::ReadValue(std::string_view line) {
    if (current_ == Current::None) return Fail(line_, "a value before any key");
    RegOperation value;
    value.kind = RegOperation::Kind::SetValue;
    value.line = static_cast<std::uint32_t>(line_);
    if (line.front() == '@') {
        line.remove_prefix(1);
    } else if (line.front() == '"') {
        std::string problem;
        std::optional<std::string> name = Quoted(line, Western(), kMaxValueNameLength, problem);
        if (!name)
            return Fail(line_, problem == "a text is longer than an import takes"
                                   ? "the value's name is longer than 16383 characters"
                                   : problem);
        value.name = std::move(*name);
    } else {
        return Fail(line_, "a line that is neither a key, a value nor a comment: " +
                               Shown(line, kShownData));
    }
    line = TrimLeft(line);
    if (line.empty() || line.front() != '=') return Fail(line_, "the value's name has no =");
    if (!ReadData(TrimLeft(line.substr(1)), value)) return false;
    // A value of a key left out is read, so that the file is checked whole, and dropped.
    if (current_ == Current::LeftOut) return true;
    if (!sink_) value.key = static_cast<std::uint32_t>(content_.keys.size() - 1);
    return Keep(std::move(value));
}

bool RegFileReader::ReadData(std::string_view data, RegOperation& value) {
    if (!data.empty() && data.front() == '-') {
        if (!OnlyCommentFollows(data.substr(1)))
            return Fail(line_, "something follows the - of a deleted value");
        value.kind = RegOperation::Kind::DeleteValue;
        return true;
    }
    if (!data.empty() && data.front() == '"') {
        std::string problem;
        std::optional<std::string> text = Quoted(data, Western(), maxValueSize_, problem);
        if (!text) return Fail(line_, problem);
        if (!OnlyCommentFollows(data)) return Fail(line_, "something follows the text's quote");
        value.type = REG_SZ;
        value.data = std::move(*text);
        value.data += '\0';
        return true;
    }
    if (StartsWithNoCase(data, "dword:")) {
        std::optional<unsigned long> number = HexNumber(Trim(WithoutComment(data.substr(6))), 8);
        if (!number) return Fail(line_, "a dword needs 1 to 8 hexadecimal digits");
        value.type = REG_DWORD;
        for (int i = 0; i < 4; ++i) value.data += static_cast<char>((*number >> (8 * i)) & 0xFF);
        return true;
    }
    if (StartsWithNoCase(data, "hex")) return ReadHexData(data.substr(3), value);
    return Fail(line_, "the data is none of \"text\", dword:, hex: or hex(type): " +
                           Shown(data, kShownData));
}

bool RegFileReader::ReadHexData(std::string_view data, RegOperation& value) {
    value.type = REG_BINARY;
    if (!data.empty() && data.front() == '(') {
        const size_t close = data.find(')');
        std::optional<unsigned long> type = close == std::string_view::npos
                                                ? std::nullopt
                                                : HexNumber(data.substr(1, close - 1), 8);
        if (!type) return Fail(line_, "hex( needs a type of 1 to 8 hexadecimal digits and )");
        value.type = static_cast<DWORD>(*type);
        data.remove_prefix(close + 1);
    }
    if (data.empty() || data.front() != ':') return Fail(line_, "hex data has no :");
    if (!ReadHexPieces(data.substr(1), value)) return false;
    if (value.type == REG_DWORD && value.data.size() != 4) {
        const std::string name = value.name.empty() ? "(Default)" : Excerpt(value.name);
        return Fail(line_, "the value \"" + name + "\" is a REG_DWORD of " +
                               std::to_string(value.data.size()) +
                               " bytes; a REG_DWORD has 4, and ZEP reads no other");
    }
    return !IsStringType(value.type) || StringBytesToUtf8(value.data);
}

bool RegFileReader::ReadHexPieces(std::string_view piece, RegOperation& value) {
    for (;;) {
        piece = Trim(WithoutComment(piece));
        const bool continues = !piece.empty() && piece.back() == '\\';
        if (continues) piece.remove_suffix(1);
        std::string_view bad;
        if (!HexBytes(piece, value.data, bad))
            return Fail(lineNumber_, "bad hex data at \"" + Shown(bad, kShownData) + "\"");
        if (value.data.size() > maxValueSize_)
            return Fail(line_, "the value's data is longer than an import takes");
        if (!continues) return true;
        // Blank lines and comments may stand between the pieces; the end of the file
        // after a backslash ends the value.
        bool more = false;
        for (std::string_view next; !more && NextLine(next);) {
            next = Trim(next);
            more = !next.empty() && !IsComment(next);
            piece = next;
        }
        if (!more) return true;
    }
}

bool RegFileReader::StringBytesToUtf8(std::string& bytes) {
    if (unicode_) {
        std::optional<std::string> text = Utf16leToUtf8(bytes);
        if (!text) return Fail(line_, "text in hex is not UTF-16: odd length or broken pair");
        bytes = std::move(*text);
    } else if (!IsUtf8(bytes)) {
        bytes = WesternToUtf8(bytes);
    }
    if (bytes.empty() || bytes.back() != '\0') bytes += '\0';
    // Decoded, a text can be longer than its bytes were.
    if (bytes.size() > maxValueSize_)
        return Fail(line_, "the value's data is longer than an import takes");
    return true;
}

std::string RegFileReader::Shown(std::string_view raw, size_t most) const {
    if (encoding_ != Encoding::Western) return Excerpt(raw, most);
    // Decoded no further than it is shown, and a byte more to tell that there is more.
    return Excerpt(WesternToUtf8(raw.substr(0, most + 1)), most);
}

}  // namespace regfile
