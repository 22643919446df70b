#include "zepuser/Json.h"

#include <cstdio>

namespace {

void Quote(const std::string& text, std::string& out) {
    out += '"';
    for (char c : text) {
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
    for (const auto& [key, value] : map) json.Set(key, Text(value));
    return json;
}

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
