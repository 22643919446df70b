#include "EndToEnd.h"

using namespace regtest;

TEST_F(EndToEnd, AUsersHomeRightsVariableAndTemplateAreEditedWithTheKeyboard) {
    Configure();
    AddZepUser("jdoe", 1002, "John Doe");
    AddZepUser("kim", 1003, "Kim Lee");
    Start();
    std::string main = Await("dialog opened 102");
    // To the list, pick kim, then past ADD and DEL to EDIT.
    PressIn(main, {"Tab", "Tab", "Tab", "k", "Tab", "Tab", "Tab", "Return"});
    std::string details = Await("dialog opened 129");
    EXPECT_NE(details.find("title=\"ZEP user details for: kim\""), std::string::npos) << details;
    // OK, Cancel, Help, then the home directory and the rights.
    PressIn(details, {"Tab", "Tab", "Tab", "ctrl+a"});
    person.Type("/srv/kim");
    person.Press({"Tab", "space"});
    // Same as, the variables (the template list is off), then ADD.
    person.Press({"Tab", "Tab", "Tab", "Return"});
    std::string variable = Await("dialog opened 131");
    EXPECT_NE(variable.find("title=\"Add an environment variable\""), std::string::npos);
    ASSERT_TRUE(person.Focus(WindowOf(variable)));
    person.Type("EDITOR");
    person.Press({"Tab"});
    person.Type("vi");
    person.Press({"Return"});
    Await("dialog closed 131 result=1");
    Await("list 1007 added \"EDITOR=vi\"");
    // Back on ADD: up to Same as, check it, and take the first template offered.
    ASSERT_TRUE(person.WaitForFocus(WindowOf(details)));
    person.Press({"shift+Tab", "shift+Tab", "space", "Tab", "Down", "Return"});
    Await("dialog closed 129 result=1");
    PressIn(main, {"Escape"});
    EXPECT_EQ(program->WaitForExit(), 0);
    EXPECT_EQ(ReadString(UserPath("kim").c_str(), "HOMEDIR"), "/srv/kim");
    EXPECT_EQ(ReadString(UserPath("kim").c_str(), "ADMINKEY"), "");
    EXPECT_EQ(ReadString(UserPath("kim").c_str(), "ENVSAMEAS"), "jdoe");
    EXPECT_EQ(ReadString((UserPath("kim") + "\\Environment").c_str(), "EDITOR"), "vi");
}

TEST_F(EndToEnd, TheNameDisplayChosenInOptionsShowsInTheListAtOnce) {
    Configure();
    AddZepUser("jdoe", 1002, "John Doe");
    Start();
    std::string main = Await("dialog opened 102");
    Await("waiting");  // the check is done
    PressIn(main, {"alt+o"});
    std::string options = Await("dialog opened 139");
    EXPECT_NE(options.find("title=\"ZEP Administrator Options\""), std::string::npos);
    // OK, Cancel, then the style: one further down is "Full Name(User Name)".
    PressIn(options, {"Tab", "Tab", "Down", "Return"});
    Await("dialog closed 139 result=1");
    Await("list 1003 emptied");
    Await("list 1003 added \"John Doe (jdoe)\"");
    PressIn(main, {"Escape"});
    EXPECT_EQ(program->WaitForExit(), 0);
    DWORD style = 0;
    EXPECT_EQ(ReadRaw(kSettingsPath, "NameDisplay", &style), std::string("\3\0\0\0", 4));
}

TEST_F(EndToEnd, AChangedDomainIsConfirmedAndStored) {
    Configure();
    Start();
    std::string main = Await("dialog opened 102");
    PressIn(main, {"alt+o"});
    std::string options = Await("dialog opened 139");
    // OK, Cancel, the style, then the domain.
    PressIn(options, {"Tab", "Tab", "Tab"});
    person.Type("corp");
    person.Press({"Return"});
    std::string question = Await("box shown");
    EXPECT_NE(question.find("You have changed the authentification domain."), std::string::npos);
    PressIn(question, {"Return"});
    std::string restart = Await("box shown");
    EXPECT_NE(restart.find("You must stop and restart the ZEP service"), std::string::npos);
    PressIn(restart, {"Return"});
    Await("dialog closed 139 result=1");
    PressIn(main, {"Escape"});
    EXPECT_EQ(program->WaitForExit(), 0);
    EXPECT_EQ(ReadString(kSettingsPath, "Domain"), "corp");
    EXPECT_EQ(ReadString(kSettingsPath, "AvoidUserList"), "N");
}
