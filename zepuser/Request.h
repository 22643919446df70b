#pragma once

#include <optional>
#include <string>
#include <utility>
#include <vector>

// One command line, read: the verb, its name, and the state asked for. An option not
// given is left as it is.
struct Request {
    std::string verb;
    std::optional<std::string> name;

    // set
    std::optional<std::string> home;
    std::optional<bool> admin;
    std::optional<std::string> sameAs;
    bool noSameAs = false;
    std::vector<std::pair<std::string, std::string>> env;
    std::vector<std::string> unsetEnv;
    bool exclusiveEnv = false;
    bool createAccount = false;
    // As Add asks: a ZEP user, or with createAccount an account, that exists is refused.
    bool mustBeNew = false;
    std::optional<std::string> fullName;
    std::optional<std::string> description;
    bool passwordStdin = false;
    std::optional<std::string> password;

    // check
    bool apply = false;

    // options
    std::optional<int> nameDisplay;
    std::optional<std::string> domain;
    bool noDomain = false;
    std::optional<bool> addByName;

    // every changing verb
    bool check = false;
    bool diff = false;
    bool json = false;
    bool detailedExitcodes = false;
};
