/*
 * Runs the program from its start and checks what it says and leaves behind: on a machine without
 * ZEP, for a user who is no administrator, without a display, and with a bus address it must
 * refuse. Most tests follow its log: Await returns the line about a box or dialog, and PressIn
 * takes that line to send keys to the right window. The hive, the account root and the display are
 * prepared before the start. Exit status, log and stored state are compared once the program has
 * ended.
 */
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <ostream>

#include "ChildProcess.h"
#include "EndToEnd.h"

using namespace regtest;

TEST_F(EndToEnd, AFreshMachinesThreeQuestionsAnsweredWithTheKeyboardLeadToAnEmptyList) {
    Start();
    std::string box = Await("box shown");
    // The space after the number is part of the search, so that a longer number beginning with the
    // same digits does not match.
    EXPECT_NE(box.find("flags=0x2010 "), std::string::npos) << box;
    EXPECT_NE(box.find("text=\"Error code 2\""), std::string::npos) << box;
    PressIn(box, {"Return"});
    box = Await("box shown");
    // The log writes a line break in a text as a backslash and an n, hence the doubled backslash
    // here.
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
    // Escape closes the main window with result 2, yet the program's exit status is 0: leaving
    // this way is no error.
    Await("dialog closed 102 result=2");
    EXPECT_EQ(program->WaitForExit(), 0);
    EXPECT_TRUE(KeyExists(kUsersPath));
    // The leading line break ties the name to the start of a line, so a group whose name merely
    // ends in ZEP_USERS is not taken for it.
    EXPECT_NE(root.Read("etc/group").find("\nZEP_USERS:"), std::string::npos);
    HKEY users = nullptr;
    ASSERT_EQ(RegOpenKeyExA(HKEY_LOCAL_MACHINE, kUsersPath, 0, KEY_READ, &users), ERROR_SUCCESS);
    char name[256];
    DWORD length = sizeof(name);
    // Index 0 asks for the first subkey; ERROR_NO_MORE_ITEMS for it means that the key exists and
    // is empty.
    EXPECT_EQ(RegEnumKeyExA(users, 0, name, &length, nullptr, nullptr, nullptr, nullptr),
              ERROR_NO_MORE_ITEMS)
        << "no user yet";
    RegCloseKey(users);
}

TEST_F(EndToEnd, CancelOnTheConfigurationQuestionEndsWithNothingCreated) {
    // Kept from before the start, so that a change made ahead of the question would show as well
    // as one made after it.
    const std::string groupBefore = root.Read("etc/group");
    Start();
    PressIn(Await("text=\"Error code 2\""), {"Return"});
    PressIn(Await("ZEP has not been configured"), {"Escape"});
    Await("box answered 2");
    EXPECT_EQ(program->WaitForExit(), 0);
    EXPECT_EQ(program->Log().find("dialog opened"), std::string::npos) << "no main window";
    // The topmost key is looked for, not the USERS key: a path created only in part would be found
    // too.
    EXPECT_FALSE(KeyExists("Software\\Quillmar"));
    EXPECT_EQ(root.Read("etc/group"), groupBefore);
}

TEST_F(EndToEnd, ARootOfAnotherUsersMakingSparesThemNoCheck) {
    // The account root says "no account system here", which would skip the
    // administrator check; the program is started by the user nobody.
    root.Write("etc/vrnksec.conf", "platform=95\n");
    // As if nobody had made it: nobody can read it.
    chmod(root.Dir().c_str(), 0755);
    // With ZEP configured, the refusal below cannot come from missing keys or a missing group.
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
    // Names the case in the test's name, so it has to be unique and made of letters, digits or
    // underscores.
    const char* label;
    std::vector<std::string> environment;
    const char* reason;
};

// GoogleTest finds this by the argument's type and prints the label instead of the bytes of the
// struct.
void PrintTo(const NoDisplayCase& c, std::ostream* os) {
    *os << c.label;
}

class WithoutADisplay : public ::testing::TestWithParam<NoDisplayCase> {};

