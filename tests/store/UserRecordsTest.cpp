/*
 * Runs the user record functions against a temporary registry hive and a fake account system, then
 * checks return values, stored values, group membership and message boxes. Faults are set
 * beforehand, registry ones through RegistryFaults and account ones through the fields of fake.
 * Answers to message boxes have to be queued before the call that shows them, because the
 * fixture's teardown counts both unexpected boxes and unused answers. Tests run in account mode
 * unless they call UseRegistryMode(true). The Scramble tests need no fixture, and the last test
 * forks a second process to read while records are written.
 */
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>

#include "AppFixture.h"
#include "RegistryFaults.h"
#include "seclib/VRNKSec.h"
#include "store/UserRecords.h"

using namespace regtest;

namespace {

const char* const kGroupFailure = "The user could not be added to the group ZEP_USERS";
const char* const kUserExists =
    "A user already exists with this user name. Please select another user name and try again.";
const char* const kOperationFailed = "The operation was unsuccessful";

class Records : public AppFixture {
protected:
    void TearDown() override {
        // The faults sit in one object shared by the whole process, so a fault left set would
        // reach the next test.
        RegistryFaults::Get() = RegistryFaults();
        AppFixture::TearDown();
    }
};

std::string Scrambled(const char* password) {
    // Room for 32 characters and the terminator. The array starts uninitialised, so even a null
    // password relies on ScramblePassword to terminate it. The std::string ends at the first zero
    // byte, which is why a size of 32 also proves that no zero is inside the field.
    char field[33];
    ScramblePassword(password, field, 32);
    return field;
}

}  // namespace

TEST_F(Records, DeleteKeyTreeRefusesAnEmptyPathAndReportsAMissingKey) {
    // In the registry API an empty subkey stands for the key itself, so accepting it here would
    // aim the deletion at the root.
    EXPECT_EQ(DeleteKeyTree(HKEY_LOCAL_MACHINE, ""), ERROR_BADKEY);
    EXPECT_EQ(DeleteKeyTree(HKEY_LOCAL_MACHINE, nullptr), ERROR_BADKEY);
    EXPECT_EQ(DeleteKeyTree(HKEY_LOCAL_MACHINE, (UserPath("ghost")).c_str()), ERROR_FILE_NOT_FOUND);
    EXPECT_TRUE(KeyExists(kUsersPath));
}

TEST_F(Records, DeleteKeyTreeRemovesNestedKeysWithTheirValues) {
    std::string user = UserPath("jdoe");
    ASSERT_TRUE(SetString(user.c_str(), "HOMEDIR", "/home/jdoe"));
    ASSERT_TRUE(SetString((user + "\\Environment").c_str(), "PATH", "/bin"));
    // Neither Deep nor its parent record is created separately: SetString has to make missing
    // parent keys, which gives a tree several levels deep.
    ASSERT_TRUE(SetString((user + "\\Environment\\Deep\\Deeper").c_str(), "X", "1"));
    ASSERT_TRUE(CreateKey((user + "\\Environment\\Other").c_str()));
    EXPECT_EQ(DeleteKeyTree(HKEY_LOCAL_MACHINE, user.c_str()), ERROR_SUCCESS);
    EXPECT_FALSE(KeyExists(user.c_str()));
    EXPECT_TRUE(KeyExists(kUsersPath));
}

TEST_F(Records, DeleteKeyTreeStopsAtTheFirstErrorAndTakesEverythingBack) {
    std::string user = UserPath("jdoe");
    ASSERT_TRUE(CreateKey((user + "\\Environment\\A").c_str()));
    ASSERT_TRUE(CreateKey((user + "\\Environment\\B").c_str()));
    // Only the deletion of B fails. Whichever sibling is tried first, both must exist afterwards,
    // so a deletion of A that had already succeeded has to be undone.
    RegistryFaults::Get().failDeleteKey = {"B"};
    EXPECT_EQ(DeleteKeyTree(HKEY_LOCAL_MACHINE, user.c_str()), ERROR_ACCESS_DENIED);
    EXPECT_TRUE(KeyExists((user + "\\Environment\\A").c_str()));
    EXPECT_TRUE(KeyExists((user + "\\Environment\\B").c_str()));
    // The scope is closed: a later write commits on its own.
    RegistryFaults::Get() = RegistryFaults();
    EXPECT_EQ(DeleteKeyTree(HKEY_LOCAL_MACHINE, user.c_str()), ERROR_SUCCESS);
    EXPECT_FALSE(KeyExists(user.c_str()));
}

