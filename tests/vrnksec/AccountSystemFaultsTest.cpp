// The security library under hostile text, odd account files, outside changes and a
// machine's own account system.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "TempAccountRoot.h"
#include "seclib/VRNKSec.h"
#include "vrnksec/AccountCache.h"
#include "vrnksec/CommandRunner.h"

namespace {

// Waits for a change made outside the library to show, as it must within a few ms.
void LetChangesShow() {
    // usleep counts microseconds, so this waits 20 ms, several times the few milliseconds allowed.
    // Tests call it after writing the files and before asking the library again.
    usleep(20 * 1000);
}

// Runs each test against throwaway account files under root, with ZEP_USERS as group 2000 already
// in place. Tests append passwd lines as they need them, then compare the library's answers with
// the files' text.
class AccountSystem : public ::testing::Test {
protected:
    void SetUp() override {
        // A skip raised in SetUp also keeps the test body from running, so bodies may take root
        // rights for granted.
        if (geteuid() != 0) GTEST_SKIP() << "shadow-utils write another root only as root";
        root.Append("etc/group", "ZEP_USERS:x:2000:\n");
        root.Append("etc/gshadow", "ZEP_USERS:!::\n");
    }
    // An outside root that a tool would write into if it took text for its options:
    // made before the test's own, which is the current one.
    std::unique_ptr<TempAccountRoot> outside = std::make_unique<TempAccountRoot>();
    // Members are built in declaration order, so this one must stay below outside. Swapped,
    // outside would be the current root and the library would work on the wrong files.
    TempAccountRoot root;
};

// One pair of texts handed to AddNtUser, with the outcome expected. An empty description or home
// is passed on as an empty string, and its check in passwd is left out.
struct InjectionCase {
    const char* label;
    // The letters OUT here and in home stand for the outside root's folder, which is known only
    // once the test runs.
    std::string description;
    std::string home;
    bool created;  // the text is taken literally, or refused
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of
// InjectionCase. A failing case is then shown by its label.
void PrintTo(const InjectionCase& c, std::ostream* os) {
    *os << c.label;
}

class OptionInjection : public AccountSystem,
                        public ::testing::WithParamInterface<InjectionCase> {};

}  // namespace

TEST_P(OptionInjection, TextFromOutsideNeverBecomesAnOption) {
    const std::string out = outside->Dir();
    // Takes the text by value, so the shared test parameter stays as it was. Each pass replaces
    // the first OUT left: "--prefix=OUT" becomes "--prefix=" followed by the outside folder.
    auto expand = [&](std::string text) {
        for (size_t at; (at = text.find("OUT")) != std::string::npos;) text.replace(at, 3, out);
        return text;
    };
    const std::string description = expand(GetParam().description);
    const std::string home = expand(GetParam().home);
    // Both files are read before the call, as the later comparisons are of whole texts: a single
    // added line in either would show.
    const std::string outsideBefore = outside->Read("etc/passwd");
    const std::string before = root.Read("etc/passwd");
    // The flag is compared with an int, so success has to be exactly 1 and refusal exactly 0.
    EXPECT_EQ(AddNtUser("jdoe", "pw", description.c_str(), home.c_str()), GetParam().created);
    EXPECT_EQ(outside->Read("etc/passwd"), outsideBefore) << "written outside the root";
    const std::string after = root.Read("etc/passwd");
    if (GetParam().created) {
        EXPECT_NE(after.find("jdoe:x:"), std::string::npos);
        if (!description.empty()) {
            // The description is looked for as the last of five comma-separated parts of the
            // comment field, after four empty ones. The colon on each side proves that it arrived
            // whole, with nothing cut off or taken as an option.
            EXPECT_NE(after.find(":,,,," + description + ":"), std::string::npos) << after;
        }
        if (!home.empty()) {
            EXPECT_NE(after.find(":" + home + ":"), std::string::npos) << after;
        }
    } else {
        // A refusal has to come before anything is written: no half-made jdoe line may stay
        // behind.
        EXPECT_EQ(after, before);
    }
}

// Texts that only look like options are accepted and stored as they are. Refused are those that
// would break the file's format or give no absolute path: a comma splits the comment field, a
// colon splits the line, a line break starts a new entry, and "home/jdoe" or "--prefix=..." does
// not begin with a slash.
INSTANTIATE_TEST_SUITE_P(
    Texts, OptionInjection,
    ::testing::Values(InjectionCase{"PrefixInDescription", "--prefix=OUT", "", true},
                      InjectionCase{"RootInDescription", "--root=OUT", "", true},
                      InjectionCase{"ShortPrefixInDescription", "-POUT", "", true},
                      InjectionCase{"SpacedPrefixInDescription", "x --prefix OUT", "", true},
                      InjectionCase{"PrefixAsHome", "", "--prefix=OUT", false},
                      InjectionCase{"RelativeHome", "", "home/jdoe", false},
                      InjectionCase{"RootAfterAHome", "", "/home/jdoe --root=OUT", true},
                      InjectionCase{"LineBreakInHome", "", "/home/jdoe\n--prefix=OUT", false},
                      InjectionCase{"CommaInDescription", "Sales, 2nd floor", "", false},
                      InjectionCase{"ColonInDescription", "a:b", "", false}),
    [](const auto& info) { return info.param.label; });

TEST_F(AccountSystem, MalformedLinesAreSkippedWithoutHarm) {
    // Each line is wrong in its own way: a number too large for any id, missing fields, the + and
    // - forms of NIS compatibility, an empty name, a negative id, and 4294967295, which is 2^32 -
    // 1 and so equals (uid_t)-1. The good line stands last, so it is found only if the reader gets
    // past all the others.
    root.Append("etc/passwd",
                "big:x:123456789012345678901:1000::/home/big:/bin/sh\n"
                "short:x:1001\n"
                "+\n"
                "+@staff::::::\n"
                "-gone:x:1002:1002::/home/gone:/bin/sh\n"
                ":x:1003:1003::/home/x:/bin/sh\n"
                "neg:x:-5:1000::/home/neg:/bin/sh\n"
                "edge:x:4294967295:1000::/home/edge:/bin/sh\n"
                "ok:x:1004:1004:Okay:/home/ok:/bin/sh\n");
    // The same for groups: an overflowing number, a + entry and a line cut short, then okg, which
    // has ok both as a listed member and through the primary group 1004.
    root.Append("etc/group", "huge:x:99999999999999999999:\n+:::\nshort:x\nokg:x:1004:ok\n");
    EXPECT_EQ(UserExists("big"), 0);
    EXPECT_EQ(UserExists("neg"), 0);
    EXPECT_EQ(UserExists("edge"), 0) << "(uid_t)-1 is no account";
    EXPECT_EQ(UserExists("ok"), 1);
    EXPECT_EQ(IsUserInGroup("ok", "okg"), 1);
    EXPECT_EQ(GroupExists("huge"), 0);
    // The walk's place is kept in resume: it starts at 0 and the same variable goes into every
    // call until one returns 0.
    std::uint32_t resume = 0;
    char name[200], full[200];
    std::vector<std::string> listed;
    while (EnumUsersNotInGroup("ZEP_USERS", &resume, name, 200, full, 200)) listed.push_back(name);
    EXPECT_EQ(listed, std::vector<std::string>{"ok"});
    // A walk returns 0 at its end, so this separate call is what tells a finished list from one
    // broken off by an error.
    EXPECT_EQ(GetEnumError(), 0);
}

TEST_F(AccountSystem, ALongFullNameIsCutAtACharacterAndTheListGoesOn) {
    std::string longName;
    for (int i = 0; i < 150; ++i) longName += "é";  // two bytes each
    // 150 characters of two bytes make 300 bytes, more than the 200-byte buffer takes. It has room
    // for 199 bytes and the terminator, and byte 199 would be the first half of the hundredth
    // character, so the cut falls at 198.
    root.Append("etc/passwd", "ann:x:1001:1001:" + longName + ":/home/ann:/bin/sh\n" +
                                  "bob:x:1002:1002:Bob:/home/bob:/bin/sh\n");
    std::uint32_t resume = 0;
    char name[200], full[200];
    ASSERT_EQ(EnumUsersNotInGroup("ZEP_USERS", &resume, name, 200, full, 200), 1);
    EXPECT_EQ(std::string(full), longName.substr(0, 198)) << "99 whole characters";
    // The shortened name must neither end the walk nor count as an error: bob still follows, and
    // the error is 0 at the end.
    ASSERT_EQ(EnumUsersNotInGroup("ZEP_USERS", &resume, name, 200, full, 200), 1);
    EXPECT_STREQ(name, "bob");
    EXPECT_EQ(EnumUsersNotInGroup("ZEP_USERS", &resume, name, 200, full, 200), 0);
    EXPECT_EQ(GetEnumError(), 0);
}

// Files rewritten part way through a walk: the walk ends as it began, and the next
// one sees the new files.
TEST_F(AccountSystem, AWalkGoesOnOverTheAccountsItBeganWith) {
    root.Append("etc/passwd",
                "alice:x:1001:1001::/home/alice:/bin/sh\n"
                "bob:x:1002:1002:Bob:/home/bob:/bin/sh\n"
                "carol:x:1003:1003::/home/carol:/bin/sh\n");
    std::uint32_t resume = 0;
    char name[200], full[200];
    std::vector<std::string> listed;
    ASSERT_EQ(EnumUsersNotInGroup("ZEP_USERS", &resume, name, 200, full, 200), 1);
    listed.push_back(name);
    // aaron now stands where alice stood, and bob is gone.
    std::string passwd = root.Read("etc/passwd");
    // Only the three letters of the name are replaced, so aaron keeps bob's number 1002 and his
    // place in the file. The walk lists by name, which is why aaron comes before alice further
    // down although his line follows hers.
    passwd.replace(passwd.find("bob:x:1002:1002:Bob"), 3, "aaron");
    root.Write("etc/passwd", passwd);
    // The wait makes sure that the new files could be seen. A walk going on by position in the new
    // list would now give alice a second time and never bob.
    LetChangesShow();
    while (EnumUsersNotInGroup("ZEP_USERS", &resume, name, 200, full, 200)) listed.push_back(name);
    EXPECT_EQ(GetEnumError(), 0);
    EXPECT_EQ(listed, (std::vector<std::string>{"alice", "bob", "carol"}));
    listed.clear();
    // Setting resume back to 0 begins a new walk, which takes up the files as they are now.
    resume = 0;
    while (EnumUsersNotInGroup("ZEP_USERS", &resume, name, 200, full, 200)) listed.push_back(name);
    EXPECT_EQ(listed, (std::vector<std::string>{"aaron", "alice", "carol"}));
}

TEST_F(AccountSystem, OnlyRegularAccountsAndGroupsChangeMembership) {
    // One account on each side of the regular range: daemon with number 1 below it, jdoe with 1001
    // inside it and far with 70000 above it. Only the low ones are refused.
    root.Append("etc/passwd",
                "jdoe:x:1001:1001::/home/jdoe:/bin/sh\n"
                "daemon:x:1:1::/usr/sbin:/usr/sbin/nologin\n"
                "far:x:70000:70000::/home/far:/bin/sh\n");
    root.Append("etc/group", "jdoe:x:1001:\nsys:x:10:\nfar:x:70000:\n");
    EXPECT_EQ(AddUserToGroup("root", "ZEP_USERS"), 0);
    EXPECT_EQ(AddUserToGroup("daemon", "ZEP_USERS"), 0);
    // Here the account is fine and the group is not: root is group 0 and sys is group 10, both
    // system groups.
    EXPECT_EQ(AddUserToGroup("jdoe", "root"), 0) << "group 0";
    EXPECT_EQ(AddUserToGroup("jdoe", "sys"), 0);
    EXPECT_EQ(IsSystemAccount("root"), 1);
    EXPECT_EQ(IsSystemAccount("jdoe"), 0);
    EXPECT_EQ(AddUserToGroup("far", "ZEP_USERS"), 1) << "directory accounts sit above UID_MAX";
    EXPECT_EQ(AddUserToGroup("jdoe", "ZEP_USERS"), 1);
    EXPECT_EQ(RemoveUserFromGroup("root", "ZEP_USERS"), 0);
    // The line break right after jdoe shows that the list ends there, so the refused root and
    // daemon left no trace. The members stand in the order they were added.
    EXPECT_NE(root.Read("etc/group").find("ZEP_USERS:x:2000:far,jdoe\n"), std::string::npos);
}

TEST_F(AccountSystem, AGroupThatDoesNotExistIsNoAnswer) {
    root.Append("etc/passwd", "jdoe:x:1001:1001::/home/jdoe:/bin/sh\n");
    // The answer has three values: 1 for a member, 0 for none and -1 when the group is missing.
    // Since -1 counts as true in C++, callers have to compare with 1 and not just test the result.
    // An unknown user is a plain 0.
    EXPECT_EQ(IsUserInGroup("jdoe", "NO_SUCH_GROUP"), -1);
    EXPECT_EQ(IsUserInGroup("nobody-here", "ZEP_USERS"), 0);
}

TEST_F(AccountSystem, ARewriteOfTheSameSizeAndTimeIsSeen) {
    root.Append("etc/passwd", "ann:x:1001:1001:Anna:/home/ann:/bin/sh\n");
    char full[64];
    // This first question makes the library read the file, so that an old answer could be given
    // after the rewrite.
    ASSERT_EQ(GetUserFullName("ann", full, sizeof(full)), 1);
    ASSERT_STREQ(full, "Anna");
    struct stat before {};
    ASSERT_EQ(stat(root.Path("etc/passwd").c_str(), &before), 0);
    // The same file, the same size, and its time put back: nothing of its identity changes.
    const size_t at = root.Read("etc/passwd").find("Anna");
    int fd = open(root.Path("etc/passwd").c_str(), O_WRONLY);
    ASSERT_GE(fd, 0);
    // Written in place over four bytes: the inode and the length stay the same, and only the last
    // letter of the full name differs.
    ASSERT_EQ(pwrite(fd, "Anne", 4, static_cast<off_t>(at)), 4);
    close(fd);
    // Access and modification time, in the order utimensat expects. A check that compares only
    // size and modification time would find nothing new.
    timespec times[2] = {before.st_atim, before.st_mtim};
    ASSERT_EQ(utimensat(AT_FDCWD, root.Path("etc/passwd").c_str(), times, 0), 0);
    LetChangesShow();
    ASSERT_EQ(GetUserFullName("ann", full, sizeof(full)), 1);
    EXPECT_STREQ(full, "Anne");
}

TEST_F(AccountSystem, AReplacedEtcFolderIsWatchedAgain) {
    EXPECT_EQ(UserExists("zed"), 0);
    // A renamed folder keeps its inode, so a watch set on it would follow it to etc.old. The copy
    // made next is a different folder under the old path.
    std::filesystem::rename(root.Path("etc"), root.Path("etc.old"));
    std::filesystem::copy(root.Path("etc.old"), root.Path("etc"));
    root.Append("etc/passwd", "zed:x:1010:1010::/home/zed:/bin/sh\n");
    LetChangesShow();
    EXPECT_EQ(UserExists("zed"), 1);
    // A second change, made after zed was found, tells a renewed watch from a single reload.
    root.Append("etc/passwd", "amy:x:1011:1011::/home/amy:/bin/sh\n");
    LetChangesShow();
    EXPECT_EQ(UserExists("amy"), 1) << "and changes after that too";
}

TEST_F(AccountSystem, AnAccountMadeByTheToolsOutsideTheLibraryIsSeen) {
    // Asked beforehand, so that a remembered "no" would be caught below.
    EXPECT_EQ(UserExists("kim"), 0);
    pid_t pid = fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
        const std::string prefix = "--prefix=" + root.Dir();
        int devnull = open("/dev/null", O_WRONLY);
        dup2(devnull, 1);
        dup2(devnull, 2);
        // The "--" ends useradd's options, and the prefix sends its writes into the test's root
        // instead of the machine's files.
        execl(vrnksec::ToolPath("useradd").c_str(), "useradd", prefix.c_str(), "--", "kim",
              static_cast<char*>(nullptr));
        // Reached only when execl fails. _exit ends the child without running destructors or
        // GoogleTest's own exit work, which belong to the parent; 127 then fails the status check
        // below.
        _exit(127);
    }
    int status = 0;
    waitpid(pid, &status, 0);
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    LetChangesShow();
    EXPECT_EQ(UserExists("kim"), 1);
}

