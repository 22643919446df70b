/*
 * Presses Options in the main window, works the options dialog through its controls, and checks
 * the stored settings, the message boxes and the user list that result. A test writes its settings
 * first, then calls OpenMain, then queues what to do in the dialog with steps.On and the replies
 * to message boxes with boxes.Answer, and last calls PressOptions. The order matters because the
 * queued steps run inside that last click, and the checks after it read the registry once the
 * dialog has closed. TearDown fails a test that opened a dialog without a step for it or left a
 * step unused.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <memory>
#include <string>
#include <vector>

#include "AppFixture.h"
#include "DialogSteps.h"
#include "dialogs/CAdminDlg.h"
#include "res/resource.h"
#include "store/DisplayName.h"

using namespace regtest;

namespace {

// A box is compared as its text, a bar and its flags in decimal; with the Windows values 4 and 32
// this one ends in "|36".
const std::string kDomainQuestion =
    "You have changed the authentification domain. This could prevent all existing ZEP "
    "accounts from working. Are you sure you want to do this?|" +
    std::to_string(MB_YESNO | MB_ICONQUESTION);
const std::string kRestart =
    "You must stop and restart the ZEP service for this authentication domain change to take "
    "effect.|" +
    std::to_string(MB_ICONASTERISK);

// The main window's Options command with the options dialog, driven through its
// controls.
class Options : public AppFixture {
protected:
    // One user with an account, a group membership and a record, so the list has a single entry
    // whose text shows the style in force.
    void SetUp() override {
        AppFixture::SetUp();
        fake.AddUser("jdoe", "John Doe");
        fake.AddToGroup("jdoe", "ZEP_USERS");
        AddRecord("jdoe");
    }
    // The window goes before AppFixture takes down what it runs on.
    void TearDown() override {
        EXPECT_EQ(steps.Unexpected(), 0);
        EXPECT_EQ(steps.Left(), 0u);
        main.reset();
        AppFixture::TearDown();
    }
    // Settings that should count from the start must be stored before this call, since
    // LoadNameDisplay runs here. A failed ASSERT leaves just this function, not the test that
    // called it.
    void OpenMain() {
        LoadNameDisplay();
        main = std::make_unique<CAdminDlg>(nullptr);
        ASSERT_TRUE(main->Create());
        QApplication::processEvents();
        mainHands = std::make_unique<Hands>(*main);
    }
    void PressOptions() { mainHands->Click(IDC_OPTIONS); }
    // Gives the raw bytes, so a string comes with its terminating zero; a value that does not
    // exist reads as "<absent>".
    std::string Setting(const char* name) { return ReadRaw(kSettingsPath, name); }
    // The bytes of the number as they lie in memory, to compare with what Setting returns for a
    // DWORD.
    static std::string Dword(DWORD value) {
        return std::string(reinterpret_cast<const char*>(&value), sizeof(value));
    }
    static QComboBox* Style(Hands& h) { return h.Item<QComboBox>(IDC_OPTIONS_NAME_DISPLAY); }

    DialogSteps steps;
    std::unique_ptr<CAdminDlg> main;
    std::unique_ptr<Hands> mainHands;
};

}  // namespace

TEST_F(Options, TheChosenStyleIsStoredAndTheListShowsItAtOnce) {
    OpenMain();
    EXPECT_EQ(mainHands->Entries(IDC_USERLIST), std::vector<std::string>{"jdoe (John Doe)"});
    // This only queues the step; it runs when PressOptions opens the dialog.
    steps.On(IDD_OPTIONS, [](Hands& h) {
        EXPECT_EQ(h.Dialog().Widget()->windowTitle(), "ZEP Administrator Options");
        QComboBox* style = Style(h);
        ASSERT_EQ(style->count(), 4);
        EXPECT_EQ(style->itemText(3), "Full Name(User Name)");
        EXPECT_EQ(style->currentIndex(), 2) << "the default";
        style->setCurrentIndex(3);
        h.Click(IDOK);
    });
    PressOptions();
    EXPECT_EQ(Setting("NameDisplay"), Dword(3));
    // The length 2 is given because a string built from the literal alone would stop at the zero
    // and hold just "N".
    EXPECT_EQ(Setting("AvoidUserList"), std::string("N\0", 2));
    EXPECT_EQ(mainHands->Entries(IDC_USERLIST), std::vector<std::string>{"John Doe (jdoe)"});
    EXPECT_TRUE(boxes.Calls().empty());
}

// The valid styles are 0 to 3, so 7 selects nothing and the index is -1. OK stores that index as
// it is, which as a DWORD is 0xFFFFFFFF, and the list then shows names as it does for the default,
// 2.
TEST_F(Options, AStyleOutsideTheFourShowsNoneAndOkStoresMinusOne) {
    ASSERT_TRUE(SetDword(kSettingsPath, "NameDisplay", 7));
    OpenMain();
    steps.On(IDD_OPTIONS, [](Hands& h) {
        EXPECT_EQ(Style(h)->currentIndex(), -1);
        h.Click(IDOK);
    });
    PressOptions();
    EXPECT_EQ(Setting("NameDisplay"), Dword(0xFFFFFFFFu));
    EXPECT_EQ(mainHands->Entries(IDC_USERLIST), std::vector<std::string>{"jdoe (John Doe)"});
}

// "yes" ticks the box but is not kept: OK writes "Y". The second round starts from that "Y", so
// one click clears the box and "N" is written.
TEST_F(Options, TheAddSettingIsShownAndWrittenAtEveryOk) {
    ASSERT_TRUE(SetString(kSettingsPath, "AvoidUserList", "yes"));
    OpenMain();
    steps.On(IDD_OPTIONS, [](Hands& h) {
        EXPECT_TRUE(h.Item<QCheckBox>(IDC_OPTIONS_AVOID_LIST)->isChecked());
        h.Click(IDOK);
    });
    PressOptions();
    EXPECT_EQ(Setting("AvoidUserList"), std::string("Y\0", 2)) << "rewritten as Y";
    steps.On(IDD_OPTIONS, [](Hands& h) {
        h.Click(IDC_OPTIONS_AVOID_LIST);
        h.Click(IDOK);
    });
    PressOptions();
    EXPECT_EQ(Setting("AvoidUserList"), std::string("N\0", 2));
}

// The comparison is exact and nothing is trimmed: " CORP " is stored with both spaces, six
// characters and the zero, hence the 7.
TEST_F(Options, ADomainDifferingOnlyInCaseIsAChangeStoredAsTyped) {
    ASSERT_TRUE(SetString(kSettingsPath, "Domain", "corp"));
    OpenMain();
    steps.On(IDD_OPTIONS, [](Hands& h) {
        EXPECT_EQ(h.Text(IDC_OPTIONS_DOMAIN), "corp");
        EXPECT_TRUE(h.Item<QLineEdit>(IDC_OPTIONS_DOMAIN)->isEnabled());
        h.Type(IDC_OPTIONS_DOMAIN, " CORP ");
        h.Click(IDOK);
    });
    // Answers are used in the order given: yes to the question, then OK to the restart notice.
    boxes.Answer(IDYES).Answer(IDOK);
    PressOptions();
    EXPECT_EQ(Box(0), kDomainQuestion);
    EXPECT_EQ(Box(1), kRestart);
    EXPECT_EQ(Setting("Domain"), std::string(" CORP \0", 7));
}

// Shows the order in which OK works: the add setting is written before the question, the name
// style after it. Answering No therefore leaves "Y" stored but no NameDisplay, and the Cancel that
// follows does not take the "Y" back.
TEST_F(Options, NoToTheDomainQuestionKeepsTheDialogOpenAndTheAddSettingStored) {
    ASSERT_TRUE(SetString(kSettingsPath, "Domain", "corp"));
    OpenMain();
    steps.On(IDD_OPTIONS, [](Hands& h) {
        Style(h)->setCurrentIndex(0);
        h.Click(IDC_OPTIONS_AVOID_LIST);
        h.Type(IDC_OPTIONS_DOMAIN, "other");
        h.Click(IDOK);
        EXPECT_FALSE(h.Dialog().IsModalEnded());
        EXPECT_EQ(h.Text(IDC_OPTIONS_DOMAIN), "other") << "the edit keeps the new text";
        h.Click(IDCANCEL);
    });
    boxes.Answer(IDNO);
    PressOptions();
    EXPECT_EQ(Setting("AvoidUserList"), std::string("Y\0", 2));
    EXPECT_EQ(Setting("NameDisplay"), "<absent>");
    EXPECT_EQ(Setting("Domain"), std::string("corp\0", 5));
}

// An empty domain removes the value instead of storing an empty string, after the same two boxes
// as a change.
TEST_F(Options, ClearingTheDomainDeletesTheValue) {
    ASSERT_TRUE(SetString(kSettingsPath, "Domain", "corp"));
    OpenMain();
    steps.On(IDD_OPTIONS, [](Hands& h) {
        h.Type(IDC_OPTIONS_DOMAIN, "");
        h.Click(IDOK);
    });
    boxes.Answer(IDYES).Answer(IDOK);
    PressOptions();
    EXPECT_EQ(Setting("Domain"), "<absent>");
}

// The value disappears after the dialog has read "corp", so clearing the edit still counts as a
// change and OK tries to delete what is gone. The registry answers with 2, file not found, and the
// report is the third box.
TEST_F(Options, ADomainThatCannotBeDeletedIsReportedWithTheRegistrysCode) {
    ASSERT_TRUE(SetString(kSettingsPath, "Domain", "corp"));
    OpenMain();
    steps.On(IDD_OPTIONS, [](Hands& h) {
        h.Type(IDC_OPTIONS_DOMAIN, "");
        // Meanwhile another program removes it.
        HKEY settings = nullptr;
        ASSERT_EQ(RegOpenKeyExA(HKEY_LOCAL_MACHINE, kSettingsPath, 0, KEY_WRITE, &settings),
                  ERROR_SUCCESS);
        RegDeleteValueA(settings, "Domain");
        RegCloseKey(settings);
        h.Click(IDOK);
    });
    boxes.Answer(IDYES).Answer(IDOK).Answer(IDOK);
    PressOptions();
    EXPECT_EQ(Box(2), "Could not delete key; code 2|" + std::to_string(MB_ICONHAND));
}

// The label becomes the last part of the test's name, so it must be unique and free of spaces.
struct LockedCase {
    const char* label;
    bool registryMode;
    bool domainController;
    int domainControllerQuestions;  // registry-password mode has no domain to ask about
};

class OptionsLockedDomain : public Options, public ::testing::WithParamInterface<LockedCase> {};

// Both modes must be set before OpenMain. In registry-password mode the account system is not
// asked at all; otherwise it is asked exactly once over the whole test, main window included.
TEST_P(OptionsLockedDomain, TheDomainIsShownDisabledAndNothingIsAsked) {
    ASSERT_TRUE(SetString(kSettingsPath, "Domain", "corp"));
    UseRegistryMode(GetParam().registryMode);
    fake.domainController = GetParam().domainController;
    OpenMain();
    steps.On(IDD_OPTIONS, [](Hands& h) {
        EXPECT_EQ(h.Text(IDC_OPTIONS_DOMAIN), "corp");
        EXPECT_FALSE(h.Item<QLineEdit>(IDC_OPTIONS_DOMAIN)->isEnabled());
        EXPECT_FALSE(h.Item<QLabel>(IDC_OPTIONS_DOMAIN_LABEL)->isEnabled());
        h.Click(IDOK);
    });
    PressOptions();
    EXPECT_TRUE(boxes.Calls().empty());
    EXPECT_EQ(Setting("Domain"), std::string("corp\0", 5));
    EXPECT_EQ(fake.CountCalls("IsDomainController"), GetParam().domainControllerQuestions);
}

INSTANTIATE_TEST_SUITE_P(Where, OptionsLockedDomain,
                         ::testing::Values(LockedCase{"RegistryPasswordMode", true, false, 0},
                                           LockedCase{"DomainController", false, true, 1}),
                         [](const auto& info) { return info.param.label; });

// The dump is taken after OpenMain, so that only what the dialog itself writes could make a
// difference.
TEST_F(Options, CancelRightAwayWritesNothing) {
    ASSERT_TRUE(SetString(kSettingsPath, "Domain", "corp"));
    OpenMain();
    const std::string before = Dump(kZepRootPath);
    steps.On(IDD_OPTIONS, [](Hands& h) { h.Click(IDCANCEL); });
    PressOptions();
    EXPECT_EQ(Dump(kZepRootPath), before);
}

// The record "later" is added once the list is filled, so its appearance proves that OK refills
// the list. It has no account and so is listed without a full name. Both settings are written
// though neither was stored before.
TEST_F(Options, OkWithNothingChangedRewritesTheTwoSettingsAndRefills) {
    OpenMain();
    AddRecord("later");
    steps.On(IDD_OPTIONS, [](Hands& h) { h.Click(IDOK); });
    PressOptions();
    EXPECT_EQ(Setting("NameDisplay"), Dword(2));
    EXPECT_EQ(Setting("AvoidUserList"), std::string("N\0", 2));
    EXPECT_EQ(mainHands->Entries(IDC_USERLIST),
              (std::vector<std::string>{"jdoe (John Doe)", "later"}));
}
