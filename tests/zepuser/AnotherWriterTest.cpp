/*
 * Runs zepuser commands inside the test while a second process holds the hive's write lock, then
 * compares the exit status with what the hive holds. Status 0 must go with every new value stored,
 * and status 1 with none of them. The user is set up before the lock is taken; each test then
 * waits for the holder to report it, runs its command, and reads the values after the holder has
 * ended.
 */
#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "FakeSecurity.h"
#include "RegTestUtil.h"
#include "TempHive.h"
#include "WriterProcess.h"
#include "seclib/VRNKSec.h"
#include "store/RegistryPaths.h"
#include "zepuser/ZepUser.h"

using namespace regtest;

namespace {

// Another process holds the hive's write lock for a while, past the time a write
// waits for it or not: whatever zepuser then does, it does whole and says so.
class UnderAnotherWriter : public ::testing::TestWithParam<const char*> {
protected:
    void SetUp() override {
        // The fake is one object shared by all tests, so what an earlier one left must be cleared
        // first.
        fake.Reset();
        fake.AddUser("jdoe");
        fake.groups[kZepGroup];
        ASSERT_TRUE(CreateKey(kEnvironmentPath));
        ASSERT_TRUE(CreateKey(kUsersPath));
        // jdoe is made a ZEP user while the hive is free, so the runs under the lock change an
        // existing entry.
        ASSERT_EQ(Run({"set", "jdoe"}), 0) << out;
    }
    int Run(const std::vector<std::string>& args) {
        std::ostringstream stdOut, stdErr;
        std::istringstream in;
        const int status = RunZepUser(args, stdOut, stdErr, in);
        // Both streams are joined, as a message is looked for without regard to which one carried
        // it; each run replaces the text of the last.
        out = stdOut.str() + stdErr.str();
        return status;
    }
    std::string Value(const char* name) {
        return ReadString((std::string(kUsersPath) + "\\jdoe").c_str(), name);
    }
    std::string Variable(const char* name) {
        return ReadString((std::string(kUsersPath) + "\\jdoe\\Environment").c_str(), name);
    }

    TempHive hive;
    FakeSecurity& fake = FakeSecurity::Get();
    std::string out;
};

TEST_P(UnderAnotherWriter, AUserIsChangedWholeOrNotAtAllAsSaid) {
    WriterProcess holder({"hold", GetParam()});
    // Without this wait the command could finish before the lock was taken, and the test would
    // prove nothing.
    ASSERT_EQ(holder.NextLine(), "held");
    const int status = Run(
        {"set", "jdoe", "--home", "/srv/jdoe", "--admin", "yes", "--env", "A=1", "--env", "B=2"});
    ASSERT_EQ(holder.Exit(), 0);
    const std::vector<std::string> stored = {Value("HOMEDIR"), Value("ADMINKEY"), Variable("A"),
                                             Variable("B")};
    // Either result is accepted, since it depends on how long the lock is held; what must not
    // happen is a mixture, or a status that contradicts the hive.
    if (status == 0) {
        EXPECT_EQ(stored, (std::vector<std::string>{"/srv/jdoe", "", "1", "2"})) << out;
        EXPECT_NE(out.find("jdoe changed: "), std::string::npos) << out;
    } else {
        EXPECT_EQ(status, 1) << out;
        EXPECT_NE(out.find("Nothing of jdoe's details was changed."), std::string::npos) << out;
        EXPECT_EQ(stored,
                  (std::vector<std::string>{"/home/jdoe", "<absent>", "<absent>", "<absent>"}))
            << out;
    }
}

TEST_P(UnderAnotherWriter, OptionsAreChangedWholeOrNotAtAllAsSaid) {
    WriterProcess holder({"hold", GetParam()});
    ASSERT_EQ(holder.NextLine(), "held");
    const int status =
        Run({"options", "--name-display", "3", "--domain", "CORP", "--add-by-name", "yes"});
    ASSERT_EQ(holder.Exit(), 0);
    // NameDisplay is only checked for being there, so its raw form is reduced to "set"; the other
    // two are compared by their text.
    const std::vector<std::string> stored = {
        ReadRaw(kSettingsPath, "NameDisplay") == "<absent>" ? "<absent>" : "set",
        ReadString(kSettingsPath, "Domain"), ReadString(kSettingsPath, "AvoidUserList")};
    if (status == 0) {
        EXPECT_EQ(stored, (std::vector<std::string>{"set", "CORP", "Y"})) << out;
    } else {
        EXPECT_EQ(status, 1) << out;
        EXPECT_EQ(stored, (std::vector<std::string>{"<absent>", "<absent>", "<absent>"})) << out;
    }
}

// Shorter than two waits for the lock, longer than two, longer than both.
INSTANTIATE_TEST_SUITE_P(HeldFor, UnderAnotherWriter, ::testing::Values("5.6", "7", "12"),
                         [](const auto& info) {
                             // GoogleTest allows only letters, digits and underscores in these
                             // names, so "5.6" becomes "5_6s".
                             std::string name = info.param;
                             for (char& c : name)
                                 if (c == '.') c = '_';
                             return name + "s";
                         });

}  // namespace
