/*
 * Parses the text of a .reg file into an ordered list of registry operations and writes nothing to
 * the registry itself. Read decodes the bytes into text_, cuts that into lines_, checks the header
 * and then passes each line to ReadKey or ReadValue. The header sets unicode_, which later decides
 * how strings given in hex are decoded, and a key line sets currentKey_ and haveKey_ for the
 * values below it. The first problem ends the reading through Fail. Operations gathered before it
 * remain in operations_, so the list is complete only when Read returned true.
 */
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

std::string_view TrimLeft(std::string_view s) {
    while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
    return s;
}

// Also drops '\r', because Read cuts lines at '\n' alone and a CRLF file leaves one at each line's
// end.
std::string_view TrimRight(std::string_view s) {
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t' || s.back() == '\r'))
        s.remove_suffix(1);
    return s;
}

// Only s is lowered, so prefix must be given in lower case. The cast matters because std::tolower
// is undefined for negative values, which bytes above 0x7F can be.
bool StartsWithNoCase(std::string_view s, std::string_view prefix) {
    if (s.size() < prefix.size()) return false;
    for (size_t i = 0; i < prefix.size(); ++i)
        if (std::tolower(static_cast<unsigned char>(s[i])) != prefix[i]) return false;
    return true;
}

// A quoted text at the start of s, with regedit's two escapes; s moves past it.
std::optional<std::string> Quoted(std::string_view& s, std::string& problem) {
    std::string text;
    // Starts at 1 because the caller has already seen the opening quote at s[0].
    for (size_t i = 1; i < s.size(); ++i) {
        const char c = s[i];
        if (c == '"') {
            // s moves only on success and then starts just after the closing quote: "a"=1 leaves
            // =1.
            s.remove_prefix(i + 1);
            return text;
        }
        if (c == '\0') {
            problem = "a text holds a NUL character";
            return std::nullopt;
        }
        if (c == '\\') {
            if (i + 1 >= s.size() || (s[i + 1] != '\\' && s[i + 1] != '"')) {
                problem = "a backslash in a text is followed by neither \\ nor \"";
                return std::nullopt;
            }
            // Steps onto the escaped character, so the code below adds it as it is and an escaped
            // quote doesn't end the text.
            ++i;
        }
        text += s[i];
    }
    problem = "a text has no closing quote";
    return std::nullopt;
}

// maxDigits keeps the result in range: 8 digits reach at most 0xFFFFFFFF, which fits an unsigned
// long of 32 bits.
std::optional<unsigned long> HexNumber(std::string_view digits, size_t maxDigits) {
    if (digits.empty() || digits.size() > maxDigits) return std::nullopt;
    unsigned long value = 0;
    auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), value, 16);
    // from_chars stops quietly at the first character it can't use, so comparing end refuses input
    // such as 1g or 0x1.
    if (error != std::errc() || end != digits.data() + digits.size()) return std::nullopt;
    return value;
}

bool IsStringType(DWORD type) {
    return type == REG_SZ || type == REG_EXPAND_SZ || type == REG_MULTI_SZ;
}

}  // namespace

bool RegFileReader::Fail(size_t line, const std::string& what) {
    problem_ = line ? "line " + std::to_string(line) + ": " + what : what;
    return false;
}

bool RegFileReader::Read(std::string_view bytes) {
    operations_.clear();
    // The lines are views into text_, so they are dropped before Decode replaces it, and text_
    // must not change while they are in use.
    lines_.clear();
    haveKey_ = false;
    if (!Decode(bytes, text_)) return false;
    std::string_view rest(text_);
    for (;;) {
        const size_t end = rest.find('\n');
        lines_.push_back(rest.substr(0, end));
        if (lines_.back().size() > maxLineLength_)
            return Fail(lines_.size(), "the line is too long");
        if (end == std::string_view::npos) break;
        rest.remove_prefix(end + 1);
        // A last line end ends the last line; it begins none.
        if (rest.empty()) break;
    }
    size_t next = 0;
    if (!ReadHeader(next)) return false;
    while (next < lines_.size()) {
        // Counts from 1 for messages. ReadValue may move next over continuation lines, but line_
        // stays at the line where the value began.
        line_ = next + 1;
        std::string_view line = TrimLeft(TrimRight(lines_[next++]));
        if (line.empty() || line.front() == ';') continue;
        if (line.front() == '[') {
            if (!ReadKey(line)) return false;
        } else if (!ReadValue(line, next)) {
            return false;
        }
    }
    return true;
}

