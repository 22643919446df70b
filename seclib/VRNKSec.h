#pragma once
// The operations of the security library, as the program imports them. Names are
// 8-bit NUL-terminated strings; results are nonzero for yes or success unless a
// comment says otherwise.

#include <cstdint>

extern "C" {
std::int32_t IsWin95(void);
std::int32_t UserExists(const char* user);
std::int32_t AddNtUser(const char* user, const char* password, const char* description,
                       const char* homeDir);
std::int32_t GroupExists(const char* group);
std::int32_t CreateGroup(const char* group, const char* comment);
std::int32_t AddUserToGroup(const char* user, const char* group);
std::int32_t RemoveUserFromGroup(const char* user, const char* group);
std::int32_t GetUserHomeDir(const char* user, char* buffer, std::int32_t size);
std::int32_t GrantGroupRights(const char* group, std::int32_t count, const char* const* rights);
std::int32_t IsAdministrator(void);
// 1 member, 0 not a member, -1 the account system could not be read.
std::int32_t IsUserInGroup(const char* user, const char* group);
std::int32_t SetAuthDomain(const char* domain);
// One more account outside the group per call; *resume starts at 0. Zero at the
// end or on an error, which GetEnumError then tells.
std::int32_t EnumUsersNotInGroup(const char* group, std::uint32_t* resume, char* name,
                                 std::int32_t nameSize, char* fullName, std::int32_t fullNameSize);
std::int32_t GetUserFullName(const char* user, char* buffer, std::int32_t size);
// 0 when the last enumeration ended normally.
std::int32_t GetEnumError(void);
std::int32_t InitSecurity(void);
std::int32_t IsDomainController(void);

// Operations of this platform's own, beyond those above.
// 1 when an account of that name exists and is a system account (below UID_MIN,
// root included): one that no ZEP user may be.
std::int32_t IsSystemAccount(const char* user);
// Hands a directory that was made for a new account to that account (its user and
// primary group), as creating the account with its home would; never through a link.
std::int32_t SetHomeDirOwner(const char* user, const char* directory);
// 0 when the last question about an account or a group was answered, yes or no;
// otherwise the account system's error (an errno value): it could not be asked, and
// a zero result of that question means nothing.
std::int32_t GetLookupError(void);
// 1 when the account system also takes accounts from a directory service, which
// answers for them by name but need not list them.
std::int32_t AccountsFromDirectory(void);
// Why the last AddUserToGroup or RemoveUserFromGroup changed nothing although it found
// the account and the group: one of the values below, or 0 for any other outcome.
std::int32_t GetMembershipRefusal(void);
// What AddUserToGroup or RemoveUserFromGroup would refuse a change of the group's
// members with, changing nothing, whether the user is a member or not: one of the
// values below, or 0. An account not there yet is no obstacle: the group decides.
// -1 when the group was not found, the account is a system account, or the account
// system did not answer (GetLookupError tells).
std::int32_t WouldRefuseMembership(const char* user, const char* group);
// Called before InitSecurity: from then on the library only answers. It writes nothing,
// to the accounts or to its own state, and answers as if the start had completed what
// it completes.
std::int32_t SetQueryOnly(void);
}

// The group is defined by a directory, not on this computer: its members are changed
// there, by whoever keeps the directory.
constexpr std::int32_t kMembershipRefusedGroupInDirectory = 1;
// A system group that this library did not make: the machine's, or another program's.
constexpr std::int32_t kMembershipRefusedSystemGroup = 2;