TEST_P(WithoutADisplay, TheProgramSaysWhatToSetAndEndsWithOne) {
    int errors[2];
    ASSERT_EQ(pipe(errors), 0);
    std::vector<std::string> environment = GetParam().environment;
    // Added to each case's own variables. The case Unset has none, so no DISPLAY is given there.
    environment.push_back("PATH=/usr/bin:/bin");
    ChildProcess program({ZEPADMIN_PATH}, environment, -1, errors[1]);
    // The test's copy of the write end has to go before reading: while it is open, read would wait
    // for more instead of reporting the end.
    close(errors[1]);
    std::string said;
    char buffer[1024];
    // Read to the end before waiting for the exit, so the program cannot get stuck writing to a
    // full pipe that nobody empties.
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

// Any program on the display may write the root window: an accessibility bus address
// found there is taken only when it is a socket of the person who started the program,
// never another kind of address, which could run a program or reach another host.
struct BusAddressCase {
    const char* label;
    std::string address;  // @DIR@: a folder of the test's
    std::string refusal;
};

void PrintTo(const BusAddressCase& c, std::ostream* os) {
    *os << c.label;
}

class HostileBusAddress : public EndToEnd, public ::testing::WithParamInterface<BusAddressCase> {};

TEST_P(HostileBusAddress, IsRefusedAndRunsNothing) {
    Configure();
    const std::string dir = hive.Dir();
    // A socket of another user's.
    const int fd = socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    const std::string socketPath = dir + "/bus";
    // One byte less than the array is copied; the last one keeps the zero from the initialisation
    // and ends the path.
    std::strncpy(address.sun_path, socketPath.c_str(), sizeof(address.sun_path) - 1);
    ASSERT_EQ(bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof(address)), 0);
    // Closing the descriptor leaves the socket's file in place, and its type and owner are what
    // this test needs. Giving it to another user takes root's rights.
    close(fd);
    ASSERT_EQ(chown(socketPath.c_str(), 65534, 65534), 0);
    std::string value = GetParam().address;
    // Each turn replaces one placeholder: with the folder /tmp/t, unix:path=@DIR@/bus becomes
    // unix:path=/tmp/t/bus. Values without a placeholder pass unchanged.
    for (size_t at; (at = value.find("@DIR@")) != std::string::npos;) value.replace(at, 5, dir);
    // The property is set before Start, so the program finds it on the root window as it comes up.
    ASSERT_EQ(RunToEnd({"xprop", "-display", display.Name(), "-root", "-f", "AT_SPI_BUS", "8s",
                        "-set", "AT_SPI_BUS", value},
                       {"PATH=/usr/bin:/bin"}),
              0);
    Start();
    const std::string refused = Await("accessibility bus on the root window refused: ");
    EXPECT_NE(refused.find(GetParam().refusal), std::string::npos) << refused;
    // A refused address does not stop the program: the main window still opens and the exit status
    // is 0.
    PressIn(Await("dialog opened 102"), {"Escape"});
    EXPECT_EQ(program->WaitForExit(), 0);
    // The case RunsAProgram would have touch create this file, so its absence shows that the
    // address was not carried out.
    EXPECT_FALSE(std::filesystem::exists(dir + "/ran")) << "the address ran a program";
}

// Each refusal is a part of the message, not the whole. In EscapedPath, %75 stands for the letter
// u, so the path would decode to the existing socket bus; it is refused for its form, before the
// question of whose socket it is.
INSTANTIATE_TEST_SUITE_P(
    Cases, HostileBusAddress,
    ::testing::Values(
        BusAddressCase{"RunsAProgram", "unixexec:path=/usr/bin/touch,argv0=touch,argv1=@DIR@/ran",
                       "not a local socket address"},
        BusAddressCase{"AnotherHost", "tcp:host=192.0.2.1,port=4000", "not a local socket"},
        BusAddressCase{"EscapedPath", "unix:path=@DIR@/b%75s", "not a local socket"},
        BusAddressCase{"NoSocket", "unix:path=@DIR@/missing", "no socket at"},
        BusAddressCase{"AnotherUsersSocket", "unix:path=@DIR@/bus", "belongs to another user"}),
    [](const auto& info) { return info.param.label; });
