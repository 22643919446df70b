// The program on a host whose people come from a directory: a real slapd and nslcd,
// enumeration off, set up by tests/directory/with-directory in a mount namespace of
// its own, with its own /etc. Outside that, these scenarios skip.
#include <sys/stat.h>

#include <algorithm>
#include <chrono>
#include <fstream>
#include <sstream>

#include "ChildProcess.h"
#include "EndToEnd.h"

using namespace regtest;

namespace {

constexpr const char* kTools = "PATH=/usr/sbin:/usr/bin:/sbin:/bin";

// True when /etc is a mount of its own, as with-directory makes it: only then may a
// scenario write the account files.
bool EtcIsPrivate() {
    std::ifstream mounts("/proc/self/mountinfo");
    for (std::string line; std::getline(mounts, line);) {
        std::istringstream fields(line);
        std::string id, parent, device, root, point;
        fields >> id >> parent >> device >> root >> point;
        if (point == "/etc") return true;
    }
    return false;
}

std::string ReadFile(const std::string& path) {
    std::ifstream in(path);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// The members of a group as its line in /etc/group lists them.
std::string MembersOf(const std::string& group) {
    std::istringstream lines(ReadFile("/etc/group"));
    for (std::string line; std::getline(lines, line);)
        if (line.rfind(group + ":", 0) == 0) return line.substr(line.rfind(':') + 1);
    return "<no group>";
}

class Directory : public EndToEnd {
protected:
    void SetUp() override {
        const char* control = std::getenv("ZEP_DIRECTORY_CTL");
        if (!control || !EtcIsPrivate())
            GTEST_SKIP() << "runs only inside tests/directory/with-directory";
        control_ = control;
        EndToEnd::SetUp();
        if (IsSkipped()) return;
        onMachineAccounts = true;
        // A run of several scenarios shares one /etc: the group starts empty in each.
        if (Tool({"groupadd", "ZEP_USERS"}) != 0) {
            ASSERT_EQ(Tool({"gpasswd", "--members=", "--", "ZEP_USERS"}), 0);
        }
        ASSERT_TRUE(SetString(kEnvironmentPath, "ZEPNTREGPASSWORD", "N"));
        ASSERT_TRUE(CreateKey(kUsersPath));
    }
    void TearDown() override {
        EndToEnd::TearDown();
        // A next scenario in the same run meets the directory as it started.
        if (!control_.empty())
            for (const char* verb : {"start-nslcd", "resume-slapd", "start-slapd"})
                RunToEnd({control_, verb}, {kTools}, nullptr, 30000);
    }

    static int Tool(const std::vector<std::string>& argv) { return RunToEnd(argv, {kTools}); }
    void Control(const std::string& verb, const std::string& argument = {}) {
        std::vector<std::string> argv = {control_, verb};
        if (!argument.empty()) argv.push_back(argument);
        ASSERT_EQ(RunToEnd(argv, {kTools}, nullptr, 30000), 0) << verb;
    }
    // A ZEP user whose account lives in the directory: its record, and its name in the
    // local group.
    void AddDirectoryZepUser(const std::string& name) {
        const std::string key = UserPath(name);
        ASSERT_TRUE(CreateKey((key + "\\Environment").c_str()));
        ASSERT_TRUE(SetString(key.c_str(), "HOMEDIR", "/home/ldap/" + name));
        ASSERT_EQ(Tool({"gpasswd", "--add=" + name, "--", "ZEP_USERS"}), 0);
    }
    // OK, Cancel, Help, then the main list, where typing a name selects its entry.
    void SelectInList(const std::string& main, const std::string& name) {
        PressIn(main, {"Tab", "Tab", "Tab"});
        person.Type(name);
    }
    void Quit(const std::string& main) {
        PressIn(main, {"Escape"});
        Await("dialog closed 102");
        EXPECT_EQ(program->WaitForExit(), 0) << program->Log();
    }

    std::string control_;
};

}  // namespace

TEST_F(Directory, ADirectoryAccountIsAddedByNameWithItsHomeAndFullName) {
    ASSERT_TRUE(SetString(kSettingsPath, "AvoidUserList", "Y"));
    Start();
    std::string main = Await("dialog opened 102");
    PressIn(main, {"Tab", "Tab", "Tab", "Tab", "Return"});
    std::string byName = Await("dialog opened 144");
    ASSERT_TRUE(person.Focus(WindowOf(byName)));
    person.Type("ldapuser1");
    person.Press({"Return"});
    Await("dialog closed 144 result=1");
    Await("list 1003 added \"ldapuser1 (Ldap User 1)\"");
    Quit(main);
    EXPECT_EQ(ReadString(UserPath("ldapuser1").c_str(), "HOMEDIR"), "/home/ldap/ldapuser1");
    EXPECT_EQ(MembersOf("ZEP_USERS"), "ldapuser1");
}

struct StyleCase {
    DWORD style;
    const char* entry;
};

void PrintTo(const StyleCase& c, std::ostream* os) {
    *os << "style " << c.style;
}

class DirectoryNames : public Directory, public ::testing::WithParamInterface<StyleCase> {};

TEST_P(DirectoryNames, DirectoryUsersInTheGroupAreListedWithTheirFullNamesAndNothingIsAsked) {
    AddDirectoryZepUser("ldapuser1");
    AddDirectoryZepUser("ldapuser2");
    ASSERT_TRUE(SetDword(kSettingsPath, "NameDisplay", GetParam().style));
    Start();
    std::string main = Await("dialog opened 102");
    Await(std::string("list 1003 added \"") + GetParam().entry + "\"");
    Await("waiting");
    Quit(main);
    EXPECT_EQ(program->Log().find("box shown"), std::string::npos) << program->Log();
    EXPECT_TRUE(KeyExists(UserPath("ldapuser1").c_str()));
    EXPECT_TRUE(KeyExists(UserPath("ldapuser2").c_str()));
}

INSTANTIATE_TEST_SUITE_P(Styles, DirectoryNames,
                         ::testing::Values(StyleCase{0, "ldapuser2"}, StyleCase{1, "Ldap User 2"},
                                           StyleCase{2, "ldapuser2 (Ldap User 2)"},
                                           StyleCase{3, "Ldap User 2 (ldapuser2)"}),
                         [](const auto& info) {
                             return "Style" + std::to_string(info.param.style);
                         });

TEST_F(Directory, DeletingADirectoryUserTakesItOutOfTheLocalGroup) {
    AddDirectoryZepUser("ldapuser1");
    AddDirectoryZepUser("ldapuser2");
    Start();
    std::string main = Await("dialog opened 102");
    Await("waiting");
    // OK, Cancel, Help, then the list, where typing a name selects its entry; then DEL.
    SelectInList(main, "ldapuser1");
    person.Press({"Tab", "Tab", "Return"});
    PressIn(Await("text=\"Are you sure you want to delete user ldapuser1?\""), {"Return"});
    Await("box answered 1");
    Quit(main);
    EXPECT_FALSE(KeyExists(UserPath("ldapuser1").c_str()));
    EXPECT_EQ(MembersOf("ZEP_USERS"), "ldapuser2");
}

TEST_F(Directory, TheDetailsOfADirectoryUserShowItsHomeAndOkKeepsIt) {
    AddDirectoryZepUser("ldapuser1");
    Start();
    std::string main = Await("dialog opened 102");
    Await("waiting");
    SelectInList(main, "ldapuser1");
    person.Press({"Tab", "Tab", "Tab", "Return"});
    std::string details = Await("dialog opened 129");
    PressIn(details, {"Return"});
    Await("dialog closed 129 result=1");
    Quit(main);
    EXPECT_EQ(ReadString(UserPath("ldapuser1").c_str(), "HOMEDIR"), "/home/ldap/ldapuser1");
}

TEST_F(Directory, AnAccountRemovedFromTheDirectoryIsOfferedForDeletion) {
    AddDirectoryZepUser("ldapuser1");
    AddDirectoryZepUser("ldapuser2");
    Control("delete-user", "ldapuser2");
    Start();
    std::string main = Await("dialog opened 102");
    std::string box = Await("box shown");
    EXPECT_NE(box.find("The user ldapuser2 has been deleted"), std::string::npos) << box;
    PressIn(box, {"Return"});
    Await("box answered 6");
    Quit(main);
    EXPECT_TRUE(KeyExists(UserPath("ldapuser1").c_str()));
    EXPECT_FALSE(KeyExists(UserPath("ldapuser2").c_str()));
}

// The directory out of reach, as each outage looks from here.
class DirectoryOutage : public Directory, public ::testing::WithParamInterface<const char*> {};

TEST_P(DirectoryOutage, TheCheckSaysItCannotReadAndOffersNoDeletion) {
    AddDirectoryZepUser("ldapuser1");
    AddDirectoryZepUser("ldapuser2");
    AddDirectoryZepUser("ldapuser3");
    Control(GetParam());
    const auto started = std::chrono::steady_clock::now();
    Start();
    std::string main = Await("dialog opened 102");
    std::string box = program->WaitForLine("box shown", 60000);
    ASSERT_FALSE(box.empty()) << program->Log();
    EXPECT_NE(box.find("An error occurred trying to read the user database."), std::string::npos)
        << box;
    const auto waited = std::chrono::steady_clock::now() - started;
    PressIn(box, {"Return"});
    Await("waiting");
    Quit(main);
    EXPECT_EQ(program->Log().find("has been deleted"), std::string::npos) << program->Log();
    EXPECT_EQ(program->Log().find("manually removed"), std::string::npos) << program->Log();
    for (const char* name : {"ldapuser1", "ldapuser2", "ldapuser3"})
        EXPECT_TRUE(KeyExists(UserPath(name).c_str())) << name;
    EXPECT_EQ(MembersOf("ZEP_USERS"), "ldapuser1,ldapuser2,ldapuser3");
    // One wait for the directory, not one per user: three users would take three.
    EXPECT_LT(std::chrono::duration_cast<std::chrono::seconds>(waited).count(), 25)
        << "the start paid the directory's timeout more than once";
}

INSTANTIATE_TEST_SUITE_P(Outages, DirectoryOutage,
                         ::testing::Values("stop-nslcd", "stop-slapd", "hang-slapd"),
                         [](const auto& info) {
                             std::string name = info.param;
                             name.erase(std::remove(name.begin(), name.end(), '-'), name.end());
                             return name;
                         });

TEST_F(Directory, AddByNameDuringAnOutageSaysTheAccountSystemDidNotAnswer) {
    ASSERT_TRUE(SetString(kSettingsPath, "AvoidUserList", "Y"));
    Control("stop-nslcd");
    Start();
    std::string main = Await("dialog opened 102");
    Await("waiting");
    PressIn(main, {"Tab", "Tab", "Tab", "Tab", "Return"});
    std::string byName = Await("dialog opened 144");
    ASSERT_TRUE(person.Focus(WindowOf(byName)));
    person.Type("ldapuser1");
    person.Press({"Return"});
    std::string box = Await("box shown");
    EXPECT_NE(box.find("The account system did not answer about ldapuser1"), std::string::npos)
        << box;
    EXPECT_EQ(box.find("does not exist"), std::string::npos) << box;
    PressIn(box, {"Return"});
    ASSERT_TRUE(person.WaitForFocus(WindowOf(byName)));
    person.Press({"Escape"});
    Await("dialog closed 144 result=2");
    Quit(main);
    EXPECT_FALSE(KeyExists(UserPath("ldapuser1").c_str()));
}
