/*
 * Runs CheckUserConsistency over user records whose accounts or group membership have been made to
 * disagree with them. Each test sets up records, accounts and groups, queues the answers to the
 * expected message boxes in the order they will appear, and then makes the call. It checks the
 * boxes shown, the record keys that remain and, where the walk must stop early, which accounts
 * were looked up. Expected boxes are written as the text, a bar and the numeric flags.
 */
#include <gtest/gtest.h>

#include "AppFixture.h"
#include "RegistryFaults.h"
#include "store/ConsistencyCheck.h"
#include "store/UserRecords.h"

using namespace regtest;

namespace {

std::string Gone(const std::string& user) {
    return "The user " + user +
           " has been deleted as a Windows NT user. \nDo you also wish to remove this user's "
           "details from the ZEP database?|" +
           std::to_string(MB_YESNO | MB_ICONEXCLAMATION);
}

std::string LeftGroup(const std::string& user) {
    return "The user " + user +
           " has been manually removed from the ZEP user group. Do you want to delete this "
           "user's details from the ZEP database?|" +
           std::to_string(MB_YESNO | MB_ICONEXCLAMATION);
}

class Consistency : public AppFixture {
protected:
    // The faults live in one object that outlasts the test, so they are reset here, and before the
    // base class cleans up, so that its own work meets no injected failure.
    void TearDown() override {
        RegistryFaults::Get() = RegistryFaults();
        AppFixture::TearDown();
    }
    // Account, group membership and record together: the state that raises no question. The tests
    // get their mismatches by leaving one of these out.
    void Member(const std::string& user) {
        fake.AddUser(user);
        fake.AddToGroup(user, "ZEP_USERS");
        AddRecord(user);
    }
};

}  // namespace

// The record "gone" has no account and would raise a question in a normal walk, so the absence of
// boxes shows that the check returned early in both cases.
TEST_F(Consistency, DoesNothingInRegistryModeOrWithoutUsersKey) {
    AddRecord("gone");
    UseRegistryMode(true);
    EXPECT_EQ(CheckUserConsistency(), 1);
    UseRegistryMode(false);
    ASSERT_EQ(DeleteKeyTree(HKEY_LOCAL_MACHINE, kUsersPath), ERROR_SUCCESS);
    EXPECT_EQ(CheckUserConsistency(), 1);
    EXPECT_TRUE(boxes.Calls().empty());
}

TEST_F(Consistency, RecordsInOrderRaiseNoQuestion) {
    Member("alice");
    Member("bob");
    EXPECT_EQ(CheckUserConsistency(), 1);
    EXPECT_TRUE(boxes.Calls().empty());
}

TEST_F(Consistency, YesDeletesAGoneRecordAndNoKeepsTheOther) {
    AddRecord("alice");   // account gone
    fake.AddUser("bob");  // left the group
    AddRecord("bob");
    Member("carol");
    // Answers are used up in walk order: yes goes to alice, no to bob, and carol needs none.
    boxes.Answer(IDYES).Answer(IDNO);
    EXPECT_EQ(CheckUserConsistency(), 1);
    ASSERT_EQ(boxes.Calls().size(), 2u);
    EXPECT_EQ(Box(0), Gone("alice"));
    EXPECT_EQ(Box(1), LeftGroup("bob"));
    EXPECT_FALSE(KeyExists(UserPath("alice").c_str()));
    EXPECT_TRUE(KeyExists(UserPath("bob").c_str()));
    EXPECT_TRUE(KeyExists(UserPath("carol").c_str()));
    // Leaving the group puts only the record in question; the account itself stays.
    EXPECT_TRUE(fake.users.count("bob"));
}

TEST_F(Consistency, AGoneAccountsNameIsTakenOffTheGroupWithItsRecord) {
    AddRecord("alice");  // account gone, its name left on the group's line
    fake.groups["ZEP_USERS"].insert("alice");
    Member("carol");
    boxes.Answer(IDYES);
    EXPECT_EQ(CheckUserConsistency(), 1);
    EXPECT_FALSE(KeyExists(UserPath("alice").c_str()));
    EXPECT_FALSE(fake.IsMember("alice", "ZEP_USERS"));
    EXPECT_TRUE(fake.IsMember("carol", "ZEP_USERS"));
}

