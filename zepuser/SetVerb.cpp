#include <algorithm>
#include <cerrno>
#include <cstring>

#include "app/CAdminApp.h"
#include "framework/face/WinBase.h"
#include "registry/Hive.h"
#include "registry/RegWriteScope.h"
#include "res/resource.h"
#include "seclib/VRNKSec.h"
#include "store/RegistryPaths.h"
#include "store/UserRecords.h"
#include "zepuser/MessageLog.h"
#include "zepuser/Setup.h"
#include "zepuser/UserState.h"
#include "zepuser/Verbs.h"

namespace {

// The longest password the account dialog takes.
constexpr size_t kMaxPassword = 14;

bool SameName(const std::string& a, const std::string& b) {
    return registry::FoldName(a) == registry::FoldName(b);
}

// A home folder made for a new account: taken away again, while still empty, unless
// the account is made.
class MadeHome {
public:
    MadeHome() = default;
    ~MadeHome() {
        if (!path_.empty()) RemoveDirectoryA(path_.c_str());
    }
    MadeHome(const MadeHome&) = delete;
    MadeHome& operator=(const MadeHome&) = delete;
    void Made(const std::string& path) { path_ = path; }
    void Keep() { path_.clear(); }

private:
    std::string path_;
};

// A failure of the program's own code: what it said, or fallback when it said nothing;
// no answer when the account system gave none.
Outcome& Failed(Outcome& outcome, std::vector<std::string> said, UINT fallback) {
    for (std::string& message : said) outcome.Say(std::move(message));
    if (said.empty()) outcome.Say(LoadedMessage(fallback));
    outcome.status = GetLookupError() ? Outcome::kNoAnswer : Outcome::kRefused;
    return outcome;
}

bool Refuse(Outcome& outcome, std::string why) {
    outcome.Fail(Outcome::kRefused, std::move(why));
    return false;
}

bool RefuseName(const std::string& name, Outcome& outcome) {
    const char* fault = NewUserNameFault(name.c_str());
    if (!fault) return false;
    CString text;
    text.Format(IDS_BAD_USER_NAME, name.c_str(), fault);
    outcome.Fail(Outcome::kRefused, text.str());
    return true;
}

// A template must be another ZEP user without one of its own, and the user must not be
// one: ZEP follows a template one step only.
bool TemplateAllowed(const std::string& name, const std::string& target, Outcome& outcome) {
    if (SameName(name, target)) {
        outcome.Fail(Outcome::kRefused, name + " cannot be its own template");
        return false;
    }
    std::optional<UserState> chosen = ReadUserState(target);
    if (!chosen) {
        outcome.Fail(Outcome::kRefused, target + " is not a ZEP user and cannot be a template");
        return false;
    }
    if (chosen->sameAs) {
        outcome.Fail(Outcome::kRefused, target + " has a template of its own (" + *chosen->sameAs +
                                            ") and cannot be one");
        return false;
    }
    CString users;
    if (FindTemplateUsers(name.c_str(), users) > 0) {
        outcome.Fail(Outcome::kRefused, name + " is the template of " + users.str() +
                                            " and cannot have one of its own");
        return false;
    }
    return true;
}

// What the account dialog asks of a new account or record before it is made.
bool AccountFieldsRefused(const Request& request, Outcome& outcome) {
    const std::string& name = *request.name;
    if (name.size() < 2) return !Refuse(outcome, LoadedMessage(IDS_NAME_TOO_SHORT));
    if (RefuseName(name, outcome)) return true;
    if (!request.home || request.home->empty())
        return !Refuse(outcome, LoadedMessage(IDS_SELECT_HOME) + " (--home)");
    if ((*request.home)[0] != '/') return !Refuse(outcome, LoadedMessage(IDS_HOME_NOT_ABSOLUTE));
    if (request.password && request.password->size() > kMaxPassword)
        return !Refuse(outcome,
                       "the password is longer than 14 characters, as the account "
                       "dialog takes it");
    return false;
}

// What keeps the account from being made as the account dialog makes it.
bool AccountRefused(const Request& request, Outcome& outcome) {
    if (AccountFieldsRefused(request, outcome)) return true;
    if (!request.fullName) return false;
    return !Refuse(outcome,
                   "an account's full name is not set here: --full-name is kept only in "
                   "registry-password mode");
}

// Makes the account as the account dialog does, once nothing refuses it; a home it
// makes is the account's. With check, says it would.
bool MakeAccount(const Request& request, MessageLog& log, Outcome& outcome) {
    const std::string& name = *request.name;
    const std::string& home = *request.home;
    if (request.check) {
        outcome.changed = true;
        outcome.Say("the account " + name + " would be made");
        return true;
    }
    MadeHome made;
    const bool madeHome = !PathExists(home.c_str());
    if (madeHome) {
        if (!CreateDirectoryA(home.c_str(), nullptr)) {
            CString text;
            text.Format(IDS_HOME_NOT_CREATED, static_cast<int>(GetLastError()));
            outcome.Fail(Outcome::kRefused, text.str() + ": " + home);
            return false;
        }
        made.Made(home);
    }
    if (!AddNtUser(name.c_str(), request.password.value_or("").c_str(),
                   request.description.value_or("").c_str(), home.c_str())) {
        Failed(outcome, log.Take(), IDS_NT_ADD_FAILED);
        return false;
    }
    made.Keep();
    outcome.changed = true;
    outcome.Say("the account " + name + " was made");
    if (madeHome && !SetHomeDirOwner(name.c_str(), home.c_str())) {
        CString text;
        text.Format(IDS_HOME_NOT_HANDED, home.c_str(), name.c_str());
        outcome.Say(text.str());
    }
    return true;
}

// The home of an account that exists, as a new record takes it when none is given.
bool AccountHome(const std::string& name, std::string& home, Outcome& outcome) {
    CString read;
    if (ReadAccountHome(name.c_str(), read)) {
        home = read.str();
        return true;
    }
    const std::string why = NoAnswerMessage(name);
    outcome.Fail(why.empty() ? Outcome::kRefused : Outcome::kNoAnswer,
                 why.empty() ? LoadedMessage(IDS_NT_ADD_FAILED) : why);
    return false;
}

// The account dialog's fields besides the name and home.
bool DetailsGiven(const Request& request) {
    return request.fullName || request.description || request.password;
}

// An account that exists is the account system's to describe. With --create-account
// the fields are for an account made here, and are said to be left alone; without it
// they would be stored nowhere, and saying "nothing to change" would not be true.
bool ExistingAccountDetailsRefused(const Request& request, Outcome& outcome) {
    if (!DetailsGiven(request)) return false;
    if (request.createAccount) {
        outcome.Say("the account " + *request.name +
                    " exists: its full name, description and password are left as they are");
        return false;
    }
    return !Refuse(outcome,
                   "the account " + *request.name +
                       " exists: its full name, description and password are set only when "
                       "--create-account makes it");
}

// What keeps the account, existing or to be made, from becoming a ZEP user: asked in
// full before the first write, with check as without.
bool AccountUserRefused(const Request& request, bool exists, Outcome& outcome) {
    const std::string& name = *request.name;
    if (!exists) {
        if (GetLookupError()) {
            outcome.Fail(Outcome::kNoAnswer, NoAnswerMessage(name));
            return true;
        }
        if (!request.createAccount)
            return !Refuse(outcome,
                           Message(IDS_NO_SUCH_USER, name) + " (--create-account makes it)");
        if (AccountRefused(request, outcome)) return true;
    } else if (ExistingAccountDetailsRefused(request, outcome)) {
        return true;
    } else if (IsSystemAccount(name.c_str())) {
        return !Refuse(outcome, name + " is a system account and cannot be a ZEP user.");
    } else if (RefuseName(name, outcome)) {
        return true;
    }
    return !JoinAllowed(name, !exists, outcome);
}

bool AddAccountRecord(const Request& request, MessageLog& log, Outcome& outcome, UserState& added) {
    const std::string& name = *request.name;
    const bool exists = UserExists(name.c_str());
    if (AccountUserRefused(request, exists, outcome)) return false;
    if (exists && request.createAccount && request.mustBeNew)
        return Refuse(outcome, LoadedMessage(IDS_USER_EXISTS));
    // An account to be made was given its home: only one that exists is asked for it.
    if (request.home)
        added.home = *request.home;
    else if (!AccountHome(name, added.home, outcome))
        return false;
    if (!EnsureDatabase(outcome, request.check)) return false;
    if (!exists && !MakeAccount(request, log, outcome)) return false;
    if (!EnsureZepGroup(outcome, request.check)) return false;
    if (request.check) return true;
    if (!AddUserRecord(name.c_str(), added.home.c_str(), nullptr, nullptr, nullptr)) {
        Failed(outcome, log.Take(), IDS_NT_ADD_FAILED);
        return false;
    }
    return true;
}

bool AddRegistryRecord(const Request& request, MessageLog& log, Outcome& outcome,
                       UserState& added) {
    const std::string& name = *request.name;
    if (AccountFieldsRefused(request, outcome)) return false;
    added.home = request.home.value_or("");
    if (!EnsureDatabase(outcome, request.check)) return false;
    if (request.check) return true;
    const auto text = [](const std::optional<std::string>& value) {
        return value ? value->c_str() : nullptr;
    };
    if (!AddUserRecord(name.c_str(), text(request.home), text(request.password),
                       text(request.fullName), text(request.description))) {
        Failed(outcome, log.Take(), IDS_ZEP_ADD_FAILED);
        return false;
    }
    return true;
}

// Makes the user a ZEP user, as Add does; with check, only finds whether it could.
bool AddNewUser(const Request& request, MessageLog& log, Outcome& outcome, UserState& added) {
    added = UserState();
    added.name = *request.name;
    const bool made = IsRegistryMode() ? AddRegistryRecord(request, log, outcome, added)
                                       : AddAccountRecord(request, log, outcome, added);
    if (!made) return false;
    outcome.changed = true;
    outcome.Say(*request.name +
                (request.check ? " would be made a ZEP user" : " is now a ZEP user"));
    if (!request.check) added = ReadUserState(*request.name).value_or(added);
    return true;
}

// The variable's name as stored when one of the same name in another case is.
std::string StoredName(const UserState& state, const std::string& name) {
    for (const auto& variable : state.env) {
        if (SameName(variable.first, name)) return variable.first;
    }
    return name;
}

UserState Wanted(const Request& request, const UserState& current) {
    UserState wanted = current;
    if (request.home) wanted.home = *request.home;
    if (request.admin) wanted.admin = *request.admin;
    if (request.noSameAs) wanted.sameAs.reset();
    if (request.sameAs && !(current.sameAs && SameName(*current.sameAs, *request.sameAs)))
        wanted.sameAs = *request.sameAs;
    if (request.exclusiveEnv) wanted.env.clear();
    for (const std::string& name : request.unsetEnv) wanted.env.erase(StoredName(current, name));
    for (const auto& [name, value] : request.env) {
        // Unset and set in one request is a new spelling: the old one is not kept.
        const bool respelt =
            std::any_of(request.unsetEnv.begin(), request.unsetEnv.end(),
                        [&name = name](const std::string& unset) { return SameName(unset, name); });
        wanted.env[StoredName(wanted, respelt ? name : StoredName(current, name))] = value;
    }
    return wanted;
}

std::vector<std::string> Differences(const UserState& from, const UserState& to) {
    std::vector<std::string> said;
    if (from.home != to.home) said.push_back("home " + from.home + " -> " + to.home);
    if (from.admin != to.admin) said.push_back(to.admin ? "administrator" : "not administrator");
    if (from.sameAs != to.sameAs)
        said.push_back(to.sameAs ? "template " + *to.sameAs : "no template");
    for (const auto& [name, value] : from.env) {
        if (!to.env.count(name)) said.push_back("variable " + name + " removed");
    }
    for (const auto& [name, value] : to.env) {
        auto old = from.env.find(name);
        if (old == from.env.end() || old->second != value)
            said.push_back("variable " + name + "=" + value);
    }
    return said;
}

// Writes what differs in one commit: ZEP never reads half of a change.
bool Apply(const std::string& name, const UserState& from, const UserState& to, Outcome& outcome) {
    RegWriteScope scope;
    const char* user = name.c_str();
    std::string failure;
    if (from.home != to.home && !SetUserValue(user, "HOMEDIR", to.home.c_str()))
        failure = LoadedMessage(IDS_HOMEDIR_NOT_STORED);
    if (failure.empty() && from.admin != to.admin &&
        !(to.admin ? SetUserValue(user, "ADMINKEY", "") : DeleteUserValue(user, "ADMINKEY")))
        failure = LoadedMessage(IDS_ADMINKEY_FAILED);
    if (failure.empty() && from.sameAs != to.sameAs &&
        !(to.sameAs ? SetUserValue(user, "ENVSAMEAS", to.sameAs->c_str())
                    : DeleteUserValue(user, "ENVSAMEAS")))
        failure = "The template user was not stored because of an error.";
    for (const auto& [variable, value] : from.env) {
        if (failure.empty() && !to.env.count(variable) && !DeleteUserEnvVar(user, variable.c_str()))
            failure = LoadedMessage(IDS_ENVVAR_DELETE_FAILED);
    }
    for (const auto& [variable, value] : to.env) {
        auto old = from.env.find(variable);
        if (failure.empty() && (old == from.env.end() || old->second != value) &&
            !SetUserEnvVar(user, variable.c_str(), value.c_str()))
            failure = LoadedMessage(IDS_ENVVAR_STORE_FAILED);
    }
    if (failure.empty() && scope.End() == ERROR_SUCCESS) return true;
    if (failure.empty()) failure = "The changes were not stored: the database refused them.";
    scope.Cancel();
    outcome.Fail(Outcome::kRefused, failure + " Nothing of " + name + "'s details was changed.");
    return false;
}

std::string Summary(const std::string& name, const std::vector<std::string>& changes, bool check) {
    if (changes.empty()) return name + ": nothing to change";
    std::string text = name + (check ? " would change: " : " changed: ");
    for (size_t i = 0; i < changes.size(); ++i) text += (i ? "; " : "") + changes[i];
    return text;
}

// A ZEP user whose account is gone gets one again when asked, as a new user would.
bool RestoreAccount(const Request& request, const std::string& name, const std::string& home,
                    MessageLog& log, Outcome& outcome) {
    if (IsRegistryMode() || !request.createAccount || UserExists(name.c_str())) return true;
    if (GetLookupError()) {
        outcome.Fail(Outcome::kNoAnswer, NoAnswerMessage(name));
        return false;
    }
    Request named = request;
    named.name = name;
    if (!named.home) named.home = home;
    if (AccountRefused(named, outcome) || !JoinAllowed(name, true, outcome)) return false;
    if (!MakeAccount(named, log, outcome) || !EnsureZepGroup(outcome, request.check)) return false;
    if (request.check || AddUserToGroup(name.c_str(), kZepGroup)) return true;
    Failed(outcome, log.Take(), IDS_GROUP_ADD_FAILED);
    return false;
}

// What the user details dialog would change in a record of registry-password mode: a
// password given is always stored anew, as it cannot be read back.
std::vector<std::string> RecordDetailChanges(const Request& request, const std::string& name) {
    std::vector<std::string> said;
    if (!IsRegistryMode() || !DetailsGiven(request)) return said;
    // --create-account's fields are for a record made here.
    if (request.createAccount) return said;
    CString home, fullName, description;
    ReadUserDetails(name.c_str(), home, fullName, description);
    if (request.fullName && *request.fullName != fullName.str())
        said.push_back("full name " + *request.fullName);
    if (request.description && *request.description != description.str())
        said.push_back("description " + *request.description);
    if (request.password) said.push_back("password");
    return said;
}

bool StoreRecordDetails(const Request& request, const std::string& name, Outcome& outcome) {
    const auto given = [](const std::optional<std::string>& text) {
        return text ? text->c_str() : nullptr;
    };
    if (UpdateUserRecord(name.c_str(), nullptr, given(request.password), given(request.fullName),
                         given(request.description)))
        return true;
    outcome.Fail(Outcome::kRefused, LoadedMessage(IDS_UPDATE_FAILED));
    return false;
}

// The record's state and its details in one commit.
bool ApplyWhole(const Request& request, const std::string& name, const UserState& current,
                const UserState& wanted, bool details, Outcome& outcome) {
    RegWriteScope whole;
    if (Apply(name, current, wanted, outcome) &&
        (!details || StoreRecordDetails(request, name, outcome))) {
        if (whole.End() == ERROR_SUCCESS) return true;
        outcome.Fail(Outcome::kRefused, LoadedMessage(IDS_UPDATE_FAILED));
        return false;
    }
    whole.Cancel();
    return false;
}

// The home as a record keeps it, for a user that exists as for a new one.
bool HomeRefused(const Request& request, Outcome& outcome) {
    if (!request.home) return false;
    if (request.home->empty())
        return !Refuse(outcome, LoadedMessage(IDS_SELECT_HOME) + " (--home)");
    return (*request.home)[0] != '/' && !Refuse(outcome, LoadedMessage(IDS_HOME_NOT_ABSOLUTE));
}

}  // namespace