// Another program rewrites the account files between the two lookups of one operation:
// carol now stands where alice stood, with many accounts after them.
class ChangedBetweenLookups : public AccountSystem {
protected:
    void SetUp() override {
        // A skip in the base SetUp returns only from that function, so the lines after this still
        // run; the test body does not.
        AccountSystem::SetUp();
        root.Append("etc/passwd", "alice:x:1001:1001::/home/alice:/bin/sh\n");
        root.Append("etc/shadow", "alice:!:19000:0:99999:7:::\n");
    }
    // The observer is held outside the fixture and captures this, so it has to be gone before the
    // fixture is destroyed.
    void TearDown() override { vrnksec::AccountCache::SetRefreshObserver(nullptr); }
    // From now on, the second look at the files finds them rewritten.
    void RewriteAtTheSecondLook() {
        // The counter lives in the lambda and starts at 0 when the observer is set. The first look
        // leaves the files alone, the second rewrites them, and later ones return at once.
        vrnksec::AccountCache::SetRefreshObserver([this, looks = 0]() mutable {
            if (++looks != 2) return;
            std::string passwd =
                "root:x:0:0:root:/root:/bin/bash\n"
                "carol:x:1002:1002::/home/carol:/bin/sh\n"
                "alice:x:1001:1001::/home/alice:/bin/sh\n";
            // Adds filler0 to filler299 with the numbers 3000 to 3299, clear of alice's 1001 and
            // carol's 1002.
            for (int i = 0; i < 300; ++i)
                passwd += "filler" + std::to_string(i) + ":x:" + std::to_string(3000 + i) +
                          ":100::/home/filler:/bin/sh\n";
            root.Write("etc/passwd", passwd);
            root.Append("etc/shadow", "carol:!:19000:0:99999:7:::\n");
            // Waits inside the observer, so the rewrite can already be seen when the second look
            // goes on.
            LetChangesShow();
        });
    }
};

