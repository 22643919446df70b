#include <crypt.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include "TempAccountRoot.h"
#include "seclib/VRNKSec.h"
#include "vrnksec/CommandRunner.h"

namespace {

// Gives the user's line without its newline, or an empty string when the name is not found, which
// is how a test shows that no entry was left behind.
std::string ShadowEntry(const TempAccountRoot& root, const std::string& user) {
    std::string shadow = root.Read("etc/shadow");
    size_t at = shadow.find(user + ":");
    if (at == std::string::npos) return {};
    size_t end = shadow.find('\n', at);
    return shadow.substr(at, end - at);
}

// Takes what stands between the first two colons: in "jdoe:!:19000" they are at 4 and 6, so the
// length is 6 - 4 - 1 = 1 and the result "!". An empty entry gives an empty field, because npos +
// 1 wraps to 0.
std::string PasswordField(const std::string& entry) {
    size_t first = entry.find(':');
    return entry.substr(first + 1, entry.find(':', first + 1) - first - 1);
}

// Runs against the real shadow-utils, which write another root only as root.
class SecurityLibrary : public ::testing::Test {
protected:
    // A skip here returns from SetUp, and GoogleTest then leaves out the test body but still calls
    // TearDown, which therefore has to work when no observer was set.
    void SetUp() override {
        if (geteuid() != 0) GTEST_SKIP() << "shadow-utils write another root only as root";
        for (const char* tool : {"useradd", "usermod", "groupadd", "chpasswd", "userdel"})
            if (access(vrnksec::ToolPath(tool).c_str(), X_OK) != 0)
                GTEST_SKIP() << tool << " is not installed";
        vrnksec::CommandRunner::SetObserver(
            [this](const std::vector<std::string>& argv, const std::vector<std::string>& env) {
                commands.push_back(argv);
                environments.push_back(env);
            });
    }
    // The observer holds a pointer to this fixture, so it must be gone before the object is; a
    // later command would otherwise write into destroyed vectors.
    void TearDown() override { vrnksec::CommandRunner::SetObserver(nullptr); }

    // GoogleTest builds a new fixture object for each test, so the root and both records start
    // afresh each time.
    TempAccountRoot root;
    std::vector<std::vector<std::string>> commands;
    std::vector<std::vector<std::string>> environments;
};

}  // namespace

TEST_F(SecurityLibrary, CreatesAGroupAndAnAccountAndMovesItInAndOut) {
    ASSERT_EQ(CreateGroup("ZEP_USERS", "Users of ZEP"), 1);
    EXPECT_EQ(GroupExists("ZEP_USERS"), 1);
    // Creating a group that exists is a failure, unlike adding a member twice, which succeeds
    // further down.
    EXPECT_EQ(CreateGroup("ZEP_USERS", "again"), 0);
    ASSERT_EQ(AddNtUser("jdoe", "S3cret!", "Sales office", "/home/jdoe"), 1);
    EXPECT_EQ(UserExists("jdoe"), 1);
    char buffer[255];
    ASSERT_EQ(GetUserFullName("jdoe", buffer, sizeof(buffer)), 1);
    EXPECT_STREQ(buffer, "") << "a new account has no full name; the description is not one";
    // The four commas are the empty parts before the description, the full name being the first of
    // them. That is why the name read above is empty although the field is not.
    EXPECT_NE(root.Read("etc/passwd").find(":,,,,Sales office:/home/jdoe:"), std::string::npos)
        << "the description is the comment field's last part";
    ASSERT_EQ(GetUserHomeDir("jdoe", buffer, sizeof(buffer)), 1);
    EXPECT_STREQ(buffer, "/home/jdoe");
    // The home folder is only written down in the account; creating the account does not make it.
    EXPECT_FALSE(std::filesystem::exists(root.Path("home/jdoe")));
    EXPECT_EQ(IsUserInGroup("jdoe", "ZEP_USERS"), 0);
    ASSERT_EQ(AddUserToGroup("jdoe", "ZEP_USERS"), 1);
    EXPECT_EQ(IsUserInGroup("jdoe", "ZEP_USERS"), 1);
    EXPECT_EQ(AddUserToGroup("jdoe", "ZEP_USERS"), 1);
    ASSERT_EQ(RemoveUserFromGroup("jdoe", "ZEP_USERS"), 1);
    EXPECT_EQ(IsUserInGroup("jdoe", "ZEP_USERS"), 0);
    EXPECT_EQ(AddUserToGroup("nobody-here", "ZEP_USERS"), 0);
    EXPECT_EQ(UserExists("nobody-here"), 0);
}

