#pragma once

#include <map>
#include <optional>
#include <string>
#include <vector>

#include "zepuser/Json.h"

// A ZEP user as its record holds it: what `set` changes and `--diff` shows.
struct UserState {
    std::string name;
    std::string home;
    bool admin = false;
    std::optional<std::string> sameAs;
    std::map<std::string, std::string> env;

    Json ToJson() const;
    friend bool operator==(const UserState&, const UserState&) = default;
};

// The name of the user's record as the database spells it, or name when it has none.
std::string StoredUserName(const std::string& name);

// The user's record, or nothing when the user has none; its name as stored.
std::optional<UserState> ReadUserState(const std::string& name);

// The names of every ZEP user's record, in the database's order.
std::vector<std::string> ZepUserNames();

// The record of a name as ZepUserNames spells it, read without looking the spelling up.
std::optional<UserState> ReadStoredUserState(const std::string& name);

// The record's state, or null.
Json ToJson(const std::optional<UserState>& state);
