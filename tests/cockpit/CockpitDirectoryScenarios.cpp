// The page on a host whose people come from a real directory (nslcd and slapd, set up
// by tests/directory/with-directory in a mount namespace of its own): when the
// directory does not answer, the page says so, and never that an account is gone.
#include <gtest/gtest.h>

#include <cstdlib>
#include <initializer_list>
#include <string>

#include "ChildProcess.h"
#include "CockpitPage.h"
#include "RegTestUtil.h"
#include "store/RegistryPaths.h"

namespace {

constexpr const char* kTools = "PATH=/usr/sbin:/usr/bin:/sbin:/bin";

class CockpitOnADirectory : public CockpitPage {
protected:
    void SetUp() override {
        const char* control = std::getenv("ZEP_DIRECTORY_CTL");
        if (!control) GTEST_SKIP() << "runs only inside tests/directory/with-directory";
        control_ = control;
        onMachineAccounts = true;
        CockpitPage::SetUp();
        if (IsSkipped() || HasFatalFailure()) return;
        if (Tool({"groupadd", "ZEP_USERS"}) != 0) {
            ASSERT_EQ(Tool({"gpasswd", "--members=", "--", "ZEP_USERS"}), 0);
        }
        ASSERT_TRUE(regtest::SetString(kEnvironmentPath, "ZEPNTREGPASSWORD", "N"));
        ASSERT_TRUE(regtest::CreateKey(kUsersPath));
    }
    void TearDown() override {
        CockpitPage::TearDown();
        if (!control_.empty()) RunToEnd({control_, "start-nslcd"}, {kTools}, nullptr, 30000);
    }
    static int Tool(const std::vector<std::string>& argv) { return RunToEnd(argv, {kTools}); }
    void Control(const std::string& verb) {
        ASSERT_EQ(RunToEnd({control_, verb}, {kTools}, nullptr, 30000), 0) << verb;
    }
    // A ZEP user whose account lives in the directory.
    void AddDirectoryZepUser(const std::string& name) {
        const std::string key = std::string(kUsersPath) + "\\" + name;
        ASSERT_TRUE(regtest::CreateKey((key + "\\Environment").c_str()));
        ASSERT_TRUE(regtest::SetString(key.c_str(), "HOMEDIR", "/home/ldap/" + name));
        ASSERT_EQ(Tool({"gpasswd", "--add=" + name, "--", "ZEP_USERS"}), 0);
    }

    std::string control_;
};

bool Contains(const std::string& text, const std::string& part) {
    return text.find(part) != std::string::npos;
}

}  // namespace

TEST_F(CockpitOnADirectory, ADirectoryThatDoesNotAnswerIsShownAsSuchNeverAsGone) {
    AddDirectoryZepUser("ldapuser1");
    ASSERT_TRUE(regtest::SetString(kSettingsPath, "AvoidUserList", "Y"));
    Control("stop-nslcd");
    OpenPage();
    AwaitText("The account system did not answer about ldapuser1");
    EXPECT_FALSE(Contains(PageText(), "gone")) << PageText();
    Shoot("cockpit-no-answer");
    EXPECT_EQ(AccessibilityFindings(), "");

    ClickButton("Add", false);
    TypeInto("User Name", "ldapuser2");
    ClickButton("OK");
    AwaitText("The account system did not answer about ldapuser2", true);
    EXPECT_FALSE(Contains(DialogText(), "does not exist")) << DialogText();
    ClickButton("Cancel");
    EXPECT_TRUE(regtest::KeyExists((std::string(kUsersPath) + "\\ldapuser1").c_str()));
    EXPECT_FALSE(regtest::KeyExists((std::string(kUsersPath) + "\\ldapuser2").c_str()));
}
