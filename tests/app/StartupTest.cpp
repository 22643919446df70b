/*
 * Drives StartupApp from its constructor through InitInstance with a temporary hive, a fake
 * account system and scripted message box answers, and checks which boxes appear, what is stored
 * and whether the main window is reached. A test first prepares the registry and the fake, then
 * queues answers in the order the boxes will come, then calls Start. An open hook records every
 * dialog and ends it at once, so Start returns without a person. Two parameterized suites reuse
 * the fixture for library versions and for the stored registry mode value.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QListView>
#include <QWidget>
#include <algorithm>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "FakeSecurity.h"
#include "MessageBoxScript.h"
#include "RegTestUtil.h"
#include "StartupApp.h"
#include "TempHive.h"
#include "framework/face/CDialog.h"
#include "store/RegistryPaths.h"

using namespace regtest;

namespace {

const UINT kStop = MB_TASKMODAL | MB_ICONHAND;

// Start-up from the constructor to the main window, which the test closes as soon
// as it runs; records which dialogs opened.
class Startup : public ::testing::Test {
protected:
    void SetUp() override {
        // The fake is only referenced here, not owned by the fixture, so settings from an earlier
        // test are cleared before this one adds its own.
        fake.Reset();
        // Indexing the map is enough to insert the group with no members, so the group offer stays
        // away unless a test clears the map.
        fake.groups["ZEP_USERS"];
        CDialog::SetOpenHook([this](CDialog& dialog) {
            opened.push_back(dialog.TemplateId());
            dialog.EndDialog(IDCANCEL);
        });
    }
    void TearDown() override {
        // The hook captures this fixture, so it must be gone before the fixture is destroyed.
        CDialog::SetOpenHook(nullptr);
        EXPECT_EQ(boxes.Unexpected(), 0);
        EXPECT_EQ(boxes.Unanswered(), 0u);
        EXPECT_TRUE(QApplication::topLevelWidgets().isEmpty() ||
                    std::none_of(QApplication::topLevelWidgets().begin(),
                                 QApplication::topLevelWidgets().end(),
                                 [](QWidget* w) { return w->isVisible(); }))
            << "a window was left open";
    }
    // A machine where ZEP is configured and nothing needs asking.
    void Configure() {
        // Without this key start-up reports "Error code 2"; without the users key it offers to
        // configure the machine. Tests that want those boxes leave out this helper or create one
        // key themselves.
        ASSERT_TRUE(CreateKey(kEnvironmentPath));
        ASSERT_TRUE(CreateKey(kUsersPath));
    }
    // The library path has to be set between construction and InitInstance. The result is FALSE
    // even when the main window was reached, because that window has already closed by then, so
    // tests ask MainWindowOpened instead. The app stays in a member so that its state can be
    // examined afterwards.
    BOOL Start(const char* library = FIXTURE_1_9) {
        app = std::make_unique<StartupApp>();
        app->libraryPath = library;
        return app->InitInstance();
    }
    // Searches the hook's record for template 102, since the window itself is closed again by the
    // time Start returns.
    bool MainWindowOpened() const {
        return std::find(opened.begin(), opened.end(), 102u) != opened.end();
    }
    std::string Box(size_t i) const {
        if (i >= boxes.Calls().size()) return "<none>";
        const auto& call = boxes.Calls()[i];
        return call.text + "|" + std::to_string(call.type);
    }

    TempHive hive;
    FakeSecurity& fake = FakeSecurity::Get();
    MessageBoxScript boxes;
    std::vector<UINT> opened;
    std::unique_ptr<StartupApp> app;
};

}  // namespace

TEST_F(Startup, AConfiguredMachineGoesStraightToTheMainWindow) {
    Configure();
    EXPECT_FALSE(Start());
    EXPECT_TRUE(MainWindowOpened());
    EXPECT_TRUE(boxes.Calls().empty());
    EXPECT_FALSE(app->m_bRegistryMode);
    // The right is granted even though the group already existed, so this is not tied to creating
    // the group.
    EXPECT_EQ(fake.rights["ZEP_USERS"], std::vector<std::string>{"SeInteractiveLogonRight"});
    EXPECT_EQ(fake.initCalls, 1);
    EXPECT_EQ(app->m_pMainWnd, nullptr);
}

TEST_F(Startup, MessagesWhileTheMainWindowIsOpenAreOwnedByIt) {
    Configure();
    fake.AddUser("jdoe");
    fake.AddToGroup("jdoe", "ZEP_USERS");
    ASSERT_TRUE(CreateKey((std::string(kUsersPath) + "\\jdoe").c_str()));
    // This replaces the fixture's hook, so it must itself record the dialog and end it. The
    // deletion is triggered in between, while the window is still open, which is what makes the
    // box an owned one. Row 0 is jdoe, the one user set up above.
    CDialog::SetOpenHook([this](CDialog& dialog) {
        opened.push_back(dialog.TemplateId());
        auto* list = dialog.Widget()->findChild<QListView*>("id_1003");
        list->setCurrentIndex(list->model()->index(0, 0));
        dialog.SendNotify(1005, BN_CLICKED);  // DEL
        dialog.EndDialog(IDCANCEL);
    });
    boxes.Answer(IDCANCEL);
    Start();
    ASSERT_EQ(boxes.Calls().size(), 1u);
    EXPECT_EQ(boxes.Calls()[0].text, "Are you sure you want to delete user jdoe?");
    EXPECT_EQ(boxes.Calls()[0].caption, "ZEP Administrator");
    EXPECT_TRUE(boxes.Calls()[0].owned);
}

TEST_F(Startup, AMissingEnvironmentKeyIsReportedAndStartUpGoesOn) {
    // Only the users key is made, so the configuration offer stays away and the missing
    // environment key is the one thing reported; 2 is ERROR_FILE_NOT_FOUND.
    ASSERT_TRUE(CreateKey(kUsersPath));
    boxes.Answer(IDOK);
    EXPECT_FALSE(Start());
    EXPECT_EQ(Box(0), "Error code 2|" + std::to_string(kStop));
    EXPECT_EQ(boxes.Calls()[0].caption, "ZEP Administrator");
    // This box comes before the main window exists, so it has no owner, unlike the delete
    // question.
    EXPECT_FALSE(boxes.Calls()[0].owned);
    EXPECT_TRUE(MainWindowOpened());
}

TEST_F(Startup, ANonAdministratorIsTurnedAway) {
    Configure();
    fake.administrator = false;
    boxes.Answer(IDOK);
    EXPECT_FALSE(Start());
    EXPECT_EQ(Box(0),
              "Only Administrators have the necessary rights to run ZEP Administrator. ZEP "
              "Administrator will now terminate.|" +
                  std::to_string(kStop));
    // The single queued answer only dismisses the message; no reply lets a non-administrator
    // continue.
    EXPECT_FALSE(MainWindowOpened());
}

// One library and the outcome it should have. The field shown decides two things at once: whether
// the main window opens, and whether a box naming that version is expected.
struct VersionCase {
    const char* label;
    const char* library;
    const char* shown;  // null: accepted; "": ends without a message
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of
// VersionCase; failures then print the label rather than raw bytes.
void PrintTo(const VersionCase& c, std::ostream* os) {
    *os << c.label;
}

class StartupVersion : public Startup, public ::testing::WithParamInterface<VersionCase> {};

TEST_P(StartupVersion, AcceptsOnePointNineAndLater) {
    Configure();
    const VersionCase& c = GetParam();
    // The null test must come first, as accepted versions have no string to look into. An answer
    // is queued only where a box is expected, because TearDown checks for leftovers.
    if (c.shown && *c.shown) boxes.Answer(IDOK);
    Start(c.library);
    EXPECT_EQ(MainWindowOpened(), c.shown == nullptr);
    if (c.shown && *c.shown) {
        EXPECT_EQ(Box(0), "The wrong version of VRNKSec.dll is in use.\n\nVersion is " +
                              std::string(c.shown) + ", should be at least 1.9.  File is:-\n" +
                              c.library + ".\n\nZEP Administrator will now terminate.|" +
                              std::to_string(kStop));
    } else {
        EXPECT_TRUE(boxes.Calls().empty());
    }
}

// The case 1.10 fixes how versions are compared: part by part, 10 is above 9 and is accepted,
// whereas read as a decimal number 1.10 would fall below 1.9 and be refused.
INSTANTIATE_TEST_SUITE_P(Versions, StartupVersion,
                         ::testing::Values(VersionCase{"V0_9", FIXTURE_0_9, "0.9"},
                                           VersionCase{"V1_8", FIXTURE_1_8, "1.8"},
                                           VersionCase{"V1_9", FIXTURE_1_9, nullptr},
                                           VersionCase{"V1_10", FIXTURE_1_10, nullptr},
                                           VersionCase{"V2_0", FIXTURE_2_0, nullptr},
                                           VersionCase{"NoVersion", FIXTURE_NONE, ""},
                                           VersionCase{"NoFile", "", ""}),
                         [](const auto& info) { return info.param.label; });

TEST_F(Startup, ADomainOnADomainControllerIsClearedOnYes) {
    Configure();
    ASSERT_TRUE(SetString(kSettingsPath, "Domain", "CORP"));
    fake.domainController = true;
    boxes.Answer(IDYES);
    Start();
    EXPECT_NE(Box(0).find("The Authentication Domain is currently set to 'CORP'."),
              std::string::npos);
    EXPECT_EQ(boxes.Calls()[0].type, MB_YESNO | MB_ICONEXCLAMATION);
    EXPECT_EQ(ReadRaw(kSettingsPath, "Domain"), "<absent>");
    // Once the stored value is cleared, no domain is handed to the account system either.
    EXPECT_FALSE(fake.authDomainSet);
    EXPECT_TRUE(MainWindowOpened());
}

TEST_F(Startup, ADomainOnADomainControllerEndsOnNoAndStays) {
    Configure();
    ASSERT_TRUE(SetString(kSettingsPath, "Domain", "CORP"));
    fake.domainController = true;
    boxes.Answer(IDNO);
    Start();
    // No leaves the setting as it was and ends start-up, so the same question would meet the next
    // start.
    EXPECT_EQ(ReadString(kSettingsPath, "Domain"), "CORP");
    EXPECT_FALSE(MainWindowOpened());
}

TEST_F(Startup, ADomainElsewhereIsApplied) {
    Configure();
    ASSERT_TRUE(SetString(kSettingsPath, "Domain", ""));
    // Not being a domain controller, the machine gets the stored domain applied without any
    // question, hence no queued answer.
    Start();
    EXPECT_TRUE(fake.authDomainSet);
    EXPECT_EQ(fake.authDomain, "");
    EXPECT_TRUE(MainWindowOpened());
}

TEST_F(Startup, OkOnTheConfigurationOfferCreatesTheFourKeys) {
    boxes.Answer(IDOK).Answer(IDOK);  // "Error code", then the offer
    Start();
    EXPECT_EQ(Box(1),
              "ZEP has not been configured on this machine.\nWould you like to do this now?|" +
                  std::to_string(MB_OKCANCEL | MB_ICONQUESTION));
    EXPECT_TRUE(KeyExists("SOFTWARE\\Quillmar\\ZEP\\2.0\\USERS"));
    // Accepting the offer creates the path down to USERS only; the settings and environment keys
    // are still absent, and start-up reaches the main window without them.
    EXPECT_FALSE(KeyExists(kSettingsPath));
    EXPECT_FALSE(KeyExists(kEnvironmentPath));
    EXPECT_TRUE(MainWindowOpened());
}

TEST_F(Startup, CancelOnTheConfigurationOfferCreatesNothing) {
    boxes.Answer(IDOK).Answer(IDCANCEL);
    Start();
    // Looking at the topmost key also catches a path that was created only in part.
    EXPECT_FALSE(KeyExists("Software"));
    EXPECT_FALSE(MainWindowOpened());
}

TEST_F(Startup, AMissingGroupIsCreatedOnOk) {
    Configure();
    fake.groups.clear();
    boxes.Answer(IDOK);
    Start();
    EXPECT_EQ(Box(0), "The group ZEP_USERS must be created. Is this OK?|" +
                          std::to_string(MB_TASKMODAL | MB_OKCANCEL | MB_ICONQUESTION));
    EXPECT_EQ(fake.groupComment, "Users of ZEP for Windows NT/95");
    // A newly made group receives its one right in the same start.
    EXPECT_EQ(fake.rights["ZEP_USERS"].size(), 1u);
    EXPECT_TRUE(MainWindowOpened());
}

TEST_F(Startup, CancelOnTheGroupOfferEndsKeepingTheRootKeys) {
    fake.groups.clear();
    // Nothing is configured here, so three boxes come in turn: the error code, the configuration
    // offer, then the group offer that is cancelled.
    boxes.Answer(IDOK).Answer(IDOK).Answer(IDCANCEL);
    Start();
    // Keys created by the second answer are not rolled back when the third ends start-up.
    EXPECT_TRUE(KeyExists(kUsersPath));
    EXPECT_EQ(fake.CountCalls("CreateGroup"), 0);
    EXPECT_FALSE(MainWindowOpened());
}

TEST_F(Startup, AGroupThatCannotBeCreatedEnds) {
    Configure();
    fake.groups.clear();
    fake.failCreateGroup = true;
    // The first answer accepts the group offer, the second dismisses the failure message.
    boxes.Answer(IDOK).Answer(IDOK);
    Start();
    EXPECT_EQ(Box(1), "The user group could not be created\nZEP Administrator will terminate|" +
                          std::to_string(kStop));
    EXPECT_FALSE(MainWindowOpened());
}

TEST_F(Startup, AGroupTheAccountSystemCannotSayIsMissingIsNotMadeAndTheStartEnds) {
    Configure();
    fake.groups.clear();
    // A lookup without an answer is different from a group known to be missing. Start-up must not
    // offer or attempt to create the group on such a doubt, as it may well exist.
    fake.unanswered = {"ZEP_USERS"};
    boxes.Answer(IDOK);
    Start();
    ASSERT_EQ(boxes.Calls().size(), 1u);
    // The expected type is MB_ICONHAND alone, without MB_TASKMODAL, so kStop would not match here.
    EXPECT_EQ(Box(0),
              "The account system did not answer about ZEP_USERS (Connection timed out).\nTry "
              "again when it can be reached.|" +
                  std::to_string(MB_ICONHAND));
    EXPECT_EQ(fake.CountCalls("CreateGroup"), 0);
    EXPECT_FALSE(MainWindowOpened());
}

TEST_F(Startup, ForcedRegistryModeOnNtStillChecksRightsDomainAndGroup) {
    Configure();
    ASSERT_TRUE(SetString(kEnvironmentPath, "ZEPNTREGPASSWORD", "yes"));
    ASSERT_TRUE(SetString(kSettingsPath, "Domain", "CORP"));
    fake.groups.clear();
    // The only box is the group offer: the domain is applied silently because the fake is not a
    // domain controller.
    boxes.Answer(IDOK);
    Start();
    EXPECT_TRUE(app->m_bRegistryMode);
    EXPECT_TRUE(fake.authDomainSet);
    EXPECT_EQ(fake.CountCalls("CreateGroup"), 1);
    EXPECT_TRUE(MainWindowOpened());
}

TEST_F(Startup, The95PlatformSkipsRightsDomainAndGroup) {
    Configure();
    ASSERT_TRUE(SetString(kSettingsPath, "Domain", "CORP"));
    fake.win95 = true;
    // On NT a missing administrator right would end start-up and a missing group would raise a
    // question. No answers are queued, so either check running by mistake would show up.
    fake.administrator = false;
    fake.groups.clear();
    Start();
    EXPECT_TRUE(app->m_bRegistryMode);
    EXPECT_FALSE(fake.authDomainSet);
    // Zero calls means the account system was not even asked, not merely that its answer was
    // ignored.
    EXPECT_EQ(fake.CountCalls("GroupExists"), 0);
    EXPECT_TRUE(MainWindowOpened());
}

TEST_F(Startup, The95PlatformStillChecksTheVersion) {
    Configure();
    fake.win95 = true;
    Start(FIXTURE_NONE);
    EXPECT_FALSE(MainWindowOpened());
}

// A stored value and the mode it leads to; the string "-" stands for not writing the value at all,
// which differs from writing an empty one.
struct ModeCase {
    const char* label;
    std::string stored;  // "-" for absent
    bool registryMode;
};

void PrintTo(const ModeCase& c, std::ostream* os) {
    *os << c.label;
}

class StartupMode : public Startup, public ::testing::WithParamInterface<ModeCase> {};

TEST_P(StartupMode, FollowsTheFirstLetterOfTheValue) {
    Configure();
    if (GetParam().stored != "-") {
        ASSERT_TRUE(SetString(kEnvironmentPath, "ZEPNTREGPASSWORD", GetParam().stored));
    }
    // Only the constructor runs, which shows that the mode is settled there, before InitInstance.
    app = std::make_unique<StartupApp>();
    EXPECT_EQ(app->m_bRegistryMode != 0, GetParam().registryMode);
}

// TooLong starts with y and still expects false: a value of 300 characters counts as not set
// rather than being cut short and judged by its first letter.
INSTANTIATE_TEST_SUITE_P(Values, StartupMode,
                         ::testing::Values(ModeCase{"Yes", "yes", true}, ModeCase{"Y", "Y", true},
                                           ModeCase{"N", "N", false}, ModeCase{"Empty", "", false},
                                           ModeCase{"Absent", "-", false},
                                           ModeCase{"TooLong", std::string(300, 'y'), false}),
                         [](const auto& info) { return info.param.label; });