TEST_F(Records, AddingAnExistingUserShowsMessage102AndWritesNothing) {
    AddRecord("jdoe");
    ASSERT_TRUE(SetString(UserPath("jdoe").c_str(), "FULLNAME", "Old Name"));
    // With the account present, the existing record is the only reason left for the add to be
    // refused.
    fake.AddUser("jdoe", "", "/home/jdoe");
    boxes.Answer(IDOK);
    EXPECT_EQ(AddUserRecord("jdoe", "/new", nullptr, "New Name", nullptr), 0);
    // Box gives the text and the flags joined by a bar; 0 is MB_OK without an icon.
    EXPECT_EQ(Box(0), std::string(kUserExists) + "|0");
    EXPECT_EQ(Value("jdoe", "FULLNAME"), "Old Name");
    // The new home "/new" was passed in, so its absence shows that the check comes before the
    // first write.
    EXPECT_EQ(Value("jdoe", "HOMEDIR"), "<absent>");
    EXPECT_EQ(fake.CountCalls("AddUserToGroup"), 0);
}

TEST_F(Records, AccountModeAddFromTheNameAloneTakesTheHomeAndJoinsTheGroup) {
    fake.AddUser("jdoe", "John Doe", "/srv/home/jdoe");
    EXPECT_EQ(AddUserRecord("jdoe", nullptr, nullptr, nullptr, nullptr), 1);
    EXPECT_EQ(Value("jdoe", "HOMEDIR"), "/srv/home/jdoe");
    // Null arguments leave their values out entirely. The account's own full name, John Doe, is
    // not copied into the record either.
    for (const char* absent : {"FULLNAME", "DESCRIPTION", "VRNKPW"})
        EXPECT_EQ(Value("jdoe", absent), "<absent>") << absent;
    EXPECT_TRUE(KeyExists((UserPath("jdoe") + "\\Environment").c_str()));
    EXPECT_TRUE(fake.IsMember("jdoe", "ZEP_USERS"));
}

TEST_F(Records, AccountModeWithoutAHomeDirectoryWritesNothing) {
    fake.AddUser("jdoe");
    // GetUserHomeDir now returns 0 although the account exists. No answer is queued, so this
    // failure also has to pass without a message box.
    fake.homeDirUnreadable = {"jdoe"};
    EXPECT_EQ(AddUserRecord("jdoe", nullptr, nullptr, "John", nullptr), 0);
    EXPECT_FALSE(KeyExists(UserPath("jdoe").c_str()));
}

TEST_F(Records, AGroupFailureWhileAddingIsReportedAndTheRecordTakenBack) {
    fake.AddUser("jdoe");
    // This flag makes the fake fail with no refusal reason, which leads to the general group
    // message rather than one of the refusal texts.
    fake.failAddUserToGroup = true;
    boxes.Answer(IDOK);
    EXPECT_EQ(AddUserRecord("jdoe", nullptr, nullptr, nullptr, nullptr), 0);
    EXPECT_EQ(Box(0), std::string(kGroupFailure) + "|0");
    EXPECT_FALSE(KeyExists(UserPath("jdoe").c_str()));
}

TEST_F(Records, ARecordThatCannotBeTakenBackIsSaidToStay) {
    fake.AddUser("jdoe");
    fake.failAddUserToGroup = true;
    // Taking the record back means deleting its Environment key, so this fault makes the undo fail
    // after the group failure. Two boxes follow, first the group failure and then the record that
    // stays.
    RegistryFaults::Get().failDeleteKey = {"Environment"};
    boxes.Answer(IDOK);
    boxes.Answer(IDOK);
    EXPECT_EQ(AddUserRecord("jdoe", nullptr, nullptr, nullptr, nullptr), 0);
    EXPECT_EQ(Box(0), std::string(kGroupFailure) + "|0");
    EXPECT_EQ(Box(1),
              "The details of jdoe were stored, but could not be taken back: the user stays in "
              "the ZEP database without being a member of ZEP_USERS.|0");
    EXPECT_TRUE(KeyExists(UserPath("jdoe").c_str()));
}

