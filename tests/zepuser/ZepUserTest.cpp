#include <gtest/gtest.h>

#include <filesystem>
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
    int status = -1;
    std::string out;
    std::string err;
};

const char* const kNoAnswerStart = "The account system did not answer about ";

class ZepUserCommand : public ::testing::Test {
protected:
    void SetUp() override {
        fake.Reset();
        ASSERT_TRUE(CreateKey(kEnvironmentPath));
        ASSERT_TRUE(CreateKey(kUsersPath));
        for (const char* name : {"alice", "bob", "carol", "dave"}) fake.AddUser(name);
        fake.groups[kZepGroup];
    }

    Result Run(std::vector<std::string> args, const std::string& input = "") {
        std::ostringstream out, err;
        std::istringstream in(input);
        Result result;
        result.status = RunZepUser(args, out, err, in);
        result.out = out.str();
        result.err = err.str();
        return result;
    }
    // A ZEP user made as the dialogs make one.
    void MakeZepUser(const std::string& name, const std::string& sameAs = "") {
        ASSERT_EQ(Run({"set", name}).status, 0);
        if (!sameAs.empty()) {
            ASSERT_EQ(Run({"set", name, "--same-as", sameAs}).status, 0);
        }
    }
    std::string UserPath(const std::string& user) const {
        return std::string(kUsersPath) + "\\" + user;
    }
    std::string Shown(const std::string& name) {
        Result shown = Run({"show", name, "--json"});
        return shown.out;
    }
    void UseRegistryMode() { ASSERT_TRUE(SetString(kEnvironmentPath, "ZEPNTREGPASSWORD", "Y")); }

    TempHive hive;
    FakeSecurity& fake = FakeSecurity::Get();
};

TEST_F(ZepUserCommand, SetMakesAnAccountAZepUserAndASecondRunChangesNothing) {
    Result first = Run({"set", "alice", "--admin", "yes", "--env", "LANG=en", "--json", "--diff",
                        "--detailed-exitcodes"});
    EXPECT_EQ(first.status, 2) << first.out << first.err;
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

TEST_F(ZepUserCommand, CheckModeSaysWhatWouldChangeAndWritesNothing) {
    fake.groups.erase(kZepGroup);
    Result checked = Run({"set", "alice", "--home", "/srv/a", "--check", "--json", "--diff"});
    EXPECT_EQ(checked.status, 0) << checked.err;
    EXPECT_NE(checked.out.find("\"changed\": true"), std::string::npos) << checked.out;
    EXPECT_NE(checked.out.find("\"after\": {\"name\": \"alice\", \"home\": \"/srv/a\""),
              std::string::npos)
        << checked.out;
    EXPECT_FALSE(KeyExists(UserPath("alice").c_str()));
    EXPECT_EQ(fake.groups.count(kZepGroup), 0u) << "the group was made in check mode";
    EXPECT_EQ(fake.CountCalls("AddUserToGroup"), 0);

    MakeZepUser("bob");
    const std::string before = Shown("bob");
    EXPECT_EQ(Run({"set", "bob", "--admin", "yes", "--env", "X=1", "--check"}).status, 0);
    EXPECT_EQ(Run({"delete", "bob", "--check"}).status, 0);
    EXPECT_EQ(Run({"options", "--name-display", "0", "--check"}).status, 0);
    EXPECT_EQ(Shown("bob"), before);
    EXPECT_EQ(ReadRaw(kSettingsPath, "NameDisplay"), "<absent>");
}

TEST_F(ZepUserCommand, SetMakesTheGroupWhenItIsSurelyMissing) {
    fake.groups.erase(kZepGroup);
    EXPECT_EQ(Run({"set", "alice"}).status, 0);
    EXPECT_TRUE(fake.IsMember("alice", kZepGroup));
    EXPECT_EQ(fake.CountCalls("CreateGroup"), 1);
}

struct Refusal {
    const char* what;
    std::vector<std::string> args;
    int status;
    const char* says;
};

class SetRefusals : public ZepUserCommand, public ::testing::WithParamInterface<Refusal> {};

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
    const int joins = fake.CountCalls("AddUserToGroup");

    std::vector<std::string> args = refusal.args;
    args.push_back("--json");
    Result result = Run(args);
    EXPECT_EQ(result.status, refusal.status) << refusal.what << ": " << result.out;
    EXPECT_NE(result.out.find(refusal.says), std::string::npos)
        << refusal.what << ": " << result.out;
    EXPECT_NE(result.out.find("\"changed\": false"), std::string::npos) << result.out;
    for (const char* name : {"alice", "ghost", "nobody", "daemon", "dave"})
        EXPECT_FALSE(KeyExists(UserPath(name).c_str())) << refusal.what << ": " << name;
    EXPECT_EQ(Shown("bob"), bob) << refusal.what;
    EXPECT_EQ(Shown("carol"), carol) << refusal.what;
    EXPECT_EQ(fake.CountCalls("AddUserToGroup"), joins) << refusal.what;
}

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
        Refusal{"an unusable new name",
                {"set", "12345", "--create-account", "--home", "/h"},
                1,
                "is made of digits only"}));