TEST_F(ChangedBetweenLookups, JoiningTheGroupChangesTheAccountThatWasAskedFor) {
    // Asked before the observer is set, so this lookup does not count as one of the two looks.
    ASSERT_EQ(UserExists("alice"), 1);
    RewriteAtTheSecondLook();
    EXPECT_EQ(AddUserToGroup("alice", "ZEP_USERS"), 1);
    // Had the place found by the first lookup been used on the new file, carol would stand here
    // instead of alice.
    EXPECT_NE(root.Read("etc/group").find("ZEP_USERS:x:2000:alice\n"), std::string::npos)
        << root.Read("etc/group");
}

TEST_F(ChangedBetweenLookups, MembershipIsAnsweredForTheAccountThatWasAskedFor) {
    // Only carol is a member, so mixing up the two accounts would turn alice's answer into 1.
    root.Write("etc/group", "root:x:0:\nZEP_USERS:x:2000:carol\n");
    ASSERT_EQ(UserExists("alice"), 1);
    RewriteAtTheSecondLook();
    EXPECT_EQ(IsUserInGroup("alice", "ZEP_USERS"), 0);
    // The first passwd file has no carol, so a 1 here also proves that the rewrite took place and
    // was read.
    EXPECT_EQ(IsUserInGroup("carol", "ZEP_USERS"), 1);
}