// The library would change the group's members, and will not, for a reason of its own.
struct RefusalCase {
    // The fake hands this number out through GetMembershipRefusal after it declines a change of
    // members.
    int refusal;
    // Expected text when a user outside the group is added or updated.
    const char* onAdd;
    // Expected text when the record is deleted but the membership cannot be.
    const char* onDelete;
};

class MembershipRefusals : public Records, public ::testing::WithParamInterface<RefusalCase> {};

// Takes one user through a refused add, a delete and an update. The boxes are numbered across the
// whole test, so each stage checks the next index.
TEST_P(MembershipRefusals, AddingStoresNothingAndDeletingKeepsTheMembershipEachSayingWhy) {
    fake.AddUser("jdoe");
    fake.membershipRefusal = GetParam().refusal;
    boxes.Answer(IDOK);
    EXPECT_EQ(AddUserRecord("jdoe", nullptr, nullptr, nullptr, nullptr), 0);
    EXPECT_FALSE(KeyExists(UserPath("jdoe").c_str()));
    // The 16 is MB_ICONERROR: refusals carry the error icon, while the general failures show flags
    // of 0.
    EXPECT_EQ(Box(0), std::string(GetParam().onAdd) + "|16");
    // The refused add left no record, so the record and the membership are planted directly, past
    // the call that would refuse.
    AddRecord("jdoe");
    fake.AddToGroup("jdoe", "ZEP_USERS");
    boxes.Answer(IDOK);
    EXPECT_EQ(DeleteUser("jdoe"), 0);
    EXPECT_EQ(Box(1), std::string(GetParam().onDelete) + "|16");
    // DeleteUser returned 0, yet the record is gone: the refusal concerns only the membership and
    // does not bring the key back.
    EXPECT_FALSE(KeyExists(UserPath("jdoe").c_str()));
    EXPECT_TRUE(fake.IsMember("jdoe", "ZEP_USERS"));
    // Details stored for someone outside the group: stored, and why the group stays.
    fake.groups["ZEP_USERS"].erase("jdoe");
    boxes.Answer(IDOK);
    // Unlike the add, an update keeps what it stored and returns 1; the refusal is only shown.
    EXPECT_EQ(UpdateUserRecord("jdoe", "/home/j", nullptr, "John", nullptr), 1);
    EXPECT_EQ(Box(2), std::string(GetParam().onAdd) + "|16");
    EXPECT_EQ(Value("jdoe", "FULLNAME"), "John");
}

// The name function gives "SystemGroup" to each refusal other than 1. A third case would therefore
// need a name of its own, since gtest does not accept duplicate names within a suite.
INSTANTIATE_TEST_SUITE_P(
    Reasons, MembershipRefusals,
    ::testing::Values(
        RefusalCase{kMembershipRefusedGroupInDirectory,
                    "The group ZEP_USERS is kept in the directory, not on this computer, and jdoe "
                    "is not a member of it: whoever keeps the directory must add jdoe to the "
                    "group there.",
                    "The details of jdoe were removed from the ZEP database. The group ZEP_USERS "
                    "is kept in the directory, not on this computer: whoever keeps the directory "
                    "must remove jdoe from the group there."},
        RefusalCase{kMembershipRefusedSystemGroup,
                    "The group ZEP_USERS is a system group that ZEP Administrator did not make, "
                    "so it does not change its members: jdoe was neither added to it nor removed "
                    "from it. Remove that group, or give it another name, so that ZEP "
                    "Administrator can make its own.",
                    "The group ZEP_USERS is a system group that ZEP Administrator did not make, "
                    "so it does not change its members: jdoe was neither added to it nor removed "
                    "from it. Remove that group, or give it another name, so that ZEP "
                    "Administrator can make its own."}),
    [](const auto& info) { return info.param.refusal == 1 ? "GroupInDirectory" : "SystemGroup"; });

TEST_F(Records, AGroupFailureWhileUpdatingIsIgnored) {
    fake.AddUser("jdoe");
    fake.failAddUserToGroup = true;
    // No answer is queued, so a plain group failure must stay silent here, whereas a refusal
    // during an update does show a box.
    EXPECT_EQ(UpdateUserRecord("jdoe", "/home/j", nullptr, "John", nullptr), 1);
    EXPECT_EQ(Value("jdoe", "FULLNAME"), "John");
}

