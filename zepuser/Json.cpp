/*
 * Builds a tree of JSON values and prints it as one line of text. The static makers fix a value's
 * kind; Set, Push and Merge fill it and return the value itself, so that calls chain. Dump starts
 * one string that DumpTo appends to throughout the tree, and the kind alone decides which field is
 * printed. Names and texts both pass through Quote, which copies well-formed UTF-8 and escapes
 * what JSON does not take.
 */
#include "zepuser/Json.h"

#include <cstdio>

namespace {

// The length of the UTF-8 sequence at text[at], or 0 when none begins there.
size_t Utf8Length(const std::string& text, size_t at) {
    const auto byte = [&](size_t i) { return static_cast<unsigned char>(text[i]); };
    const unsigned char lead = byte(at);
    // 80 to BF only continue a character, C0 and C1 could begin only overlong forms, and F5
    // upwards would pass U+10FFFF, so none of these is a lead byte.
    size_t length = lead < 0x80                   ? 1
                    : lead >= 0xC2 && lead < 0xE0 ? 2
                    : lead >= 0xE0 && lead < 0xF0 ? 3
                    : lead >= 0xF0 && lead < 0xF5 ? 4
                                                  : 0;
    // This must come before the loop, which reads the continuation bytes: E2 82 at the end of the
    // text asks for three bytes, has two, and gives 0.
    if (length == 0 || at + length > text.size()) return 0;
    for (size_t i = 1; i < length; ++i) {
        if ((byte(at + i) & 0xC0) != 0x80) return 0;
    }
    // No overlong forms, surrogates or code points past U+10FFFF.
    if (length == 3 &&
        ((lead == 0xE0 && byte(at + 1) < 0xA0) || (lead == 0xED && byte(at + 1) >= 0xA0)))
        return 0;
    // F0 90 80 80 is U+10000, the first character that needs four bytes, and F4 8F BF BF is
    // U+10FFFF, the last there is.
    if (length == 4 &&
        ((lead == 0xF0 && byte(at + 1) < 0x90) || (lead == 0xF4 && byte(at + 1) >= 0x90)))
        return 0;
    return length;
}

void Quote(const std::string& text, std::string& out) {
    out += '"';
    for (size_t at = 0; at < text.size(); ++at) {
        const char c = text[at];
        if (static_cast<unsigned char>(c) >= 0x80) {
            // A byte that begins no UTF-8 character is given as the Latin-1 character of
            // its value, so that the object stays JSON.
            const size_t length = Utf8Length(text, at);
            if (length == 0) {
                char escaped[8];
                std::snprintf(escaped, sizeof(escaped), "\\u%04x",
                              static_cast<unsigned>(static_cast<unsigned char>(c)));
                out += escaped;
                continue;
            }
            out.append(text, at, length);
            // The loop's own step passes the last byte: a three-byte character at 5 moves at to 7,
            // and the next round starts at 8.
            at += length - 1;
            continue;
        }
        switch (c) {
            case '"':
                out += "\\\"";
                break;
            case '\\':
                out += "\\\\";
                break;
            case '\n':
                out += "\\n";
                break;
            case '\t':
                out += "\\t";
                break;
            case '\r':
                out += "\\r";
                break;
            default:
                if (static_cast<unsigned char>(c) < 0x20) {
                    char escaped[8];
                    std::snprintf(escaped, sizeof(escaped), "\\u%04x", static_cast<unsigned>(c));
                    out += escaped;
                } else {
                    out += c;
                }
        }
    }
    out += '"';
}

}  // namespace

Json Json::Bool(bool value) {
    Json json(Kind::Bool);
    json.flag_ = value;
    return json;
}

Json Json::Number(long long value) {
    Json json(Kind::Number);
    json.number_ = value;
    return json;
}

Json Json::Text(std::string value) {
    Json json(Kind::Text);
    json.text_ = std::move(value);
    return json;
}

Json Json::FromMap(const std::map<std::string, std::string>& map) {
    Json json = Object();
    // The map is sorted by key, so the members come out in that order whatever order they were
    // added in.
    for (const auto& [key, value] : map) json.Set(key, Text(value));
    return json;
}

// A replaced member keeps its old place; a new name goes to the end. The search is linear, which
// suits small objects.
Json& Json::Set(const std::string& key, Json value) {
    for (auto& member : members_) {
        if (member.first == key) {
            member.second = std::move(value);
            return *this;
        }
    }
    members_.emplace_back(key, std::move(value));
    return *this;
}

Json& Json::Push(Json value) {
    items_.push_back(std::move(value));
    return *this;
}

Json& Json::Merge(const Json& object) {
    for (const auto& [key, value] : object.members_) Set(key, value);
    return *this;
}

// Equality compares this text, so two objects with the same members in another order are not
// equal.
std::string Json::Dump() const {
    std::string out;
    DumpTo(out);
    return out;
}

void Json::DumpTo(std::string& out) const {
    switch (kind_) {
        case Kind::Null:
            out += "null";
            break;
        case Kind::Bool:
            out += flag_ ? "true" : "false";
            break;
        case Kind::Number:
            out += std::to_string(number_);
            break;
        case Kind::Text:
            Quote(text_, out);
            break;
        case Kind::Array:
            out += '[';
            for (size_t i = 0; i < items_.size(); ++i) {
                if (i > 0) out += ", ";
                items_[i].DumpTo(out);
            }
            out += ']';
            break;
        case Kind::Object:
            out += '{';
            for (size_t i = 0; i < members_.size(); ++i) {
                if (i > 0) out += ", ";
                Quote(members_[i].first, out);
                out += ": ";
                members_[i].second.DumpTo(out);
            }
            out += '}';
            break;
    }
}