TEST_F(SecurityLibrary, AnAccountSurelyGoneIsTakenOffTheGroupsLine) {
    ASSERT_EQ(CreateGroup("ZEP_USERS", "Users of ZEP"), 1);
    for (const char* name : {"jdoe", "ghost"}) {
        ASSERT_EQ(AddNtUser(name, "", "", "/home/x"), 1);
        ASSERT_EQ(AddUserToGroup(name, "ZEP_USERS"), 1);
    }
    // Gone as from a directory, or by hand: its name stays on the group's line.
    std::string passwd = root.Read("etc/passwd");
    // The + 1 takes the newline along with the line, so no blank line stays in the file.
    passwd.erase(passwd.find("ghost:"),
                 passwd.find('\n', passwd.find("ghost:")) + 1 - passwd.find("ghost:"));
    root.Write("etc/passwd", passwd);
    usleep(20 * 1000);
    ASSERT_EQ(UserExists("ghost"), 0);
    EXPECT_EQ(RemoveUserFromGroup("ghost", "ZEP_USERS"), 1);
    // groupadd numbers system groups downwards from the top of their range, 999 by default. The
    // newline in the pattern matters: it shows that jdoe is the last and only member left.
    EXPECT_NE(root.Read("etc/group").find("ZEP_USERS:x:999:jdoe\n"), std::string::npos)
        << root.Read("etc/group");
    // Members are listed in gshadow as well as in group, so the name has to leave both files.
    EXPECT_NE(root.Read("etc/gshadow").find("ZEP_USERS:!::jdoe\n"), std::string::npos)
        << root.Read("etc/gshadow");
    EXPECT_EQ(RemoveUserFromGroup("ghost", "ZEP_USERS"), 1) << "nothing left to take off";
    EXPECT_EQ(IsUserInGroup("jdoe", "ZEP_USERS"), 1);
}

// The numeric field of a line of an account file, by the line's name and the field's place.
long Field(const std::string& file, const std::string& name, int place) {
    size_t at = file.find(name + ":");
    // Unless the name opens the file, it is looked for right after a newline, so that it cannot
    // match the tail of a longer name; the + 1 steps over that newline.
    if (at != 0) at = file.find("\n" + name + ":") + 1;
    std::string line = file.substr(at, file.find('\n', at) - at);
    // Each pass cuts off one field: for "ZEP_USERS:x:999:" and place 2 the line becomes "x:999:",
    // then "999:", and the number is 999.
    for (int i = 0; i < place; ++i) line = line.substr(line.find(':') + 1);
    return std::stol(line.substr(0, line.find(':')));
}

TEST_F(SecurityLibrary, TheGroupIsASystemOneWhoseMembershipsRemainTheLibrarys) {
    ASSERT_EQ(CreateGroup("ZEP_USERS", "Users of ZEP"), 1);
    EXPECT_LT(Field(root.Read("etc/group"), "ZEP_USERS", 2), 1000) << root.Read("etc/group");
    // The machine's first person gets a group of the same number as the account.
    ASSERT_EQ(AddNtUser("jdoe", "", "", "/home/jdoe"), 1);
    const std::string passwd = root.Read("etc/passwd");
    // Fields 2 and 3 are the user and group numbers. A ZEP_USERS numbered among the regular groups
    // could have taken the number that jdoe's own group needs.
    EXPECT_EQ(Field(passwd, "jdoe", 2), Field(passwd, "jdoe", 3)) << passwd;
    EXPECT_EQ(AddUserToGroup("jdoe", "ZEP_USERS"), 1);
    EXPECT_EQ(IsUserInGroup("jdoe", "ZEP_USERS"), 1);
    EXPECT_EQ(RemoveUserFromGroup("jdoe", "ZEP_USERS"), 1);
    EXPECT_EQ(IsUserInGroup("jdoe", "ZEP_USERS"), 0);
    // The machine's own system groups stay out of reach.
    root.Append("etc/group", "sudo:x:27:\n");
    root.Append("etc/gshadow", "sudo:!::\n");
    usleep(20 * 1000);  // a change made outside shows within a few milliseconds
    // 27 is a system number just as that of ZEP_USERS is, so the number alone does not decide: the
    // library changes the system group it made and refuses this one.
    EXPECT_EQ(AddUserToGroup("jdoe", "sudo"), 0);
    EXPECT_EQ(IsUserInGroup("jdoe", "sudo"), 0);
}