TEST_F(Records, UpdatingAMissingRecordCreatesItAndNeverRemovesAValue) {
    UseRegistryMode(true);
    EXPECT_EQ(UpdateUserRecord("jdoe", "/home/jdoe", "pw", "John Doe", "Dev"), 1);
    std::string scrambled = Value("jdoe", "VRNKPW");
    EXPECT_EQ(scrambled.size(), 32u);
    // Null and empty arguments both leave the stored text alone, so an update cannot clear a home,
    // name or description.
    EXPECT_EQ(UpdateUserRecord("jdoe", "", nullptr, "", ""), 1);
    EXPECT_EQ(Value("jdoe", "HOMEDIR"), "/home/jdoe");
    EXPECT_EQ(Value("jdoe", "FULLNAME"), "John Doe");
    EXPECT_EQ(Value("jdoe", "DESCRIPTION"), "Dev");
    EXPECT_EQ(Value("jdoe", "VRNKPW"), scrambled);
    // The password is the exception: null keeps the old field, while an empty one replaces it. The
    // value then exists but is empty, which Value reports as "" and not as "<absent>".
    EXPECT_EQ(UpdateUserRecord("jdoe", nullptr, "", nullptr, nullptr), 1);
    EXPECT_EQ(Value("jdoe", "VRNKPW"), "");
    // In registry mode neither creating nor updating a record touches the group.
    EXPECT_EQ(fake.CountCalls("AddUserToGroup"), 0);
}

TEST_F(Records, AFailedWriteIsNotHiddenByALaterSuccess) {
    UseRegistryMode(true);
    // One value out of several fails. The result has to stay 0 even if the other writes succeed.
    RegistryFaults::Get().failSetValue = {"FULLNAME"};
    EXPECT_EQ(AddUserRecord("jdoe", "/home/jdoe", "pw", "John", "Dev"), 0);
    // A record with a value missing is no record: it is taken back whole.
    EXPECT_FALSE(KeyExists(UserPath("jdoe").c_str()));
    RegistryFaults::Get().failSetValue = {};
    ASSERT_EQ(AddUserRecord("jdoe", "/home/jdoe", "pw", "John", "Dev"), 1);
    RegistryFaults::Get().failSetValue = {"VRNKPW"};
    // The new home and full name differ from the stored ones, so finding the old ones afterwards
    // shows that the failed password write cancelled the whole update.
    EXPECT_EQ(UpdateUserRecord("jdoe", "/srv/jdoe", "pw2", "Johnny", "Dev"), 0);
    EXPECT_EQ(Value("jdoe", "HOMEDIR"), "/home/jdoe");
    EXPECT_EQ(Value("jdoe", "FULLNAME"), "John");
}

TEST_F(Records, AccountModeDoesNotJoinTheGroupAfterAFailedWrite) {
    fake.AddUser("jdoe");
    // A membership without a complete record must not arise, so the group call may come only after
    // the writes have succeeded.
    RegistryFaults::Get().failSetValue = {"HOMEDIR"};
    EXPECT_EQ(AddUserRecord("jdoe", nullptr, nullptr, nullptr, nullptr), 0);
    EXPECT_EQ(fake.CountCalls("AddUserToGroup"), 0);
}

TEST_F(Records, ReadUserDetailsInRegistryModeReadsTheWholeHomeWithOrWithoutAnEnvironment) {
    UseRegistryMode(true);
    // 5 + 400 = 405 characters, more than a buffer of 256 bytes would hold.
    const std::string longHome = "/srv/" + std::string(400, 'h');
    ASSERT_TRUE(SetString(UserPath("jdoe").c_str(), "FULLNAME", std::string(255, 'f')));
    ASSERT_TRUE(SetString(UserPath("jdoe").c_str(), "DESCRIPTION", "Dev"));
    ASSERT_TRUE(SetString(UserPath("jdoe").c_str(), "HOMEDIR", longHome));
    // The starting texts are markers: they show whether the call replaces each argument or leaves
    // it as it was.
    CString home("/passed"), full("x"), description;
    EXPECT_EQ(ReadUserDetails("jdoe", home, full, description), 1);
    EXPECT_EQ(std::string(home.GetString()), longHome);
    // The stored name of 255 characters comes back as an empty string in place of the earlier "x",
    // while the call still returns 1 and the description reads normally.
    EXPECT_STREQ(full, "");
    EXPECT_STREQ(description, "Dev");
    // The first read ran without an Environment subkey; the same read is repeated with one, and
    // the home must not depend on it.
    ASSERT_TRUE(CreateKey((UserPath("jdoe") + "\\Environment").c_str()));
    home = "/passed";
    EXPECT_EQ(ReadUserDetails("jdoe", home, full, description), 1);
    EXPECT_EQ(std::string(home.GetString()), longHome);
}

