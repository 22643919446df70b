#include "zepreg/CommandLine.h"

#include <strings.h>

namespace {

// "/v" or "-V" as "v"; anything else is no switch. A path such as /tmp/a.reg is not
// taken for one, since only the names a verb knows are switches.
const CommandLine::Switch* AsSwitch(const std::string& arg,
                                    const std::vector<CommandLine::Switch>& known) {
    if (arg.size() < 2 || (arg[0] != '/' && arg[0] != '-')) return nullptr;
    for (const CommandLine::Switch& s : known)
        if (strcasecmp(arg.c_str() + 1, s.name) == 0) return &s;
    return nullptr;
}

}  // namespace

bool CommandLine::Parse(const std::vector<std::string>& args, const std::vector<Switch>& known,
                        std::string& problem) {
    for (size_t i = 0; i < args.size(); ++i) {
        const Switch* s = AsSwitch(args[i], known);
        if (!s) {
            positional_.push_back(args[i]);
            continue;
        }
        if (Has(s->name)) {
            problem = "the switch /" + std::string(s->name) + " is given twice";
            return false;
        }
        std::string value;
        if (s->takesValue) {
            if (i + 1 >= args.size()) {
                problem = "the switch /" + std::string(s->name) + " needs a value";
                return false;
            }
            value = args[++i];
        }
        switches_.emplace_back(s->name, value);
    }
    return true;
}

bool CommandLine::Has(const char* name) const {
    return Value(name).has_value();
}

std::optional<std::string> CommandLine::Value(const char* name) const {
    for (const auto& [key, value] : switches_)
        if (key == name) return value;
    return std::nullopt;
}
