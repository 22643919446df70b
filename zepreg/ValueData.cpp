#include "zepreg/ValueData.h"

#include <strings.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "regfile/RegText.h"
#include "registry/WinReg.h"

namespace {

constexpr DWORD kDwordBigEndian = 5;
constexpr DWORD kQword = 11;

struct TypeName {
    DWORD type;
    const char* name;
};
// The first name of a type is the one shown.
constexpr TypeName kTypes[] = {{REG_NONE, "REG_NONE"},
                               {REG_SZ, "REG_SZ"},
                               {REG_EXPAND_SZ, "REG_EXPAND_SZ"},
                               {REG_BINARY, "REG_BINARY"},
                               {REG_DWORD, "REG_DWORD"},
                               {REG_DWORD, "REG_DWORD_LITTLE_ENDIAN"},
                               {kDwordBigEndian, "REG_DWORD_BIG_ENDIAN"},
                               {REG_MULTI_SZ, "REG_MULTI_SZ"},
                               {kQword, "REG_QWORD"}};

bool IsHexDigits(const std::string& digits) {
    return digits.find_first_not_of("0123456789abcdefABCDEF") == std::string::npos;
}

std::string LittleEndian(unsigned long long number, int bytes) {
    std::string data;
    for (int i = 0; i < bytes; ++i) data += static_cast<char>((number >> (8 * i)) & 0xFF);
    return data;
}

// A text and its terminator; no data is an empty text.
bool TextData(const std::optional<std::string>& given, std::string& data) {
    data = given.value_or("") + '\0';
    return true;
}

// A REG_NONE holds no text to the hive, only bytes: those of the text as reg.exe
// stores it, UTF-16LE with its terminator, so that an export carries what Windows'
// would.
bool UntypedTextData(const std::optional<std::string>& given, std::string& data,
                     std::string& problem) {
    std::optional<std::string> wide = regfile::Utf8ToUtf16le(given.value_or(""));
    if (!wide) {
        problem = "the data is not UTF-8 text";
        return false;
    }
    data = *wide + std::string(2, '\0');
    return true;
}

// Decimal, or hexadecimal after 0x, without a sign: reg.exe refuses a negative number
// of every type. A REG_QWORD is 0 without data. No blanks, no octal.
bool NumberData(DWORD type, const std::optional<std::string>& given, std::string& data,
                std::string& problem) {
    const bool qword = type == kQword;
    if (!given && !qword) {
        problem = "a " + TypeText(type) + " needs its number in /d";
        return false;
    }
    const std::string text = given.value_or("0");
    const bool hex = text.size() > 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X');
    const std::string digits = hex ? text.substr(2) : text;
    const bool wellFormed =
        !digits.empty() &&
        (hex ? IsHexDigits(digits) : digits.find_first_not_of("0123456789") == std::string::npos);
    errno = 0;
    unsigned long long number =
        wellFormed ? std::strtoull(digits.c_str(), nullptr, hex ? 16 : 10) : 0;
    const unsigned long long most = qword ? ~0ull : 0xFFFFFFFFull;
    if (!wellFormed || errno || number > most) {
        problem = "the data " + given.value_or("") + " is no number of " + TypeText(type);
        return false;
    }
    // Stored as the machine stores a number, whatever the type's name says: so
    // REG_DWORD_BIG_ENDIAN is stored everywhere.
    data = LittleEndian(number, qword ? 8 : 4);
    return true;
}

// Pairs of hexadecimal digits; an odd count makes the first digit a byte of its own.
bool BinaryData(const std::optional<std::string>& given, std::string& data, std::string& problem) {
    std::string digits = given.value_or("");
    if (!IsHexDigits(digits)) {
        problem = "the data " + digits + " is not hexadecimal digits";
        return false;
    }
    if (digits.size() % 2 != 0) digits.insert(0, "0");
    data.clear();
    for (size_t i = 0; i < digits.size(); i += 2)
        data += static_cast<char>(std::stoi(digits.substr(i, 2), nullptr, 16));
    return true;
}

// Strings parted by the separator (one character), or by the two characters \0 when
// none is given. No string of the list may be empty, but the data may end in a
// separator, and a lone separator is a list of none.
bool MultiStringData(const std::optional<std::string>& given,
                     const std::optional<std::string>& separator, std::string& data,
                     std::string& problem) {
    if (separator && separator->size() != 1) {
        problem = "the separator given with /s must be one character";
        return false;
    }
    const std::string parting = separator.value_or("\\0");
    const std::string text = given.value_or("");
    std::vector<std::string> strings;
    for (size_t from = 0;;) {
        const size_t at = text.find(parting, from);
        strings.push_back(text.substr(from, at - from));
        if (at == std::string::npos) break;
        from = at + parting.size();
    }
    // "a#" ends in a separator; "#" alone is an empty list.
    if (strings.size() > 1 && strings.back().empty()) strings.pop_back();
    if (strings.size() == 1 && strings.front().empty() && !text.empty()) strings.clear();
    data.clear();
    for (size_t i = 0; i < strings.size(); ++i) {
        if (strings[i].empty() && !(strings.size() == 1 && text.empty())) {
            problem = "the data " + text + " holds an empty string, which would end the list";
            return false;
        }
        if (!strings[i].empty()) data += strings[i] + '\0';
    }
    data += '\0';
    if (strings.empty()) data += '\0';
    return true;
}

std::string Number(unsigned long long value) {
    char text[24];
    std::snprintf(text, sizeof(text), "0x%llx", value);
    return text;
}

}  // namespace

std::optional<DWORD> TypeByName(const std::string& name) {
    for (const TypeName& t : kTypes)
        if (strcasecmp(t.name, name.c_str()) == 0) return t.type;
    return std::nullopt;
}

std::string TypeText(DWORD type) {
    for (const TypeName& t : kTypes)
        if (t.type == type) return t.name;
    return "REG_" + std::to_string(type);
}

bool ParseValueData(DWORD type, const std::optional<std::string>& given,
                    const std::optional<std::string>& separator, std::string& data,
                    std::string& problem) {
    switch (type) {
        case REG_NONE:
            return UntypedTextData(given, data, problem);
        case REG_SZ:
        case REG_EXPAND_SZ:
            return TextData(given, data);
        case REG_MULTI_SZ:
            return MultiStringData(given, separator, data, problem);
        case REG_DWORD:
        case kDwordBigEndian:
        case kQword:
            return NumberData(type, given, data, problem);
        default:
            return BinaryData(given, data, problem);
    }
}

std::string DataText(DWORD type, const std::string& data) {
    std::string text = data;
    switch (type) {
        case REG_SZ:
        case REG_EXPAND_SZ:
            return text.substr(0, text.find('\0'));
        case REG_MULTI_SZ: {
            while (!text.empty() && text.back() == '\0') text.pop_back();
            std::string shown;
            for (char c : text) shown += c == '\0' ? std::string("\\0") : std::string(1, c);
            return shown;
        }
        case REG_DWORD:
        case kDwordBigEndian:
        case kQword:
            if (data.size() == (type == kQword ? 8u : 4u)) {
                unsigned long long number = 0;
                for (size_t i = data.size(); i-- > 0;)
                    number = (number << 8) | static_cast<unsigned char>(data[i]);
                return Number(number);
            }
            break;
        default:
            break;
    }
    static constexpr char kDigits[] = "0123456789ABCDEF";
    std::string hex;
    for (char c : data) {
        hex += kDigits[static_cast<unsigned char>(c) >> 4];
        hex += kDigits[static_cast<unsigned char>(c) & 15];
    }
    return hex;
}
