#include "store/UserRecords.h"

#include <strings.h>

#include <cstring>
#include <vector>

#include "app/CAdminApp.h"
#include "registry/RegWriteScope.h"
#include "res/resource.h"
#include "seclib/VRNKSec.h"
#include "store/DisplayName.h"
#include "store/NoAnswer.h"
#include "store/RegKey.h"
#include "store/RegValue.h"
#include "store/RegistryPaths.h"

namespace {

constexpr DWORD kValueBufferSize = 255;
// The longest path the system takes, with its terminator: an account's home read whole.
constexpr std::int32_t kHomeBufferSize = 4096;
// The marker takes position 0 and the password shares the other 31. Eight characters give a step
// of 31 / 8 = 3 and land on positions 30, 27 and so on down to 9.
constexpr int kFieldWidth = 32;
constexpr size_t kMaxNewUserName = 32;

bool Given(LPCSTR text) {
    return text && *text;
}

// Opens an existing user key, or its environment, for writing; creates nothing.
bool OpenForWriting(RegKey& key, LPCSTR user, bool environment) {
    // The name is checked before the path is built, since a backslash in it would lead to a
    // different key.
    return IsSafeUserName(user) &&
           key.Open(HKEY_LOCAL_MACHINE, environment ? UserEnvKeyPath(user) : UserKeyPath(user),
                    KEY_WRITE) == ERROR_SUCCESS;
}

// Why the last record stored could not make its user a member, for RecordMembershipRefusal.
std::int32_t g_recordRefusal = 0;

// When the library refused to change the group's members for a reason of its own,
// tells the person why and returns true.
bool ReportMembershipRefusal(bool adding, LPCSTR user) {
    const CString text = MembershipRefusalText(GetMembershipRefusal(), adding, user);
    if (text.IsEmpty()) return false;
    AfxMessageBox(text, MB_ICONHAND);
    return true;
}

// Goes from the most exact reason to the least: the library's refusal, then an account system that
// did not answer, then a general message naming the group.
void ReportGroupNotJoined(LPCSTR user) {
    if (ReportMembershipRefusal(true, user) || ReportNoAnswer(user)) return;
    CString text;
    text.LoadString(IDS_GROUP_ADD_FAILED);
    text += " ";
    text += kZepGroup;
    AfxMessageBox(text, MB_OK);
}

}  // namespace

CString MembershipRefusalText(std::int32_t refusal, bool adding, LPCSTR user) {
    CString text;
    switch (refusal) {
        case kMembershipRefusedGroupInDirectory:
            // The two texts take their arguments in different orders: group, user, user for
            // adding, but user, group, user for removing. A changed resource text must keep its
            // own order.
            if (adding)
                text.Format(IDS_GROUP_IN_DIRECTORY_ADD, kZepGroup, user, user);
            else
                text.Format(IDS_GROUP_IN_DIRECTORY_REMOVE, user, kZepGroup, user);
            break;
        case kMembershipRefusedSystemGroup:
            text.Format(IDS_GROUP_NOT_OURS, kZepGroup, user);
            break;
        default:
            break;
    }
    return text;
}

std::int32_t RecordMembershipRefusal() {
    return g_recordRefusal;
}

// Looser than the test for new names: a blank is allowed, so a record named "John Doe" can be
// read, changed and deleted although it could not be added today.
bool IsSafeUserName(LPCSTR user) {
    if (!user || !*user || std::strcmp(user, ".") == 0 || std::strcmp(user, "..") == 0)
        return false;
    for (const char* p = user; *p; ++p) {
        // Without the cast, a byte from 0x80 up would be negative where char is signed, and
        // letters outside ASCII would count as control characters.
        auto c = static_cast<unsigned char>(*p);
        if (c == '\\' || c < 0x20 || c == 0x7F) return false;
    }
    return std::strlen(user) <= kMaxKeyNameLength;
}

bool IsValidNewUserName(LPCSTR user) {
    return NewUserNameFault(user) == nullptr;
}

