#pragma once

#include <functional>
#include <map>
#include <set>
#include <string>
#include <vector>

// The in-memory account system behind the security library's functions in tests.
// Reset() gives an NT machine, the caller an administrator, no accounts and no groups.
struct FakeSecurity {
    struct User {
        std::string fullName;
        std::string homeDir;
        std::string description;
        std::string password;
    };

    bool win95 = false;
    bool administrator = true;
    bool domainController = false;
    std::map<std::string, User> users;  // in name order, like the real library
    std::map<std::string, std::set<std::string>> groups;
    std::map<std::string, std::vector<std::string>> rights;
    std::string authDomain;
    bool authDomainSet = false;
    std::string groupComment;
    int initCalls = 0;
    bool queryOnly = false;  // SetQueryOnly was called

    // Injected failures.
    bool failAddUserToGroup = false;
    bool failRemoveUserFromGroup = false;
    bool failCreateGroup = false;
    bool failAddNtUser = false;
    bool failSetHomeDirOwner = false;
    std::set<std::string> membershipUnreadable;  // IsUserInGroup gives -1 for these
    std::set<std::string> homeDirUnreadable;     // GetUserHomeDir fails for these
    // Every lookup of these names gets no answer, as from a directory out of reach:
    // the call fails and GetLookupError tells lookupFailure.
    std::set<std::string> unanswered;
    int lookupFailure = 110;
    int lookupError = 0;
    bool directory = false;  // AccountsFromDirectory
    // Membership changes that would change the group are refused with this reason.
    int membershipRefusal = 0;
    int lastRefusal = 0;     // GetMembershipRefusal
    int enumFailAfter = -1;  // the walk fails on reaching the account at this position
    int enumFailCode = 0;
    int enumError = 0;

    std::set<std::string> systemAccounts;           // IsSystemAccount gives 1 for these
    std::map<std::string, std::string> homeOwners;  // directory -> user, by SetHomeDirOwner

    // Every call, as "Operation(arg,arg)", in order.
    std::vector<std::string> calls;
    // Sees every call as it is made, for tests that look at the program's state then.
    std::function<void(const std::string& call)> observer;

    void Reset() { *this = FakeSecurity(); }
    void AddUser(const std::string& name, const std::string& fullName = "",
                 const std::string& home = "") {
        users[name] = {fullName, home.empty() ? "/home/" + name : home, "", ""};
    }
    void AddToGroup(const std::string& user, const std::string& group) {
        groups[group].insert(user);
    }
    bool IsMember(const std::string& user, const std::string& group) const {
        auto found = groups.find(group);
        return found != groups.end() && found->second.count(user) > 0;
    }
    int CountCalls(const std::string& prefix) const {
        int n = 0;
        for (const std::string& call : calls) n += call.rfind(prefix, 0) == 0;
        return n;
    }

    static FakeSecurity& Get();
};