TEST_F(AccountSystem, TheGroupMadeHereIsKnownByItsNumberNotItsNameAlone) {
    // Takes away the fixture's ZEP_USERS, so that the library makes the group itself and
    // CreateGroup can return 1.
    root.Write("etc/group", "root:x:0:\n");
    root.Write("etc/gshadow", "root:*::\n");
    root.Append("etc/passwd", "jdoe:x:1001:1001::/home/jdoe:/bin/sh\n");
    ASSERT_EQ(CreateGroup("ZEP_USERS", "Users of ZEP"), 1);
    EXPECT_EQ(AddUserToGroup("jdoe", "ZEP_USERS"), 1);
    // Another package's system group of the same name, with another number, later on.
    root.Write("etc/group", "root:x:0:\nZEP_USERS:x:998:\n");
    LetChangesShow();
    EXPECT_EQ(AddUserToGroup("jdoe", "ZEP_USERS"), 0);
    EXPECT_EQ(GetMembershipRefusal(), kMembershipRefusedSystemGroup);
    // The refusal comes with its reason and leaves the file exactly as the other package wrote it.
    EXPECT_EQ(root.Read("etc/group"), "root:x:0:\nZEP_USERS:x:998:\n");
}

TEST_F(AccountSystem, AMarkLeftPendingOrByAnEarlierVersionIsCompletedWithTheGroupsNumberAtStart) {
    // Each round writes all the files afresh, because the one before it left jdoe a member and a
    // number in the mark.
    for (const char* mark : {"pending", "yes"}) {
        root.Write("etc/group", "root:x:0:\nZEP_USERS:x:990:\n");
        root.Write("etc/gshadow", "root:*::\nZEP_USERS:!::\n", 0600);
        std::filesystem::create_directories(root.Path("var/lib/vrnksec"));
        root.Write("var/lib/vrnksec/state", std::string("made.ZEP_USERS=") + mark + "\n", 0600);
        root.Write("etc/passwd", "root:x:0:0:root:/root:/bin/bash\njdoe:x:1001:1001::/h:/bin/sh\n");
        LetChangesShow();
        // 990 is treated as a system group's number, and a mark without a number does not yet lift
        // that refusal.
        EXPECT_EQ(AddUserToGroup("jdoe", "ZEP_USERS"), 0) << mark << ": not before a start";
        // The start looks up the group's number and puts it in place of the word:
        // "made.ZEP_USERS=pending" becomes "made.ZEP_USERS=990", after which the same request
        // succeeds.
        ASSERT_EQ(InitSecurity(), 1);
        EXPECT_EQ(AddUserToGroup("jdoe", "ZEP_USERS"), 1) << mark;
        EXPECT_NE(root.Read("var/lib/vrnksec/state").find("made.ZEP_USERS=990"), std::string::npos)
            << mark;
    }
}