TEST_F(Records, AnAccountsHomeLongerThanAValueBufferIsReadAndStoredWhole) {
    const std::string longHome = "/srv/" + std::string(400, 'h');
    fake.AddUser("jdoe", "", longHome);
    EXPECT_EQ(AddUserRecord("jdoe", nullptr, nullptr, nullptr, nullptr), 1);
    CString home, full, description;
    ASSERT_EQ(ReadUserDetails("jdoe", home, full, description), 1);
    EXPECT_EQ(std::string(home.GetString()), longHome);
    HKEY key = nullptr;
    ASSERT_EQ(RegOpenKeyExA(HKEY_LOCAL_MACHINE, UserPath("jdoe").c_str(), 0, KEY_READ, &key),
              ERROR_SUCCESS);
    // Reads the value with the plain registry call, so the stored bytes are checked independently
    // of ReadUserDetails. The 405 characters and their terminator take 406 of the 512 bytes.
    char stored[512] = "";
    DWORD size = sizeof(stored);
    EXPECT_EQ(
        RegQueryValueExA(key, "HOMEDIR", nullptr, nullptr, reinterpret_cast<LPBYTE>(stored), &size),
        ERROR_SUCCESS);
    RegCloseKey(key);
    EXPECT_EQ(std::string(stored), longHome);
}

TEST_F(Records, ReadUserDetailsInAccountModeAsksTheAccountSystemForTheHome) {
    AddRecord("jdoe");
    ASSERT_TRUE(SetString(UserPath("jdoe").c_str(), "FULLNAME", "John"));
    // The record has no HOMEDIR, so the home returned below can come only from the account system.
    fake.AddUser("jdoe", "", "/home/jd");
    CString home("/passed"), full, description;
    EXPECT_EQ(ReadUserDetails("jdoe", home, full, description), 1);
    EXPECT_STREQ(home, "/home/jd");
    fake.homeDirUnreadable = {"jdoe"};
    home = "/passed";
    full.Empty();
    EXPECT_EQ(ReadUserDetails("jdoe", home, full, description), 0);
    // A failed home lookup returns 0 and leaves the caller's home alone, but the full name has
    // been filled in by then. Callers cannot take 0 to mean that nothing changed.
    EXPECT_STREQ(home, "/passed");
    EXPECT_STREQ(full, "John");
    EXPECT_EQ(ReadUserDetails("nobody", home, full, description), 0);
}

TEST_F(Records, DeleteUserRemovesTheRecordThenTheMembership) {
    AddRecord("jdoe");
    fake.AddUser("jdoe");
    fake.AddToGroup("jdoe", "ZEP_USERS");
    EXPECT_EQ(DeleteUser("jdoe"), 1);
    EXPECT_FALSE(KeyExists(UserPath("jdoe").c_str()));
    EXPECT_FALSE(fake.IsMember("jdoe", "ZEP_USERS"));
    // Only the record and the membership are removed; the account itself stays.
    EXPECT_TRUE(fake.users.count("jdoe"));
}

TEST_F(Records, DeleteUserWhoseKeyStaysLeavesTheMembership) {
    AddRecord("jdoe");
    fake.AddUser("jdoe");
    fake.AddToGroup("jdoe", "ZEP_USERS");
    // The record cannot be deleted, and since that step comes first, the membership must not be
    // touched.
    RegistryFaults::Get().failDeleteKey = {"Environment"};
    boxes.Answer(IDOK);
    EXPECT_EQ(DeleteUser("jdoe"), 0);
    EXPECT_EQ(Box(0), std::string(kOperationFailed) + "|0");
    EXPECT_TRUE(fake.IsMember("jdoe", "ZEP_USERS"));
}

TEST_F(Records, DeleteUserWhoseMembershipStaysHasLostItsRecord) {
    AddRecord("jdoe");
    // The membership fails after the record has been deleted. The result is 0, but the record is
    // not restored.
    fake.failRemoveUserFromGroup = true;
    boxes.Answer(IDOK);
    EXPECT_EQ(DeleteUser("jdoe"), 0);
    EXPECT_EQ(Box(0), std::string(kOperationFailed) + "|0");
    EXPECT_FALSE(KeyExists(UserPath("jdoe").c_str()));
}