// Reports the first fault found. The texts complete a sentence that the caller begins, so they
// carry no capital and no full stop.
const char* NewUserNameFault(LPCSTR user) {
    if (!user || !*user) return "is empty";
    if (std::strlen(user) > kMaxNewUserName)
        return "is longer than 32 bytes (a letter outside ASCII takes two or more)";
    if (user[0] == '-') return "begins with \"-\"";
    bool digitsOnly = true;
    for (const char* p = user; *p; ++p) {
        auto c = static_cast<unsigned char>(*p);
        // The comma matters here too: FindTemplateUsers joins names with commas, and a name
        // holding one would read as two.
        if (c <= 0x20 || c == 0x7F || c == ':' || c == ',' || c == '/' || c == '\\')
            return "holds a blank, a control character or one of : , / \\";
        digitsOnly = digitsOnly && c >= '0' && c <= '9';
    }
    // Known only after the whole name has been seen: "1001" is refused, "u1001" passes.
    if (digitsOnly) return "is made of digits only";
    if (!IsSafeUserName(user)) return "is not a name a record can have";
    if (IsSystemAccount(user)) return "is the name of a system account";
    return nullptr;
}

bool UserRecordExists(LPCSTR user) {
    RegKey key;
    return IsSafeUserName(user) &&
           key.Open(HKEY_LOCAL_MACHINE, UserKeyPath(user), KEY_READ) == ERROR_SUCCESS;
}

// Joins without checking; callers run IsSafeUserName first, and a null user must not get this far.
CString UserKeyPath(LPCSTR user) {
    CString path(kUsersPath);
    path += "\\";
    path += user;
    return path;
}

CString UserEnvKeyPath(LPCSTR user) {
    CString path = UserKeyPath(user);
    path += "\\Environment";
    return path;
}

LONG DeleteKeyTree(HKEY root, LPCSTR path) {
    // An empty path would mean the root handle itself, so it is refused before anything is opened.
    if (!path || !*path) return ERROR_BADKEY;
    // One commit for the whole tree: an error anywhere takes it all back.
    RegWriteScope scope;
    if (LONG code = scope.Begun(); code != ERROR_SUCCESS) return code;
    RegKey key;
    if (LONG code = key.Open(root, path, DELETE | KEY_ENUMERATE_SUB_KEYS); code != ERROR_SUCCESS)
        return code;
    for (;;) {
        char name[256];
        // The call takes the buffer's size and gives back the name's length, so it is set again on
        // each pass.
        DWORD length = sizeof(name);
        // The index stays 0 because each pass deletes the key it found and the next one moves up.
        // With keys A and B, asking for index 1 after deleting A would miss B.
        LONG code = RegEnumKeyExA(key, 0, name, &length, nullptr, nullptr, nullptr, nullptr);
        if (code == ERROR_NO_MORE_ITEMS) break;
        if (code != ERROR_SUCCESS) return code;
        // The open key serves as the root for the level below, so name is a single key name and
        // not a full path.
        if (LONG inner = DeleteKeyTree(key, name); inner != ERROR_SUCCESS) return inner;
    }
    if (LONG code = RegDeleteKeyA(root, path); code != ERROR_SUCCESS) return code;
    return scope.End();
}

// Missing texts come back empty and do not count as failure. In account mode the result is 0 when
// the account's home cannot be read, even though the full name and description are already filled
// in.
int ReadUserDetails(LPCSTR user, CString& homeDir, CString& fullName, CString& description) {
    if (!IsSafeUserName(user)) return 0;
    RegKey key;
    if (key.Open(HKEY_LOCAL_MACHINE, UserKeyPath(user), KEY_READ) != ERROR_SUCCESS) return 0;
    if (!ReadStringValue(key, "FULLNAME", fullName)) fullName.Empty();
    if (!ReadStringValue(key, "DESCRIPTION", description)) description.Empty();
    if (IsRegistryMode()) {
        // Read at full length because a home can be longer than the 255 bytes ReadStringValue
        // takes.
        if (!ReadWholeStringValue(key, "HOMEDIR", homeDir)) homeDir.Empty();
        return 1;
    }
    return ReadAccountHome(user, homeDir) ? 1 : 0;
}

bool ReadAccountHome(LPCSTR user, CString& homeDir) {
    std::vector<char> buffer(kHomeBufferSize);
    if (!GetUserHomeDir(user, buffer.data(), kHomeBufferSize)) return false;
    homeDir = buffer.data();
    return true;
}

int AddUserRecord(LPCSTR user, LPCSTR homeDir, LPCSTR password, LPCSTR fullName,
                  LPCSTR description) {
    return StoreUserRecord(user, homeDir, password, fullName, description, FALSE);
}

int UpdateUserRecord(LPCSTR user, LPCSTR homeDir, LPCSTR password, LPCSTR fullName,
                     LPCSTR description) {
    return StoreUserRecord(user, homeDir, password, fullName, description, TRUE);
}

