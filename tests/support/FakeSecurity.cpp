/*
 * Implements the account functions of seclib on plain in-memory containers, so that tests can set
 * up accounts, groups and failures and read back what was called. The state is in a single
 * FakeSecurity object: tests write its fields, the C functions act on them, and most calls are
 * logged first, even those that then fail. Errors are reported in two steps, as a return value and
 * then through GetLookupError, GetEnumError or GetMembershipRefusal, which describe the latest
 * call that set them.
 */
#include "FakeSecurity.h"

#include <cstring>

#include "seclib/VRNKSec.h"

FakeSecurity& FakeSecurity::Get() {
    // One object for the whole process, since the C functions take no context. It outlives the
    // tests, so state remains until it is reset.
    static FakeSecurity fake;
    return fake;
}

namespace {

FakeSecurity& F() {
    return FakeSecurity::Get();
}

std::string S(const char* text) {
    return text ? text : "<null>";
}

void Log(const std::string& call) {
    F().calls.push_back(call);
    // Runs before the function does its work, so an observer sees the state from before the call
    // and can still change the outcome.
    if (F().observer) F().observer(call);
}

// Whether the account system answers about user; notes it for GetLookupError.
bool Answers(const char* user) {
    // Overwrites the error of the previous lookup. A null name counts as answered with error 0,
    // which is why callers test for null themselves.
    F().lookupError = user && F().unanswered.count(user) ? F().lookupFailure : 0;
    return F().lookupError == 0;
}

bool CopyOut(const std::string& text, char* buffer, std::int32_t size) {
    // The size includes the terminator: a text of 4 characters needs 5 bytes. Text that does not
    // fit is refused, not cut, and the buffer stays as it was.
    if (!buffer || size <= 0 || text.size() >= static_cast<size_t>(size)) return false;
    std::memcpy(buffer, text.c_str(), text.size() + 1);
    return true;
}

}  // namespace