TEST_F(Records, SingleValuesAndVariablesNeedTheirKeys) {
    // The setters do not create a missing user key, so a mistyped name cannot leave a new record
    // behind.
    EXPECT_EQ(SetUserValue("ghost", "ADMINKEY", ""), 0);
    EXPECT_EQ(DeleteUserValue("ghost", "ADMINKEY"), 0);
    EXPECT_EQ(SetUserEnvVar("ghost", "PATH", "/bin"), 0);
    EXPECT_FALSE(KeyExists(UserPath("ghost").c_str()));
    // This user has a key but no Environment subkey. Setting a variable fails and does not create
    // the subkey.
    ASSERT_TRUE(CreateKey(UserPath("bare").c_str()));
    EXPECT_EQ(SetUserEnvVar("bare", "PATH", "/bin"), 0);
    EXPECT_FALSE(KeyExists((UserPath("bare") + "\\Environment").c_str()));

    AddRecord("jdoe");
    EXPECT_EQ(SetUserValue("jdoe", "ADMINKEY", ""), 1);
    // ReadRaw returns the stored bytes including the terminator, so an empty string is one zero
    // byte and differs from a missing value.
    EXPECT_EQ(ReadRaw(UserPath("jdoe").c_str(), "ADMINKEY"), std::string(1, '\0'));
    EXPECT_EQ(DeleteUserValue("jdoe", "ADMINKEY"), 1);
    // Deleting a value that is already gone counts as success, whereas deleting a missing
    // environment variable, as at the end of this test, returns 0.
    EXPECT_EQ(DeleteUserValue("jdoe", "ADMINKEY"), 1);
    EXPECT_EQ(SetUserEnvVar("jdoe", "PATH", "/bin"), 1);
    EXPECT_EQ(ReadString(UserEnvKeyPath("jdoe"), "PATH"), "/bin");
    EXPECT_EQ(DeleteUserEnvVar("jdoe", "PATH"), 1);
    EXPECT_EQ(DeleteUserEnvVar("jdoe", "PATH"), 0);
}

TEST_F(Records, UserEnvKeyPathIsAValueOfItsOwn) {
    // Both results are held before either is checked: with one shared buffer, the first would now
    // read as bob's path.
    CString first = UserEnvKeyPath("alice");
    CString second = UserEnvKeyPath("bob");
    EXPECT_STREQ(first, "Software\\Quillmar\\ZEP\\2.0\\USERS\\alice\\Environment");
    EXPECT_STREQ(second, "Software\\Quillmar\\ZEP\\2.0\\USERS\\bob\\Environment");
}

class UnsafeNames : public Records, public ::testing::WithParamInterface<const char*> {};

TEST_P(UnsafeNames, NeverBecomePartOfAPath) {
    const char* user = GetParam();
    // The account exists under this very name, so a missing account cannot be what makes the calls
    // below fail.
    fake.AddUser(user);
    CString home, full, description, list;
    EXPECT_EQ(AddUserRecord(user, "/h", "pw", "F", "D"), 0);
    EXPECT_EQ(UpdateUserRecord(user, "/h", "pw", "F", "D"), 0);
    EXPECT_EQ(ReadUserDetails(user, home, full, description), 0);
    EXPECT_EQ(DeleteUser(user), 0);
    EXPECT_EQ(SetUserValue(user, "HOMEDIR", "/h"), 0);
    EXPECT_EQ(DeleteUserValue(user, "HOMEDIR"), 0);
    EXPECT_EQ(SetUserEnvVar(user, "PATH", "/bin"), 0);
    EXPECT_EQ(DeleteUserEnvVar(user, "PATH"), 0);
    std::vector<std::string> left;
    HKEY users = nullptr;
    // Opening the key also shows that it survived DeleteUser, which for an empty name could
    // otherwise have reached USERS itself.
    ASSERT_EQ(RegOpenKeyExA(HKEY_LOCAL_MACHINE, kUsersPath, 0, KEY_READ, &users), ERROR_SUCCESS);
    char name[256];
    DWORD length = sizeof(name);
    // Index 0 already finds nothing, so none of the calls left a key under USERS.
    EXPECT_EQ(RegEnumKeyExA(users, 0, name, &length, nullptr, nullptr, nullptr, nullptr),
              ERROR_NO_MORE_ITEMS);
    RegCloseKey(users);
}