namespace {

// The pointers are borrowed from StoreUserRecord's caller and must outlive WriteRecord. The home
// is owned, since it may have been read from the account.
struct RecordValues {
    CString home;
    LPCSTR password;
    LPCSTR fullName;
    LPCSTR description;
};

// Differs from both 0 and 1, so StoreUserRecord can show its message after the scope has closed.
constexpr int kRecordExists = -1;

// Writes the record in one commit, so that the ZEP service, or a crash, never meets
// half of it; nothing here waits for the person, who is not kept waiting on the
// write lock. kRecordExists, with nothing written, when adding finds a record;
// otherwise whether every write succeeded.
int WriteRecord(const CString& path, const RecordValues& values, bool registryMode, BOOL update) {
    RegWriteScope scope;
    if (scope.Begun() != ERROR_SUCCESS) return 0;
    // Looked up inside the same scope as the writes, so the answer still holds when the key is
    // created.
    if (!update) {
        RegKey existing;
        if (existing.Open(HKEY_LOCAL_MACHINE, path, KEY_WRITE) == ERROR_SUCCESS)
            return kRecordExists;
    }
    RegKey key;
    // An update creates the key as well, so updating a user without a record makes one.
    if (key.Create(HKEY_LOCAL_MACHINE, path, KEY_WRITE) != ERROR_SUCCESS) return 0;
    // Every write counts: one that failed is never hidden by a later success.
    bool stored = true;
    // A null or empty full name leaves the stored one as it is, so an update cannot clear it this
    // way.
    if (Given(values.fullName)) stored = WriteStringValue(key, "FULLNAME", values.fullName);
    if (registryMode) {
        // Null keeps the stored password. An empty one is written, and ScramblePassword turns it
        // into an empty field without the marker.
        if (values.password) {
            char field[kFieldWidth + 1];
            ScramblePassword(values.password, field, kFieldWidth);
            // The write stands before "&& stored", so it still runs after an earlier one has
            // failed.
            stored = WriteStringValue(key, "VRNKPW", field) && stored;
        }
        if (Given(values.description))
            stored = WriteStringValue(key, "DESCRIPTION", values.description) && stored;
    }
    RegKey environment;
    // Made even when there is nothing to put in it: SetUserEnvVar opens this key but does not
    // create it.
    if (environment.Create(key, "Environment", KEY_WRITE) != ERROR_SUCCESS) return 0;
    if (!values.home.IsEmpty()) stored = WriteStringValue(key, "HOMEDIR", values.home) && stored;
    // A record with a value missing is no record: the scope takes it all back.
    return stored && scope.End() == ERROR_SUCCESS ? 1 : 0;
}

}  // namespace

// Returns 1 when the record is stored. On an update that holds even if the group could not be
// joined, so RecordMembershipRefusal is the way to learn of a refusal.
int StoreUserRecord(LPCSTR user, LPCSTR homeDir, LPCSTR password, LPCSTR fullName,
                    LPCSTR description, BOOL update) {
    g_recordRefusal = 0;
    if (!IsSafeUserName(user) || (!update && !IsValidNewUserName(user))) return 0;
    const bool registryMode = IsRegistryMode();
    RecordValues values{CString(), password, fullName, description};
    if (homeDir) {
        // A given home is used as it stands, even an empty one, which WriteRecord then skips. Only
        // null in account mode asks for the account's home.
        values.home = homeDir;
    } else if (!registryMode && !ReadAccountHome(user, values.home)) {
        // Speaks only when the account system gave no answer; for an account that does not exist
        // the result is a silent 0.
        ReportNoAnswer(user);
        return 0;
    }
    int stored = WriteRecord(UserKeyPath(user), values, registryMode, update);
    if (stored == kRecordExists) {
        AfxMessageBox(IDS_USER_EXISTS, MB_OK);
        return 0;
    }
    // Registry mode and a failed write both end here, so the group is touched only once the record
    // is in place.
    if (registryMode || !stored || AddUserToGroup(user, kZepGroup)) return stored;
    // Fetched straight after the failed call, before the steps below can ask the library anything
    // else.
    g_recordRefusal = GetMembershipRefusal();
    if (update) {
        // The details are stored; the membership stays as it was, and why is said.
        ReportMembershipRefusal(true, user);
        return stored;
    }
    // A record without the membership is of no use, and the next start would call its
    // user removed from the group: it goes again, in one commit, before anyone is told.
    const bool takenBack = DeleteKeyTree(HKEY_LOCAL_MACHINE, UserKeyPath(user)) == ERROR_SUCCESS;
    ReportGroupNotJoined(user);
    // Told as a second message, because the person would otherwise take the record to be gone.
    if (!takenBack) {
        CString text;
        text.Format(IDS_RECORD_KEPT, user, kZepGroup);
        AfxMessageBox(text, MB_OK);
    }
    return 0;
}

