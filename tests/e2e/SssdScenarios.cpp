// sssd answers from its cache while its domain is offline, and says "no such account"
// for every name it has not cached: the program believes that only once sssd says it
// is online, and offers no record for deletion before.
#include "DirectoryFixture.h"

using namespace regtest;

namespace {

// Adds to Directory the condition that sssd answers the lookups. What sssd knows or not is set up
// in each test by whether a user is added as cached or uncached, and by the order of the Control
// calls.
class Sssd : public Directory {
protected:
    void SetUp() override {
        Directory::SetUp();
        // A skip or a fatal failure in Directory::SetUp returns from that function alone, so both
        // are looked for before going on.
        if (IsSkipped() || HasFatalFailure()) return;
        const char* daemon = std::getenv("ZEP_DIRECTORY_NSS");
        if (!daemon || std::string(daemon) != "sssd") GTEST_SKIP() << "runs with sssd only";
    }
    void ExpectRecords(std::initializer_list<const char*> names) {
        // EXPECT rather than ASSERT, so that one missing record does not hide the state of the
        // others.
        for (const char* name : names) EXPECT_TRUE(KeyExists(UserPath(name).c_str())) << name;
    }
};

}  // namespace

TEST_F(Sssd, OfflineTheUsersItHasCachedAreInOrderAndNothingIsSaid) {
    AddDirectoryZepUser("ldapuser1");
    AddDirectoryZepUser("ldapuser2");
    Control("offline");
    Start();
    std::string main = Await("dialog opened 102");
    Await("waiting");
    EXPECT_NE(program->Log().find("list 1003 added \"ldapuser2 (Ldap User 2)\""), std::string::npos)
        << program->Log();
    Quit(main);
    // Looked for after Quit, so a box shown late in the run counts as well.
    EXPECT_EQ(program->Log().find("box shown"), std::string::npos) << program->Log();
    ExpectRecords({"ldapuser1", "ldapuser2"});
}

TEST_F(Sssd, OfflineAUserItHasNotCachedIsNoAnswerNotAbsence) {
    AddDirectoryZepUser("ldapuser1");
    // One name without an answer is enough: ldapuser1 being cached does not make the start go on
    // as usual.
    AddUncachedDirectoryZepUser("ldapuser3");
    Control("offline");
    StartAndExpectNoAnswer();
    ExpectRecords({"ldapuser1", "ldapuser3"});
}

TEST_F(Sssd, OfflineWithItsCacheRemovedNoUserIsOffered) {
    AddDirectoryZepUser("ldapuser1");
    AddDirectoryZepUser("ldapuser2");
    AddDirectoryZepUser("ldapuser3");
    Control("forget");
    Control("offline");
    StartAndExpectNoAnswer();
    ExpectRecords({"ldapuser1", "ldapuser2", "ldapuser3"});
    EXPECT_EQ(MembersOf("ZEP_USERS"), "ldapuser1,ldapuser2,ldapuser3");
}

TEST_F(Sssd, StoppedItIsNoAnswer) {
    AddDirectoryZepUser("ldapuser1");
    AddDirectoryZepUser("ldapuser2");
    Control("stop-sssd");
    StartAndExpectNoAnswer();
    ExpectRecords({"ldapuser1", "ldapuser2"});
}

TEST_F(Sssd, StillOfflineOnceTheServerIsBackNothingIsOfferedAndOnlineTheDeletedPersonIs) {
    AddDirectoryZepUser("ldapuser1");
    AddDirectoryZepUser("ldapuser2");
    // Deleted before sssd goes offline. The server then runs again while sssd stays offline, so
    // the first start must go by sssd's state and not by the server's.
    Control("delete-user", {"ldapuser2"});
    Control("offline");
    Control("start-slapd-quietly");
    StartAndExpectNoAnswer();
    ExpectRecords({"ldapuser1", "ldapuser2"});
    Control("online");
    Start();
    std::string main = Await("dialog opened 102");
    std::string box = Await("box shown");
    EXPECT_NE(box.find("The user ldapuser2 has been deleted"), std::string::npos) << box;
    PressIn(box, {"Return"});
    // Return takes the default answer, logged as 6, and that answer deletes the record of
    // ldapuser2.
    Await("box answered 6");
    Quit(main);
    EXPECT_EQ(program->Log().find("ldapuser1 has been deleted"), std::string::npos);
    ExpectRecords({"ldapuser1"});
    EXPECT_FALSE(KeyExists(UserPath("ldapuser2").c_str()));
}

TEST_F(Sssd, AddByNameOfAnUncachedUserOfflineSaysTheAccountSystemDidNotAnswer) {
    Control("offline");
    ExpectAddByNameToSayNoAnswer("ldapuser3");
}