// The mark at the start picks the encoding: FF FE is UTF-16 little-endian, EF BB BF is UTF-8, and
// with no mark the bytes are taken as eight-bit text. The mark itself doesn't get into text.
bool RegFileReader::Decode(std::string_view bytes, std::string& text) {
    if (bytes.size() >= 2 && bytes[0] == '\xFF' && bytes[1] == '\xFE') {
        bytes.remove_prefix(2);
        if (bytes.size() % 2 != 0)
            return Fail(0, "the file is UTF-16 but its length is odd: it was cut short");
        std::optional<std::string> decoded = Utf16leToUtf8(bytes);
        if (!decoded) return Fail(0, "the file is UTF-16 but holds a broken surrogate pair");
        text = std::move(*decoded);
        return true;
    }
    if (bytes.size() >= 2 && bytes[0] == '\xFE' && bytes[1] == '\xFF')
        return Fail(0, "the file is UTF-16 big-endian, which regedit never writes");
    if (bytes.size() >= 3 && bytes.substr(0, 3) == "\xEF\xBB\xBF") {
        bytes.remove_prefix(3);
        if (!IsUtf8(bytes)) return Fail(0, "the file is marked UTF-8 but is not");
        text = std::string(bytes);
        return true;
    }
    text = EightBitToUtf8(bytes);
    return true;
}

// Skips blank lines, then needs one of the two headers, with nothing before it on its line. On
// success next is the line after the header.
bool RegFileReader::ReadHeader(size_t& next) {
    while (next < lines_.size() && TrimRight(lines_[next]).empty()) ++next;
    if (next < lines_.size()) {
        std::string_view header = TrimRight(lines_[next]);
        if (header == kHeader5 || header == kHeader4) {
            // Depends on the header alone, not on the encoding Decode found.
            unicode_ = header == kHeader5;
            ++next;
            return true;
        }
    }
    return Fail(std::min(next + 1, lines_.size()), "the file does not begin with \"" +
                                                       std::string(kHeader5) + "\" or \"" +
                                                       std::string(kHeader4) + "\"");
}

bool RegFileReader::ReadKey(std::string_view line) {
    // Read passes only lines that begin with [, so a line that also ends in ] has at least 2
    // characters and the size - 2 below can't wrap.
    if (line.back() != ']') return Fail(line_, "the key name has no closing ]");
    line = line.substr(1, line.size() - 2);
    // A minus right after the bracket, as in [-KEY], deletes the key instead of creating it.
    const bool remove = !line.empty() && line.front() == '-';
    if (remove) line.remove_prefix(1);
    std::string problem;
    std::string path = ToZepPath(line, false, problem);
    // An empty path is how ToZepPath reports a failure, with the reason in problem.
    if (path.empty()) return Fail(line_, problem + ": " + std::string(line));
    RegOperation step;
    step.kind = remove ? RegOperation::Kind::DeleteKey : RegOperation::Kind::CreateKey;
    step.key = path;
    step.line = line_;
    operations_.push_back(std::move(step));
    // Values after a deleted key belong to no key.
    haveKey_ = !remove;
    currentKey_ = std::move(path);
    return true;
}

bool RegFileReader::ReadValue(std::string_view line, size_t& next) {
    if (!haveKey_) return Fail(line_, "a value before any key");
    RegOperation value;
    value.kind = RegOperation::Kind::SetValue;
    value.key = currentKey_;
    value.line = line_;
    if (line.front() == '@') {
        // The @ form is the key's default value, so value.name stays empty.
        line.remove_prefix(1);
    } else if (line.front() == '"') {
        std::string problem;
        std::optional<std::string> name = Quoted(line, problem);
        if (!name) return Fail(line_, problem);
        value.name = std::move(*name);
        if (value.name.size() > kMaxValueNameLength)
            return Fail(line_, "the value's name is longer than 16383 characters");
    } else {
        return Fail(line_, "a line that is neither a key, a value nor a comment");
    }
    line = TrimLeft(line);
    if (line.empty() || line.front() != '=') return Fail(line_, "the value's name has no =");
    line = TrimLeft(line.substr(1));
    // Only binary data continues on the next line: a text may end in a backslash.
    std::string joined;
    if (StartsWithNoCase(line, "hex")) {
        joined = line;
        while (!joined.empty() && joined.back() == '\\') {
            joined.pop_back();
            if (next >= lines_.size())
                return Fail(line_, "the value continues past the end of the file");
            std::string_view piece = TrimLeft(TrimRight(lines_[next++]));
            if (piece.empty()) return Fail(line_, "the value continues onto an empty line");
            joined += piece;
            // Read limited each line by itself, so the joined text needs its own check.
            if (joined.size() > maxLineLength_) return Fail(line_, "the value is too long");
        }
        // line now points into joined, which therefore has to live until ReadData has returned.
        line = joined;
    }
    // ReadData can change the kind to DeleteValue, so the operation is stored only after it.
    if (!ReadData(line, value)) return false;
    if (value.data.size() > kMaxValueSize) return Fail(line_, "the value's data is over 16 MiB");
    operations_.push_back(std::move(value));
    return true;
}

