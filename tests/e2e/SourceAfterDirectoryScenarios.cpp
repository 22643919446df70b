// A source after the directory in nsswitch ("files ldap systemd"): glibc answers a
// lookup with the last source it asked, so while the directory is out of reach every
// person of it reads as absent. An absence counts only when every source says so.
#include <cstdlib>
#include <cstring>

#include "DirectoryFixture.h"

using namespace regtest;

namespace {

// The two ways the directory is out of reach: its daemon here stopped, or the server.
enum class Outage { DaemonStopped, ServerUnreachable };

class SourceAfterDirectory : public Directory, public ::testing::WithParamInterface<Outage> {
protected:
    void SetUp() override {
        Directory::SetUp();
        if (IsSkipped() || HasFatalFailure()) return;
        ASSERT_NE(PasswdLine().find("systemd"), std::string::npos) << PasswdLine();
    }
    static std::string PasswdLine() {
        std::istringstream lines(ReadFile("/etc/nsswitch.conf"));
        for (std::string line; std::getline(lines, line);)
            if (line.rfind("passwd:", 0) == 0) return line;
        return {};
    }
    static bool Sssd() {
        const char* nss = std::getenv("ZEP_DIRECTORY_NSS");
        return nss && std::strcmp(nss, "sssd") == 0;
    }
    void BreakOff(Outage outage) {
        if (outage == Outage::DaemonStopped)
            Control("stop-nslcd");
        else
            Control(Sssd() ? "offline" : "stop-slapd");
    }
    int ZepUser(std::vector<std::string> args, std::string& out) {
        args.insert(args.begin(), ZEPUSER_PATH);
        return RunToEnd(args, {kTools, "LANG=C.UTF-8", "ZEPADMIN_HIVE=" + hive.Path()}, &out,
                        60000);
    }
    static bool LocalAccount(const std::string& name) {
        return ReadFile("/etc/passwd").find("\n" + name + ":") != std::string::npos;
    }
};

}  // namespace

// Users sssd has not cached (but ldapuser1, which the harness looked up): what it has,
// it answers for while offline, rightly.
TEST_P(SourceAfterDirectory, TheCheckSaysNoAnswerAndDeletesNothing) {
    AddUncachedDirectoryZepUser("ldapuser1");
    AddUncachedDirectoryZepUser("ldapuser2");
    BreakOff(GetParam());
    std::string out;
    EXPECT_EQ(ZepUser({"check", "--apply", "--json"}, out), 3) << out;
    EXPECT_EQ(out.find("gone"), std::string::npos) << out;
    for (const char* name : {"ldapuser1", "ldapuser2"})
        EXPECT_TRUE(KeyExists(UserPath(name).c_str())) << name;
    EXPECT_EQ(MembersOf("ZEP_USERS"), "ldapuser1,ldapuser2");
}

// ldapuser1 is the one the harness looked up, and sssd keeps it: the others it has not.
TEST_P(SourceAfterDirectory, NoLocalAccountIsMadeOverADirectoryOne) {
    AddUncachedDirectoryZepUser("ldapuser2");
    BreakOff(GetParam());
    std::string out;
    EXPECT_EQ(ZepUser({"set", "ldapuser2", "--create-account", "--json"}, out), 3) << out;
    EXPECT_FALSE(LocalAccount("ldapuser2"));
    EXPECT_EQ(ZepUser({"set", "ldapuser3", "--create-account", "--json"}, out), 3) << out;
    EXPECT_FALSE(LocalAccount("ldapuser3"));
    EXPECT_FALSE(KeyExists(UserPath("ldapuser3").c_str()));
}

INSTANTIATE_TEST_SUITE_P(Outages, SourceAfterDirectory,
                         ::testing::Values(Outage::DaemonStopped, Outage::ServerUnreachable),
                         [](const auto& info) {
                             return info.param == Outage::DaemonStopped ? "DaemonStopped"
                                                                        : "ServerUnreachable";
                         });

TEST_F(Directory, BehindAnotherSourceTheProgramsStartSaysItCannotRead) {
    AddDirectoryZepUser("ldapuser1");
    AddDirectoryZepUser("ldapuser2");
    Control("stop-nslcd");
    StartAndExpectNoAnswer();
    for (const char* name : {"ldapuser1", "ldapuser2"})
        EXPECT_TRUE(KeyExists(UserPath(name).c_str())) << name;
}

// Reachable, the directory's word is believed: a person deleted there is gone.
TEST_F(Directory, BehindAnotherSourceAPersonDeletedInTheDirectoryIsFoundGone) {
    AddDirectoryZepUser("ldapuser1");
    AddDirectoryZepUser("ldapuser2");
    Control("delete-user", {"ldapuser2"});
    std::string out;
    const int status =
        RunToEnd({ZEPUSER_PATH, "check", "--apply", "--json"},
                 {kTools, "LANG=C.UTF-8", "ZEPADMIN_HIVE=" + hive.Path()}, &out, 60000);
    EXPECT_EQ(status, 0) << out;
    EXPECT_NE(out.find("ldapuser2"), std::string::npos) << out;
    EXPECT_TRUE(KeyExists(UserPath("ldapuser1").c_str()));
    EXPECT_FALSE(KeyExists(UserPath("ldapuser2").c_str()));
}