TEST_F(ZepUserCommand, AGroupKeptInADirectoryRefusesTheNewUserAndKeepsNoRecord) {
    fake.membershipRefusal = kMembershipRefusedGroupInDirectory;
    Result result = Run({"set", "alice", "--json"});
    EXPECT_EQ(result.status, 1);
    EXPECT_NE(result.out.find("ZEP_USERS"), std::string::npos) << result.out;
    EXPECT_FALSE(KeyExists(UserPath("alice").c_str()));
}

TEST_F(ZepUserCommand, VariablesAreSetUnsetAndMadeExclusiveWithoutRegardToCase) {
    MakeZepUser("alice");
    ASSERT_EQ(Run({"set", "alice", "--env", "LANG=en", "--env", "TZ=UTC", "--env", "A=1"}).status,
              0);
    Result relabel =
        Run({"set", "alice", "--env", "lang=de", "--unset-env", "tz", "--detailed-exitcodes"});
    EXPECT_EQ(relabel.status, 2);
    EXPECT_NE(Shown("alice").find("\"env\": {\"A\": \"1\", \"LANG\": \"de\"}"), std::string::npos)
        << Shown("alice");
    EXPECT_EQ(Run({"set", "alice", "--env", "lang=de", "--detailed-exitcodes"}).status, 0)
        << "a name in another case is the same variable";
    EXPECT_EQ(
        Run({"set", "alice", "--env", "LANG=de", "--exclusive-env", "--detailed-exitcodes"}).status,
        2);
    EXPECT_NE(Shown("alice").find("\"env\": {\"LANG\": \"de\"}"), std::string::npos)
        << Shown("alice");
}

TEST_F(ZepUserCommand, TheTemplateIsSetAndTakenAway) {
    MakeZepUser("alice");
    MakeZepUser("bob");
    EXPECT_EQ(Run({"set", "bob", "--same-as", "Alice", "--detailed-exitcodes"}).status, 2);
    EXPECT_EQ(ReadString(UserPath("bob").c_str(), "ENVSAMEAS"), "Alice");
    EXPECT_EQ(Run({"set", "bob", "--same-as", "alice", "--detailed-exitcodes"}).status, 0);
    EXPECT_EQ(Run({"set", "bob", "--no-same-as", "--detailed-exitcodes"}).status, 2);
    EXPECT_EQ(ReadRaw(UserPath("bob").c_str(), "ENVSAMEAS"), "<absent>");
}