// Deleting alice moves bob from index 1 to index 0, so a walk by index that still stepped forward
// after a deletion would miss bob.
TEST_F(Consistency, TwoAdjacentGoneRecordsAreBothOfferedInOneWalk) {
    AddRecord("alice");
    AddRecord("bob");
    Member("carol");
    boxes.Answer(IDYES).Answer(IDYES);
    CheckUserConsistency();
    EXPECT_EQ(Box(0), Gone("alice"));
    EXPECT_EQ(Box(1), Gone("bob"));
    EXPECT_FALSE(KeyExists(UserPath("alice").c_str()));
    EXPECT_FALSE(KeyExists(UserPath("bob").c_str()));
    EXPECT_TRUE(KeyExists(UserPath("carol").c_str()));
}

TEST_F(Consistency, AnUnreadableMembershipStopsTheWalkWithOneMessage) {
    Member("alice");
    fake.membershipUnreadable = {"alice"};
    AddRecord("bob");  // gone, but never reached
    boxes.Answer(IDOK);
    CheckUserConsistency();
    ASSERT_EQ(boxes.Calls().size(), 1u);
    EXPECT_EQ(Box(0),
              "An error occurred trying to read the user database.|" + std::to_string(MB_ICONHAND));
    // No lookup at all shows that the walk ended at alice, not just that bob's question was held
    // back.
    EXPECT_EQ(fake.CountCalls("UserExists(bob)"), 0);
    EXPECT_TRUE(KeyExists(UserPath("bob").c_str()));
}

TEST_F(Consistency, AFailedDeletionIsReportedAndTheWalkGoesOn) {
    AddRecord("alice");
    AddRecord("bob");
    RegistryFaults::Get().failDeleteKey = {UserPath("alice")};
    // Yes to deleting alice, OK to the failure message, yes to deleting bob.
    boxes.Answer(IDYES).Answer(IDOK).Answer(IDYES);
    CheckUserConsistency();
    ASSERT_EQ(boxes.Calls().size(), 3u);
    EXPECT_EQ(Box(1), "The operation was unsuccessful|" + std::to_string(MB_ICONHAND));
    EXPECT_EQ(Box(2), Gone("bob"));
    EXPECT_TRUE(KeyExists(UserPath("alice").c_str()));
    EXPECT_FALSE(KeyExists(UserPath("bob").c_str()));
}

// The long name ends the walk without a box of its own: alice and zzz are asked about, while
// ~tilde, which has no account either, is never looked up.
TEST_F(Consistency, ANameOf255CharactersEndsTheWalk) {
    std::string longName(255, 'z');
    AddRecord("alice");
    AddRecord(longName);
    AddRecord("zzz");     // a prefix sorts before the long name
    AddRecord("~tilde");  // sorts after it
    boxes.Answer(IDNO).Answer(IDNO);
    CheckUserConsistency();
    ASSERT_EQ(boxes.Calls().size(), 2u);
    EXPECT_EQ(Box(0), Gone("alice"));
    EXPECT_EQ(Box(1), Gone("zzz"));
    EXPECT_EQ(fake.CountCalls("UserExists(~tilde)"), 0);
}

// The accounts are missing just as in the test with two gone records, but here the failed
// membership query outweighs "not found": a single error box replaces the first question, and both
// records stay.
TEST_F(Consistency, AnAccountSystemThatCannotAnswerOffersNoDeletion) {
    AddRecord("alice");
    AddRecord("bob");
    // Neither account is found, and the membership query says why: no answer.
    fake.membershipUnreadable = {"alice", "bob"};
    boxes.Answer(IDOK);
    EXPECT_EQ(CheckUserConsistency(), 1);
    ASSERT_EQ(boxes.Calls().size(), 1u);
    EXPECT_EQ(Box(0),
              "An error occurred trying to read the user database.|" + std::to_string(MB_ICONHAND));
    EXPECT_TRUE(KeyExists(UserPath("alice").c_str()));
    EXPECT_TRUE(KeyExists(UserPath("bob").c_str()));
}
