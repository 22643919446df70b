// The Add command against the real security library and real shadow-utils, in an
// account root of the test's own.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QApplication>
#include <filesystem>
#include <memory>
#include <ostream>
#include <string>

#include "DialogSteps.h"
#include "MessageBoxScript.h"
#include "RegTestUtil.h"
#include "TempAccountRoot.h"
#include "TempHive.h"
#include "app/CAdminApp.h"
#include "dialogs/CAdminDlg.h"
#include "res/resource.h"
#include "store/RegistryPaths.h"

using namespace regtest;

namespace {

// Tail of an expected box that carries the exclamation icon; with the Win32 value it is "|48".
const std::string kExclamation = "|" + std::to_string(MB_ICONEXCLAMATION);

// Runs the Add command against a temporary registry hive and account root, with scripted dialogs
// and message boxes. The hive and root are declared before the application and main window, so
// they are destroyed after them. A test queues its steps and answers, calls PressAdd, then
// compares boxes and stored state.
class RealAdd : public ::testing::Test {
protected:
    void SetUp() override {
        // Skipping leaves SetUp at once with app still null, and GoogleTest calls TearDown all the
        // same.
        if (geteuid() != 0) GTEST_SKIP() << "the account tools write another root only as root";
        // This must be stored before the application object is built, because its constructor
        // settles whether accounts or registry records are used.
        ASSERT_TRUE(SetString(kEnvironmentPath, "ZEPNTREGPASSWORD", "N"));
        ASSERT_TRUE(CreateKey(kUsersPath));
        // An account of the machine that is no ZEP user yet, and the group.
        root.Append("etc/passwd", "ann:x:1001:1001:Ann Lee:/home/ann:/bin/sh\n");
        root.Append("etc/shadow", "ann:!:19000:0:99999:7:::\n");
        root.Append("etc/group", "ann:x:1001:\nZEP_USERS:x:1999:\n");
        root.Append("etc/gshadow", "ann:!::\nZEP_USERS:!::\n");
        home = root.Dir() + "/homes";
        std::filesystem::create_directory(home);
        app = std::make_unique<CAdminApp>();
    }
    void TearDown() override {
        // A null app means that setup did not finish, so there is nothing to check or release.
        if (!app) return;
        // Read before the application goes, since the depth belongs to it. The next checks catch a
        // dialog or box that came unasked, and a queued one that never came.
        EXPECT_EQ(app->WaitCursorDepth(), 0);
        EXPECT_EQ(steps.Unexpected(), 0);
        EXPECT_EQ(steps.Left(), 0u);
        EXPECT_EQ(boxes.Unexpected(), 0);
        EXPECT_EQ(boxes.Unanswered(), 0u);
        // The main window is released before the application object it runs under.
        main.reset();
        app.reset();
    }
    // Everything the account tools or the program could have changed.
    std::string State() {
        // The registry tree and the four account files joined into one string, so that comparing
        // it before and after a command shows a change in either store.
        std::string state = Dump(kZepRootPath);
        for (const char* file : {"etc/passwd", "etc/group", "etc/shadow", "etc/gshadow"})
            state += root.Read(file);
        return state;
    }
    // Steps and answers have to be queued first, because the dialogs run inside the click.
    void PressAdd() {
        main = std::make_unique<CAdminDlg>(nullptr);
        ASSERT_TRUE(main->Create());
        // Lets work that the window posted to itself finish before the button is pressed.
        QApplication::processEvents();
        Hands(*main).Click(IDC_ADD);
    }
    std::string Box(size_t i) const {
        if (i >= boxes.Calls().size()) return "<none>";
        return boxes.Calls()[i].text + "|" + std::to_string(boxes.Calls()[i].type);
    }
    // The name is pasted so that a tab reaches the box as a character. A paste above the box's
    // limit leaves it empty.
    static void FillAccount(Hands& h, const std::string& user, const std::string& homePath) {
        h.Paste(IDC_ACCOUNT_USER, user);
        h.Type(IDC_ACCOUNT_HOME, homePath);
    }

