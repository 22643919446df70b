#pragma once

#include <cstdint>
#include <functional>

#include "framework/face/CString.h"
#include "registry/WinReg.h"

// Deletes a key and everything below it, innermost first; a registry error code,
// 0 when all is gone. What was deleted before an error stays deleted.
LONG DeleteKeyTree(HKEY root, LPCSTR path);
CString UserKeyPath(LPCSTR user);
CString UserEnvKeyPath(LPCSTR user);
// A name that can stand as one key below the users key.
bool IsSafeUserName(LPCSTR user);
// A name a new user may take: one the account system would take for an account
// (no blanks, separators or leading '-', not all digits, at most 32 bytes), and
// not the name of a system account.
bool IsValidNewUserName(LPCSTR user);
// What keeps a name from being a new user's, as the end of a sentence about it
// ("it is made of digits only"), or null when nothing does.
const char* NewUserNameFault(LPCSTR user);
// True when the user has a record.
bool UserRecordExists(LPCSTR user);

int ReadUserDetails(LPCSTR user, CString& homeDir, CString& fullName, CString& description);
// The account's home directory from the security library, however long; false when
// there is no such account or no answer.
bool ReadAccountHome(LPCSTR user, CString& homeDir);
int AddUserRecord(LPCSTR user, LPCSTR homeDir, LPCSTR password, LPCSTR fullName,
                  LPCSTR description);
int UpdateUserRecord(LPCSTR user, LPCSTR homeDir, LPCSTR password, LPCSTR fullName,
                     LPCSTR description);
int StoreUserRecord(LPCSTR user, LPCSTR homeDir, LPCSTR password, LPCSTR fullName,
                    LPCSTR description, BOOL update);
// Why the last AddUserRecord or UpdateUserRecord could not make its user a member of
// the ZEP group although the library found both: a kMembershipRefused* value, or 0.
std::int32_t RecordMembershipRefusal();
// What the person is told when the library refuses to add the user to the ZEP group,
// or to remove it, for that reason; empty for any other value.
CString MembershipRefusalText(std::int32_t refusal, bool adding, LPCSTR user);
// field holds width + 1 bytes.
void ScramblePassword(LPCSTR password, char* field, int width);
int DeleteUser(LPCSTR user);
int SetUserValue(LPCSTR user, LPCSTR name, LPCSTR text);
int DeleteUserValue(LPCSTR user, LPCSTR name);
int SetUserEnvVar(LPCSTR user, LPCSTR name, LPCSTR value);
int DeleteUserEnvVar(LPCSTR user, LPCSTR name);
// The user's full name as the operating mode keeps it: the record's "FULLNAME" in
// registry-password mode (record open for reading), the account's in account mode;
// false, and empty, when there is none.
bool ReadFullName(HKEY record, LPCSTR user, CString& fullName);
// The users whose template is the given user, as a comma list; returns their number.
int FindTemplateUsers(LPCSTR user, CString& list);
// The accounts not yet ZEP users, as the pick list offers them: each one's name and
// the text the list shows for it. The security library's error when the walk
// stopped short, or 0.
std::int32_t ForEachAccountNotInZep(
    const std::function<void(const char* name, const char* fullName, const CString& shown)>& each);
