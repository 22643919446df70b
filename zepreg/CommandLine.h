#pragma once

#include <optional>
#include <string>
#include <vector>

// A command line in the manner of reg.exe: a verb, its positional arguments, and
// switches written /x or -x, in any case. A switch takes a value when the verb says so.
class CommandLine {
public:
    struct Switch {
        const char* name;
        bool takesValue;
    };
    // False with problem set for an unknown switch or a missing value.
    bool Parse(const std::vector<std::string>& args, const std::vector<Switch>& known,
               std::string& problem);
    const std::vector<std::string>& Positional() const { return positional_; }
    bool Has(const char* name) const;
    std::optional<std::string> Value(const char* name) const;

private:
    std::vector<std::string> positional_;
    std::vector<std::pair<std::string, std::string>> switches_;
};