    TempHive hive;
    TempAccountRoot root;
    MessageBoxScript boxes;
    DialogSteps steps;
    std::string home;
    std::unique_ptr<CAdminApp> app;
    std::unique_ptr<CAdminDlg> main;
};

// A name that must be turned away, with the first message expected on each of three routes.
struct HostileName {
    const char* label;
    std::string name;
    std::string byNameMessage;     // the by-name dialog, account mode
    std::string createMessage;     // creating the account, account mode
    std::string registryMessages;  // the account dialog, registry-password mode
};

void PrintTo(const HostileName& c, std::ostream* os) {
    *os << c.label;
}

// Differs from the similar text of the by-name route in its flags: here there is no icon.
const std::string kNotCreated = "The user could not be added to the Windows NT security system.|0";
const std::string kTooShort = "User name must have at least two characters\nPlease try again|0";

const std::string kHolds = "holds a blank, a control character or one of : , / \\";

// Refused by the by-name dialog as unknown, and by the account dialog's OK for the fault.
HostileName Refused(const char* label, const std::string& name, const std::string& fault) {
    // For "a:b" this gives: The user name "a:b" cannot be used: it holds a blank, a control
    // character or one of : , / \. The same text serves both modes, since the dialog's own check
    // refuses the name before a store is chosen.
    const std::string badName =
        "The user name \"" + name + "\" cannot be used: it " + fault + ".\nPlease try again|0";
    return {label, name, "User " + name + " does not exist." + kExclamation, badName, badName};
}

class RealAddHostile : public RealAdd, public ::testing::WithParamInterface<HostileName> {};

}  // namespace

// The setting makes Add open the by-name dialog in place of the list. OK is refused and leaves it
// open, so the step has to cancel it.
TEST_P(RealAddHostile, TheByNameDialogRefusesItAndNothingChanges) {
    ASSERT_TRUE(SetString(kSettingsPath, "AvoidUserList", "Y"));
    const std::string before = State();
    steps.On(IDD_ADD_BY_NAME, [&](Hands& h) {
        h.Paste(IDC_BYNAME_USER, GetParam().name);
        h.Click(IDOK);
        h.Click(IDCANCEL);
    });
    boxes.Answer(IDOK);
    PressAdd();
    EXPECT_EQ(Box(0), GetParam().byNameMessage);
    EXPECT_EQ(State(), before);
}

// The click on the create button runs the account dialog inside the first step, so the second step
// finishes before the first goes on to Cancel.
TEST_P(RealAddHostile, CreatingTheAccountIsRefusedAndNothingChanges) {
    const std::string before = State();
    steps
        .On(IDD_PICK_USER,
            [&](Hands& h) {
                h.Click(IDC_CREATE_NEW_USER);
                h.Click(IDCANCEL);
            })
        .On(IDD_ACCOUNT, [&](Hands& h) {
            FillAccount(h, GetParam().name, home);
            h.Click(IDOK);
            // A refusal by the dialog's own checks leaves it open. Cancel is pressed only then, so
            // that the step also fits a name that OK lets through.
            if (!h.Dialog().IsModalEnded()) h.Click(IDCANCEL);
        });
    boxes.Answer(IDOK);
    PressAdd();
    EXPECT_EQ(Box(0), GetParam().createMessage);
    EXPECT_EQ(State(), before);
}

TEST_P(RealAddHostile, ARegistryRecordOfThatNameIsRefused) {
    ASSERT_TRUE(SetString(kEnvironmentPath, "ZEPNTREGPASSWORD", "Y"));
    // Built anew because the mode is settled in the constructor; the one from SetUp still works
    // with accounts.
    app = std::make_unique<CAdminApp>();
    ASSERT_TRUE(app->m_bRegistryMode);
    const std::string before = State();
    steps.On(IDD_ACCOUNT, [&](Hands& h) {
        FillAccount(h, GetParam().name, home);
        h.Click(IDOK);
        if (!h.Dialog().IsModalEnded()) h.Click(IDCANCEL);
    });
    boxes.Answer(IDOK);
    PressAdd();
    EXPECT_EQ(Box(0), GetParam().registryMessages);
    EXPECT_EQ(State(), before);
}