extern "C" {

std::int32_t IsWin95(void) {
    return F().win95;
}

std::int32_t UserExists(const char* user) {
    Log("UserExists(" + S(user) + ")");
    return Answers(user) && user && F().users.count(user);
}

std::int32_t AddNtUser(const char* user, const char* password, const char* description,
                       const char* homeDir) {
    // The password is kept with the account, not in the log.
    Log("AddNtUser(" + S(user) + "," + S(description) + "," + S(homeDir) + ")");
    // When the failure flag is set, Answers is not reached and the lookup error keeps its earlier
    // value.
    if (F().failAddNtUser || !Answers(user) || !user || F().users.count(user)) return 0;
    F().users[user] = {"", S(homeDir), S(description), S(password)};
    return 1;
}

std::int32_t GroupExists(const char* group) {
    Log("GroupExists(" + S(group) + ")");
    return Answers(group) && group && F().groups.count(group);
}

std::int32_t CreateGroup(const char* group, const char* comment) {
    Log("CreateGroup(" + S(group) + "," + S(comment) + ")");
    if (F().failCreateGroup || !group) return 0;
    // Creates the group empty if it is new; an existing one keeps its members, and the call
    // succeeds either way.
    F().groups[group];
    F().groupComment = S(comment);
    return 1;
}

std::int32_t AddUserToGroup(const char* user, const char* group) {
    Log("AddUserToGroup(" + S(user) + "," + S(group) + ")");
    // Cleared first, so that a plain failure below is not taken for a refusal left by an earlier
    // call.
    F().lastRefusal = 0;
    if (F().failAddUserToGroup || !Answers(user) || !user || !group || !F().users.count(user))
        return 0;
    // Someone who is already a member succeeds even while refusals are set, because nothing would
    // have to change.
    if (F().IsMember(user, group)) return 1;
    F().lastRefusal = F().membershipRefusal;
    if (F().lastRefusal) return 0;
    F().groups[group].insert(user);
    return 1;
}

std::int32_t RemoveUserFromGroup(const char* user, const char* group) {
    Log("RemoveUserFromGroup(" + S(user) + "," + S(group) + ")");
    F().lastRefusal = 0;
    if (F().failRemoveUserFromGroup || !user || !group) return 0;
    // Mirrors the add: removing someone who is not a member succeeds without a refusal. The
    // account itself is not looked up.
    if (!F().IsMember(user, group)) return 1;
    F().lastRefusal = F().membershipRefusal;
    if (F().lastRefusal) return 0;
    F().groups[group].erase(user);
    return 1;
}

std::int32_t GetUserHomeDir(const char* user, char* buffer, std::int32_t size) {
    Log("GetUserHomeDir(" + S(user) + ")");
    if (!Answers(user) || !user || F().homeDirUnreadable.count(user) || !F().users.count(user))
        return 0;
    return CopyOut(F().users[user].homeDir, buffer, size);
}

std::int32_t GrantGroupRights(const char* group, std::int32_t count, const char* const* rights) {
    Log("GrantGroupRights(" + S(group) + "," + std::to_string(count) + ")");
    if (!group) return 0;
    std::vector<std::string>& granted = F().rights[group];
    // Stops at the count or at the first null entry, whichever comes first. Repeated calls append,
    // so the same right can be listed twice.
    for (std::int32_t i = 0; i < count && rights && rights[i]; ++i) granted.push_back(rights[i]);
    return 1;
}

std::int32_t IsAdministrator(void) {
    return F().administrator;
}

std::int32_t IsUserInGroup(const char* user, const char* group) {
    Log("IsUserInGroup(" + S(user) + "," + S(group) + ")");
    // Here -1 means that the answer is unknown. Callers have to compare with 1, as -1 would also
    // pass for true.
    if (!Answers(user) || (user && F().membershipUnreadable.count(user))) return -1;
    return user && group && F().IsMember(user, group) ? 1 : 0;
}

std::int32_t SetAuthDomain(const char* domain) {
    Log("SetAuthDomain(" + S(domain) + ")");
    F().authDomain = S(domain);
    F().authDomainSet = true;
    return 1;
}

std::int32_t EnumUsersNotInGroup(const char* group, std::uint32_t* resume, char* name,
                                 std::int32_t nameSize, char* fullName, std::int32_t fullNameSize) {
    Log("EnumUsersNotInGroup(" + S(group) + ")");
    // The function returns 0 both at the end of the list and on failure; only this error, 0 at the
    // end, tells them apart.
    F().enumError = 0;
    std::uint32_t index = 0;
    for (const auto& [user, details] : F().users) {
        // After this line index is one past the current position. A resume of 2 skips positions 0
        // and 1, and returning the user at position 2 sets resume to 3.
        if (index++ < *resume) continue;
        // Positions count group members too. With a value of 2 the scan fails on reaching position
        // 2; a negative value turns this off.
        if (F().enumFailAfter >= 0 && static_cast<int>(index - 1) >= F().enumFailAfter) {
            F().enumError = F().enumFailCode;
            return 0;
        }
        if (group && F().IsMember(user, group)) continue;
        if (!CopyOut(user, name, nameSize) || !CopyOut(details.fullName, fullName, fullNameSize)) {
            // resume is not moved on, so a repeated call with larger buffers meets the same user
            // again.
            F().enumError = 234;
            return 0;
        }
        *resume = index;
        return 1;
    }
    *resume = index;
    return 0;
}

std::int32_t GetUserFullName(const char* user, char* buffer, std::int32_t size) {
    Log("GetUserFullName(" + S(user) + ")");
    if (!Answers(user) || !user || !F().users.count(user)) return 0;
    return CopyOut(F().users[user].fullName, buffer, size);
}

std::int32_t GetEnumError(void) {
    return F().enumError;
}

std::int32_t GetLookupError(void) {
    return F().lookupError;
}

std::int32_t AccountsFromDirectory(void) {
    return F().directory;
}

std::int32_t GetMembershipRefusal(void) {
    return F().lastRefusal;
}

std::int32_t WouldRefuseMembership(const char* user, const char* group) {
    Log("WouldRefuseMembership(" + S(user) + "," + S(group) + ")");
    // A group that does not exist gives -1, not a refusal. Unlike the add, this does not consider
    // whether the user is already a member.
    if (!Answers(user) || !user || !group || !F().groups.count(group)) return -1;
    return F().membershipRefusal;
}

std::int32_t SetQueryOnly(void) {
    F().queryOnly = true;
    return 1;
}

std::int32_t InitSecurity(void) {
    ++F().initCalls;
    return 1;
}

std::int32_t IsDomainController(void) {
    Log("IsDomainController()");
    return F().domainController;
}

std::int32_t IsSystemAccount(const char* user) {
    Log("IsSystemAccount(" + S(user) + ")");
    // The name must also belong to an existing account; being listed as a system account is not
    // enough.
    return user && F().systemAccounts.count(user) && F().users.count(user);
}

std::int32_t SetHomeDirOwner(const char* user, const char* directory) {
    Log("SetHomeDirOwner(" + S(user) + "," + S(directory) + ")");
    if (F().failSetHomeDirOwner || !user || !directory || !F().users.count(user)) return 0;
    F().homeOwners[directory] = user;
    return 1;
}

}  // extern "C"