TEST_F(SecurityLibrary, ResultsThatDoNotFitTheBufferFail) {
    ASSERT_EQ(AddNtUser("jdoe", "", "", "/home/jdoe"), 1);
    // Only a name given outside the library makes a full name.
    root.Write("etc/passwd",
               root.Read("etc/passwd") + "ann:x:1001:1001:John Doe:/home/ann:/bin/sh\n");
    char small[8] = "unset";
    EXPECT_EQ(GetUserFullName("ann", small, sizeof(small)), 0);
    EXPECT_EQ(GetUserHomeDir("jdoe", small, 10), 0);
    // "John Doe" has 8 characters and needs 9 bytes with its closing null: the array of 8 above is
    // one too short, and this one fits exactly.
    char exact[9];
    EXPECT_EQ(GetUserFullName("ann", exact, sizeof(exact)), 1);
}

TEST_F(SecurityLibrary, ThePasswordLeavesOnlyAsAHashOnStandardInput) {
    const std::string password = "S3cret!pw";
    ASSERT_EQ(AddNtUser("jdoe", password.c_str(), "", ""), 1);
    // With no command recorded the loop below would pass without checking anything, and back()
    // would have no element to return.
    ASSERT_FALSE(commands.empty());
    // One index serves both lists because the observer adds to both in the same call.
    for (size_t i = 0; i < commands.size(); ++i) {
        for (const std::string& arg : commands[i]) EXPECT_EQ(arg.find(password), std::string::npos);
        for (const std::string& var : environments[i])
            EXPECT_EQ(var.find(password), std::string::npos);
    }
    // chpasswd comes last, as it needs an account that already exists.
    EXPECT_EQ(commands.back()[0], vrnksec::ToolPath("chpasswd"));
    std::string hash = PasswordField(ShadowEntry(root, "jdoe"));
    // "$6$" at the start marks a SHA-512 crypt hash.
    ASSERT_EQ(hash.rfind("$6$", 0), 0u) << hash;
    crypt_data data{};
    // crypt_r takes the method and salt from the stored hash, so the right password gives the same
    // string again. Its work area must be zeroed before the first use, hence the braces.
    EXPECT_EQ(std::string(crypt_r(password.c_str(), hash.c_str(), &data)), hash);
}

TEST_F(SecurityLibrary, AnEmptyPasswordLeavesTheAccountLocked) {
    ASSERT_EQ(AddNtUser("jdoe", "", "", ""), 1);
    std::string field = PasswordField(ShadowEntry(root, "jdoe"));
    ASSERT_FALSE(field.empty());
    // No password hashes to a text that starts with "!", so the account exists but no password
    // opens it.
    EXPECT_EQ(field[0], '!');
}

TEST_F(SecurityLibrary, AFailedCommandIsAFailureAndLeavesNothing) {
    // useradd refuses a name whose private group is already taken.
    ASSERT_EQ(CreateGroup("jdoe", ""), 1);
    EXPECT_EQ(AddNtUser("jdoe", "pw", "", ""), 0);
    EXPECT_EQ(UserExists("jdoe"), 0);
    // Accounts live in two files, so the shadow file is looked at too: a failed creation must not
    // leave half an account.
    EXPECT_EQ(ShadowEntry(root, "jdoe"), "");
}

// TestWithParam would bring in a second Test base next to the fixture's own, so only the parameter
// interface is added.
class RefusedNames : public SecurityLibrary, public ::testing::WithParamInterface<const char*> {};