// "root" is well formed and is refused for being a system account, unlike the names above it. The
// 300-letter name fits the by-name box and is looked up there, while the account dialog sees an
// empty box and calls it too short.
INSTANTIATE_TEST_SUITE_P(
    Names, RealAddHostile,
    ::testing::Values(
        Refused("LeadingDashOption", "-oroot", "begins with \"-\""),
        Refused("Colon", "a:b", kHolds), Refused("PathUp", "../x", kHolds),
        Refused("InnerSpace", "x y", kHolds), Refused("Backslash", "a\\b", kHolds),
        Refused("InnerTab", "a\tb", kHolds),
        // The account dialog takes no paste longer than its 20 bytes: its box stays empty.
        HostileName{"ThreeHundred", std::string(300, 'a'),
                    "User " + std::string(300, 'a') + " does not exist." + kExclamation, kTooShort,
                    kTooShort},
        HostileName{"SystemAccount", "root",
                    "root is a system account and cannot be a ZEP user." + kExclamation,
                    "The user name \"root\" cannot be used: it is the name of a system "
                    "account.\nPlease try again|0",
                    "The user name \"root\" cannot be used: it is the name of a system "
                    "account.\nPlease try again|0"}),
    [](const auto& info) { return info.param.label; });

// Follows one account through both dialogs: creation puts "kim" into the pick list, and choosing
// it there makes it a ZEP user. The one answer agrees to making the home directory.
TEST_F(RealAdd, ANewAccountGetsTheHomeMadeForItAndBecomesAZepUserFromTheList) {
    const std::string newHome = home + "/kim";
    steps
        .On(IDD_PICK_USER,
            [&](Hands& h) {
                h.Click(IDC_CREATE_NEW_USER);
                h.ClickEntry(IDC_ACCOUNT_LIST, "kim");
                h.Click(IDOK);
            })
        .On(IDD_ACCOUNT, [&](Hands& h) {
            h.Type(IDC_ACCOUNT_USER, "kim");
            h.Type(IDC_ACCOUNT_FULLNAME, "Kim Lee");
            h.Type(IDC_ACCOUNT_DESCRIPTION, "Sales");
            h.Type(IDC_ACCOUNT_PASSWORD, "S3cret");
            h.Type(IDC_ACCOUNT_CONFIRM, "S3cret");
            h.Type(IDC_ACCOUNT_HOME, newHome);
            h.Click(IDOK);
        });
    boxes.Answer(IDYES);
    PressAdd();
    const std::string passwd = root.Read("etc/passwd");
    // The leading line break ties the match to the start of a line, so a longer name that ends in
    // "kim" would not pass.
    EXPECT_NE(passwd.find("\nkim:x:"), std::string::npos) << passwd;
    EXPECT_EQ(passwd.find("Kim Lee"), std::string::npos) << "the typed full name is not passed";
    struct stat st {};
    ASSERT_EQ(stat(newHome.c_str(), &st), 0);
    EXPECT_NE(st.st_uid, 0u) << "the directory belongs to the new account";
    // The text "\nkim:x" is six characters long, so the second search starts at the colon after
    // the x, where kim's ":uid:gid:" begins. Equal positions mean that the directory's owner and
    // group are those of kim's own line.
    EXPECT_EQ(root.Read("etc/passwd")
                  .find(":" + std::to_string(st.st_uid) + ":" + std::to_string(st.st_gid) + ":"),
              passwd.find(":", passwd.find("\nkim:x") + 6))
        << "owned by kim's uid and primary group";
    EXPECT_EQ(ReadString((std::string(kUsersPath) + "\\kim").c_str(), "HOMEDIR"), newHome);
    // The group line was written with no members, so kim can stand there only through this
    // command.
    EXPECT_NE(root.Read("etc/group").find("ZEP_USERS:x:1999:kim"), std::string::npos);
    EXPECT_EQ(root.Read("etc/shadow").find("S3cret"), std::string::npos) << "only a hash";
}

// The account dialog accepts "kim" and closes, so the step needs no Cancel; the refusal comes
// afterwards, from the creation. The state is recorded after "Kim" has been added, which keeps the
// test's own edits out of the comparison.
TEST_F(RealAdd, AnAccountNamedLikeAnotherInOtherCaseIsNotCreated) {
    root.Append("etc/passwd", "Kim:x:1002:1002::/home/Kim:/bin/sh\n");
    root.Append("etc/group", "Kim:x:1002:\n");
    const std::string before = State();
    steps
        .On(IDD_PICK_USER,
            [&](Hands& h) {
                h.Click(IDC_CREATE_NEW_USER);
                h.Click(IDCANCEL);
            })
        .On(IDD_ACCOUNT, [&](Hands& h) {
            FillAccount(h, "kim", home);
            h.Click(IDOK);
        });
    boxes.Answer(IDOK);
    PressAdd();
    EXPECT_EQ(Box(0), kNotCreated);
    EXPECT_EQ(State(), before);
}
