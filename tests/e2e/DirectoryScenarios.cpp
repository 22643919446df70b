// What a person does on a host whose people come from a directory, the same with nslcd
// and with sssd.
#include "DirectoryFixture.h"

using namespace regtest;

// Neither a record nor a group entry exists beforehand, so both the home and the membership
// checked at the end come from the run itself.
TEST_F(Directory, ADirectoryAccountIsAddedByNameWithItsHomeAndFullName) {
    ASSERT_TRUE(SetString(kSettingsPath, "AvoidUserList", "Y"));
    Start();
    std::string main = Await("dialog opened 102");
    AddByName(main, "ldapuser1");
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

// GoogleTest finds this overload by the parameter's type; without it, a failure would print the
// raw bytes of the struct, pointer included.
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
    Await("waiting");
    // The closing quote belongs to the match: in style 0 an entry "ldapuser2 (Ldap User 2)" would
    // otherwise pass for "ldapuser2".
    EXPECT_NE(program->Log().find(std::string("list 1003 added \"") + GetParam().entry + "\""),
              std::string::npos)
        << program->Log();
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
                             // GoogleTest accepts only letters, digits and underscores here; style
                             // 2 gives Style2.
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
    // One Tab from the list would reach ADD; the second reaches DEL.
    person.Press({"Tab", "Tab", "Return"});
    // Waiting for the text with the name makes sure the right entry was selected before the
    // deletion is confirmed.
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
    // One Tab further than DEL, to the button that opens the details.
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
    // Comes after both users are in the group, because gpasswd looks an account up before adding
    // it, and before Start(), because the program's check must find it gone.
    Control("delete-user", {"ldapuser2"});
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

TEST_F(Directory, AZepGroupKeptInTheDirectoryIsUsedAsItIsAndItsMembersChangedOnlyThere) {
    // The fixture's SetUp made sure of a local group; it has to go so that the name is found only
    // in the directory.
    ASSERT_EQ(Tool({"groupdel", "ZEP_USERS"}), 0);
    Control("add-group", {"ZEP_USERS", "ldapuser1"});
    // Only the record is written: AddDirectoryZepUser would also run gpasswd, which changes the
    // local group file.
    AddRecordOf("ldapuser1");
    // Needed by the second run, where AddByName waits for dialog 144.
    ASSERT_TRUE(SetString(kSettingsPath, "AvoidUserList", "Y"));
    // No question about a group to make, ldapuser1 in order; then DEL.
    Start();
    std::string main = Await("dialog opened 102");
    Await("waiting");
    EXPECT_EQ(program->Log().find("box shown"), std::string::npos) << program->Log();
    SelectInList(main, "ldapuser1");
    person.Press({"Tab", "Tab", "Return"});
    PressIn(Await("text=\"Are you sure you want to delete user ldapuser1?\""), {"Return"});
    std::string box = Await("box shown");
    EXPECT_NE(box.find("whoever keeps the directory must remove ldapuser1 from the group there"),
              std::string::npos)
        << box;
    PressIn(box, {"Return"});
    // A second box follows; it must be answered before the main window can take Escape.
    PressIn(Await("box shown"), {"Return"});
    Quit(main);
    EXPECT_FALSE(KeyExists(UserPath("ldapuser1").c_str()));
    // Then ldapuser2, who is not in the directory's group, added by name.
    Start();
    // This is a new window of a new run, so the line from the first one no longer serves.
    main = Await("dialog opened 102");
    Await("waiting");
    AddByName(main, "ldapuser2");
    box = Await("box shown");
    EXPECT_NE(box.find("The group ZEP_USERS is kept in the directory, not on this computer, and "
                       "ldapuser2 is not a member of it:"),
              std::string::npos)
        << box;
    PressIn(box, {"Return"});
    // The search below starts at the first answer; the one expected box was shown before it, so
    // anything found from there on is a further box.
    Await("box answered");
    Quit(main);
    // The one message says all: nothing else failed.
    EXPECT_EQ(program->Log().find("box shown", program->Log().find("box answered")),
              std::string::npos)
        << program->Log();
    EXPECT_FALSE(KeyExists(UserPath("ldapuser2").c_str()));
    // MembersOf reads only /etc/group, while getent below asks the configured sources and so sees
    // the directory's group, still with ldapuser1 in it.
    EXPECT_EQ(MembersOf("ZEP_USERS"), "<no group>") << "no local group was made";
    std::string members;
    RunToEnd({"getent", "group", "ZEP_USERS"}, {kTools}, &members);
    EXPECT_NE(members.find(":ldapuser1"), std::string::npos) << members;
}