TEST_F(AccountSystem, AskedOnlyToAnswerItWritesNothingAndAnswersAsAfterAStart) {
    root.Write("etc/group", "root:x:0:\nZEP_USERS:x:990:\nsudo:x:27:\n");
    root.Write("etc/gshadow", "root:*::\nZEP_USERS:!::\nsudo:!::\n", 0600);
    std::filesystem::create_directories(root.Path("var/lib/vrnksec"));
    const std::string state = "made.ZEP_USERS=yes\n";
    root.Write("var/lib/vrnksec/state", state, 0600);
    root.Write("etc/passwd", "root:x:0:0:root:/root:/bin/bash\njdoe:x:1001:1001::/h:/bin/sh\n");
    const std::string group = root.Read("etc/group");
    LetChangesShow();
    // The switch holds for the process: a child of the test's own takes it.
    pid_t pid = fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
        // Has to come before InitSecurity, which would otherwise complete the mark on disk.
        SetQueryOnly();
        if (InitSecurity() != 1) _exit(2);
        // The mark the start would complete counts, with nothing written.
        if (WouldRefuseMembership("jdoe", "ZEP_USERS") != 0) _exit(3);
        // An account that does not exist yet gets the same answer as jdoe, so a caller can ask
        // before creating it.
        if (WouldRefuseMembership("newcomer", "ZEP_USERS") != 0) _exit(4);
        if (WouldRefuseMembership("jdoe", "sudo") != kMembershipRefusedSystemGroup) _exit(5);
        // Calls that would change something return 0 under the switch. Each failed check in the
        // child has its own exit code from 2 to 7, since a GoogleTest failure recorded there would
        // not reach the parent.
        if (AddUserToGroup("jdoe", "ZEP_USERS") != 0 || CreateGroup("OTHER", "x") != 0) _exit(6);
        if (SetAuthDomain("CORP") != 0) _exit(7);
        _exit(0);
    }
    int status = 0;
    waitpid(pid, &status, 0);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
    // Compared only after waitpid, when the child can no longer write anything.
    EXPECT_EQ(root.Read("var/lib/vrnksec/state"), state);
    EXPECT_EQ(root.Read("etc/group"), group);
    // Without the switch, the same answers after the start completed the mark.
    ASSERT_EQ(InitSecurity(), 1);
    EXPECT_EQ(WouldRefuseMembership("jdoe", "ZEP_USERS"), 0);
    EXPECT_EQ(WouldRefuseMembership("jdoe", "sudo"), kMembershipRefusedSystemGroup);
    EXPECT_EQ(root.Read("var/lib/vrnksec/state"), "made.ZEP_USERS=990\n");
}