TEST_F(ZepUserCommand, CreateAccountMakesTheAccountWithItsHomeAndThePasswordFromStdin) {
    const std::string home = hive.Dir() + "/erin";
    Result result = Run({"set", "erin", "--create-account", "--home", home, "--description", "Erin",
                         "--password-stdin", "--json"},
                        "s3cret\n");
    EXPECT_EQ(result.status, 0) << result.out << result.err;
    ASSERT_EQ(fake.users.count("erin"), 1u);
    EXPECT_EQ(fake.users["erin"].password, "s3cret");
    EXPECT_EQ(fake.users["erin"].description, "Erin");
    EXPECT_TRUE(std::filesystem::is_directory(home));
    EXPECT_EQ(fake.homeOwners[home], "erin");
    EXPECT_TRUE(fake.IsMember("erin", kZepGroup));
    EXPECT_EQ(result.out.find("s3cret"), std::string::npos);
    EXPECT_EQ(
        Run({"set", "erin", "--create-account", "--home", home, "--detailed-exitcodes"}).status, 0)
        << "an account that exists is not made again";
    EXPECT_EQ(fake.CountCalls("AddNtUser"), 1);
}

TEST_F(ZepUserCommand, AnAccountThatCannotBeMadeTakesItsNewHomeAway) {
    fake.failAddNtUser = true;
    const std::string home = hive.Dir() + "/erin";
    Result result = Run({"set", "erin", "--create-account", "--home", home});
    EXPECT_EQ(result.status, 1);
    EXPECT_FALSE(std::filesystem::exists(home));
    EXPECT_FALSE(KeyExists(UserPath("erin").c_str()));
}

TEST_F(ZepUserCommand, RegistryModeStoresANewRecordWithItsScrambledPassword) {
    UseRegistryMode();
    Result result =
        Run({"set", "guest", "--home", "/srv/guest", "--full-name", "A Guest", "--password-stdin"},
            "pw\n");
    EXPECT_EQ(result.status, 0) << result.err;
    char field[33];
    ScramblePassword("pw", field, 32);
    EXPECT_EQ(ReadString(UserPath("guest").c_str(), "VRNKPW"), field);
    EXPECT_EQ(ReadString(UserPath("guest").c_str(), "FULLNAME"), "A Guest");
    EXPECT_EQ(ReadString(UserPath("guest").c_str(), "HOMEDIR"), "/srv/guest");
    EXPECT_EQ(fake.CountCalls("AddUserToGroup"), 0);
}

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
    EXPECT_EQ(Run({"delete", "bob", "--detailed-exitcodes"}).status, 0);
    EXPECT_EQ(Run({"delete", "alice", "--detailed-exitcodes"}).status, 2);
}

TEST_F(ZepUserCommand, CheckDeletesOnlyRecordsWhoseAccountsAreSurelyGone) {
    MakeZepUser("alice");
    MakeZepUser("bob");
    MakeZepUser("carol");
    fake.users.erase("alice");
    fake.groups[kZepGroup].erase("bob");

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
    EXPECT_TRUE(KeyExists(UserPath("bob").c_str())) << "left the group: kept for the person";
    EXPECT_TRUE(KeyExists(UserPath("carol").c_str()));
}

TEST_F(ZepUserCommand, CheckWithoutAnAnswerStopsAndDeletesNothing) {
    MakeZepUser("alice");
    fake.users.erase("alice");
    fake.unanswered = {"alice"};
    Result result = Run({"check", "--apply", "--json"});
    EXPECT_EQ(result.status, 3) << result.out;
    EXPECT_TRUE(KeyExists(UserPath("alice").c_str()));
}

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
    EXPECT_EQ(Run({"options", "--no-domain", "--detailed-exitcodes"}).status, 2);
    EXPECT_EQ(ReadRaw(kSettingsPath, "Domain"), "<absent>");
}

TEST_F(ZepUserCommand, RegistryModeRefusesADomain) {
    UseRegistryMode();
    EXPECT_EQ(Run({"options", "--domain", "CORP"}).status, 1);
    EXPECT_EQ(ReadRaw(kSettingsPath, "Domain"), "<absent>");
}