bool RegFileReader::ReadData(std::string_view data, RegOperation& value) {
    if (data == "-") {
        value.kind = RegOperation::Kind::DeleteValue;
        return true;
    }
    if (!data.empty() && data.front() == '"') {
        std::string problem;
        std::optional<std::string> text = Quoted(data, problem);
        if (!text) return Fail(line_, problem);
        // Quoted has moved data past the closing quote. Only blanks may remain, so even a comment
        // after the text is refused.
        if (!TrimLeft(data).empty()) return Fail(line_, "something follows the text's quote");
        value.type = REG_SZ;
        value.data = std::move(*text);
        // String data carries its closing NUL, as REG_SZ expects: "ab" becomes 3 bytes.
        value.data += '\0';
        return true;
    }
    if (StartsWithNoCase(data, "dword:")) {
        std::optional<unsigned long> number = HexNumber(data.substr(6), 8);
        if (!number) return Fail(line_, "a dword needs 1 to 8 hexadecimal digits");
        value.type = REG_DWORD;
        // Stores the low byte first, whatever the machine's own order: dword:00000102 gives 02 01
        // 00 00.
        for (int i = 0; i < 4; ++i) value.data += static_cast<char>((*number >> (8 * i)) & 0xFF);
        return true;
    }
    if (StartsWithNoCase(data, "hex")) return ReadHexData(data.substr(3), value);
    return Fail(line_, "the data is none of \"text\", dword:, hex: or hex(type):");
}

bool RegFileReader::ReadHexData(std::string_view data, RegOperation& value) {
    // Plain hex: is binary, and a number in brackets replaces the type: hex(2): gives type 2,
    // REG_EXPAND_SZ.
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
    data.remove_prefix(1);
    // Two digits and a comma make 3 characters a byte, and the last has no comma: 01,02,03 is 8
    // characters, and 8 / 3 + 1 is 3.
    value.data.reserve(data.size() / 3 + 1);
    // Testing for the end here accepts hex: with no bytes and a comma after the last byte. An
    // empty place before a comma fails in HexNumber.
    while (!(data = TrimLeft(data)).empty()) {
        const size_t comma = data.find(',');
        std::optional<unsigned long> byte = HexNumber(TrimRight(data.substr(0, comma)), 2);
        if (!byte)
            return Fail(line_, "bad hex data at \"" + std::string(data.substr(0, 12)) + "\"");
        value.data += static_cast<char>(*byte);
        if (comma == std::string_view::npos) break;
        data.remove_prefix(comma + 1);
    }
    // Catches hex(4): with a wrong number of bytes; the dword: form always makes 4.
    if (value.type == REG_DWORD && value.data.size() != 4)
        return Fail(line_, "a dword must have 4 bytes");
    if (IsStringType(value.type) && !StringBytesToUtf8(value.data)) return false;
    return true;
}

// Converts string data in place to UTF-8, the form ReadData gives quoted texts. With unicode_ set,
// 61,00,62,00 becomes "ab" and a NUL, 3 bytes.
bool RegFileReader::StringBytesToUtf8(std::string& bytes) {
    if (!unicode_) {
        bytes = EightBitToUtf8(bytes);
    } else {
        std::optional<std::string> text = Utf16leToUtf8(bytes);
        if (!text) return Fail(line_, "text in hex is not UTF-16: odd length or broken pair");
        bytes = std::move(*text);
    }
    // Adds the closing NUL only where it is absent, so empty data becomes a single NUL and a text
    // that has one isn't given another.
    if (bytes.empty() || bytes.back() != '\0') bytes += '\0';
    return true;
}

}  // namespace regfile