int DeleteUser(LPCSTR user) {
    if (!IsSafeUserName(user)) return 0;
    if (DeleteKeyTree(HKEY_LOCAL_MACHINE, UserKeyPath(user)) != ERROR_SUCCESS) {
        AfxMessageBox(IDS_OPERATION_FAILED, MB_OK);
        return 0;
    }
    // The record is already deleted at this point, so a 0 from here on means that the membership
    // remained, not that nothing changed.
    if (!IsRegistryMode() && !RemoveUserFromGroup(user, kZepGroup)) {
        if (!ReportMembershipRefusal(false, user)) AfxMessageBox(IDS_OPERATION_FAILED, MB_OK);
        return 0;
    }
    return 1;
}

int SetUserValue(LPCSTR user, LPCSTR name, LPCSTR text) {
    RegKey key;
    return text && OpenForWriting(key, user, false) && WriteStringValue(key, name, text) ? 1 : 0;
}

int DeleteUserValue(LPCSTR user, LPCSTR name) {
    RegKey key;
    if (!OpenForWriting(key, user, false)) return 0;
    // The result is ignored, so a value that was not there counts as deleted. DeleteUserEnvVar
    // differs and returns 0 for a missing variable.
    RegDeleteValueA(key, name);
    return 1;
}

int SetUserEnvVar(LPCSTR user, LPCSTR name, LPCSTR value) {
    RegKey key;
    return value && OpenForWriting(key, user, true) && WriteStringValue(key, name, value) ? 1 : 0;
}

int DeleteUserEnvVar(LPCSTR user, LPCSTR name) {
    RegKey key;
    return OpenForWriting(key, user, true) && RegDeleteValueA(key, name) == ERROR_SUCCESS ? 1 : 0;
}

bool ReadFullName(HKEY record, LPCSTR user, CString& fullName) {
    fullName.Empty();
    // A null record is allowed and means no name. Account mode does not look at record at all.
    if (IsRegistryMode()) return record && ReadStringValue(record, "FULLNAME", fullName);
    char buffer[256];
    if (!GetUserFullName(user, buffer, 255)) return false;
    fullName = buffer;
    return true;
}

int FindTemplateUsers(LPCSTR user, CString& list) {
    list.Empty();
    if (IsRegistryMode() || !user) return 0;
    RegKey users;
    if (users.Open(HKEY_LOCAL_MACHINE, kUsersPath, KEY_READ) != ERROR_SUCCESS) return 0;
    int count = 0;
    for (DWORD index = 0;; ++index) {
        char name[kValueBufferSize];
        DWORD length = sizeof(name);
        // Any error ends the walk, the normal end of the list included, and the users found so far
        // are returned.
        if (RegEnumKeyExA(users, index, name, &length, nullptr, nullptr, nullptr, nullptr) !=
            ERROR_SUCCESS)
            break;
        RegKey record;
        if (record.Open(users, name, KEY_READ) != ERROR_SUCCESS) continue;
        CString sameAs;
        // Case is ignored, so a record whose template is "JDoe" is found for "jdoe".
        if (ReadStringValue(record, "ENVSAMEAS", sameAs) && strcasecmp(sameAs, user) == 0) {
            // The old count is tested, so the comma comes only before the second and later names,
            // as in "asmith,bwayne".
            if (count++ > 0) list += ",";
            list += name;
        }
    }
    return count;
}

std::int32_t ForEachAccountNotInZep(
    const std::function<void(const char* name, const char* fullName, const CString& shown)>& each) {
    constexpr std::int32_t kEnumBufferSize = 200;
    std::uint32_t resume = 0;
    char name[kEnumBufferSize], fullName[kEnumBufferSize];
    // One text for every account, emptied each time: its room serves them all.
    CString shown;
    while (
        EnumUsersNotInGroup(kZepGroup, &resume, name, kEnumBufferSize, fullName, kEnumBufferSize)) {
        shown.Empty();
        FormatDisplayName(shown, name, fullName);
        each(name, fullName, shown);
    }
    return GetEnumError();
}
