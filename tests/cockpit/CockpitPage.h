#pragma once

#include <gtest/gtest.h>

#include <QJsonArray>
#include <memory>
#include <string>
#include <vector>

#include "ChildProcess.h"
#include "SeededMachine.h"
#include "WebDriver.h"

// The ZEP users page as a person uses it: the real cockpit-ws on a loopback port of the
// test's own, serving a session whose bridge runs zepuser on the test's hive and account
// root, and a real headless Chromium driven by clicks and keys.
class CockpitPage : public ::testing::Test, protected SeededMachine {
protected:
    static void SetUpTestSuite();
    static void TearDownTestSuite();
    void SetUp() override;
    void TearDown() override;

    // Starts Cockpit as root, or as the user nobody (who has no administrative access);
    // with login, behind its login page instead of a session of its own.
    void StartCockpit(bool asNobody = false, bool login = false);
    // What the session's zepuser needs: where it is, the page and the hive.
    std::vector<std::string> SessionEnvironment() const;
    // Opens the page itself, and waits until it has asked the host what it shows.
    void OpenPage();
    // The page's own text, or a dialog's when one is open.
    std::string PageText();
    std::string DialogText();
    // Waits until the page (or the open dialog) shows text; fails with what it shows.
    void AwaitText(const std::string& text, bool inDialog = false);
    // Clicks the element the selector names; fails when there is none.
    void ClickOn(const std::string& selector);
    // Clicks the button of the open dialog (or the page) whose text is label.
    void ClickButton(const std::string& label, bool inDialog = true);
    // Types into the field of the open dialog labelled label.
    void TypeInto(const std::string& label, const std::string& text);
    // Types into the page's own field that the selector names.
    void TypeIntoPage(const std::string& selector, const std::string& text);
    // Chooses the row of a list whose text is text.
    void ChooseRow(const std::string& text);
    void AwaitNoDialog();
    // Axe's serious and critical findings in the page as it is now; empty when none.
    std::string AccessibilityFindings();
    // A picture of the page as it is, for a person to look at.
    void Shoot(const std::string& name);

    std::string Url() const;
    // A folder of the test's own, for homes.
    const std::string& Folder() const { return runtimeDir_; }

    // zepuser on the machine's own account system, not on the test's root: for scenarios
    // in a namespace whose /etc is theirs.
    bool onMachineAccounts = false;
    static std::unique_ptr<WebDriver> browser;
    std::unique_ptr<ChildProcess> cockpit;
    int port = 0;

private:
    std::string runtimeDir_;
    std::string share_ = ZEP_COCKPIT_SHARE;
};
