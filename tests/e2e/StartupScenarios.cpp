#include <sys/stat.h>
#include <unistd.h>

#include <ostream>

#include "ChildProcess.h"
#include "EndToEnd.h"

using namespace regtest;

TEST_F(EndToEnd, AFreshMachinesThreeQuestionsAnsweredWithTheKeyboardLeadToAnEmptyList) {
    Start();
    std::string box = Await("box shown");
    EXPECT_NE(box.find("flags=0x2010 "), std::string::npos) << box;
    EXPECT_NE(box.find("text=\"Error code 2\""), std::string::npos) << box;
    PressIn(box, {"Return"});
    box = Await("box shown");
    EXPECT_NE(box.find("text=\"ZEP has not been configured on this machine.\\nWould you like to "
                       "do this now?\""),
              std::string::npos)
        << box;
    PressIn(box, {"Return"});
    box = Await("box shown");
    EXPECT_NE(box.find("text=\"The group ZEP_USERS must be created. Is this OK?\""),
              std::string::npos)
        << box;
    PressIn(box, {"Return"});
    std::string main = Await("dialog opened 102");
    EXPECT_NE(main.find("title=\"ZEP Administrator\""), std::string::npos);
    PressIn(main, {"Escape"});
    Await("dialog closed 102 result=2");
    EXPECT_EQ(program->WaitForExit(), 0);
    EXPECT_TRUE(KeyExists(kUsersPath));
    EXPECT_NE(root.Read("etc/group").find("\nZEP_USERS:"), std::string::npos);
    HKEY users = nullptr;
    ASSERT_EQ(RegOpenKeyExA(HKEY_LOCAL_MACHINE, kUsersPath, 0, KEY_READ, &users), ERROR_SUCCESS);
    char name[256];
    DWORD length = sizeof(name);
    EXPECT_EQ(RegEnumKeyExA(users, 0, name, &length, nullptr, nullptr, nullptr, nullptr),
              ERROR_NO_MORE_ITEMS)
        << "no user yet";
    RegCloseKey(users);
}

TEST_F(EndToEnd, CancelOnTheConfigurationQuestionEndsWithNothingCreated) {
    const std::string groupBefore = root.Read("etc/group");
    Start();
    PressIn(Await("text=\"Error code 2\""), {"Return"});
    PressIn(Await("ZEP has not been configured"), {"Escape"});
    Await("box answered 2");
    EXPECT_EQ(program->WaitForExit(), 0);
    EXPECT_EQ(program->Log().find("dialog opened"), std::string::npos) << "no main window";
    EXPECT_FALSE(KeyExists("Software\\Quillmar"));
    EXPECT_EQ(root.Read("etc/group"), groupBefore);
}

TEST_F(EndToEnd, ARootOfAnotherUsersMakingSparesThemNoCheck) {
    // The account root says "no account system here", which would skip the
    // administrator check; the program is started by the user nobody.
    root.Write("etc/vrnksec.conf", "platform=95\n");
    // As if nobody had made it: nobody can read it.
    chmod(root.Dir().c_str(), 0755);
    Configure();
    StartAsNobody();
    // The database is the administrator's: nobody may not read it.
    PressIn(Await("text=\"Error code 5\""), {"Return"});
    std::string refusal = Await("Only Administrators have the necessary rights");
    PressIn(refusal, {"Return"});
    EXPECT_EQ(program->WaitForExit(), 0);
    EXPECT_EQ(program->Log().find("dialog opened 102"), std::string::npos) << program->Log();
}

struct NoDisplayCase {
    const char* label;
    std::vector<std::string> environment;
    const char* reason;
};

void PrintTo(const NoDisplayCase& c, std::ostream* os) {
    *os << c.label;
}

class WithoutADisplay : public ::testing::TestWithParam<NoDisplayCase> {};

TEST_P(WithoutADisplay, TheProgramSaysWhatToSetAndEndsWithOne) {
    int errors[2];
    ASSERT_EQ(pipe(errors), 0);
    std::vector<std::string> environment = GetParam().environment;
    environment.push_back("PATH=/usr/bin:/bin");
    ChildProcess program({ZEPADMIN_PATH}, environment, -1, errors[1]);
    close(errors[1]);
    std::string said;
    char buffer[1024];
    for (ssize_t n; (n = read(errors[0], buffer, sizeof(buffer))) > 0;) said.append(buffer, n);
    close(errors[0]);
    EXPECT_EQ(program.Wait(8000), 1) << said;
    EXPECT_NE(said.find(GetParam().reason), std::string::npos) << said;
    EXPECT_NE(said.find("set DISPLAY"), std::string::npos) << said;
}

INSTANTIATE_TEST_SUITE_P(Cases, WithoutADisplay,
                         ::testing::Values(NoDisplayCase{"Unset", {}, "DISPLAY is not set"},
                                           NoDisplayCase{"NothingThere",
                                                         {"DISPLAY=:97"},
                                                         "nothing answers on DISPLAY=:97"}),
                         [](const auto& info) { return info.param.label; });