TEST_P(RefusedNames, AreRefusedBeforeAnythingRuns) {
    const char* name = GetParam();
    EXPECT_EQ(AddNtUser(name, "pw", "", ""), 0);
    EXPECT_EQ(CreateGroup(name, ""), 0);
    EXPECT_EQ(AddUserToGroup(name, "root"), 0);
    EXPECT_EQ(UserExists(name), 0);
    // The refusal has to come before a tool starts: "-rf" on a command line would be read as
    // options, not as a name.
    EXPECT_TRUE(commands.empty());
}

INSTANTIATE_TEST_SUITE_P(Names, RefusedNames,
                         ::testing::Values("", ".", "..", "-rf", "a:b", "a,b", "a/b", "a\\b", "a b",
                                           "tab\there", "bell\a", "del\x7f", "12345",
                                           "abcdefghijklmnopqrstuvwxyz0123456"));

// The names next to those refused are names.
TEST_F(SecurityLibrary, NamesBesideTheRefusedOnesAreNames) {
    const char* const names[] = {"abcdefghijklmnopqrstuvwxyz012345", "...", "1a", "a-b", "a.b"};
    for (const char* name : names)
        root.Append("etc/passwd", std::string(name) + ":x:1500:1500::/home/x:/bin/sh\n");
    for (const char* name : names) EXPECT_EQ(UserExists(name), 1) << name;
}

TEST_F(SecurityLibrary, EnumeratesRegularAccountsOutsideTheGroupWithResume) {
    // The lines are out of order on purpose, carol before alice, while the results are expected
    // sorted. By the usual limits, regular numbers run from 1000 to 60000, which leaves out 1 and
    // 70000.
    root.Append("etc/passwd",
                "daemon:x:1:1::/usr/sbin:/usr/sbin/nologin\n"
                "carol:x:1003:1003:Carol C,,,:/home/carol:/bin/sh\n"
                "alice:x:1001:1001:Alice A:/home/alice:/bin/sh\n"
                "bob:x:1002:2000:Bob B:/home/bob:/bin/sh\n"
                "dave:x:1004:1004::/home/dave:/bin/sh\n"
                "huge:x:70000:70000::/home/huge:/bin/sh\n");
    root.Append("etc/group", "ZEP_USERS:x:2000:dave\n");
    std::vector<std::pair<std::string, std::string>> seen;
    std::vector<std::uint32_t> resumes;
    std::uint32_t resume = 0;
    char name[200], full[200];
    // Each call gives one account and moves resume on, so the same variable must be passed back
    // unchanged. A return of 0 means the end or a failure, and GetEnumError tells which.
    while (EnumUsersNotInGroup("ZEP_USERS", &resume, name, 200, full, 200)) {
        seen.emplace_back(name, full);
        resumes.push_back(resume);
    }
    EXPECT_EQ(GetEnumError(), 0);
    // bob is in by his primary group, dave by membership; daemon and huge are not regular.
    EXPECT_EQ(seen, (std::vector<std::pair<std::string, std::string>>{{"alice", "Alice A"},
                                                                      {"carol", "Carol C"}}));
    // The place counts accounts passed over as well: in the order alice, bob, carol, dave it is 1
    // after alice and 3 after carol, with bob skipped between them.
    EXPECT_EQ(resumes, (std::vector<std::uint32_t>{1, 3}));
    EXPECT_EQ(IsUserInGroup("bob", "ZEP_USERS"), 1);
    resume = 0;
    char tiny[3];
    // Three bytes cannot hold "alice", so the call fails with an error that sets it apart from the
    // end of the list.
    EXPECT_EQ(EnumUsersNotInGroup("ZEP_USERS", &resume, tiny, sizeof(tiny), full, 200), 0);
    EXPECT_EQ(GetEnumError(), 234);
}

TEST_F(SecurityLibrary, ChangedFilesAreReadAgainAndUnreadableOnesGiveMinusOne) {
    // Asked before the change, so that anything the library keeps from this first reading has to
    // be given up for the later answer.
    EXPECT_EQ(UserExists("zed"), 0);
    root.Append("etc/passwd", "zed:x:1010:1010::/home/zed:/bin/sh\n");
    // A change made elsewhere shows within a few milliseconds.
    usleep(20 * 1000);
    EXPECT_EQ(UserExists("zed"), 1);
    std::filesystem::remove(root.Path("etc/group"));
    usleep(20 * 1000);
    // -1 says that membership could not be determined; a caller that tests only for nonzero would
    // take it for a yes.
    EXPECT_EQ(IsUserInGroup("zed", "ZEP_USERS"), -1);
    std::uint32_t resume = 0;
    char name[200], full[200];
    EXPECT_EQ(EnumUsersNotInGroup("ZEP_USERS", &resume, name, 200, full, 200), 0);
    EXPECT_NE(GetEnumError(), 0);
}