TEST_F(ZepUserCommand, OnlyAnAdministratorMayUseIt) {
    fake.administrator = false;
    Result result = Run({"set", "alice"});
    EXPECT_EQ(result.status, 1);
    EXPECT_FALSE(KeyExists(UserPath("alice").c_str()));
}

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

TEST_F(ZepUserCommand, DeleteWithoutAnAnswerAboutTheMembershipWritesNothing) {
    MakeZepUser("alice");
    fake.membershipUnreadable = {"alice"};
    Result result = Run({"delete", "alice", "--json"});
    EXPECT_EQ(result.status, 3) << result.out;
    EXPECT_TRUE(KeyExists(UserPath("alice").c_str()));
    EXPECT_TRUE(fake.IsMember("alice", kZepGroup));
}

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

TEST_F(ZepUserCommand, BytesThatAreNoUtf8StayValidJson) {
    MakeZepUser("alice");
    Result result = Run({"set", "alice", "--env", "A=caf\xe9", "--json", "--diff"});
    EXPECT_EQ(result.status, 0);
    EXPECT_NE(result.out.find("\"A\": \"caf\\u00e9\""), std::string::npos) << result.out;
    EXPECT_EQ(Run({"set", "alice", "--env", "B=caf\xc3\xa9", "--json"}).status, 0);
    EXPECT_NE(Shown("alice").find("\"B\": \"caf\xc3\xa9\""), std::string::npos) << Shown("alice");
}

TEST_F(ZepUserCommand, RegistryModeAsksANewRecordWhatTheAccountDialogAsks) {
    UseRegistryMode();
    EXPECT_EQ(Run({"set", "guest"}).status, 1) << "no home";
    EXPECT_EQ(Run({"set", "guest", "--home", "srv/guest"}).status, 1);
    EXPECT_EQ(Run({"set", "guest", "--home", "/srv/guest", "--password-stdin"}, "fifteen-letters\n")
                  .status,
              1);
    EXPECT_FALSE(KeyExists(UserPath("guest").c_str()));
}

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

TEST_F(ZepUserCommand, CreateAccountGivesAZepUserWhoseAccountIsGoneANewOne) {
    const std::string home = hive.Dir() + "/alice";
    MakeZepUser("alice");
    ASSERT_EQ(Run({"set", "alice", "--home", home}).status, 0);
    fake.users.erase("alice");
    fake.groups[kZepGroup].erase("alice");
    Result result = Run({"set", "alice", "--create-account", "--detailed-exitcodes"});
    EXPECT_EQ(result.status, 2) << result.out << result.err;
    ASSERT_EQ(fake.users.count("alice"), 1u);
    EXPECT_EQ(fake.users["alice"].homeDir, home);
    EXPECT_TRUE(fake.IsMember("alice", kZepGroup));
}

TEST_F(ZepUserCommand, ADomainTooLongToBeReadBackIsRefused) {
    EXPECT_EQ(Run({"options", "--domain", std::string(255, 'd')}).status, 1);
    EXPECT_EQ(ReadRaw(kSettingsPath, "Domain"), "<absent>");
    EXPECT_EQ(Run({"options", "--domain", std::string(254, 'd'), "--detailed-exitcodes"}).status,
              2);
    EXPECT_EQ(Run({"options", "--domain", std::string(254, 'd'), "--detailed-exitcodes"}).status,
              0);
}

struct BadLine {
    std::vector<std::string> args;
    const char* says;
};

class BadCommandLines : public ZepUserCommand, public ::testing::WithParamInterface<BadLine> {};

TEST_P(BadCommandLines, AreRefusedWithTheirReason) {
    std::vector<std::string> args = GetParam().args;
    // First: last, it would be the value of an option that lacks one.
    args.insert(args.begin() + 1, "--json");
    Result result = Run(args);
    EXPECT_EQ(result.status, 1);
    EXPECT_EQ(result.out,
              std::string("{\"changed\": false, \"msg\": \"") + GetParam().says + "\"}\n");
}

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
                "--name-display takes 0, 1, 2 or 3, not \\\"4\\\""}));

}  // namespace
