// The directory out of reach behind nslcd, which answers every lookup with an error
// then: the program says it cannot read and offers nothing.
#include "DirectoryFixture.h"

using namespace regtest;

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
    Control("stop-nslcd");
    ExpectAddByNameToSayNoAnswer("ldapuser1");
}

TEST_F(Directory, AFirstStartDuringAnOutageMakesNoLocalGroupThatCouldHideTheDirectorys) {
    ASSERT_EQ(Tool({"groupdel", "ZEP_USERS"}), 0);
    Control("stop-nslcd");
    Start();
    std::string box = Await("box shown");
    EXPECT_NE(box.find("The account system did not answer about ZEP_USERS"), std::string::npos)
        << box;
    EXPECT_EQ(program->Log().find("must be created"), std::string::npos) << program->Log();
    PressIn(box, {"Return"});
    EXPECT_EQ(program->WaitForExit(), 0) << program->Log();
    EXPECT_EQ(MembersOf("ZEP_USERS"), "<no group>");
}

// nslcd keeps no answers of its own: what is heard of a name is the directory's word now.
TEST_F(Directory, AnAccountJustMadeInTheDirectoryIsFoundAtTheNextTry) {
    ASSERT_TRUE(SetString(kSettingsPath, "AvoidUserList", "Y"));
    Start();
    std::string main = Await("dialog opened 102");
    Await("waiting");
    std::string byName = AddByName(main, "newcomer");
    std::string box = Await("box shown");
    EXPECT_NE(box.find("User newcomer does not exist."), std::string::npos) << box;
    PressIn(box, {"Return"});
    ASSERT_TRUE(person.WaitForFocus(WindowOf(byName)));
    // Made in the directory while the person reads the message; OK again at once.
    Control("add-user", {"newcomer"});
    person.Press({"Return"});
    Await("dialog closed 144 result=1");
    Await("list 1003 added \"newcomer (New newcomer)\"");
    Quit(main);
    EXPECT_EQ(ReadString(UserPath("newcomer").c_str(), "HOMEDIR"), "/home/ldap/newcomer");
}
