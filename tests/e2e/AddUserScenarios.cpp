/*
 * Adds ZEP users the way a person would, through the windows, and then checks the records, the
 * group line and the account files left behind. A scenario prepares its settings first, because
 * they decide which dialog ADD opens, and then starts the program. It waits for a log line before
 * working in a window, and that line also tells the helpers which window is meant. The stored
 * results are read after the program has exited.
 */
#include <sys/stat.h>

#include <filesystem>

#include "EndToEnd.h"

using namespace regtest;

namespace {
// Templates in dialog units: the add-by-name dialog.
constexpr int kByNameCx = 157, kByNameCy = 90;
}  // namespace

TEST_F(EndToEnd, AnAccountIsPickedFromTheListAndBecomesAZepUser) {
    Configure();
    AddAccount("kim", 1002, "Kim Lee");
    AddAccount("ann", 1003, "Ann Lee");
    Start();
    std::string main = Await("dialog opened 102");
    // OK, Cancel, Help, the list, then ADD.
    PressIn(main, {"Tab", "Tab", "Tab", "Tab", "Return"});
    std::string pick = Await("dialog opened 130");
    // OK, Cancel, then the list; a letter picks the entry.
    PressIn(pick, {"Tab", "Tab", "k", "Return"});
    Await("dialog closed 130 result=1");
    PressIn(main, {"Escape"});
    Await("dialog closed 102");
    EXPECT_EQ(program->WaitForExit(), 0);
    EXPECT_EQ(ReadString(UserPath("kim").c_str(), "HOMEDIR"), "/home/kim");
    EXPECT_FALSE(KeyExists(UserPath("ann").c_str()));
    // The newline straight after kim makes this a check of the whole member list: a line ending in
    // "kim,ann" would not match.
    EXPECT_NE(root.Read("etc/group").find("ZEP_USERS:x:1999:kim\n"), std::string::npos)
        << root.Read("etc/group");
}

TEST_F(EndToEnd, ATypedAccountNameBecomesAZepUser) {
    Configure();
    // With this setting the same key presses on ADD lead to dialog 144, where a name is typed,
    // instead of the list in dialog 130.
    ASSERT_TRUE(SetString(kSettingsPath, "AvoidUserList", "Y"));
    AddAccount("kim", 1002, "Kim Lee");
    Start();
    std::string main = Await("dialog opened 102");
    PressIn(main, {"Tab", "Tab", "Tab", "Tab", "Return"});
    std::string byName = Await("dialog opened 144");
    ASSERT_TRUE(person.Focus(WindowOf(byName)));
    person.Type("nobody");
    person.Press({"Return"});
    std::string box = Await("box shown");
    EXPECT_NE(box.find("text=\"User nobody does not exist.\""), std::string::npos) << box;
    PressIn(box, {"Return"});
    ASSERT_TRUE(person.WaitForFocus(WindowOf(byName)));
    // Selects the rejected "nobody" so that "kim" replaces it instead of being joined to it.
    person.Press({"ctrl+a"});
    person.Type("kim");
    person.Press({"Return"});
    Await("dialog closed 144 result=1");
    PressIn(main, {"Escape"});
    EXPECT_EQ(program->WaitForExit(), 0);
    EXPECT_EQ(ReadString(UserPath("kim").c_str(), "HOMEDIR"), "/home/kim");
    EXPECT_NE(root.Read("etc/group").find("ZEP_USERS:x:1999:kim\n"), std::string::npos);
}