// Covers the empty name, the dot names, names with a path separator, and control characters.
// Without a name function gtest numbers the cases, which suits strings that could not serve as
// test names.
INSTANTIATE_TEST_SUITE_P(Names, UnsafeNames,
                         ::testing::Values("", ".", "..", "a\\b", "..\\..\\Settings", "tab\tname",
                                           "new\nline"));

TEST_F(Records, FindTemplateUsersMatchesWithoutCaseInEnumerationOrder) {
    // The second argument is stored as ENVSAMEAS. The records are created out of order, yet the
    // list comes back as alice, bob, jdoe; jdoe's own record counts too, as it names itself.
    AddRecord("bob", "JDOE");
    AddRecord("alice", "jdoe");
    AddRecord("carol", "someone");
    AddRecord("jdoe", "Jdoe");
    AddRecord("dave");
    CString list("stale");
    EXPECT_EQ(FindTemplateUsers("jdoe", list), 3);
    EXPECT_STREQ(list, "alice,bob,jdoe");
    // Having a record is not enough: no record names dave in ENVSAMEAS, so the earlier list is
    // replaced by an empty one.
    EXPECT_EQ(FindTemplateUsers("dave", list), 0);
    EXPECT_STREQ(list, "");
}

TEST_F(Records, FindTemplateUsersSearchesNothingInRegistryMode) {
    // This record would match in account mode, so the count of 0 below comes from the mode alone.
    AddRecord("alice", "jdoe");
    UseRegistryMode(true);
    CString list("stale");
    EXPECT_EQ(FindTemplateUsers("jdoe", list), 0);
    EXPECT_STREQ(list, "");
}

TEST(Scramble, AFieldIsExactlyAsDocumented) {
    // Seed 0x5A45, one-bit shift, marker '#': kept byte for byte, as the ZEP runtime reads it.
    EXPECT_EQ(Scrambled("abcde"), "#9- N:\xCAIaWC`\xC8n-`Gv\xC6O[bVY\xC4m+H^0\xC2\"");
    // The literal is split because a hex escape takes in every hex digit after it: the b that
    // follows \xCA would be read as part of the number.
    EXPECT_EQ(Scrambled("Secret7890"),
              "#Ia`WCr`np-`nGv\xE8O[\xCA"
              "bV\xE4Ym\xC6+H\xCA^0\xA6\"");
    // No password gives an empty field, with neither marker nor filler.
    EXPECT_EQ(Scrambled(""), "");
    EXPECT_EQ(Scrambled(nullptr), "");
}

TEST(Scramble, FiveAndTenCharactersTakeTheirFixedPositions) {
    std::string five = Scrambled("abcde");
    ASSERT_EQ(five.size(), 32u);
    EXPECT_EQ(five[0], '#');
    // Five characters give a step of 31 / 5 = 6 and a start of 31 - 31 % 6 = 30, so the password
    // runs backwards from 30 to 6. Each character is stored shifted left by one: 'a' is 0x61 and
    // becomes 0xC2.
    const int positions[] = {30, 24, 18, 12, 6};
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(static_cast<unsigned char>(five[positions[i]]),
                  static_cast<unsigned char>(('a' + i) << 1));
    for (int p = 1; p < 32; ++p) {
        // Skips the five password positions; the rest is filler, which must stay between 32 and
        // 125.
        if (p % 6 == 0 && p <= 30) continue;
        EXPECT_GE(five[p], 32) << p;
        EXPECT_LE(five[p], 125) << p;
    }
    std::string ten = Scrambled("ABCDEFGHIJ");
    // Ten characters give a step of 3 and again a start of 30, so the positions run 30, 27 and so
    // on down to 3.
    for (int i = 0; i < 10; ++i)
        EXPECT_EQ(static_cast<unsigned char>(ten[30 - 3 * i]),
                  static_cast<unsigned char>(('A' + i) << 1));
}

