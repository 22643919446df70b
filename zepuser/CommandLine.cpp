/*
 * Turns zepuser's arguments into a Request, or into an error text. ParseCommandLine takes the verb
 * first, then looks each option up in the table from Options(), which tells whether it takes a
 * value, which verbs accept it and how it is stored. The store functions judge one option at a
 * time; CheckCombinations runs last, because contradictions between options show only once all of
 * them are read. The caller's Request is filled along the way, so a refused command line leaves it
 * partly set.
 */
#include "zepuser/CommandLine.h"

#include <functional>
#include <map>
#include <set>

#include "regfile/RegText.h"
#include "registry/Hive.h"

namespace {

// A Flag refuses "=value"; a Value takes its text after "=" or from the next argument.
enum class Takes { Flag, Value };

struct Option {
    Takes takes;
    std::set<std::string> verbs;
    // Runs only after the verb and the presence of a value have been checked; a flag gets an empty
    // value. False means error has been set.
    std::function<bool(Request&, const std::string& value, std::string& error)> store;
};

// Takes the two words exactly, so "Yes" is refused. A valid value overwrites out without asking
// whether it was set, which is why --admin and --add-by-name test for a repeat before they call
// this.
bool YesNo(const std::string& value, std::optional<bool>& out, const char* option,
           std::string& error) {
    if (value == "yes" || value == "no") {
        out = value == "yes";
        return true;
    }
    error = std::string(option) + " takes yes or no, not \"" + value + "\"";
    return false;
}

// Each single-valued option once: a second would silently win over the first.
template <typename T>
bool Once(std::optional<T>& field, T value, const char* option, std::string& error) {
    // Asks whether a value is there, not whether it has text: after "--home=" the stored empty
    // string already counts, and a second --home is refused.
    if (field) {
        error = std::string(option) + " is given twice";
        return false;
    }
    field = std::move(value);
    return true;
}

// A plain bool cannot tell "not given" from "given as false", so field has to be false before
// parsing starts.
bool OnceFlag(bool& field, const char* option, std::string& error) {
    if (field) {
        error = std::string(option) + " is given twice";
        return false;
    }
    field = true;
    return true;
}

// The longest value name the database can list again.
constexpr size_t kMaxVariableName = 16383;

bool VariableName(const std::string& name, std::string& error) {
    if (name.size() <= kMaxVariableName) return true;
    // The limit is written out in this text, so it has to change together with kMaxVariableName.
    // The count is in bytes: 16383 pass, 16384 do not.
    error = "a variable's name is at most 16383 bytes";
    return false;
}

// What is stored must be UTF-8, as zepreg takes it: a database that held other bytes
// could not be exported again.
bool Utf8(const std::string& text, const char* what, std::string& error) {
    if (regfile::IsUtf8(text)) return true;
    error = std::string(what) + " is not UTF-8 text";
    return false;
}

// A variable's name is a value's name: one line, as an export writes it.
bool StoredVariableName(const std::string& name, std::string& error) {
    // The length is tested first, so a name that is both too long and not UTF-8 is reported as too
    // long.
    if (!VariableName(name, error) || !Utf8(name, "a variable's name", error)) return false;
    if (name.find_first_of("\r\n") == std::string::npos) return true;
    error = "a variable's name is one line";
    return false;
}

// A verb has to be in this set or the next, or ParseCommandLine refuses it. This one also serves
// as the verb list of --check, --diff and --detailed-exitcodes, while --json names its verbs
// itself.
const std::set<std::string> kChanging = {"set", "delete", "check", "options"};
// The verbs that only read.
const std::set<std::string> kReading = {"show", "list", "accounts", "texts"};

const std::map<std::string, Option>& Options() {
    // Built on the first call and kept for later ones. The entries copy kChanging, so that first
    // call has to come after this file's globals are constructed.
    static const std::map<std::string, Option> options = {
        {"--home",
         {Takes::Value,
          {"set"},
          [](Request& r, const std::string& v, std::string& e) {
              // An empty directory is accepted here and stored as a given value, unlike an empty
              // --same-as or --domain.
              return Utf8(v, "--home", e) && Once(r.home, v, "--home", e);
          }}},
        {"--admin",
         {Takes::Value,
          {"set"},
          [](Request& r, const std::string& v, std::string& e) {
              if (r.admin) {
                  e = "--admin is given twice";
                  return false;
              }
              return YesNo(v, r.admin, "--admin", e);
          }}},
        {"--same-as",
         {Takes::Value,
          {"set"},
          [](Request& r, const std::string& v, std::string& e) {
              if (v.empty()) {
                  e = "--same-as needs a user; --no-same-as removes the template";
                  return false;
              }
              return Utf8(v, "--same-as", e) && Once(r.sameAs, v, "--same-as", e);
          }}},
        {"--no-same-as",
         {Takes::Flag,
          {"set"},
          [](Request& r, const std::string&, std::string& e) {
              return OnceFlag(r.noSameAs, "--no-same-as", e);
          }}},
        {"--env",
         {Takes::Value,
          {"set"},
          [](Request& r, const std::string& v, std::string& e) {
              // Only the first "=" separates: "A=B=C" sets A to "B=C", and "A=" sets A to an empty
              // value. "=B" is refused for want of a name.
              const size_t equals = v.find('=');
              if (equals == std::string::npos || equals == 0) {
                  e = "--env takes NAME=VALUE, not \"" + v + "\"";
                  return false;
              }
              if (!StoredVariableName(v.substr(0, equals), e) ||
                  !Utf8(v.substr(equals + 1), "the value of --env", e))
                  return false;
              // Repeats are not looked for here; CheckCombinations finds them once all variables
              // are known.
              r.env.emplace_back(v.substr(0, equals), v.substr(equals + 1));
              return true;
          }}},
        {"--unset-env",
         {Takes::Value,
          {"set"},
          [](Request& r, const std::string& v, std::string& e) {
              if (v.empty()) {
                  e = "--unset-env needs a variable's name";
                  return false;
              }
              // Only the length is tested, not UTF-8 or line breaks as for --env: a name already
              // stored in such a form can still be given for removal.
              if (!VariableName(v, e)) return false;
              r.unsetEnv.push_back(v);
              return true;
          }}},
        {"--exclusive-env",
         {Takes::Flag,
          {"set"},
          [](Request& r, const std::string&, std::string& e) {
              return OnceFlag(r.exclusiveEnv, "--exclusive-env", e);
          }}},
        {"--create-account",
         {Takes::Flag,
          {"set"},
          [](Request& r, const std::string&, std::string& e) {
              return OnceFlag(r.createAccount, "--create-account", e);
          }}},
        {"--new",
         {Takes::Flag,
          {"set"},
          [](Request& r, const std::string&, std::string& e) {
              return OnceFlag(r.mustBeNew, "--new", e);
          }}},
        {"--full-name",
         {Takes::Value,
          {"set"},
          [](Request& r, const std::string& v, std::string& e) {
              return Utf8(v, "--full-name", e) && Once(r.fullName, v, "--full-name", e);
          }}},
        {"--description",
         {Takes::Value,
          {"set"},
          [](Request& r, const std::string& v, std::string& e) {
              return Utf8(v, "--description", e) && Once(r.description, v, "--description", e);
          }}},
        {"--password-stdin",
         {Takes::Flag,
          {"set"},
          [](Request& r, const std::string&, std::string& e) {
              return OnceFlag(r.passwordStdin, "--password-stdin", e);
          }}},
        {"--apply",
         {Takes::Flag,
          {"check"},
          [](Request& r, const std::string&, std::string& e) {
              return OnceFlag(r.apply, "--apply", e);
          }}},
        {"--name-display",
         {Takes::Value,
          {"options"},
          [](Request& r, const std::string& v, std::string& e) {
              // The size test comes first, so v[0] is read only when there is exactly one
              // character; "10" and "" are both refused.
              if (v.size() != 1 || v[0] < '0' || v[0] > '3') {
                  e = "--name-display takes 0, 1, 2 or 3, not \"" + v + "\"";
                  return false;
              }
              // Stored as a number, not a character: "2" becomes 2.
              return Once(r.nameDisplay, v[0] - '0', "--name-display", e);
          }}},
        {"--domain",
         {Takes::Value,
          {"options"},
          [](Request& r, const std::string& v, std::string& e) {
              if (v.empty()) {
                  e = "--domain needs a domain; --no-domain removes it";
                  return false;
              }
              return Utf8(v, "--domain", e) && Once(r.domain, v, "--domain", e);
          }}},
        {"--no-domain",
         {Takes::Flag,
          {"options"},
          [](Request& r, const std::string&, std::string& e) {
              return OnceFlag(r.noDomain, "--no-domain", e);
          }}},
        {"--add-by-name",
         {Takes::Value,
          {"options"},
          [](Request& r, const std::string& v, std::string& e) {
              if (r.addByName) {
                  e = "--add-by-name is given twice";
                  return false;
              }
              return YesNo(v, r.addByName, "--add-by-name", e);
          }}},
        {"--check",
         {Takes::Flag, kChanging,
          [](Request& r, const std::string&, std::string& e) {
              return OnceFlag(r.check, "--check", e);
          }}},
        {"--diff",
         {Takes::Flag, kChanging,
          [](Request& r, const std::string&, std::string& e) {
              return OnceFlag(r.diff, "--diff", e);
          }}},
        {"--detailed-exitcodes",
         {Takes::Flag, kChanging,
          [](Request& r, const std::string&, std::string& e) {
              return OnceFlag(r.detailedExitcodes, "--detailed-exitcodes", e);
          }}},
        {"--json",
         {Takes::Flag,
          {"show", "list", "accounts", "texts", "set", "delete", "check", "options"},
          [](Request& r, const std::string&, std::string& e) {
              return OnceFlag(r.json, "--json", e);
          }}},
    };
    return options;
}

bool NeedsName(const std::string& verb) {
    return verb == "set" || verb == "delete";
}

// show works with or without a name; the verbs not covered here refuse any argument that is not an
// option.
bool TakesName(const std::string& verb) {
    return NeedsName(verb) || verb == "show";
}

// An empty error means success, so error must be empty on entry. Each test overwrites the one
// before, and the last that applies is reported: "set --same-as a --no-same-as" without a name
// complains about the missing name.
bool CheckCombinations(const Request& r, std::string& error) {
    if (r.sameAs && r.noSameAs) error = "--same-as and --no-same-as exclude each other";
    if (r.domain && r.noDomain) error = "--domain and --no-domain exclude each other";
    // Variable names as the database compares them: without regard to case.
    std::set<std::string> set;
    // For "--env Path=1 --env PATH=2" the second insert fails on the folded name, and the message
    // names PATH, the later spelling.
    for (const auto& variable : r.env) {
        if (!set.insert(registry::FoldName(variable.first)).second)
            error = "the variable " + variable.first + " is given twice";
    }
    // Unset in one spelling and set in another renames it; in the same spelling the
    // two contradict each other.
    for (const std::string& name : r.unsetEnv) {
        for (const auto& variable : r.env)
            if (variable.first == name) error = "the variable " + name + " is both set and unset";
    }
    // A record's name too; one that is there already can still be shown and deleted.
    if (r.verb == "set" && r.name && !regfile::IsUtf8(*r.name))
        error = "the user's name is not UTF-8 text";
    if (NeedsName(r.verb) && !r.name) error = r.verb + " needs a user's name";
    return error.empty();
}

}  // namespace

