#pragma once
// The program on a host whose people come from a directory: a real slapd with nslcd or
// sssd, enumeration off, set up by tests/directory/with-directory in a mount namespace
// of its own, with its own /etc. Outside that, these scenarios skip.
#include <sys/stat.h>

#include <algorithm>
#include <chrono>
#include <fstream>
#include <initializer_list>
#include <sstream>

#include "ChildProcess.h"
#include "EndToEnd.h"

inline constexpr const char* kTools = "PATH=/usr/sbin:/usr/bin:/sbin:/bin";

// True when /etc is a mount of its own, as with-directory makes it: only then may a
// scenario write the account files.
inline bool EtcIsPrivate() {
    std::ifstream mounts("/proc/self/mountinfo");
    for (std::string line; std::getline(mounts, line);) {
        std::istringstream fields(line);
        std::string id, parent, device, root, point;
        fields >> id >> parent >> device >> root >> point;
        if (point == "/etc") return true;
    }
    return false;
}

inline std::string ReadFile(const std::string& path) {
    std::ifstream in(path);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// The members of a group as its line in /etc/group lists them.
inline std::string MembersOf(const std::string& group) {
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
        ASSERT_TRUE(regtest::SetString(kEnvironmentPath, "ZEPNTREGPASSWORD", "N"));
        ASSERT_TRUE(regtest::CreateKey(kUsersPath));
    }
    void TearDown() override {
        EndToEnd::TearDown();
        // A next scenario in the same run meets the directory as it started.
        if (!control_.empty())
            for (const char* verb : {"start-nslcd", "resume-slapd", "start-slapd"})
                RunToEnd({control_, verb}, {kTools}, nullptr, 30000);
    }

    static int Tool(const std::vector<std::string>& argv) { return RunToEnd(argv, {kTools}); }
    void Control(const std::string& verb, std::initializer_list<std::string> arguments = {}) {
        std::vector<std::string> argv = {control_, verb};
        argv.insert(argv.end(), arguments);
        ASSERT_EQ(RunToEnd(argv, {kTools}, nullptr, 30000), 0) << verb;
    }
    // A ZEP user whose account lives in the directory: its record, and its name in the
    // local group, where gpasswd puts it after looking the account up.
    void AddDirectoryZepUser(const std::string& name) {
        AddRecordOf(name);
        ASSERT_EQ(Tool({"gpasswd", "--add=" + name, "--", "ZEP_USERS"}), 0);
    }
    // The same, with the name written on the group's line by hand: nothing looks the
    // account up, so sssd has no entry of it cached.
    void AddUncachedDirectoryZepUser(const std::string& name) {
        AddRecordOf(name);
        std::string groups = ReadFile("/etc/group");
        size_t at = groups.find("\nZEP_USERS:");
        ASSERT_NE(at, std::string::npos);
        size_t end = groups.find('\n', at + 1);
        groups.insert(end, (groups[end - 1] == ':' ? "" : ",") + name);
        std::ofstream("/etc/group", std::ios::trunc) << groups;
    }
    void AddRecordOf(const std::string& name) {
        const std::string key = UserPath(name);
        ASSERT_TRUE(regtest::CreateKey((key + "\\Environment").c_str()));
        ASSERT_TRUE(regtest::SetString(key.c_str(), "HOMEDIR", "/home/ldap/" + name));
    }
    // OK, Cancel, Help, then the main list, where typing a name selects its entry.
    void SelectInList(const std::string& main, const std::string& name) {
        PressIn(main, {"Tab", "Tab", "Tab"});
        person.Type(name);
    }
    // Add by name from the main window: the name typed and OK pressed. The dialog's line.
    std::string AddByName(const std::string& main, const std::string& name) {
        PressIn(main, {"Tab", "Tab", "Tab", "Tab", "Return"});
        std::string byName = Await("dialog opened 144");
        EXPECT_TRUE(person.Focus(WindowOf(byName)));
        person.Type(name);
        person.Press({"Return"});
        return byName;
    }
    // With adding by name on, the program started and a name added that the account
    // system cannot answer for: the person is told so, not that it does not exist, and
    // nothing is stored.
    void ExpectAddByNameToSayNoAnswer(const std::string& name) {
        ASSERT_TRUE(regtest::SetString(kSettingsPath, "AvoidUserList", "Y"));
        Start();
        std::string main = Await("dialog opened 102");
        Await("waiting");
        std::string byName = AddByName(main, name);
        std::string box = Await("box shown");
        EXPECT_NE(box.find("The account system did not answer about " + name), std::string::npos)
            << box;
        EXPECT_EQ(box.find("does not exist"), std::string::npos) << box;
        PressIn(box, {"Return"});
        ASSERT_TRUE(person.WaitForFocus(WindowOf(byName)));
        person.Press({"Escape"});
        Await("dialog closed 144 result=2");
        Quit(main);
        EXPECT_FALSE(regtest::KeyExists(UserPath(name).c_str()));
    }
    // Starts the program; its check says once that it cannot read, and offers nothing.
    void StartAndExpectNoAnswer() {
        Start();
        std::string main = Await("dialog opened 102");
        std::string box = program->WaitForLine("box shown", 60000);
        ASSERT_FALSE(box.empty()) << program->Log();
        EXPECT_NE(box.find("An error occurred trying to read the user database."),
                  std::string::npos)
            << box;
        PressIn(box, {"Return"});
        Await("waiting");
        Quit(main);
        EXPECT_EQ(program->Log().find("has been deleted"), std::string::npos) << program->Log();
        EXPECT_EQ(program->Log().find("manually removed"), std::string::npos) << program->Log();
    }
    void Quit(const std::string& main) {
        PressIn(main, {"Escape"});
        Await("dialog closed 102");
        EXPECT_EQ(program->WaitForExit(), 0) << program->Log();
    }

    std::string control_;
};