TEST(Scramble, EveryLengthPlacesEveryCharacterOnceAndTellsPasswordsApart) {
    for (int length = 1; length <= 14; ++length) {
        std::string password(static_cast<size_t>(length), 'a');
        for (int i = 0; i < length; ++i)
            password[static_cast<size_t>(i)] = static_cast<char>('A' + i);
        std::string field = Scrambled(password.c_str());
        ASSERT_EQ(field.size(), 32u) << length;
        EXPECT_EQ(Scrambled(password.c_str()), field) << "same password, same field";
        // The general form of the positions. Length 4 gives a step of 7 and a start of 31 - 3 =
        // 28, hence 28, 21, 14 and 7. Length 14 gives a step of 2 and ends at position 4, so
        // position 0 stays free for the marker.
        int step = 31 / length;
        for (int i = 0; i < length; ++i)
            EXPECT_EQ(
                static_cast<unsigned char>(field[static_cast<size_t>(31 - 31 % step - step * i)]),
                static_cast<unsigned char>(password[static_cast<size_t>(i)] << 1))
                << "length " << length << " character " << i;
        for (int changed = 0; changed < length; ++changed) {
            std::string other = password;
            // 'z' does not occur in the password, which uses 'A' to 'N' at most, so each pass
            // changes exactly one character.
            other[static_cast<size_t>(changed)] = 'z';
            EXPECT_NE(Scrambled(other.c_str()), field) << length << "/" << changed;
        }
    }
}

TEST(Scramble, AByteThatShiftsToZeroDoesNotCutTheField) {
    // 0x80 shifted left is 0x100, whose low byte is 0. Stored as it is, it would end the string
    // early and the size would fall below 32.
    std::string field = Scrambled("\x80\x80\x80\x80\x80");
    EXPECT_EQ(field.size(), 32u);
    EXPECT_NE(Scrambled("\x80\x80\x80\x80\x80"), Scrambled("\x81\x80\x80\x80\x80"));
}

TEST_F(Records, AReaderElsewhereNeverMeetsHalfARecord) {
    UseRegistryMode(true);
    // Carries the signal to stop: the parent writes one byte once its records are written.
    int done[2];
    ASSERT_EQ(pipe(done), 0);
    // Taken before the fork, because the child moves to another hive and then needs this path to
    // come back.
    const std::string path = hive.Path();
    pid_t reader = fork();
    ASSERT_GE(reader, 0);
    if (reader == 0) {
        close(done[1]);
        // An empty pipe now makes read return -1 at once, so the child goes on scanning until the
        // byte arrives.
        fcntl(done[0], F_SETFL, O_NONBLOCK);
        // A connection of its own, as the ZEP service has: away from the inherited one first.
        TempHive away;
        // The result does not matter. The call makes the child use the registry while its own hive
        // is current, so that it lets go of the inherited connection.
        KeyExists("Anything");
        setenv("ZEPADMIN_HIVE", path.c_str(), 1);
        int halves = 0;
        char signal = 0;
        while (read(done[0], &signal, 1) != 1) {
            HKEY users = nullptr;
            // A failed open counts as no observation, and the scan simply starts again.
            if (RegOpenKeyExA(HKEY_LOCAL_MACHINE, kUsersPath, 0, KEY_READ, &users) != 0) continue;
            char name[256];
            for (DWORD i = 0;; ++i) {
                DWORD length = sizeof(name);
                if (RegEnumKeyExA(users, i, name, &length, nullptr, nullptr, nullptr, nullptr))
                    break;
                const std::string key = std::string(kUsersPath) + "\\" + name;
                // A record is whole only with its Environment key and all four values. Nothing is
                // deleted during the run, so a missing piece cannot come from a removal.
                bool whole = KeyExists((key + "\\Environment").c_str());
                for (const char* value : {"FULLNAME", "DESCRIPTION", "VRNKPW", "HOMEDIR"})
                    whole = whole && ReadRaw(key.c_str(), value) != "<absent>";
                halves += !whole;
            }
            RegCloseKey(users);
        }
        // Leaves without running destructors, so the fixture objects copied by the fork do not
        // clean up what the parent still uses. The exit code carries the result, because gtest in
        // the parent does not see checks made in the child.
        _exit(halves == 0 ? 0 : 1);
    }
    close(done[0]);
    // Many separate adds give the reader many chances to look in the middle of one.
    for (int i = 0; i < 150; ++i) {
        const std::string user = "user" + std::to_string(i);
        ASSERT_EQ(AddUserRecord(user.c_str(), "/home/x", "pw", "Full Name", "Description"), 1);
    }
    ASSERT_EQ(write(done[1], "d", 1), 1);
    close(done[1]);
    int status = 0;
    waitpid(reader, &status, 0);
    // Tells a reader killed by a signal apart from one that finished and reported half records.
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0) << "the reader met records with values missing";
}