// False for an unknown verb too, so false alone does not show that the verb is a changing one.
bool IsReadingVerb(const std::string& verb) {
    return kReading.count(verb) > 0;
}

bool ParseCommandLine(const std::vector<std::string>& args, Request& request, std::string& error) {
    if (args.empty()) {
        error = "a verb is needed: show, list, accounts, texts, set, delete, check or options";
        return false;
    }
    // The verb must come first, since options are judged against it: "--json show" fails as an
    // unknown verb.
    request.verb = args[0];
    if (!kReading.count(request.verb) && !kChanging.count(request.verb)) {
        error = "no such verb: " + request.verb;
        return false;
    }
    for (size_t i = 1; i < args.size(); ++i) {
        const std::string& arg = args[i];
        // Matches "--" at the very start only, so an argument with a single dash, such as "-x", is
        // taken as a name.
        if (arg.rfind("--", 0) != 0) {
            if (!TakesName(request.verb) || request.name) {
                error = "unexpected argument: " + arg;
                return false;
            }
            request.name = arg;
            continue;
        }
        const size_t equals = arg.find('=');
        // Without an "=", equals is npos and substr returns the whole argument as the key.
        const std::string key = arg.substr(0, equals);
        auto found = Options().find(key);
        // An unknown option and one that belongs to another verb get the same answer: "show
        // --home=x" reports that show takes no option --home.
        if (found == Options().end() || !found->second.verbs.count(request.verb)) {
            error = request.verb + " takes no option " + key;
            return false;
        }
        std::string value;
        if (found->second.takes == Takes::Value) {
            // "--home=" counts as a value, an empty one, and does not reach for the next argument.
            if (equals != std::string::npos) {
                value = arg.substr(equals + 1);
            } else if (i + 1 < args.size()) {
                // The next argument is taken as it stands, even if it looks like an option:
                // "--full-name --new" stores "--new" as the full name. The increment keeps the
                // loop from reading it again.
                value = args[++i];
            } else {
                error = key + " needs a value";
                return false;
            }
        } else if (equals != std::string::npos) {
            error = key + " takes no value";
            return false;
        }
        if (!found->second.store(request, value, error)) return false;
    }
    return CheckCombinations(request, error);
}

// Written by hand, not derived from Options(): a new verb or option needs its line here as well.
const char* UsageText() {
    return "usage:\n"
           "  zepuser show [NAME] [--json]\n"
           "  zepuser list [--json]          every ZEP user as the main list shows it\n"
           "  zepuser accounts [--json]      the accounts that are not ZEP users yet\n"
           "  zepuser texts [--json]         the messages the program asks with\n"
           "  zepuser set NAME [--home DIR] [--admin yes|no] [--same-as USER|--no-same-as]\n"
           "                   [--env NAME=VALUE]... [--unset-env NAME]... [--exclusive-env]\n"
           "                   [--create-account] [--full-name TEXT] [--description TEXT]\n"
           "                   [--password-stdin] [--new]\n"
           "  zepuser delete NAME\n"
           "  zepuser check [--apply]\n"
           "  zepuser options [--name-display 0|1|2|3] [--domain DOMAIN|--no-domain]\n"
           "                  [--add-by-name yes|no]\n"
           "every verb but show, list, accounts and texts also takes --check, --diff, --json and "
           "--detailed-exitcodes\n";
}
