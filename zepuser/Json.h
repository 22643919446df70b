#pragma once

#include <map>
#include <string>
#include <utility>
#include <vector>

// A JSON value to be printed: what the command reports to scripts. Members keep the
// order they were set in.
class Json {
public:
    static Json Null() { return Json(Kind::Null); }
    static Json Bool(bool value);
    static Json Number(long long value);
    static Json Text(std::string value);
    static Json Array() { return Json(Kind::Array); }
    static Json Object() { return Json(Kind::Object); }
    // A string map as an object of its members.
    static Json FromMap(const std::map<std::string, std::string>& map);

    // Replaces a member of the same name.
    Json& Set(const std::string& key, Json value);
    Json& Push(Json value);
    // Sets every member of another object.
    Json& Merge(const Json& object);
    bool IsNull() const { return kind_ == Kind::Null; }
    std::string Dump() const;

    friend bool operator==(const Json& a, const Json& b) { return a.Dump() == b.Dump(); }

private:
    enum class Kind { Null, Bool, Number, Text, Array, Object };
    explicit Json(Kind kind) : kind_(kind) {}
    void DumpTo(std::string& out) const;

    Kind kind_;
    bool flag_ = false;
    long long number_ = 0;
    std::string text_;
    std::vector<Json> items_;
    std::vector<std::pair<std::string, Json>> members_;
};