TEST_F(EndToEnd, ANewAccountIsCreatedWithItsHomeAndAddedByName) {
    Configure();
    ASSERT_TRUE(SetString(kSettingsPath, "AvoidUserList", "Y"));
    const std::string homes = root.Dir() + "/home";
    // Only the parent is made here. The missing kim directory below it is what brings up the
    // question that is answered further down.
    std::filesystem::create_directory(homes);
    const std::string home = homes + "/kim";
    Start();
    std::string main = Await("dialog opened 102");
    PressIn(main, {"Tab", "Tab", "Tab", "Tab", "Return"});
    std::string byName = Await("dialog opened 144");
    PressIn(byName, {"alt+n"});
    std::string account = Await("dialog opened 137");
    EXPECT_NE(account.find("title=\"Add a new user to the system\""), std::string::npos);
    ASSERT_TRUE(person.Focus(WindowOf(account)));
    // The name box has the focus; Tab goes through the boxes in their order.
    person.Type("kim");
    person.Press({"Tab"});
    person.Type("Kim Lee");
    person.Press({"Tab"});
    person.Type("Sales");
    person.Press({"Tab"});
    person.Type("Pa55word");
    person.Press({"Tab"});
    person.Type("Pa55word");
    person.Press({"Tab"});
    person.Type(home);
    person.Press({"Return"});
    std::string question = Await("box shown");
    EXPECT_NE(question.find("The user's directory does not exist"), std::string::npos);
    PressIn(question, {"Return"});
    Await("dialog closed 137 result=1");
    // The new name is in the box: the person clicks into it and confirms.
    ASSERT_TRUE(person.WaitForFocus(WindowOf(byName)));
    ClickUnits(byName, kByNameCx, kByNameCy, 40, 31);
    person.Press({"Return"});
    Await("dialog closed 144 result=1");
    PressIn(main, {"Escape"});
    EXPECT_EQ(program->WaitForExit(), 0);
    const std::string passwd = root.Read("etc/passwd");
    EXPECT_NE(passwd.find("kim:x:"), std::string::npos) << passwd;
    // Four commas come before Sales, so the description lands in the fifth part of the comment
    // field, and the four before it, the full name among them, stay empty.
    EXPECT_NE(passwd.find(":,,,,Sales:" + home + ":"), std::string::npos) << passwd;
    EXPECT_EQ(passwd.find("Kim Lee"), std::string::npos) << "the full name is not passed";
    // $6$ is the crypt prefix for SHA-512, so the password is stored as a hash; the next check
    // makes sure the typed text is not there as well.
    EXPECT_NE(root.Read("etc/shadow").find("kim:$6$"), std::string::npos);
    EXPECT_EQ(root.Read("etc/shadow").find("Pa55word"), std::string::npos);
    struct stat st {};
    ASSERT_EQ(stat(home.c_str(), &st), 0);
    EXPECT_TRUE(S_ISDIR(st.st_mode));
    EXPECT_NE(st.st_uid, 0u) << "handed to the new account";
    EXPECT_EQ(ReadString(UserPath("kim").c_str(), "HOMEDIR"), home);
    EXPECT_NE(root.Read("etc/group").find("ZEP_USERS:x:1999:kim\n"), std::string::npos);
}

// In this mode ADD goes straight to dialog 137, and the entry becomes a registry record without a
// system account.
TEST_F(EndToEnd, InRegistryPasswordModeAddStoresWhatWasTyped) {
    Configure();
    ASSERT_TRUE(SetString(kEnvironmentPath, "ZEPNTREGPASSWORD", "Y"));
    const std::string passwdBefore = root.Read("etc/passwd");
    Start();
    std::string main = Await("dialog opened 102");
    PressIn(main, {"Tab", "Tab", "Tab", "Tab", "Return"});
    std::string account = Await("dialog opened 137");
    ASSERT_TRUE(person.Focus(WindowOf(account)));
    // The two trailing blanks must not reach the key: the record is read back below under plain
    // "kim".
    person.Type("kim  ");
    person.Press({"Tab"});
    person.Type("Kim Lee");
    person.Press({"Tab"});
    person.Type("Sales");
    person.Press({"Tab"});
    person.Type("secret");
    person.Press({"Tab"});
    person.Type("secret");
    person.Press({"Tab"});
    person.Type(root.Dir());
    person.Press({"Return"});
    Await("dialog closed 137 result=1");
    PressIn(main, {"Escape"});
    EXPECT_EQ(program->WaitForExit(), 0);
    EXPECT_EQ(ReadString(UserPath("kim").c_str(), "FULLNAME"), "Kim Lee");
    EXPECT_EQ(ReadString(UserPath("kim").c_str(), "DESCRIPTION"), "Sales");
    EXPECT_EQ(ReadString(UserPath("kim").c_str(), "HOMEDIR"), root.Dir());
    // Only the form is checked: 32 characters for a password of six, with the typed text not
    // visible in them.
    const std::string scrambled = ReadString(UserPath("kim").c_str(), "VRNKPW");
    EXPECT_EQ(scrambled.size(), 32u);
    EXPECT_EQ(scrambled.find("secret"), std::string::npos);
    EXPECT_EQ(root.Read("etc/passwd"), passwdBefore) << "no account in this mode";
}