Outcome SetUser(const Request& request, MessageLog& log) {
    Outcome outcome;
    if (!IsSafeUserName(request.name->c_str()))
        return outcome.Fail(Outcome::kRefused,
                            "\"" + *request.name + "\" cannot be a ZEP user's name");
    const std::optional<UserState> before = ReadUserState(*request.name);
    const std::string name = before ? before->name : *request.name;
    outcome.before = ToJson(before);
    outcome.after = outcome.before;
    if (before && request.mustBeNew)
        return outcome.Fail(Outcome::kRefused, Message(IDS_ALREADY_ZEP_USER, name));
    // Every refusal comes before the first write.
    if (HomeRefused(request, outcome)) return outcome;
    if (request.sameAs &&
        !(before && before->sameAs && SameName(*before->sameAs, *request.sameAs)) &&
        !TemplateAllowed(name, *request.sameAs, outcome))
        return outcome;
    if (before && !IsRegistryMode() && UserExists(name.c_str()) &&
        ExistingAccountDetailsRefused(request, outcome))
        return outcome;
    if (before && request.password && request.password->size() > kMaxPassword) {
        outcome.Fail(Outcome::kRefused,
                     "the password is longer than 14 characters, as the account dialog takes it");
        return outcome;
    }
    UserState current;
    std::vector<std::string> details;
    if (before) {
        current = *before;
        if (!RestoreAccount(request, name, current.home, log, outcome)) return outcome;
        details = RecordDetailChanges(request, name);
        if (IsRegistryMode() && request.createAccount && DetailsGiven(request))
            outcome.Say("the record " + name +
                        " exists: its full name, description and password are left as they are");
    } else if (!AddNewUser(request, log, outcome, current)) {
        outcome.after = ToJson(ReadUserState(name));
        return outcome;
    }
    const UserState wanted = Wanted(request, current);
    std::vector<std::string> changes = Differences(current, wanted);
    changes.insert(changes.end(), details.begin(), details.end());
    if (!changes.empty()) {
        outcome.changed = true;
        if (!request.check &&
            !ApplyWhole(request, name, current, wanted, !details.empty(), outcome)) {
            // Nothing of the details was written; a record made in this run stays made.
            outcome.changed = !before;
            outcome.after = ToJson(ReadUserState(name));
            return outcome;
        }
    }
    // An account made again for the record is its change, said already.
    if (!changes.empty() || (before && !outcome.changed))
        outcome.Say(Summary(name, changes, request.check));
    outcome.after = request.check ? wanted.ToJson() : ToJson(ReadUserState(name));
    return outcome;
}