TEST_F(SecurityLibrary, SettingsComeFromTheRootAndStateStaysThere) {
    EXPECT_EQ(IsWin95(), 0);
    EXPECT_EQ(IsDomainController(), 0);
    root.Write("etc/vrnksec.conf", "platform=95\ndomain_controller=yes\n");
    // The start comes after the file is written and before its settings are asked for; the answers
    // above are those without it.
    EXPECT_EQ(InitSecurity(), 1);
    EXPECT_EQ(IsWin95(), 1);
    EXPECT_EQ(IsDomainController(), 1);
    EXPECT_EQ(IsAdministrator(), 1);
    ASSERT_EQ(CreateGroup("ZEP_USERS", "Users of ZEP"), 1);
    const char* rights[] = {"SeInteractiveLogonRight", nullptr};
    EXPECT_EQ(GrantGroupRights("ZEP_USERS", 1, rights), 1);
    EXPECT_EQ(GrantGroupRights("NoSuchGroup", 1, rights), 0);
    EXPECT_EQ(SetAuthDomain("CORP"), 1);
    // The state file holds one key=value pair to a line, so a newline in the domain would start a
    // line of its own.
    EXPECT_EQ(SetAuthDomain("bad\nline"), 0);
    std::string state = root.Read("var/lib/vrnksec/state");
    EXPECT_NE(state.find("rights.ZEP_USERS=SeInteractiveLogonRight\n"), std::string::npos);
    EXPECT_NE(state.find("domain=CORP\n"), std::string::npos);
    // A line of etc/group has no field for a comment, so the group's description is kept in the
    // state.
    EXPECT_NE(state.find("comment.ZEP_USERS=Users of ZEP\n"), std::string::npos);
}

// The state file is replaced whole by a rename: a second name for it, made here, stays
// with the file it named, and the state's own name has one name less once it is written.
TEST_F(SecurityLibrary, StateAlreadySoIsNotWrittenAgain) {
    ASSERT_EQ(CreateGroup("ZEP_USERS", "Users of ZEP"), 1);
    const char* logon[] = {"SeInteractiveLogonRight", nullptr};
    const char* both[] = {"SeInteractiveLogonRight", "SeNetworkLogonRight", nullptr};
    ASSERT_EQ(GrantGroupRights("ZEP_USERS", 1, logon), 1);
    ASSERT_EQ(SetAuthDomain("CORP"), 1);
    const std::string path = root.Path("var/lib/vrnksec/state");
    ASSERT_EQ(link(path.c_str(), (path + ".seen").c_str()), 0);
    const auto names = [&] {
        struct stat info {};
        EXPECT_EQ(stat(path.c_str(), &info), 0);
        return info.st_nlink;
    };
    EXPECT_EQ(GrantGroupRights("ZEP_USERS", 1, logon), 1);
    EXPECT_EQ(SetAuthDomain("CORP"), 1);
    EXPECT_EQ(names(), 2u);
    EXPECT_EQ(GrantGroupRights("ZEP_USERS", 2, both), 1);
    EXPECT_EQ(names(), 1u);
    EXPECT_EQ(SetAuthDomain(nullptr), 1);
    const std::string state = root.Read("var/lib/vrnksec/state");
    EXPECT_NE(state.find("rights.ZEP_USERS=SeInteractiveLogonRight,SeNetworkLogonRight\n"),
              std::string::npos)
        << state;
    EXPECT_EQ(state.find("domain="), std::string::npos) << state;
    // A key there with nothing after it is still taken away when it is cleared.
    root.Write("var/lib/vrnksec/state", "domain=\n");
    EXPECT_EQ(SetAuthDomain(nullptr), 1);
    EXPECT_EQ(root.Read("var/lib/vrnksec/state"), "");
}