TEST_F(AccountSystem, TheAdministratorIsTheEffectiveIdentity) {
    // Holds because the fixture skips the test unless the effective user is root.
    EXPECT_EQ(IsAdministrator(), 1);
    pid_t pid = fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
        // Real root, effective nobody: the tools would run with nobody's rights.
        if (seteuid(65534) != 0) _exit(2);
        // Exit code 0 means that the rights were rightly denied, 1 that they were not, and 2 that
        // the identity could not be changed. The change is made in a child, so the test process
        // keeps its root rights.
        _exit(IsAdministrator() == 0 ? 0 : 1);
    }
    int status = 0;
    waitpid(pid, &status, 0);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
}

// Stands outside the fixture: it makes no temporary root, writes no account and also runs without
// root rights.
TEST(MachineAccounts, AreFoundByNameAndAMissingGroupIsNoAnswer) {
    // The machine's own account system, through NSS.
    const char* previous = std::getenv("VRNKSEC_ROOT");
    // The text is copied because the pointer from getenv may no longer be valid once the
    // environment changes. Afterwards previous only tells whether the variable was set.
    std::string saved = previous ? previous : "";
    unsetenv("VRNKSEC_ROOT");
    EXPECT_EQ(UserExists("root"), 1);
    EXPECT_EQ(GroupExists("root"), 1);
    // Root belongs to this group through its primary group number 0, so the answer does not depend
    // on a member list that names it.
    EXPECT_EQ(IsUserInGroup("root", "root"), 1);
    EXPECT_EQ(UserExists("no-such-account-here"), 0);
    EXPECT_EQ(IsUserInGroup("no-such-account-here", "root"), 0);
    EXPECT_EQ(IsUserInGroup("root", "no-such-group-here"), -1);
    EXPECT_EQ(IsSystemAccount("root"), 1);
    if (previous) setenv("VRNKSEC_ROOT", saved.c_str(), 1);
}
