// The page on a host whose people come from a real directory (nslcd and slapd, set up
// by tests/directory/with-directory in a mount namespace of its own): when the
// directory does not answer, the page says so, and never that an account is gone.
#include <crypt.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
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
        if (localBin_) Tool({"umount", "/usr/local/bin"});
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
    bool localBin_ = false;
};

std::string ReadWhole(const std::string& path) {
    std::ifstream in(path);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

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

// The way in for a person: Cockpit's own login page, a real PAM login of the host's
// (here the namespace's /etc), then the shell, then the page.
TEST_F(CockpitOnADirectory, APersonLogsInToCockpitAndReachesThePage) {
    AddDirectoryZepUser("ldapuser1");
    constexpr const char* kPassword = "Zep-Login-7";
    std::string shadow = ReadWhole("/etc/shadow");
    const size_t root = shadow.rfind("root:", 0) == 0 ? 0 : shadow.find("\nroot:") + 1;
    const size_t hashStart = shadow.find(':', root) + 1;
    shadow.replace(hashStart, shadow.find(':', hashStart) - hashStart,
                   crypt(kPassword, "$6$zepcockpitlogin$"));
    std::ofstream("/etc/shadow", std::ios::trunc) << shadow;
    // Cockpit keeps root out by default; this host lets its administrator in.
    std::ofstream("/etc/cockpit/disallowed-users", std::ios::trunc) << "# none\n";
    // The session's environment comes from PAM: the page and the hive from there. Its
    // PATH is the login's own, so the build's zepuser is found where an installed one
    // would be: in /usr/local/bin, which this namespace alone sees.
    std::ofstream environment("/etc/environment", std::ios::trunc);
    for (const std::string& line : SessionEnvironment()) environment << line << "\n";
    environment.close();
    ASSERT_EQ(Tool({"mount", "-t", "tmpfs", "zep-local-bin", "/usr/local/bin"}), 0);
    localBin_ = true;
    ASSERT_EQ(Tool({"ln", "-s", std::string(ZEPUSER_DIR) + "/zepuser", "/usr/local/bin/zepuser"}),
              0);
    StartCockpit(/*asNobody=*/false, /*login=*/true);
    browser->Go("http://127.0.0.1:" + std::to_string(port) + "/");
    ASSERT_TRUE(browser->WaitFor("return !!document.getElementById('login-user-input')"))
        << PageText();
    Shoot("cockpit-login");
    browser->Type(browser->Find("#login-user-input"), "root");
    browser->Type(browser->Find("#login-password-input"), kPassword);
    browser->Click(browser->Find("#login-button"));
    ASSERT_TRUE(
        browser->WaitFor("return [...document.querySelectorAll('a')].some(a => "
                         "a.textContent.trim() === 'ZEP users')",
                         30000))
        << PageText();
    browser->Script(
        "[...document.querySelectorAll('a')].find(a => a.textContent.trim() === "
        "'ZEP users').setAttribute('data-zep-test', 'here')");
    ClickOn("[data-zep-test]");
    EXPECT_TRUE(browser->WaitFor(
        "return [...document.querySelectorAll('iframe')].some(f => { try { return "
        "f.contentDocument.body.innerText.includes('ldapuser1') } catch (e) { return false } })"))
        << PageText();
    Shoot("cockpit-logged-in");
}
