/*
 * Runs the ZEP user command inside the test process through RunZepUser, against a temporary
 * registry hive and a fake account system, and checks the exit status, the report and what is left
 * stored. The fixture is built anew for each test, but the fake is one shared instance, so SetUp
 * resets it before anything is arranged. A test arranges accounts and records, calls Run with a
 * verb and its options, then reads the registry and the fake directly. The exit status is 1 for a
 * refusal or failure, 3 when the account system gives no answer, and 0 for success, which
 * --detailed-exitcodes turns into 2 when something changed or, in check mode, would change. The
 * parameterised suites put one body of checks to tables of command lines, and CheckAndRun holds a
 * --check run against the real run that follows it.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "FakeSecurity.h"
#include "RegTestUtil.h"
#include "TempHive.h"
#include "seclib/VRNKSec.h"
#include "store/RegistryPaths.h"
#include "store/UserRecords.h"
#include "zepuser/ZepUser.h"

using namespace regtest;

namespace {

struct Result {
    // A value the command is not expected to return, so a Result that was never filled in can be
    // told from a run that succeeded with 0.
    int status = -1;
    std::string out;
    std::string err;
    bool wroteNothing = false;  // the run set up the registry and the library to write nothing
    // Questions to the library before that: none may come first.
    size_t askedBefore = 0;
};

// The start of the message alone, as what follows depends on who was asked about. It is matched
// with find, so the rest of the text may vary. Being a plain pointer to a literal, it is ready
// before the parameter table below is built at start-up.
const char* const kNoAnswerStart = "The account system did not answer about ";

// Holds the surroundings of one command run. Its members are constructed before SetUp, so the
// temporary hive is in place by the time the first keys are made.
class ZepUserCommand : public ::testing::Test {
protected:
    // Leaves four plain accounts, none of them a ZEP user, an empty ZEP group and the two registry
    // keys. Tests rely on these names: dave, for example, stands for an account that has no
    // record.
    void SetUp() override {
        fake.Reset();
        ASSERT_TRUE(CreateKey(kEnvironmentPath));
        ASSERT_TRUE(CreateKey(kUsersPath));
        for (const char* name : {"alice", "bob", "carol", "dave"}) fake.AddUser(name);
        // Looking the group up in the map is what makes it, with no members. Tests of a missing
        // group erase this entry again.
        fake.groups[kZepGroup];
    }

    // Plays one command line with the given text as standard input and gathers all it produced.
    // The callback handed to RunZepUser is called by the command itself when it decides that this
    // run may write nothing, so whether and when it fires is part of what is tested.
    Result Run(std::vector<std::string> args, const std::string& input = "") {
        std::ostringstream out, err;
        std::istringstream in(input);
        Result result;
        // The fake goes on counting over all the runs of a test, so both counts are noted here and
        // the callback takes the difference. With 3 calls before the run and 3 when the callback
        // fires, askedBefore is 0.
        const size_t callsBefore = fake.calls.size();
        const int initsBefore = fake.initCalls;
        // The registry of this process stays writable for the tests' own set-up: the
        // built command is tested with a read-only hive (ZepUserProcessTest.cpp).
        result.status = RunZepUser(args, out, err, in, [&] {
            result.wroteNothing = true;
            // Measured at the moment the command sets up for writing nothing, not at the end of
            // the run. In a run that never calls back, askedBefore keeps its 0.
            result.askedBefore = fake.calls.size() - callsBefore + (fake.initCalls - initsBefore);
            SetQueryOnly();
        });
        result.out = out.str();
        result.err = err.str();
        return result;
    }
    // A ZEP user made as the dialogs make one.
    void MakeZepUser(const std::string& name, const std::string& sameAs = "") {
        // An ASSERT in a helper leaves the helper, not the test that called it, so a failed set-up
        // is reported here while the test goes on. In account mode the name must already be an
        // account of the fake.
        ASSERT_EQ(Run({"set", name}).status, 0);
        if (!sameAs.empty()) {
            // A second run gives the template, so the template must be a ZEP user by then:
            // MakeZepUser("bob", "alice") needs alice made first.
            ASSERT_EQ(Run({"set", name, "--same-as", sameAs}).status, 0);
        }
    }
    std::string UserPath(const std::string& user) const {
        return std::string(kUsersPath) + "\\" + user;
    }
    // Returns the user's whole report as one string. Tests take it before and after a run and
    // compare the two, so a change in any detail shown, be it home, administrator, template or
    // variables, is noticed.
    std::string Shown(const std::string& name) {
        Result shown = Run({"show", name, "--json"});
        return shown.out;
    }
    // Switches the command to keeping users in the registry alone. The value goes into the test's
    // own hive, so it must be set again in each test that wants it, and before the first Run that
    // depends on it.
    void UseRegistryMode() { ASSERT_TRUE(SetString(kEnvironmentPath, "ZEPNTREGPASSWORD", "Y")); }

    TempHive hive;
    // A reference to the one instance that outlives each test. Whatever a test sets on it stays
    // until the next SetUp resets it.
    FakeSecurity& fake = FakeSecurity::Get();
};

// The same request twice: the first run reports 2 and what it changed, the second 0 and nothing to
// change. That is what lets a caller repeat the command freely and learn from the status whether
// anything happened.
TEST_F(ZepUserCommand, SetMakesAnAccountAZepUserAndASecondRunChangesNothing) {
    Result first = Run({"set", "alice", "--admin", "yes", "--env", "LANG=en", "--json", "--diff",
                        "--detailed-exitcodes"});
    EXPECT_EQ(first.status, 2) << first.out << first.err;
    // The whole report is compared. "before" is null because there was no record, and the home was
    // not asked for on the command line but comes from the account. The line break inside msg
    // appears as a JSON escape.
    EXPECT_EQ(first.out,
              "{\"changed\": true, \"msg\": \"alice is now a ZEP user\\nalice changed: "
              "administrator; variable LANG=en\", \"before\": null, \"after\": {\"name\": "
              "\"alice\", \"home\": \"/home/alice\", \"admin\": true, \"same_as\": null, "
              "\"env\": {\"LANG\": \"en\"}}}\n");
    EXPECT_TRUE(fake.IsMember("alice", kZepGroup));
    EXPECT_EQ(ReadString(UserPath("alice").c_str(), "HOMEDIR"), "/home/alice");

    Result second = Run(
        {"set", "alice", "--admin", "yes", "--env", "LANG=en", "--json", "--detailed-exitcodes"});
    EXPECT_EQ(second.status, 0) << second.out;
    EXPECT_EQ(second.out, "{\"changed\": false, \"msg\": \"alice: nothing to change\"}\n");
}

// Two halves: first a user who is not yet a ZEP user, with the group missing as well, then an
// existing one put through each of the verbs that write.
TEST_F(ZepUserCommand, CheckModeSaysWhatWouldChangeAndWritesNothing) {
    fake.groups.erase(kZepGroup);
    Result checked = Run({"set", "alice", "--home", "/srv/a", "--check", "--json", "--diff"});
    // Without --detailed-exitcodes the status is 0 even though the report says that something
    // would change, so the report has to be looked at for that.
    EXPECT_EQ(checked.status, 0) << checked.err;
    EXPECT_NE(checked.out.find("\"changed\": true"), std::string::npos) << checked.out;
    EXPECT_NE(checked.out.find("\"after\": {\"name\": \"alice\", \"home\": \"/srv/a\""),
              std::string::npos)
        << checked.out;
    // The record, the group and the membership are three separate writes, and each is looked for
    // on its own.
    EXPECT_FALSE(KeyExists(UserPath("alice").c_str()));
    EXPECT_EQ(fake.groups.count(kZepGroup), 0u) << "the group was made in check mode";
    EXPECT_EQ(fake.CountCalls("AddUserToGroup"), 0);

    MakeZepUser("bob");
    const std::string before = Shown("bob");
    EXPECT_EQ(Run({"set", "bob", "--admin", "yes", "--env", "X=1", "--check"}).status, 0);
    EXPECT_EQ(Run({"delete", "bob", "--check"}).status, 0);
    EXPECT_EQ(Run({"options", "--name-display", "0", "--check"}).status, 0);
    // Three runs have passed since the snapshot was taken. A single comparison covers the change
    // of bob and his deletion, and the line after it covers the options.
    EXPECT_EQ(Shown("bob"), before);
    EXPECT_EQ(ReadRaw(kSettingsPath, "NameDisplay"), "<absent>");
}

// The fake answers that there is no such group, which is what permits making it. When the question
// about the group gets no answer the command stops with 3 instead, as a scene of CheckAndRun
// shows.
TEST_F(ZepUserCommand, SetMakesTheGroupWhenItIsSurelyMissing) {
    fake.groups.erase(kZepGroup);
    EXPECT_EQ(Run({"set", "alice"}).status, 0);
    EXPECT_TRUE(fake.IsMember("alice", kZepGroup));
    EXPECT_EQ(fake.CountCalls("CreateGroup"), 1);
}

// One refused command line. "what" only labels failure messages, and "says" is a piece of the
// message, not the whole of it.
struct Refusal {
    const char* what;
    std::vector<std::string> args;
    int status;
    const char* says;
};

class SetRefusals : public ZepUserCommand, public ::testing::WithParamInterface<Refusal> {};

// Every case gets the same arrangement, though each uses just part of it: ghost gives no answer,
// daemon is a system account, erin, bob and carol are ZEP users, and carol takes bob as her
// template. A case may count on all of that.
TEST_P(SetRefusals, WriteNothingAndSayWhy) {
    const Refusal& refusal = GetParam();
    fake.unanswered = {"ghost"};
    fake.AddUser("daemon");
    fake.systemAccounts = {"daemon"};
    fake.AddUser("erin");
    MakeZepUser("erin");
    MakeZepUser("bob");
    MakeZepUser("carol", "bob");
    const std::string bob = Shown("bob"), carol = Shown("carol");
    // Counted after the set-up, because making erin, bob and carol joins them to the group. What
    // matters is that the refused run adds nothing to this number.
    const int joins = fake.CountCalls("AddUserToGroup");

    std::vector<std::string> args = refusal.args;
    // Added at the end, which works because no case here ends with an option that still lacks its
    // value. Otherwise --json would be taken as that value, as in the bad command lines further
    // down.
    args.push_back("--json");
    Result result = Run(args);
    EXPECT_EQ(result.status, refusal.status) << refusal.what << ": " << result.out;
    EXPECT_NE(result.out.find(refusal.says), std::string::npos)
        << refusal.what << ": " << result.out;
    EXPECT_NE(result.out.find("\"changed\": false"), std::string::npos) << result.out;
    // None of these names has a record after the set-up, so a key found here can come only from
    // the refused run.
    for (const char* name : {"alice", "ghost", "nobody", "daemon", "dave"})
        EXPECT_FALSE(KeyExists(UserPath(name).c_str())) << refusal.what << ": " << name;
    EXPECT_EQ(Shown("bob"), bob) << refusal.what;
    EXPECT_EQ(Shown("carol"), carol) << refusal.what;
    EXPECT_EQ(fake.CountCalls("AddUserToGroup"), joins) << refusal.what;
}

// Templates go one level deep, and both directions are tried: alice may not take carol, who takes
// bob, and bob may not take erin while carol takes him. ALICE as the template of alice shows that
// the comparison disregards case. Status 3 is expected for the missing answer alone, and the
// others are refusals with 1.
INSTANTIATE_TEST_SUITE_P(
    ZepUser, SetRefusals,
    ::testing::Values(
        Refusal{"no such account", {"set", "nobody"}, 1, "User nobody does not exist."},
        Refusal{"no answer about the account", {"set", "ghost"}, 3, kNoAnswerStart},
        Refusal{"a system account", {"set", "daemon"}, 1, "daemon is a system account"},
        Refusal{"its own template",
                {"set", "alice", "--same-as", "ALICE"},
                1,
                "cannot be its own template"},
        Refusal{"a template that is no ZEP user",
                {"set", "alice", "--same-as", "dave"},
                1,
                "dave is not a ZEP user"},
        Refusal{"a template with a template",
                {"set", "alice", "--same-as", "carol"},
                1,
                "carol has a template of its own (bob)"},
        Refusal{"a template taking one",
                {"set", "bob", "--same-as", "erin"},
                1,
                "bob is the template of carol"},
        Refusal{"a new account without a home",
                {"set", "dave2", "--create-account"},
                1,
                "Please select a home path"},
        Refusal{"a new account with a relative home",
                {"set", "dave2", "--create-account", "--home", "home/dave2"},
                1,
                "must be a full path"},
        Refusal{"a relative home for a ZEP user",
                {"set", "bob", "--home", "srv/bob"},
                1,
                "must be a full path"},
        Refusal{"a relative home for an account made a ZEP user",
                {"set", "alice", "--home", "home/alice"},
                1,
                "must be a full path"},
        Refusal{"an unusable new name",
                {"set", "12345", "--create-account", "--home", "/h"},
                1,
                "is made of digits only"}));

// The account exists and can be used, but it cannot be put into the group. A record without the
// membership would be half a ZEP user, so the test asks that none remains and that the message
// names the group.
TEST_F(ZepUserCommand, AGroupKeptInADirectoryRefusesTheNewUserAndKeepsNoRecord) {
    fake.membershipRefusal = kMembershipRefusedGroupInDirectory;
    Result result = Run({"set", "alice", "--json"});
    EXPECT_EQ(result.status, 1);
    EXPECT_NE(result.out.find("ZEP_USERS"), std::string::npos) << result.out;
    EXPECT_FALSE(KeyExists(UserPath("alice").c_str()));
}

// Variable names are matched without regard to case, yet the spelling first stored is kept when
// only the value changes. Each step builds on the variables that the step before left.
TEST_F(ZepUserCommand, VariablesAreSetUnsetAndMadeExclusiveWithoutRegardToCase) {
    MakeZepUser("alice");
    ASSERT_EQ(Run({"set", "alice", "--env", "LANG=en", "--env", "TZ=UTC", "--env", "A=1"}).status,
              0);
    Result relabel =
        Run({"set", "alice", "--env", "lang=de", "--unset-env", "tz", "--detailed-exitcodes"});
    EXPECT_EQ(relabel.status, 2);
    // LANG=en became de through "lang=de" and kept its capitals, TZ went by way of "tz", and A,
    // which was not mentioned, stayed.
    EXPECT_NE(Shown("alice").find("\"env\": {\"A\": \"1\", \"LANG\": \"de\"}"), std::string::npos)
        << Shown("alice");
    EXPECT_EQ(Run({"set", "alice", "--env", "lang=de", "--detailed-exitcodes"}).status, 0)
        << "a name in another case is the same variable";
    // LANG already has this value, so the 2 comes from --exclusive-env taking away A, the one
    // variable not named on the command line.
    EXPECT_EQ(
        Run({"set", "alice", "--env", "LANG=de", "--exclusive-env", "--detailed-exitcodes"}).status,
        2);
    EXPECT_NE(Shown("alice").find("\"env\": {\"LANG\": \"de\"}"), std::string::npos)
        << Shown("alice");

    // Unset in one spelling and set in another: the variable is spelt anew.
    EXPECT_EQ(
        Run({"set", "alice", "--unset-env", "LANG", "--env", "Lang=fr", "--detailed-exitcodes"})
            .status,
        2);
    EXPECT_NE(Shown("alice").find("\"env\": {\"Lang\": \"fr\"}"), std::string::npos)
        << Shown("alice");
}

// The template's name is stored as it was typed, here "Alice", but compared without regard to
// case. Asking for "alice" afterwards is therefore no change and gives 0, where a plain comparison
// would report one on every run.
TEST_F(ZepUserCommand, TheTemplateIsSetAndTakenAway) {
    MakeZepUser("alice");
    MakeZepUser("bob");
    EXPECT_EQ(Run({"set", "bob", "--same-as", "Alice", "--detailed-exitcodes"}).status, 2);
    EXPECT_EQ(ReadString(UserPath("bob").c_str(), "ENVSAMEAS"), "Alice");
    EXPECT_EQ(Run({"set", "bob", "--same-as", "alice", "--detailed-exitcodes"}).status, 0);
    EXPECT_EQ(Run({"set", "bob", "--no-same-as", "--detailed-exitcodes"}).status, 2);
    // Taking the template away removes the value itself and does not leave an empty one behind.
    EXPECT_EQ(ReadRaw(UserPath("bob").c_str(), "ENVSAMEAS"), "<absent>");
}

// The home is a real directory inside the test's folder, whereas the account, its password and the
// owner of the home are kept by the fake. The two sides are checked separately.
TEST_F(ZepUserCommand, CreateAccountMakesTheAccountWithItsHomeAndThePasswordFromStdin) {
    const std::string home = hive.Dir() + "/erin";
    Result result = Run({"set", "erin", "--create-account", "--home", home, "--description", "Erin",
                         "--password-stdin", "--json"},
                        "s3cret\n");
    EXPECT_EQ(result.status, 0) << result.out << result.err;
    ASSERT_EQ(fake.users.count("erin"), 1u);
    // The line break that ends the input is not part of the password: "s3cret\n" gives "s3cret".
    EXPECT_EQ(fake.users["erin"].password, "s3cret");
    EXPECT_EQ(fake.users["erin"].description, "Erin");
    EXPECT_TRUE(std::filesystem::is_directory(home));
    EXPECT_EQ(fake.homeOwners[home], "erin");
    EXPECT_TRUE(fake.IsMember("erin", kZepGroup));
    // The password must not turn up in the report, which may well end in a log.
    EXPECT_EQ(result.out.find("s3cret"), std::string::npos);
    // Run again without the password or the description. The account is found, so neither is
    // needed and AddNtUser keeps its count of 1.
    EXPECT_EQ(
        Run({"set", "erin", "--create-account", "--home", home, "--detailed-exitcodes"}).status, 0)
        << "an account that exists is not made again";
    EXPECT_EQ(fake.CountCalls("AddNtUser"), 1);
}

// The folder for the home did not exist before the run. When the account cannot be made, neither a
// directory nor a record may remain, so the same command can be tried again from a clean start.
TEST_F(ZepUserCommand, AnAccountThatCannotBeMadeTakesItsNewHomeAway) {
    fake.failAddNtUser = true;
    const std::string home = hive.Dir() + "/erin";
    Result result = Run({"set", "erin", "--create-account", "--home", home});
    EXPECT_EQ(result.status, 1);
    EXPECT_FALSE(std::filesystem::exists(home));
    EXPECT_FALSE(KeyExists(UserPath("erin").c_str()));
}

// guest is no account of the fake: in registry mode the record alone makes the user, so nothing
// needs to exist beforehand and no group is joined.
TEST_F(ZepUserCommand, RegistryModeStoresANewRecordWithItsScrambledPassword) {
    UseRegistryMode();
    Result result =
        Run({"set", "guest", "--home", "/srv/guest", "--full-name", "A Guest", "--password-stdin"},
            "pw\n");
    EXPECT_EQ(result.status, 0) << result.err;
    char field[33];
    // The expected field is worked out with the library's own function, so the test holds the
    // stored value to what that function gives and does not spell out the result.
    ScramblePassword("pw", field, 32);
    EXPECT_EQ(ReadString(UserPath("guest").c_str(), "VRNKPW"), field);
    EXPECT_EQ(ReadString(UserPath("guest").c_str(), "FULLNAME"), "A Guest");
    EXPECT_EQ(ReadString(UserPath("guest").c_str(), "HOMEDIR"), "/srv/guest");
    EXPECT_EQ(fake.CountCalls("AddUserToGroup"), 0);
}

// The order matters: alice cannot go while bob takes her as a template, so she is refused first,
// bob is deleted, and only then does deleting alice succeed.
TEST_F(ZepUserCommand, DeleteKeepsATemplateAndDeletesOthersWithTheirMembership) {
    MakeZepUser("alice");
    MakeZepUser("bob", "alice");
    Result refused = Run({"delete", "alice", "--json"});
    EXPECT_EQ(refused.status, 1);
    EXPECT_NE(refused.out.find("used as a template for the following users:\\nbob"),
              std::string::npos)
        << refused.out;
    EXPECT_TRUE(KeyExists(UserPath("alice").c_str()));

    EXPECT_EQ(Run({"delete", "bob", "--detailed-exitcodes"}).status, 2);
    EXPECT_FALSE(KeyExists(UserPath("bob").c_str()));
    EXPECT_FALSE(fake.IsMember("bob", kZepGroup));
    // Deleting a user who has no record is no error but nothing to change, so the repeated run
    // gives 0 instead of 2.
    EXPECT_EQ(Run({"delete", "bob", "--detailed-exitcodes"}).status, 0);
    EXPECT_EQ(Run({"delete", "alice", "--detailed-exitcodes"}).status, 2);
}

// Two records are out of order for different reasons. The account of alice is gone, while bob
// still has his and has merely left the group. Both are offered, but --apply deletes only the
// first kind.
TEST_F(ZepUserCommand, CheckDeletesOnlyRecordsWhoseAccountsAreSurelyGone) {
    MakeZepUser("alice");
    MakeZepUser("bob");
    MakeZepUser("carol");
    // Only the account is erased here, so the name alice stays among the members of the group. The
    // applied run has to take it off there too, which is checked below.
    fake.users.erase("alice");
    fake.groups[kZepGroup].erase("bob");

    // Without --apply the verb only lists: "deleted" is empty, "changed" is false and the record
    // of alice is still there afterwards.
    Result listed = Run({"check", "--json"});
    EXPECT_EQ(listed.status, 0);
    EXPECT_EQ(listed.out,
              "{\"changed\": false, \"msg\": \"alice: the account is gone\\nbob: the account has "
              "left the group ZEP_USERS\", \"offered\": [{\"name\": \"alice\", \"reason\": "
              "\"account gone\"}, {\"name\": \"bob\", \"reason\": \"left group\"}], "
              "\"deleted\": []}\n");
    EXPECT_TRUE(KeyExists(UserPath("alice").c_str()));

    EXPECT_EQ(Run({"check", "--apply", "--detailed-exitcodes"}).status, 2);
    EXPECT_FALSE(KeyExists(UserPath("alice").c_str()));
    EXPECT_FALSE(fake.IsMember("alice", kZepGroup)) << "its name left on the group's line";
    EXPECT_TRUE(KeyExists(UserPath("bob").c_str())) << "left the group: kept for the person";
    EXPECT_TRUE(KeyExists(UserPath("carol").c_str()));
    EXPECT_TRUE(fake.IsMember("carol", kZepGroup));
}

TEST_F(ZepUserCommand, CheckWithoutAnAnswerStopsAndDeletesNothing) {
    MakeZepUser("alice");
    fake.users.erase("alice");
    // Set on top of the erased account, so the account really is gone but the question about it is
    // not answered. No answer must not be read as gone, or a passing failure of the account system
    // would delete good records.
    fake.unanswered = {"alice"};
    Result result = Run({"check", "--apply", "--json"});
    EXPECT_EQ(result.status, 3) << result.out;
    EXPECT_TRUE(KeyExists(UserPath("alice").c_str()));
}

// The option names and the stored names differ: --add-by-name yes is kept as AvoidUserList with
// the value "Y". The stored values are read directly, since the report alone would not show under
// which name they lie.
TEST_F(ZepUserCommand, OptionsAreStoredAsTheDialogStoresThem) {
    Result result = Run({"options", "--name-display", "3", "--domain", "CORP", "--add-by-name",
                         "yes", "--json", "--diff", "--detailed-exitcodes"});
    EXPECT_EQ(result.status, 2) << result.out;
    EXPECT_NE(result.out.find("\"after\": {\"name_display\": 3, \"domain\": \"CORP\", "
                              "\"add_by_name\": true}"),
              std::string::npos)
        << result.out;
    EXPECT_NE(result.out.find("restart the ZEP service"), std::string::npos);
    EXPECT_EQ(ReadString(kSettingsPath, "AvoidUserList"), "Y");
    EXPECT_EQ(ReadString(kSettingsPath, "Domain"), "CORP");
    EXPECT_EQ(Run({"options", "--name-display", "3", "--detailed-exitcodes"}).status, 0);
    // Taking the domain away is a change of its own and removes the value, so the raw read gives
    // "<absent>".
    EXPECT_EQ(Run({"options", "--no-domain", "--detailed-exitcodes"}).status, 2);
    EXPECT_EQ(ReadRaw(kSettingsPath, "Domain"), "<absent>");
}

TEST_F(ZepUserCommand, RegistryModeRefusesADomain) {
    UseRegistryMode();
    EXPECT_EQ(Run({"options", "--domain", "CORP"}).status, 1);
    EXPECT_EQ(ReadRaw(kSettingsPath, "Domain"), "<absent>");
}

// alice could be made a ZEP user in every other respect, so the refusal can come only from the
// caller not being an administrator.
TEST_F(ZepUserCommand, OnlyAnAdministratorMayUseIt) {
    fake.administrator = false;
    Result result = Run({"set", "alice"});
    EXPECT_EQ(result.status, 1);
    EXPECT_FALSE(KeyExists(UserPath("alice").c_str()));
}

// The stored name wins over the typed one. The report for ALICE names alice, and deleting Alice
// takes alice out of the group. If the typed spelling were passed on, the membership could be
// missed and left behind.
TEST_F(ZepUserCommand, ARecordIsFoundAndNamedAsStoredWhateverTheCaseAsked) {
    MakeZepUser("alice");
    Result changed = Run({"set", "ALICE", "--admin", "yes", "--json", "--diff"});
    EXPECT_EQ(changed.status, 0) << changed.out;
    EXPECT_NE(changed.out.find("\"after\": {\"name\": \"alice\""), std::string::npos)
        << changed.out;
    EXPECT_EQ(Run({"delete", "Alice"}).status, 0);
    EXPECT_FALSE(KeyExists(UserPath("alice").c_str()));
    EXPECT_FALSE(fake.IsMember("alice", kZepGroup)) << "the membership went with the record";
}

// The membership has to be known before the first write. If the record went first and the question
// about the group failed after that, the user would stay in the group with no record to find them
// by.
TEST_F(ZepUserCommand, DeleteWithoutAnAnswerAboutTheMembershipWritesNothing) {
    MakeZepUser("alice");
    fake.membershipUnreadable = {"alice"};
    Result result = Run({"delete", "alice", "--json"});
    EXPECT_EQ(result.status, 3) << result.out;
    EXPECT_TRUE(KeyExists(UserPath("alice").c_str()));
    EXPECT_TRUE(fake.IsMember("alice", kZepGroup));
}

// A refused deletion with --diff must not show "after" as null. Both sides carry the same full
// description of alice, matching "changed": false.
TEST_F(ZepUserCommand, ARefusedChangeShowsTheUserUnchangedBeforeAndAfter) {
    MakeZepUser("alice");
    MakeZepUser("bob", "alice");
    Result refused = Run({"delete", "alice", "--json", "--diff"});
    EXPECT_EQ(refused.status, 1);
    const std::string alice =
        "{\"name\": \"alice\", \"home\": \"/home/alice\", \"admin\": false, \"same_as\": "
        "null, \"env\": {}}";
    EXPECT_NE(refused.out.find("\"before\": " + alice + ", \"after\": " + alice), std::string::npos)
        << refused.out;
    EXPECT_NE(refused.out.find("\"changed\": false"), std::string::npos);
}

// A stored byte that is not UTF-8 must still be reported as valid JSON, and new text of that kind
// must be refused at the door.
TEST_F(ZepUserCommand, BytesThatAreNoUtf8StayValidJson) {
    MakeZepUser("alice");
    // As another tool, or an earlier version, may have stored them.
    ASSERT_TRUE(SetString((UserPath("alice") + "\\Environment").c_str(), "A", "caf\xe9"));
    Result result = Run({"set", "alice", "--admin", "yes", "--json", "--diff"});
    EXPECT_EQ(result.status, 0);
    // The lone byte E9 is written as the escape for the character with that number. The next step
    // stores the same letter as the two bytes C3 A9, which is valid UTF-8 and comes back
    // unchanged.
    EXPECT_NE(result.out.find("\"A\": \"caf\\u00e9\""), std::string::npos) << result.out;
    EXPECT_EQ(Run({"set", "alice", "--env", "B=caf\xc3\xa9", "--json"}).status, 0);
    EXPECT_NE(Shown("alice").find("\"B\": \"caf\xc3\xa9\""), std::string::npos) << Shown("alice");
    // Stored, such a value would keep the database from being exported.
    EXPECT_EQ(Run({"set", "alice", "--env", "C=caf\xe9"}).status, 1);
    EXPECT_EQ(ReadRaw((UserPath("alice") + "\\Environment").c_str(), "C"), "<absent>");
}

// Three ways for a new record to fall short: no home, a home that is not a full path, and a
// password of 15 characters. The key is looked for once at the end, as none of the three may have
// made it.
TEST_F(ZepUserCommand, RegistryModeAsksANewRecordWhatTheAccountDialogAsks) {
    UseRegistryMode();
    EXPECT_EQ(Run({"set", "guest"}).status, 1) << "no home";
    EXPECT_EQ(Run({"set", "guest", "--home", "srv/guest"}).status, 1);
    EXPECT_EQ(Run({"set", "guest", "--home", "/srv/guest", "--password-stdin"}, "fifteen-letters\n")
                  .status,
              1);
    EXPECT_FALSE(KeyExists(UserPath("guest").c_str()));
}

// bob still takes alice as his template, so her record is kept although her account is gone.
// Nothing was deleted, yet the run counts as a success with 0 and gives the reason in its message.
TEST_F(ZepUserCommand, CheckKeepsTheRecordOfATemplateWhoseAccountIsGone) {
    MakeZepUser("alice");
    MakeZepUser("bob", "alice");
    fake.users.erase("alice");
    Result result = Run({"check", "--apply", "--json"});
    EXPECT_EQ(result.status, 0);
    EXPECT_NE(result.out.find("record kept, as the template of bob"), std::string::npos)
        << result.out;
    EXPECT_TRUE(KeyExists(UserPath("alice").c_str()));
}

// The record outlives the account here, and the new account is built from it: no --home is given,
// so the home must come from the record stored in the step before.
TEST_F(ZepUserCommand, CreateAccountGivesAZepUserWhoseAccountIsGoneANewOne) {
    const std::string home = hive.Dir() + "/alice";
    MakeZepUser("alice");
    ASSERT_EQ(Run({"set", "alice", "--home", home}).status, 0);
    // Both the account and the membership go, so the run has to make the one and restore the
    // other. An entry left in the group would let the final check pass without any joining.
    fake.users.erase("alice");
    fake.groups[kZepGroup].erase("alice");
    Result result = Run({"set", "alice", "--create-account", "--detailed-exitcodes"});
    EXPECT_EQ(result.status, 2) << result.out << result.err;
    ASSERT_EQ(fake.users.count("alice"), 1u);
    EXPECT_EQ(fake.users["alice"].homeDir, home);
    EXPECT_TRUE(fake.IsMember("alice", kZepGroup));
}

// Tries both sides of the limit: 255 characters are refused and 254 are stored. The repeated run
// with 254 gives 0, which shows that the value is read back whole, since a shortened one would
// count as a change each time.
TEST_F(ZepUserCommand, ADomainTooLongToBeReadBackIsRefused) {
    EXPECT_EQ(Run({"options", "--domain", std::string(255, 'd')}).status, 1);
    EXPECT_EQ(ReadRaw(kSettingsPath, "Domain"), "<absent>");
    EXPECT_EQ(Run({"options", "--domain", std::string(254, 'd'), "--detailed-exitcodes"}).status,
              2);
    EXPECT_EQ(Run({"options", "--domain", std::string(254, 'd'), "--detailed-exitcodes"}).status,
              0);
}

// A gone account is no obstacle to deleting its record, but it must be surely gone. For alice the
// fake says so and the record goes; for bob it does not answer and the run stops with 3.
TEST_F(ZepUserCommand, DeletingAZepUserWhoseAccountIsGoneDeletesTheRecord) {
    MakeZepUser("alice");
    // As userdel leaves it: the account gone, and with it its memberships.
    fake.users.erase("alice");
    fake.groups[kZepGroup].erase("alice");
    Result result = Run({"delete", "alice", "--json"});
    EXPECT_EQ(result.status, 0) << result.out;
    EXPECT_EQ(result.out, "{\"changed\": true, \"msg\": \"alice was deleted\"}\n");
    EXPECT_FALSE(KeyExists(UserPath("alice").c_str()));

    MakeZepUser("bob");
    fake.users.erase("bob");
    fake.groups[kZepGroup].erase("bob");
    fake.unanswered = {"bob"};
    EXPECT_EQ(Run({"delete", "bob"}).status, 3);
    EXPECT_TRUE(KeyExists(UserPath("bob").c_str())) << "nothing written without an answer";
}

// Unlike making a ZEP user, which is refused in this case, deletion goes ahead: the record is
// removed, the membership is left alone, and the message says who has to finish the work.
TEST_F(ZepUserCommand, DeletingAMemberOfAGroupKeptInADirectoryLeavesItToItsKeeper) {
    MakeZepUser("alice");
    // Set after alice was made, because joining the group would already have been refused
    // otherwise.
    fake.membershipRefusal = kMembershipRefusedGroupInDirectory;
    Result result = Run({"delete", "alice", "--json", "--detailed-exitcodes"});
    EXPECT_EQ(result.status, 2) << result.out;
    EXPECT_EQ(result.out,
              "{\"changed\": true, \"msg\": \"The details of alice were removed from the ZEP "
              "database. The group ZEP_USERS is kept in the directory, not on this computer: "
              "whoever keeps the directory must remove alice from the group there.\"}\n");
    EXPECT_FALSE(KeyExists(UserPath("alice").c_str()));
    EXPECT_TRUE(fake.IsMember("alice", kZepGroup));
}

// alice comes first in order while bob and carol still refer to her. Going by the records as they
// stand, she would be kept now and deleted only by a second run. As her users go in the same run,
// she can go too, and the second run finds nothing left to do.
TEST_F(ZepUserCommand, CheckApplyDeletesATemplateWithTheUsersThatTakeItInOneRun) {
    MakeZepUser("alice");
    MakeZepUser("bob", "alice");
    MakeZepUser("carol", "alice");
    for (const char* gone : {"alice", "bob", "carol"}) fake.users.erase(gone);
    Result result = Run({"check", "--apply", "--json", "--detailed-exitcodes"});
    EXPECT_EQ(result.status, 2) << result.out;
    EXPECT_NE(result.out.find("\"deleted\": [\"alice\", \"bob\", \"carol\"]"), std::string::npos)
        << result.out;
    for (const char* gone : {"alice", "bob", "carol"})
        EXPECT_FALSE(KeyExists(UserPath(gone).c_str())) << gone;
    EXPECT_EQ(Run({"check", "--apply", "--detailed-exitcodes"}).status, 0) << "converged";
}

TEST_F(ZepUserCommand, CheckKeepsATemplateForTheUsersThatStayOnly) {
    MakeZepUser("alice");
    MakeZepUser("bob", "alice");
    MakeZepUser("carol", "alice");
    fake.users.erase("alice");
    fake.users.erase("bob");
    Result result = Run({"check", "--apply", "--json"});
    EXPECT_EQ(result.status, 0) << result.out;
    // The line break right after carol belongs to the check: bob, whose record goes in this same
    // run, must not be listed as a user that still needs the template.
    EXPECT_NE(result.out.find("alice: record kept, as the template of carol\\n"), std::string::npos)
        << result.out;
    EXPECT_TRUE(KeyExists(UserPath("alice").c_str()));
    EXPECT_FALSE(KeyExists(UserPath("bob").c_str()));
}

// alice comes before bob, so a run that deleted as it went would have removed her before reaching
// the missing answer. All the questions have to be asked before the first deletion.
TEST_F(ZepUserCommand, CheckWithoutAnAnswerAboutALaterRecordDeletesNoEarlierOne) {
    MakeZepUser("alice");
    MakeZepUser("bob");
    fake.users.erase("alice");
    fake.unanswered = {"bob"};
    EXPECT_EQ(Run({"check", "--apply"}).status, 3);
    EXPECT_TRUE(KeyExists(UserPath("alice").c_str()));
}

// One display style with the two texts it must give. withFullName is what show and list say for
// alice, who is a ZEP user, and withoutFullName is what the pick list says for carol, who is not
// one yet. Both have a full name.
struct Listed {
    int nameDisplay;
    const char* withFullName;
    const char* withoutFullName;
};

class ShowAndAccounts : public ZepUserCommand, public ::testing::WithParamInterface<Listed> {};

// A front end lists users and accounts as the program's lists do, in the style chosen.
TEST_P(ShowAndAccounts, NameEachUserAsTheListsDo) {
    fake.users["alice"].fullName = "Alice Liddell";
    MakeZepUser("alice");
    MakeZepUser("bob", "alice");
    fake.users["carol"].fullName = "Carol Ann";
    // Written straight into the registry, because the options verb takes 0 to 3 and would refuse
    // the 7 in the table.
    ASSERT_TRUE(SetDword(kSettingsPath, "NameDisplay", static_cast<DWORD>(GetParam().nameDisplay)));

    Result shown = Run({"show", "--json"});
    ASSERT_EQ(shown.status, 0) << shown.err;
    EXPECT_NE(shown.out.find("\"mode\": \"account\""), std::string::npos) << shown.out;
    EXPECT_NE(shown.out.find(std::string("\"full_name\": \"Alice Liddell\", \"display\": \"") +
                             GetParam().withFullName + "\""),
              std::string::npos)
        << shown.out;
    // bob has no full name, so the plain user name is shown whatever the style, with no empty
    // brackets around nothing.
    EXPECT_NE(shown.out.find("\"full_name\": \"\", \"display\": \"bob\""), std::string::npos)
        << shown.out;

    // The list reads what the main list reads, and each user's template.
    Result listed = Run({"list", "--json"});
    ASSERT_EQ(listed.status, 0) << listed.err;
    EXPECT_EQ(listed.out, std::string("{\"changed\": false, \"msg\": \"\", \"mode\": \"account\", "
                                      "\"users\": [{\"name\": \"alice\", \"full_name\": "
                                      "\"Alice Liddell\", \"display\": \"") +
                              GetParam().withFullName +
                              "\", \"same_as\": null}, {\"name\": \"bob\", \"full_name\": "
                              "\"\", \"display\": \"bob\", \"same_as\": \"alice\"}]}\n");
    EXPECT_TRUE(listed.wroteNothing);

    // Lists the accounts that could still be added, so alice and bob, who are in the group by now,
    // do not appear. Only carol and dave are left of the four.
    Result accounts = Run({"accounts", "--json"});
    ASSERT_EQ(accounts.status, 0) << accounts.err;
    EXPECT_EQ(accounts.out,
              std::string("{\"changed\": false, \"msg\": \"\", \"accounts\": [{\"name\": "
                          "\"carol\", \"full_name\": \"Carol Ann\", \"display\": \"") +
                  GetParam().withoutFullName +
                  "\"}, {\"name\": \"dave\", \"full_name\": \"\", \"display\": \"dave\"}], "
                  "\"directory\": false}\n");
    EXPECT_TRUE(accounts.wroteNothing);
}

// The main list shows "user (full)" for a style it does not know; the pick list, as it
// always did, nothing.
INSTANTIATE_TEST_SUITE_P(ZepUser, ShowAndAccounts,
                         ::testing::Values(Listed{0, "alice", "carol"},
                                           Listed{1, "Alice Liddell", "Carol Ann"},
                                           Listed{2, "alice (Alice Liddell)", "carol (Carol Ann)"},
                                           Listed{3, "Alice Liddell (alice)", "Carol Ann (carol)"},
                                           Listed{7, "alice (Alice Liddell)", ""}));

// The listing breaks off with error 5. The run must end with 3 and name the error, since a short
// or empty list would look like an honest answer.
TEST_F(ZepUserCommand, AccountsThatCannotBeListedAreNoAnswerNotNone) {
    fake.enumFailAfter = 1;
    fake.enumFailCode = 5;
    Result result = Run({"accounts", "--json"});
    EXPECT_EQ(result.status, 3) << result.out;
    EXPECT_NE(result.out.find("Error 5 reading user list"), std::string::npos) << result.out;
}

// In registry mode there are no accounts to choose from: the list is empty with status 0, and the
// library is not even asked. No style has been stored, and the name appears as in style 2, "zed
// (Zed Zero)".
TEST_F(ZepUserCommand, RegistryModeHasNoAccountsToPickAndShowsTheRecordsFullName) {
    UseRegistryMode();
    ASSERT_EQ(Run({"set", "zed", "--create-account", "--home", "/srv/zed", "--full-name",
                   "Zed Zero", "--password-stdin"},
                  "secret\n")
                  .status,
              0);
    Result shown = Run({"show", "--json"});
    EXPECT_NE(shown.out.find("\"mode\": \"registry-password\""), std::string::npos) << shown.out;
    EXPECT_NE(shown.out.find("\"display\": \"zed (Zed Zero)\""), std::string::npos) << shown.out;
    EXPECT_EQ(shown.out.find("secret"), std::string::npos) << shown.out;
    Result accounts = Run({"accounts", "--json"});
    EXPECT_EQ(accounts.status, 0);
    EXPECT_NE(accounts.out.find("\"accounts\": []"), std::string::npos) << accounts.out;
    EXPECT_EQ(fake.CountCalls("EnumUsersNotInGroup"), 0);
}

// Add asks for someone new: what exists already is refused as the dialogs refuse it,
// and nothing changes.
TEST_F(ZepUserCommand, NewRefusesAZepUserOrAnAccountThatExistsAlready) {
    // alice is already a ZEP user, so --new is refused, where a plain set would have gone on to
    // change her home.
    MakeZepUser("alice");
    const std::string before = Shown("alice");
    Result again = Run({"set", "alice", "--new", "--home", "/srv/a", "--json"});
    EXPECT_EQ(again.status, 1);
    EXPECT_NE(again.out.find("alice is already a ZEP user."), std::string::npos) << again.out;
    EXPECT_EQ(Shown("alice"), before);

    // bob has an account but no record. --new together with --create-account asks for a fresh
    // account, and so this is refused. For carol, further down, --new alone is enough, because
    // then only the record has to be new.
    Result account = Run({"set", "bob", "--new", "--create-account", "--home", "/srv/b",
                          "--password-stdin", "--json"},
                         "secret\n");
    EXPECT_EQ(account.status, 1);
    EXPECT_NE(account.out.find("A user already exists with this user name."), std::string::npos)
        << account.out;
    EXPECT_FALSE(KeyExists(UserPath("bob").c_str()));
    EXPECT_EQ(fake.CountCalls("AddNtUser"), 0);

    EXPECT_EQ(Run({"set", "carol", "--new"}).status, 0) << "an account not yet in ZEP";
    EXPECT_TRUE(KeyExists(UserPath("carol").c_str()));
}

// What the account dialog asks besides the name and home: stored where it can be, and
// never said to be in order when it was left alone.
TEST_F(ZepUserCommand, ARecordsDetailsChangeAsTheUserDetailsDialogChangesThem) {
    UseRegistryMode();
    ASSERT_EQ(Run({"set", "zed", "--create-account", "--home", "/srv/zed", "--full-name", "Zed",
                   "--password-stdin"},
                  "first\n")
                  .status,
              0);
    // Kept as raw text to compare with later. The test needs to know only that the stored field
    // changed with the second password, not what it holds.
    const std::string firstPassword = ReadRaw(UserPath("zed").c_str(), "VRNKPW");
    Result changed = Run({"set", "zed", "--full-name", "Zed Zero", "--description", "Ops",
                          "--password-stdin", "--json"},
                         "second\n");
    EXPECT_EQ(changed.status, 0) << changed.out;
    // The message says that the password changed but does not show it, while the other new values
    // are given in full.
    EXPECT_NE(changed.out.find("zed changed: full name Zed Zero; description Ops; password"),
              std::string::npos)
        << changed.out;
    EXPECT_EQ(ReadString(UserPath("zed").c_str(), "FULLNAME"), "Zed Zero");
    EXPECT_EQ(ReadString(UserPath("zed").c_str(), "DESCRIPTION"), "Ops");
    EXPECT_NE(ReadRaw(UserPath("zed").c_str(), "VRNKPW"), firstPassword);
    EXPECT_EQ(Run({"set", "zed", "--full-name", "Zed Zero", "--detailed-exitcodes"}).status, 0);

    // --create-account's fields are for a record made here: left alone, and said so.
    Result again = Run({"set", "zed", "--create-account", "--home", "/srv/zed", "--full-name",
                        "Other", "--json", "--detailed-exitcodes"});
    EXPECT_EQ(again.status, 0) << again.out;
    EXPECT_NE(again.out.find("are left as they are"), std::string::npos) << again.out;
    EXPECT_EQ(ReadString(UserPath("zed").c_str(), "FULLNAME"), "Zed Zero");
}

// The description belongs to the account, and this command sets it only while making one. Alone it
// is refused with 1. Together with --create-account on an account that exists it is accepted with
// 0, and the message says that such details were left as they are.
TEST_F(ZepUserCommand, AnExistingAccountsDescriptionIsRefusedNotIgnored) {
    MakeZepUser("alice");
    Result refused = Run({"set", "alice", "--description", "Ops", "--json"});
    EXPECT_EQ(refused.status, 1) << refused.out;
    EXPECT_NE(refused.out.find("set only when --create-account makes it"), std::string::npos)
        << refused.out;
    EXPECT_EQ(Run({"set", "bob", "--description", "Ops"}).status, 1) << "a new record too";
    EXPECT_FALSE(KeyExists(UserPath("bob").c_str()));

    Result declared = Run({"set", "alice", "--create-account", "--description", "Ops", "--json",
                           "--detailed-exitcodes"});
    EXPECT_EQ(declared.status, 0) << declared.out;
    EXPECT_NE(declared.out.find("are left as they are"), std::string::npos) << declared.out;
    EXPECT_EQ(fake.CountCalls("AddNtUser"), 0);
}

TEST_F(ZepUserCommand, TextsAreTheProgramsOwn) {
    Result result = Run({"texts", "--json"});
    EXPECT_EQ(result.status, 0);
    EXPECT_TRUE(result.wroteNothing);
    // The %s is part of the expected output: the text is handed over as a pattern, and whoever
    // shows it puts in the user's name.
    EXPECT_NE(result.out.find("\"confirm_delete\": \"Are you sure you want to delete user %s?\""),
              std::string::npos)
        << result.out;
}

// A command line, and whether the run must set itself up to write nothing.
struct Quiet {
    std::vector<std::string> args;
    bool writesNothing;
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the same namespace as
// Quiet. Without it a failing case would be described by the raw bytes of the struct.
void PrintTo(const Quiet& quiet, std::ostream* os) {
    for (const std::string& arg : quiet.args) *os << arg << " ";
}

class WritingNothing : public ZepUserCommand, public ::testing::WithParamInterface<Quiet> {};

// Holds the command to an order: a run that writes nothing must say so before it asks the account
// system its first question, so that every question is already asked under that rule.
TEST_P(WritingNothing, IsSetUpBeforeTheFirstQuestion) {
    MakeZepUser("alice");
    Result result = Run(GetParam().args);
    EXPECT_NE(result.status, -1);
    // Compared in both directions: a run that does write must not have called back either, or its
    // writes would be held off.
    EXPECT_EQ(result.wroteNothing, GetParam().writesNothing);
    EXPECT_EQ(result.askedBefore, 0u) << "the library was asked before";
    EXPECT_EQ(fake.queryOnly, GetParam().writesNothing);
}

// show, list, accounts and texts write nothing by their nature, and the writing verbs do so once
// --check is given. With "check --apply --check" the option --check wins over --apply.
INSTANTIATE_TEST_SUITE_P(
    ZepUser, WritingNothing,
    ::testing::Values(Quiet{{"show"}, true}, Quiet{{"show", "alice", "--json"}, true},
                      Quiet{{"accounts"}, true}, Quiet{{"texts", "--json"}, true},
                      Quiet{{"list"}, true},
                      Quiet{{"set", "alice", "--admin", "yes", "--check"}, true},
                      Quiet{{"delete", "alice", "--check"}, true},
                      Quiet{{"check", "--apply", "--check"}, true},
                      Quiet{{"options", "--name-display", "1", "--check"}, true},
                      Quiet{{"set", "alice", "--admin", "yes"}, false},
                      Quiet{{"delete", "alice"}, false}, Quiet{{"check", "--apply"}, false}));

// What a scene's arrangement may use: the account system, a run of the command that
// must succeed, and a folder for homes.
struct Stage {
    FakeSecurity& fake;
    // Run is a protected member of the fixture, and the arrangements are lambdas outside the
    // class, so they reach it through this function.
    std::function<void(std::vector<std::string>)> run;
    std::string dir;
};

// One situation and one command line, which is run twice, first with --check and then for real.
// Both runs must end with the same status.
struct Scene {
    // This also becomes the name of the test case, so it must be unique in the table and made of
    // letters and digits, without spaces.
    const char* what;
    std::function<void(Stage&)> arrange;
    std::vector<std::string> args;  // "{dir}" at the start of one stands for the folder
    int status;                     // with --detailed-exitcodes
};

void PrintTo(const Scene& scene, std::ostream* os) {
    *os << scene.what;
}

// Removes the whole tree that SetUp and State work with, as on a computer where nothing has been
// stored yet. The scenes that use it need the command to do without those keys, or to make them.
void NoDatabase() {
    ASSERT_EQ(DeleteKeyTree(HKEY_LOCAL_MACHINE, "Software"), ERROR_SUCCESS);
}

// Takes away the account and its membership together. A scene in which just one of them is missing
// changes the fake by itself.
void Gone(Stage& s, const std::string& name) {
    s.fake.users.erase(name);
    s.fake.groups[kZepGroup].erase(name);
}

class CheckAndRun : public ZepUserCommand, public ::testing::WithParamInterface<Scene> {
protected:
    // Everything a run could change: the database, the account system, the homes.
    std::string State() {
        // Builds one text out of everything, so that two moments can be compared with a single
        // string comparison and a failure prints both in full.
        std::string state = Dump("Software");
        for (const auto& [name, user] : fake.users)
            state += "account " + name + " " + user.homeDir + "\n";
        for (const auto& [group, members] : fake.groups) {
            state += "group " + group + ":";
            for (const std::string& member : members) state += " " + member;
            state += "\n";
        }
        // Files whose names start with "hklm.db" belong to the hive itself and are left out; its
        // contents are already in the dump. What remains are the homes made during a run, such as
        // "file erin".
        for (const auto& entry : std::filesystem::directory_iterator(hive.Dir()))
            if (entry.path().filename().string().rfind("hklm.db", 0) != 0)
                state += "file " + entry.path().filename().string() + "\n";
        return state;
    }
    // The report but for its words, which say "would" where the run says "did".
    static std::string Facts(const std::string& json) {
        // Each step of the pattern takes either a backslash with the character after it or one
        // character that is neither a quote nor a backslash. An escaped quote therefore does not
        // end the match: "msg": "takes \"x\" now" is removed as a whole, and the fields around it
        // stay to be compared.
        return std::regex_replace(json, std::regex(R"("msg": "(\\.|[^"\\])*")"), "");
    }
};

// The promise behind --check: it foretells the same status and the same facts as the real run, and
// writes nothing itself.
TEST_P(CheckAndRun, AgreeOnWhatChangesAndWhatIsRefused) {
    const Scene& scene = GetParam();
    Stage stage{fake,
                [this](std::vector<std::string> args) {
                    Result set = Run(args);
                    // Stops at a failed preparation, but leaves only this lambda, so the failure
                    // is reported here and the scene still runs on.
                    ASSERT_EQ(set.status, 0) << set.out << set.err;
                },
                hive.Dir()};
    scene.arrange(stage);
    std::vector<std::string> args = scene.args;
    // Replaces the five characters of "{dir}" at the start of an argument, so "{dir}/erin" becomes
    // a path inside the test's folder. The table is built before any fixture exists, so it cannot
    // hold the real path.
    for (std::string& arg : args)
        if (arg.rfind("{dir}", 0) == 0) arg.replace(0, 5, hive.Dir());
    args.insert(args.end(), {"--json", "--diff", "--detailed-exitcodes"});
    std::vector<std::string> checkArgs = args;
    checkArgs.push_back("--check");
    // Taken after the arrangement, so that the records and accounts made there count as the
    // starting point and not as something the runs wrote.
    const std::string before = State();
    // The check has to come first, because the real run changes what the check would then find.
    // Both start from the same state only if the check has left it untouched.
    Result checked = Run(checkArgs);
    EXPECT_EQ(State(), before) << "the check wrote";
    Result done = Run(args);
    EXPECT_EQ(checked.status, scene.status) << checked.out << checked.err;
    EXPECT_EQ(done.status, scene.status) << done.out << done.err;
    EXPECT_EQ(Facts(checked.out), Facts(done.out));
    // A refusal or a missing answer must leave nothing half done even in the real run, so the
    // state is compared with the starting point once more. After 2 it is bound to differ.
    if (scene.status == 1 || scene.status == 3) {
        EXPECT_EQ(State(), before) << "a refusal wrote";
    }
}

INSTANTIATE_TEST_SUITE_P(
    EveryVerb, CheckAndRun,
    ::testing::Values(
        Scene{"AnAccountMadeAZepUser", [](Stage&) {}, {"set", "alice"}, 2},
        Scene{"AZepUserChanged",
              [](Stage& s) { s.run({"set", "alice"}); },
              {"set", "alice", "--admin", "yes", "--env", "A=1"},
              2},
        Scene{"AZepUserAsAsked",
              [](Stage& s) { s.run({"set", "alice"}); },
              {"set", "alice", "--admin", "no"},
              0},
        Scene{"NoSuchAccount", [](Stage&) {}, {"set", "nobody"}, 1},
        Scene{"NoAnswerAboutTheAccount",
              [](Stage& s) { s.fake.unanswered = {"alice"}; },
              {"set", "alice"},
              3},
        Scene{"ANameNoNewRecordTakes",
              [](Stage& s) { s.fake.AddUser("12345"); },
              {"set", "12345"},
              1},
        Scene{"AnAccountWhoseHomeCannotBeRead",
              [](Stage& s) { s.fake.homeDirUnreadable = {"alice"}; },
              {"set", "alice"},
              1},
        Scene{"TheGroupASystemGroupNotMadeHere",
              [](Stage& s) { s.fake.membershipRefusal = kMembershipRefusedSystemGroup; },
              {"set", "alice"},
              1},
        Scene{"TheGroupKeptInADirectory",
              [](Stage& s) { s.fake.membershipRefusal = kMembershipRefusedGroupInDirectory; },
              {"set", "alice"},
              1},
        Scene{"TheGroupMissing", [](Stage& s) { s.fake.groups.erase(kZepGroup); }, {"set", "alice"},
              2},
        Scene{"TheGroupMissingWithoutAnAnswer",
              [](Stage& s) {
                  s.fake.groups.erase(kZepGroup);
                  // With the group erased and the question about it unanswered, the command cannot
                  // tell missing from unreachable. It must stop with 3, whereas the scene before
                  // it, which has an answer, makes the group and gives 2.
                  s.fake.unanswered = {kZepGroup};
              },
              {"set", "alice"},
              3},
        Scene{"ANewAccount",
              [](Stage&) {},
              {"set", "erin", "--create-account", "--home", "{dir}/erin"},
              2},
        Scene{"ANewAccountWhereTheGroupRefusesIt",
              [](Stage& s) { s.fake.membershipRefusal = kMembershipRefusedGroupInDirectory; },
              {"set", "erin", "--create-account", "--home", "{dir}/erin"},
              1},
        Scene{"AZepUserDeletedFromASystemGroupNotMadeHere",
              [](Stage& s) {
                  s.run({"set", "alice"});
                  // Set after alice has joined, since this refusal would have stopped the
                  // preparation. Here deletion is refused with 1; where a directory keeps the
                  // group, the same deletion goes through with 2.
                  s.fake.membershipRefusal = kMembershipRefusedSystemGroup;
              },
              {"delete", "alice"},
              1},
        Scene{"AZepUserWhoseAccountIsGoneGivenOneAgain",
              [](Stage& s) {
                  // The home is moved into the test's folder first, because the account made later
                  // takes it from the record, and its directory is made on the real disk.
                  s.run({"set", "alice", "--home", s.dir + "/alice"});
                  Gone(s, "alice");
              },
              {"set", "alice", "--create-account"},
              2},
        Scene{"ARelativeHome",
              [](Stage& s) { s.run({"set", "alice"}); },
              {"set", "alice", "--home", "srv/alice"},
              1},
        Scene{"ATemplateWithATemplate",
              [](Stage& s) {
                  s.run({"set", "alice"});
                  s.run({"set", "bob", "--same-as", "alice"});
              },
              {"set", "carol", "--same-as", "bob"},
              1},
        Scene{"ARecordInRegistryMode",
              [](Stage&) { ASSERT_TRUE(SetString(kEnvironmentPath, "ZEPNTREGPASSWORD", "Y")); },
              {"set", "guest", "--home", "/srv/guest"},
              2},
        Scene{"ARecordWithoutAHomeInRegistryMode",
              [](Stage&) { ASSERT_TRUE(SetString(kEnvironmentPath, "ZEPNTREGPASSWORD", "Y")); },
              {"set", "guest"},
              1},
        Scene{"NoDatabaseAndAnAccountMadeAZepUser", [](Stage&) { NoDatabase(); }, {"set", "alice"},
              2},
        Scene{"NoDatabaseAndNoSuchAccount", [](Stage&) { NoDatabase(); }, {"set", "nobody"}, 1},
        Scene{"NoDatabaseAndOptions",
              [](Stage&) { NoDatabase(); },
              {"options", "--name-display", "1"},
              2},
        Scene{"AZepUserDeleted",
              [](Stage& s) { s.run({"set", "alice"}); },
              {"delete", "alice"},
              2},
        Scene{"AZepUserWhoseAccountIsGoneDeleted",
              [](Stage& s) {
                  s.run({"set", "alice"});
                  Gone(s, "alice");
              },
              {"delete", "alice"},
              2},
        Scene{"AZepUserWhoLeftTheGroupDeleted",
              [](Stage& s) {
                  s.run({"set", "alice"});
                  // The account stays and only the membership is gone. There is nothing to take
                  // out of the group, but the record is still deleted, so the status is 2.
                  s.fake.groups[kZepGroup].erase("alice");
              },
              {"delete", "alice"},
              2},
        Scene{"AZepUserDeletedWhereADirectoryKeepsTheGroup",
              [](Stage& s) {
                  s.run({"set", "alice"});
                  s.fake.membershipRefusal = kMembershipRefusedGroupInDirectory;
              },
              {"delete", "alice"},
              2},
        Scene{"ATemplateNotDeleted",
              [](Stage& s) {
                  s.run({"set", "alice"});
                  s.run({"set", "bob", "--same-as", "alice"});
              },
              {"delete", "alice"},
              1},
        Scene{"NoAnswerAboutTheMembership",
              [](Stage& s) {
                  s.run({"set", "alice"});
                  s.fake.membershipUnreadable = {"alice"};
              },
              {"delete", "alice"},
              3},
        Scene{"NoZepUserToDelete", [](Stage&) {}, {"delete", "alice"}, 0},
        Scene{"EveryAccountInOrder",
              [](Stage& s) { s.run({"set", "alice"}); },
              {"check", "--apply"},
              0},
        Scene{"AnAccountGone",
              [](Stage& s) {
                  s.run({"set", "alice"});
                  s.run({"set", "bob"});
                  // bob remains in order, so the run must pick out the one record and leave his
                  // alone.
                  Gone(s, "alice");
              },
              {"check", "--apply"},
              2},
        Scene{"ATemplateGoneWithItsUser",
              [](Stage& s) {
                  s.run({"set", "alice"});
                  s.run({"set", "bob", "--same-as", "alice"});
                  Gone(s, "alice");
                  // With both gone, neither record holds the other back and one run removes the
                  // two. In the next scene bob stays, so alice is kept as his template and the
                  // status is 0.
                  Gone(s, "bob");
              },
              {"check", "--apply"},
              2},
        Scene{"ATemplateGoneWhoseUserStays",
              [](Stage& s) {
                  s.run({"set", "alice"});
                  s.run({"set", "bob", "--same-as", "alice"});
                  Gone(s, "alice");
              },
              {"check", "--apply"},
              0},
        Scene{"NoAnswerAboutARecord",
              [](Stage& s) {
                  s.run({"set", "alice"});
                  // Set only after alice was made, as set asks about the account as well and would
                  // have stopped with 3.
                  s.fake.unanswered = {"alice"};
              },
              {"check", "--apply"},
              3},
        Scene{"OptionsChanged", [](Stage&) {}, {"options", "--name-display", "3"}, 2},
        Scene{"OptionsAsAsked", [](Stage&) {}, {"options", "--name-display", "2"}, 0},
        Scene{"ADomainInRegistryMode",
              [](Stage&) { ASSERT_TRUE(SetString(kEnvironmentPath, "ZEPNTREGPASSWORD", "Y")); },
              {"options", "--domain", "CORP"},
              1}),
    [](const auto& info) { return std::string(info.param.what); });

struct BadLine {
    std::vector<std::string> args;
    // The message as it stands inside the JSON report, with its quotes already escaped, because it
    // is compared with the raw output.
    const char* says;
};

class BadCommandLines : public ZepUserCommand, public ::testing::WithParamInterface<BadLine> {};

TEST_P(BadCommandLines, AreRefusedWithTheirReason) {
    std::vector<std::string> args = GetParam().args;
    // First: last, it would be the value of an option that lacks one.
    args.insert(args.begin() + 1, "--json");
    Result result = Run(args);
    EXPECT_EQ(result.status, 1);
    // The whole output is compared, so the one-line report must be all there is on the standard
    // output, with no partial result before it.
    EXPECT_EQ(result.out,
              std::string("{\"changed\": false, \"msg\": \"") + GetParam().says + "\"}\n");
}

// These are refused for their form alone, before it matters whether the user exists: no account
// called "a" has been added. A repeated option is caught in either way of writing it, as in
// "--home /x" followed by "--home=/y". The byte E9 standing alone is not UTF-8, and each option
// that takes text is tried with it.
INSTANTIATE_TEST_SUITE_P(
    ZepUser, BadCommandLines,
    ::testing::Values(
        BadLine{{"frob"}, "no such verb: frob"}, BadLine{{"set"}, "set needs a user's name"},
        BadLine{{"set", "a", "b"}, "unexpected argument: b"},
        BadLine{{"set", "a", "--admin", "maybe"}, "--admin takes yes or no, not \\\"maybe\\\""},
        BadLine{{"set", "a", "--home"}, "--home needs a value"},
        BadLine{{"set", "a", "--home", "/x", "--home=/y"}, "--home is given twice"},
        BadLine{{"set", "a", "--same-as", "b", "--no-same-as"},
                "--same-as and --no-same-as exclude each other"},
        BadLine{{"set", "a", "--env", "=x"}, "--env takes NAME=VALUE, not \\\"=x\\\""},
        BadLine{{"set", "a", "--env", "X=1", "--unset-env", "X"},
                "the variable X is both set and unset"},
        BadLine{{"delete", "a", "--home", "/x"}, "delete takes no option --home"},
        BadLine{{"show", "--check"}, "show takes no option --check"},
        BadLine{{"options", "--name-display", "4"},
                "--name-display takes 0, 1, 2 or 3, not \\\"4\\\""},
        // What an export could not write out again is not stored.
        BadLine{{"set", "caf\xe9"}, "the user's name is not UTF-8 text"},
        BadLine{{"set", "a", "--env", "V=caf\xe9"}, "the value of --env is not UTF-8 text"},
        BadLine{{"set", "a", "--env", "V\xe9=1"}, "a variable's name is not UTF-8 text"},
        BadLine{{"set", "a", "--env", "V\nW=1"}, "a variable's name is one line"},
        BadLine{{"set", "a", "--home", "/srv/caf\xe9"}, "--home is not UTF-8 text"},
        BadLine{{"set", "a", "--same-as", "caf\xe9"}, "--same-as is not UTF-8 text"},
        BadLine{{"set", "a", "--description", "caf\xe9"}, "--description is not UTF-8 text"},
        BadLine{{"set", "a", "--full-name", "caf\xe9"}, "--full-name is not UTF-8 text"},
        BadLine{{"options", "--domain", "caf\xe9"}, "--domain is not UTF-8 text"}));

}  // namespace
