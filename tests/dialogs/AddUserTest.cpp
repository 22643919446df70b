/*
 * Exercises the main window's Add command against a fake security library and a test registry. A
 * test stages accounts, groups and settings, opens the window, queues a handler for each dialog
 * and an answer for each message box, and presses Add; the handlers run inside that click.
 * Afterwards it checks the boxes in order of appearance, the records, the fake's calls and the
 * main list. An observer notes the wait-cursor depth at each library call, and teardown demands
 * that the depth is back to zero and that the dialogs which came were those expected.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <algorithm>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "AppFixture.h"
#include "DialogSteps.h"
#include "RegistryFaults.h"
#include "dialogs/CAdminDlg.h"
#include "res/resource.h"
#include "seclib/VRNKSec.h"
#include "store/DisplayName.h"
#include "store/UserRecords.h"

using namespace regtest;

namespace {

const std::string kExclamation = "|" + std::to_string(MB_ICONEXCLAMATION);

// The main window's Add command with the dialogs it opens, driven through their
// controls; the wait cursor must be back where it was after every path.
class AddUser : public AppFixture {
protected:
    // Runs before each test, so a test may change the display setting or replace the observer
    // without affecting the next.
    void SetUp() override {
        AppFixture::SetUp();
        // The setting is a global. With 2 an account shows as "jdoe (John Doe)", or as its bare
        // name when it has no full name; with 1 the full name alone is shown.
        g_nNameDisplay = 2;
        home = hive.Dir() + "/home";
        std::filesystem::create_directory(home);
        // Keeps the operation's name without its arguments: "AddNtUser(kim,Sales,/x)" called at
        // depth 1 is noted as "AddNtUser@1". The depth is read at the moment of the call, since it
        // is back to zero by the time Add returns.
        fake.observer = [this](const std::string& call) {
            depthAt.push_back(call.substr(0, call.find('(')) + "@" +
                              std::to_string(app->WaitCursorDepth()));
        };
    }
    // The checks come first because they need the application alive; the window is then released
    // before the base fixture takes down the rest.
    void TearDown() override {
        EXPECT_EQ(app->WaitCursorDepth(), 0) << "the wait cursor was left on";
        EXPECT_EQ(steps.Unexpected(), 0) << "a dialog came that no step expected";
        EXPECT_EQ(steps.Left(), 0u) << "a dialog the test expected never came";
        main.reset();
        AppFixture::TearDown();
    }
    // What the window should show or check at its start has to be staged before this call,
    // together with the answers to boxes that check may raise. Staging done later stays out of the
    // list until it is filled again.
    Hands& Open() {
        main = std::make_unique<CAdminDlg>(nullptr);
        EXPECT_TRUE(main->Create());
        // The check the window posts itself runs before the person can press anything.
        QApplication::processEvents();
        mainHands = std::make_unique<Hands>(*main);
        return *mainHands;
    }
    // Returns when the dialogs opened by the command have closed, so results can be checked on the
    // next line.
    void PressAdd() { mainHands->Click(IDC_ADD); }
    std::vector<std::string> List() { return mainHands->Entries(IDC_USERLIST); }
    // An account of the system only, with neither group membership nor a record: the kind that Add
    // should offer.
    void Account(const std::string& name, const std::string& fullName = "") {
        fake.AddUser(name, fullName);
    }
    // A complete ZEP user is in three places: the accounts, the group and the registry records.
    // Tests of inconsistent states call the parts separately.
    void ZepUser(const std::string& name, const std::string& fullName = "") {
        fake.AddUser(name, fullName);
        fake.AddToGroup(name, "ZEP_USERS");
        AddRecord(name);
    }
    // The account dialog's boxes, filled as typed.
    static void FillAccount(Hands& h, const std::string& user, const std::string& full,
                            const std::string& description, const std::string& password,
                            const std::string& homePath) {
        // One password goes into both boxes, so these tests never meet the mismatch message. Being
        // static, the helper can be called from a handler that does not capture the fixture.
        h.Type(IDC_ACCOUNT_USER, user);
        h.Type(IDC_ACCOUNT_FULLNAME, full);
        h.Type(IDC_ACCOUNT_DESCRIPTION, description);
        h.Type(IDC_ACCOUNT_PASSWORD, password);
        h.Type(IDC_ACCOUNT_CONFIRM, password);
        h.Type(IDC_ACCOUNT_HOME, homePath);
    }
    // From an add dialog, creates an account of this name and home, then cancels the
    // add dialog.
    void CreateAccountFrom(UINT addDialog, const std::string& user, const std::string& homePath) {
        // This only queues the steps; they run at PressAdd. The create button opens the account
        // dialog inside the first handler, so Cancel is clicked after the second has finished.
        steps
            .On(addDialog,
                [](Hands& h) {
                    h.Click(IDC_CREATE_NEW_USER);
                    h.Click(IDCANCEL);
                })
            .On(IDD_ACCOUNT, [user, homePath](Hands& h) {
                FillAccount(h, user, "", "", "", homePath);
                h.Click(IDOK);
            });
    }
    // Matches the whole note, depth included, so "AddNtUser@1" is not satisfied by a call made at
    // depth 2.
    bool Has(const std::string& call) const {
        return std::find(depthAt.begin(), depthAt.end(), call) != depthAt.end();
    }

    // An existing directory: a test that enters it gets no question, while home + "/kim" makes the
    // account dialog ask.
    std::string home;
    DialogSteps steps;
    std::unique_ptr<CAdminDlg> main;
    std::unique_ptr<Hands> mainHands;
    std::vector<std::string> depthAt;  // "Operation@wait depth" for every library call
};

}  // namespace

// The two trailing blanks of the typed name must not reach the registry key. The expected password
// field is computed with ScramblePassword itself, so the test shows where the result is stored and
// not how it is made.
TEST_F(AddUser, RegistryModeStoresTheFiveValuesOfTheAccountDialog) {
    UseRegistryMode(true);
    Open();
    steps.On(IDD_ACCOUNT, [&](Hands& h) {
        FillAccount(h, "jdoe  ", "John Doe", "Accounts", "Secret", home);
        h.Click(IDOK);
    });
    PressAdd();
    EXPECT_EQ(Value("jdoe", "FULLNAME"), "John Doe");
    EXPECT_EQ(Value("jdoe", "DESCRIPTION"), "Accounts");
    EXPECT_EQ(Value("jdoe", "HOMEDIR"), home);
    char field[33];
    ScramblePassword("Secret", field, 32);
    EXPECT_EQ(Value("jdoe", "VRNKPW"), field);
    EXPECT_EQ(List(), std::vector<std::string>{"jdoe (John Doe)"});
    EXPECT_EQ(fake.CountCalls("AddUserToGroup"), 0) << "records only, in this mode";
}

// In this mode no library call marks the moment of storing, so a hook on registry writes reads the
// cursor depth.
TEST_F(AddUser, RegistryModeStoresTheRecordUnderTheWaitCursor) {
    UseRegistryMode(true);
    Open();
    std::vector<int> depths;
    RegistryFaults::Get().onSetValue = [&](const std::string& name) {
        // Filtering on one value gives one entry per record, so the expected list {1} means one
        // write, made at depth 1.
        if (name == "HOMEDIR") depths.push_back(app->WaitCursorDepth());
    };
    steps.On(IDD_ACCOUNT, [&](Hands& h) {
        FillAccount(h, "jdoe", "", "", "", home);
        h.Click(IDOK);
    });
    PressAdd();
    // The hook refers to a local vector and sits in a shared object, so it must be removed before
    // this test returns.
    RegistryFaults::Get().onSetValue = nullptr;
    EXPECT_EQ(depths, std::vector<int>{1});
}

// "later" is added behind the window's back as a marker: had the failed addition filled the list
// again, it would show there.
TEST_F(AddUser, RegistryModeReportsARefusedRecordAndLeavesTheListAlone) {
    UseRegistryMode(true);
    AddRecord("jdoe");
    Open();
    AddRecord("later");  // shows only once the list is filled again
    steps.On(IDD_ACCOUNT, [&](Hands& h) {
        FillAccount(h, "jdoe", "", "", "", home);
        h.Click(IDOK);
    });
    boxes.Answer(IDOK).Answer(IDOK);
    PressAdd();
    EXPECT_EQ(Box(0),
              "A user already exists with this user name. Please select another user name and "
              "try again.|0");
    EXPECT_EQ(Box(1), "The user could not be added to the ZEP security system." + kExclamation);
    EXPECT_EQ(List(), std::vector<std::string>{"jdoe"});
}

// The boxes hold acceptable input, so it is Cancel alone that keeps the record from being written.
TEST_F(AddUser, CancelInTheAccountDialogStoresNothing) {
    UseRegistryMode(true);
    Open();
    steps.On(IDD_ACCOUNT, [&](Hands& h) {
        FillAccount(h, "jdoe", "", "", "", home);
        h.Click(IDCANCEL);
    });
    PressAdd();
    EXPECT_FALSE(KeyExists(UserPath("jdoe").c_str()));
}

// The list leaves out jdoe, already in the group, and is sorted, since kim was added before ann.
// The record takes its home from the account and stores no full name, so the name in the main list
// comes from the account.
TEST_F(AddUser, WithoutTheSettingTheListOfAccountsOutsideTheGroupComesFirst) {
    ZepUser("jdoe", "John Doe");
    Account("kim", "Kim Lee");
    Account("ann");
    Open();
    steps.On(IDD_PICK_USER, [&](Hands& h) {
        EXPECT_EQ(h.Entries(IDC_ACCOUNT_LIST), (std::vector<std::string>{"ann", "kim (Kim Lee)"}));
        h.ClickEntry(IDC_ACCOUNT_LIST, "kim (Kim Lee)");
        h.Click(IDOK);
    });
    PressAdd();
    EXPECT_EQ(Value("kim", "HOMEDIR"), "/home/kim");
    EXPECT_EQ(Value("kim", "FULLNAME"), "<absent>");
    EXPECT_TRUE(fake.IsMember("kim", "ZEP_USERS"));
    EXPECT_EQ(List(), (std::vector<std::string>{"jdoe (John Doe)", "kim (Kim Lee)"}));
    // Depth 1 here is the command's own wait cursor, switched off again before teardown.
    EXPECT_TRUE(Has("EnumUsersNotInGroup@1")) << "the list fills under the wait cursor";
    EXPECT_TRUE(Has("AddUserToGroup@1")) << "storing the record too";
}

// The first OK must leave the dialog open, or the double click that follows would have nothing to
// act on.
TEST_F(AddUser, OkWithoutASelectionAsksForOneAndADoubleClickChooses) {
    Account("kim");
    Open();
    steps.On(IDD_PICK_USER, [&](Hands& h) {
        h.Click(IDOK);
        EXPECT_FALSE(h.Dialog().IsModalEnded());
        // The last argument makes it a double click, which selects and confirms at once, so no OK
        // follows.
        h.ClickEntry(IDC_ACCOUNT_LIST, "kim", true);
    });
    boxes.Answer(IDOK);
    PressAdd();
    EXPECT_EQ(Box(0), "Please select a user, or press CANCEL|0");
    EXPECT_TRUE(KeyExists(UserPath("kim").c_str()));
}

TEST_F(AddUser, AnEmptyListOffersNothingToDoubleClick) {
    Open();
    steps.On(IDD_PICK_USER, [&](Hands& h) {
        EXPECT_TRUE(h.Entries(IDC_ACCOUNT_LIST).empty());
        // With no entry to click, the double-click notification is sent directly; it must neither
        // close the dialog nor raise a box.
        h.Dialog().SendNotify(IDC_ACCOUNT_LIST, LBN_DBLCLK);
        EXPECT_FALSE(h.Dialog().IsModalEnded());
        h.Click(IDCANCEL);
    });
    PressAdd();
    EXPECT_TRUE(boxes.Calls().empty());
}

// Five accounts are staged and reading fails after three, so the list must hold "ann", "bob" and
// "cat" and the message must carry the code the fake was given.
TEST_F(AddUser, AnEnumerationErrorKeepsWhatWasReadAndSaysSo) {
    for (const char* name : {"ann", "bob", "cat", "dan", "eve"}) Account(name);
    fake.enumFailAfter = 3;
    fake.enumFailCode = 1012;
    Open();
    steps.On(IDD_PICK_USER, [&](Hands& h) {
        EXPECT_EQ(h.Entries(IDC_ACCOUNT_LIST), (std::vector<std::string>{"ann", "bob", "cat"}));
        h.Click(IDCANCEL);
    });
    boxes.Answer(IDOK);
    PressAdd();
    EXPECT_EQ(Box(0), "Error 1012 reading user list|0");
}

// Both entries read "Ann Lee", so they are chosen by position. Had the dialog mapped the text back
// to an account, both rounds would have led to the same one.
TEST_F(AddUser, TwoAccountsOfTheSameDisplayTextEachLeadToTheirOwn) {
    g_nNameDisplay = 1;
    Account("ann", "Ann Lee");
    Account("anna", "Ann Lee");
    Open();
    // The lower row is taken first. The second round finds one entry left, at row 0.
    for (int row : {1, 0}) {
        steps.On(IDD_PICK_USER, [&, row](Hands& h) {
            // Gives 2 entries for row 1 and 2 - 1 = 1 for row 0, as the account added in the first
            // round is in the group by then.
            ASSERT_EQ(h.Entries(IDC_ACCOUNT_LIST).size(), 2u - (row == 0));
            h.ClickEntryAt(IDC_ACCOUNT_LIST, row);
            h.Click(IDOK);
        });
        PressAdd();
    }
    EXPECT_TRUE(KeyExists(UserPath("ann").c_str()));
    EXPECT_TRUE(KeyExists(UserPath("anna").c_str()));
}

// Three boxes come in all. Number 0 is the question of the window's start check about a record
// without membership, which is why its answer is queued before Open; numbers 1 and 2 belong to
// Add.
TEST_F(AddUser, ARecordLeftBehindIsRefusedWithBothMessages) {
    Account("kim");
    AddRecord("kim");    // left the group outside this program
    boxes.Answer(IDNO);  // keep it, when the window's check asks
    Open();
    AddRecord("later");
    steps.On(IDD_PICK_USER, [&](Hands& h) {
        h.ClickEntry(IDC_ACCOUNT_LIST, "kim");
        h.Click(IDOK);
    });
    boxes.Answer(IDOK).Answer(IDOK);
    PressAdd();
    EXPECT_EQ(Box(1),
              "A user already exists with this user name. Please select another user name and "
              "try again.|0");
    EXPECT_EQ(Box(2),
              "The user could not be added to the Windows NT security system." + kExclamation);
    EXPECT_EQ(List(), std::vector<std::string>{"kim"}) << "not filled again";
}

// A refusal with a reason of its own replaces the general failure message, so one answer is enough
// and a second box must be absent. No record may remain of the attempt.
TEST_F(AddUser, AGroupKeptInTheDirectoryIsExplainedByItsOwnMessageAlone) {
    Account("kim");
    Account("ann");
    fake.membershipRefusal = kMembershipRefusedGroupInDirectory;
    Open();
    steps.On(IDD_PICK_USER, [&](Hands& h) {
        h.ClickEntry(IDC_ACCOUNT_LIST, "kim");
        h.Click(IDOK);
    });
    boxes.Answer(IDOK);
    PressAdd();
    EXPECT_EQ(Box(0),
              "The group ZEP_USERS is kept in the directory, not on this computer, and kim is not "
              "a member of it: whoever keeps the directory must add kim to the group there.|" +
                  std::to_string(MB_ICONHAND));
    EXPECT_EQ(Box(1), "<none>");
    EXPECT_FALSE(UserRecordExists("kim"));

    // The refusal is this addition's: a later one that fails otherwise still says so.
    AddRecord("ann");
    // This addition fails for another reason, an existing record. The list of boxes keeps growing
    // across both commands, so its two messages are numbers 1 and 2.
    steps.On(IDD_PICK_USER, [&](Hands& h) {
        h.ClickEntry(IDC_ACCOUNT_LIST, "ann");
        h.Click(IDOK);
    });
    boxes.Answer(IDOK).Answer(IDOK);
    PressAdd();
    EXPECT_EQ(Box(2),
              "The user could not be added to the Windows NT security system." + kExclamation);
}

// One text typed into the by-name dialog and the message it earns, without the icon flags that the
// test appends.
struct ByNameCase {
    const char* label;
    const char* typed;
    std::string message;
};

void PrintTo(const ByNameCase& c, std::ostream* os) {
    *os << c.label;
}

class AddByNameRefusal : public AddUser, public ::testing::WithParamInterface<ByNameCase> {};

// All rows share one staging: jdoe is a ZEP user already and root is a system account. Enter must
// not close the dialog, so the step ends it with Cancel.
TEST_P(AddByNameRefusal, ShowsThePartsMessageAndStaysOpen) {
    ASSERT_TRUE(SetString(kSettingsPath, "AvoidUserList", "Y"));
    ZepUser("jdoe", "John Doe");
    Account("root");
    fake.systemAccounts.insert("root");
    Open();
    steps.On(IDD_ADD_BY_NAME, [&](Hands& h) {
        // Pasting carries the text over as a whole, the trailing blank of "jdoe " included.
        h.Paste(IDC_BYNAME_USER, GetParam().typed);
        h.Enter();
        EXPECT_FALSE(h.Dialog().IsModalEnded());
        EXPECT_EQ(h.Text(IDC_BYNAME_USER), GetParam().typed) << "the typed text stays";
        h.Click(IDCANCEL);
    });
    boxes.Answer(IDOK);
    PressAdd();
    EXPECT_EQ(Box(0), GetParam().message + kExclamation);
    EXPECT_EQ(fake.CountCalls("AddUserToGroup"), 0);
}

// Unlike the account dialog, this one does not trim: "jdoe " is looked up with its blank, and the
// message shows two blanks before "does".
INSTANTIATE_TEST_SUITE_P(
    Typed, AddByNameRefusal,
    ::testing::Values(ByNameCase{"Empty", "", "User name must be given."},
                      ByNameCase{"NoSuchAccount", "nobody", "User nobody does not exist."},
                      ByNameCase{"TrailingSpaceIsKept", "jdoe ", "User jdoe  does not exist."},
                      ByNameCase{"AlreadyAZepUserByDisplayText", "jdoe",
                                 "jdoe (John Doe) is already a ZEP user."},
                      ByNameCase{"SystemAccount", "root",
                                 "root is a system account and cannot be a ZEP user."}),
    [](const auto& info) { return info.param.label; });

// What the person sees when the account system does not answer (a directory out of
// reach): the lookup's error, never "does not exist".
std::string NoAnswer(const std::string& name) {
    // Shared by the tests in which a lookup gets no answer, so the typed name, the creation and
    // the pick list are all held to the same words.
    return "The account system did not answer about " + name +
           " (Connection timed out).\nTry again when it can be reached.|" +
           std::to_string(MB_ICONHAND);
}

// The account does exist in the fake, so calling it missing would be false as well as misleading.
TEST_F(AddUser, ATypedNameWithoutAnAnswerIsNotCalledMissing) {
    ASSERT_TRUE(SetString(kSettingsPath, "AvoidUserList", "Y"));
    Account("ldapuser");
    fake.unanswered.insert("ldapuser");
    Open();
    steps.On(IDD_ADD_BY_NAME, [&](Hands& h) {
        h.Type(IDC_BYNAME_USER, "ldapuser");
        h.Enter();
        EXPECT_FALSE(h.Dialog().IsModalEnded());
        h.Click(IDCANCEL);
    });
    boxes.Answer(IDOK);
    PressAdd();
    EXPECT_EQ(Box(0), NoAnswer("ldapuser"));
    EXPECT_FALSE(UserRecordExists("ldapuser"));
}

// Creation first asks whether the name is taken. Without an answer it has to stop, because going
// on could collide with an account in the directory.
TEST_F(AddUser, AnAccountIsNotCreatedWhenTheAccountSystemCannotSayItIsFree) {
    ASSERT_TRUE(SetString(kSettingsPath, "AvoidUserList", "Y"));
    fake.unanswered.insert("kim");
    Open();
    CreateAccountFrom(IDD_ADD_BY_NAME, "kim", home);
    boxes.Answer(IDOK);
    PressAdd();
    EXPECT_EQ(Box(0), NoAnswer("kim"));
    EXPECT_EQ(fake.CountCalls("AddNtUser"), 0);
}

// The lookup fails from after Open on, so the window starts normally. The list still offers kim,
// since listing accounts does not depend on that lookup. The cause is shown first and the general
// failure second, and the group is left untouched.
TEST_F(AddUser, AHomeThatCannotBeAskedForIsReportedAndNothingIsStored) {
    Account("kim");
    Open();
    fake.unanswered.insert("kim");
    steps.On(IDD_PICK_USER, [&](Hands& h) {
        h.ClickEntry(IDC_ACCOUNT_LIST, "kim");
        h.Click(IDOK);
    });
    boxes.Answer(IDOK).Answer(IDOK);
    PressAdd();
    EXPECT_EQ(Box(0), NoAnswer("kim"));
    EXPECT_EQ(Box(1),
              "The user could not be added to the Windows NT security system." + kExclamation);
    EXPECT_FALSE(UserRecordExists("kim"));
    EXPECT_EQ(fake.CountCalls("AddUserToGroup"), 0);
}

class PickListNote : public AddUser, public ::testing::WithParamInterface<bool> {};

// The parameter is both what the fake reports and what is expected of the note, so the two runs
// cover its presence and its absence.
TEST_P(PickListNote, SaysDirectoryAccountsAreNotListedOnlyWhereTheyComeFromOne) {
    fake.directory = GetParam();
    Account("kim");
    Open();
    steps.On(IDD_PICK_USER, [&](Hands& h) {
        EXPECT_EQ(h.Item<QWidget>(IDC_PICK_DIRECTORY_NOTE)->isVisible(), GetParam());
        h.Click(IDCANCEL);
    });
    PressAdd();
}

INSTANTIATE_TEST_SUITE_P(Hosts, PickListNote, ::testing::Values(false, true),
                         [](const auto& info) { return info.param ? "Directory" : "LocalOnly"; });

// The setting is stored in lower case here, so both spellings must turn the by-name dialog on.
TEST_F(AddUser, ATypedAccountNameBecomesAZepUser) {
    ASSERT_TRUE(SetString(kSettingsPath, "AvoidUserList", "y"));
    Account("kim", "Kim Lee");
    Open();
    steps.On(IDD_ADD_BY_NAME, [&](Hands& h) {
        EXPECT_EQ(h.FocusedId(), IDC_BYNAME_USER);
        h.Type(IDC_BYNAME_USER, "kim");
        h.Enter();
    });
    PressAdd();
    EXPECT_TRUE(fake.IsMember("kim", "ZEP_USERS"));
    EXPECT_EQ(List(), std::vector<std::string>{"kim (Kim Lee)"});
}

// Leaving for the list closes the by-name dialog without looking up its text. The typed and the
// chosen account differ so that a mix-up would show in the records.
TEST_F(AddUser, ChooseFromListDropsTheTypedNameAndOpensTheList) {
    ASSERT_TRUE(SetString(kSettingsPath, "AvoidUserList", "Y"));
    Account("kim");
    Account("ann");
    Open();
    steps
        .On(IDD_ADD_BY_NAME,
            [&](Hands& h) {
                h.Type(IDC_BYNAME_USER, "kim");
                h.Click(IDC_CHOOSE_FROM_LIST);
            })
        .On(IDD_PICK_USER, [&](Hands& h) {
            h.ClickEntry(IDC_ACCOUNT_LIST, "ann");
            h.Click(IDOK);
        });
    PressAdd();
    EXPECT_TRUE(KeyExists(UserPath("ann").c_str()));
    EXPECT_FALSE(KeyExists(UserPath("kim").c_str()));
}

// The list of opened dialogs shows that cancelling does not fall back to the pick list.
TEST_F(AddUser, CancelInTheByNameDialogEndsTheCommand) {
    ASSERT_TRUE(SetString(kSettingsPath, "AvoidUserList", "Y"));
    Account("kim");
    Open();
    steps.On(IDD_ADD_BY_NAME, [&](Hands& h) {
        h.Type(IDC_BYNAME_USER, "kim");
        h.Click(IDCANCEL);
    });
    PressAdd();
    EXPECT_EQ(steps.Opened(), std::vector<UINT>{IDD_ADD_BY_NAME});
    EXPECT_FALSE(KeyExists(UserPath("kim").c_str()));
}

// Covers the whole path: create the account, find its name already in the box, press OK to make it
// a ZEP user. Creating alone does not add it to the group.
TEST_F(AddUser, ANewAccountFromTheByNameDialogIsNamedInItsBoxAndAddedOnOk) {
    ASSERT_TRUE(SetString(kSettingsPath, "AvoidUserList", "Y"));
    const std::string newHome = home + "/kim";
    Open();
    steps
        .On(IDD_ADD_BY_NAME,
            [&](Hands& h) {
                h.Click(IDC_CREATE_NEW_USER);
                // Read after the create button returns, when the account dialog has closed and the
                // new name has been put into the box.
                EXPECT_EQ(h.Text(IDC_BYNAME_USER), "kim");
                h.Click(IDOK);
            })
        .On(IDD_ACCOUNT, [&](Hands& h) {
            FillAccount(h, "kim", "Kim Lee", "Sales", "pw", newHome);
            h.Click(IDOK);
        });
    boxes.Answer(IDYES);  // create the home directory
    PressAdd();
    ASSERT_TRUE(fake.users.count("kim"));
    EXPECT_EQ(fake.users["kim"].password, "pw");
    EXPECT_EQ(fake.users["kim"].fullName, "") << "the typed full name is not passed";
    EXPECT_TRUE(Has("AddNtUser@1"));
    EXPECT_TRUE(fake.IsMember("kim", "ZEP_USERS"));
    // The logged arguments are name, description and home, which shows that the description is
    // handed on.
    EXPECT_NE(
        std::find(fake.calls.begin(), fake.calls.end(), "AddNtUser(kim,Sales," + newHome + ")"),
        fake.calls.end());
    EXPECT_EQ(fake.homeOwners[newHome], "kim") << "the directory made for it is the account's";
}

// The account exists by the time the handover fails, so the failure is reported and the creation
// is not undone.
TEST_F(AddUser, AHomeThatCannotBeHandedToTheNewAccountIsReported) {
    ASSERT_TRUE(SetString(kSettingsPath, "AvoidUserList", "Y"));
    fake.failSetHomeDirOwner = true;
    const std::string newHome = home + "/kim";
    Open();
    CreateAccountFrom(IDD_ADD_BY_NAME, "kim", newHome);
    boxes.Answer(IDYES).Answer(IDOK);  // make the directory; then the report
    PressAdd();
    EXPECT_TRUE(fake.users.count("kim")) << "the account stays";
    EXPECT_EQ(Box(1), "The directory " + newHome +
                          " was made, but could not be handed to the new account kim: it still "
                          "belongs to the administrator." +
                          kExclamation);
}

// Each way the command ends without an account, after the account dialog made a home.
struct NoAccountCase {
    const char* label;
    std::function<void(FakeSecurity&)> stage;
};

class HomeOfNoAccount : public AddUser, public ::testing::WithParamInterface<NoAccountCase> {};

// The home is made before the account is attempted, so each failure must remove it again. The two
// answers are Yes to making it and OK to the reason for the failure.
TEST_P(HomeOfNoAccount, IsTakenAwayAgain) {
    ASSERT_TRUE(SetString(kSettingsPath, "AvoidUserList", "Y"));
    GetParam().stage(fake);
    const std::string newHome = home + "/kim";
    // Without this proof the last check would also pass if the directory had never been made.
    bool madeFirst = false;
    // Takes the place of the fixture's observer, so Has finds no calls from here on. If the name
    // is looked up more than once, the last lookup decides the flag.
    fake.observer = [&](const std::string& call) {
        if (call == "UserExists(kim)") madeFirst = std::filesystem::is_directory(newHome);
    };
    Open();
    CreateAccountFrom(IDD_ADD_BY_NAME, "kim", newHome);
    boxes.Answer(IDYES).Answer(IDOK);  // make the directory; then why there is no account
    PressAdd();
    EXPECT_EQ(boxes.Calls().size(), 2u);
    EXPECT_TRUE(madeFirst) << "the account dialog made the home";
    // In one case kim exists from the start with another home, so the home is compared too. The
    // count comes first because indexing the map would insert an empty account.
    EXPECT_FALSE(fake.users.count("kim") && fake.users["kim"].homeDir == newHome);
    EXPECT_FALSE(std::filesystem::exists(newHome)) << "left behind";
}

// The cases stop the creation at different points: the creating call fails, the name is found
// taken, or the lookup gets no answer.
INSTANTIATE_TEST_SUITE_P(
    Ends, HomeOfNoAccount,
    ::testing::Values(
        NoAccountCase{"CreationFails", [](FakeSecurity& f) { f.failAddNtUser = true; }},
        NoAccountCase{"NameTakenMeanwhile", [](FakeSecurity& f) { f.AddUser("kim"); }},
        NoAccountCase{"NoAnswer", [](FakeSecurity& f) { f.unanswered = {"kim"}; }}),
    [](const auto& info) { return std::string(info.param.label); });

// The dialog did not make this directory, so its ownership must not change. No answer is queued,
// as neither a question nor a report is due. Cancelling the by-name dialog leaves a plain account
// outside the group.
TEST_F(AddUser, AnExistingHomeIsNotHandedToTheNewAccount) {
    ASSERT_TRUE(SetString(kSettingsPath, "AvoidUserList", "Y"));
    Open();
    CreateAccountFrom(IDD_ADD_BY_NAME, "kim", home);
    PressAdd();
    EXPECT_TRUE(fake.users.count("kim")) << "the account exists";
    EXPECT_FALSE(KeyExists(UserPath("kim").c_str())) << "but is no ZEP user";
    EXPECT_EQ(fake.CountCalls("SetHomeDirOwner"), 0);
}

// The box gets the name as soon as the account dialog ends with OK, whatever the creation did.
// Pressing OK then looks the name up and fails, which accounts for the second message.
TEST_F(AddUser, AFailedCreationStillPutsTheNameInTheBox) {
    ASSERT_TRUE(SetString(kSettingsPath, "AvoidUserList", "Y"));
    fake.failAddNtUser = true;
    Open();
    steps
        .On(IDD_ADD_BY_NAME,
            [&](Hands& h) {
                h.Click(IDC_CREATE_NEW_USER);
                EXPECT_EQ(h.Text(IDC_BYNAME_USER), "kim");
                h.Click(IDOK);  // no such account
                h.Click(IDCANCEL);
            })
        .On(IDD_ACCOUNT, [&](Hands& h) {
            FillAccount(h, "kim", "", "", "", home);
            h.Click(IDOK);
        });
    boxes.Answer(IDOK).Answer(IDOK);
    PressAdd();
    EXPECT_EQ(Box(0), "The user could not be added to the Windows NT security system.|0");
    EXPECT_EQ(Box(1), "User kim does not exist." + kExclamation);
}

// Here the box stays empty, in contrast to a creation that was tried and failed: a name already
// taken is refused before the library is asked to create it.
TEST_F(AddUser, CreatingAnAccountThatExistsIsRefused) {
    Account("kim");
    ASSERT_TRUE(SetString(kSettingsPath, "AvoidUserList", "Y"));
    Open();
    steps
        .On(IDD_ADD_BY_NAME,
            [&](Hands& h) {
                h.Click(IDC_CREATE_NEW_USER);
                EXPECT_EQ(h.Text(IDC_BYNAME_USER), "") << "nothing to name";
                h.Click(IDCANCEL);
            })
        .On(IDD_ACCOUNT, [&](Hands& h) {
            FillAccount(h, "kim", "", "", "", home);
            h.Click(IDOK);
        });
    boxes.Answer(IDOK);
    PressAdd();
    EXPECT_EQ(Box(0),
              "A user already exists with this user name. Please select another user name and "
              "try again.|0");
    EXPECT_EQ(fake.CountCalls("AddNtUser"), 0);
}

// The fake changes platform after Open, so the pick list still appears and it is the creation
// itself that has to refuse.
TEST_F(AddUser, TheNinetyFivePlatformCreatesNoAccount) {
    Open();
    fake.win95 = true;  // account mode was fixed before
    CreateAccountFrom(IDD_PICK_USER, "kim", home);
    boxes.Answer(IDOK);
    PressAdd();
    EXPECT_EQ(Box(0), "This feature is not implemented under Windows 95.|0");
    EXPECT_EQ(fake.CountCalls("AddNtUser"), 0);
}

// The names on either side of "kim" show that the refilled list is sorted and the new account is
// not just appended. With nothing selected, the person still has to choose it.
TEST_F(AddUser, ANewAccountFromThePickListIsListedInPlaceAndNotSelected) {
    Account("ann");
    Account("zed");
    Open();
    steps
        .On(IDD_PICK_USER,
            [&](Hands& h) {
                h.Click(IDC_CREATE_NEW_USER);
                EXPECT_EQ(h.Entries(IDC_ACCOUNT_LIST),
                          (std::vector<std::string>{"ann", "kim", "zed"}));
                EXPECT_FALSE(h.Item<QListView>(IDC_ACCOUNT_LIST)->selectionModel()->hasSelection());
                h.Click(IDCANCEL);
            })
        .On(IDD_ACCOUNT, [&](Hands& h) {
            FillAccount(h, "kim", "", "", "", home);
            h.Click(IDOK);
        });
    PressAdd();
    EXPECT_TRUE(Has("AddNtUser@1"));
    // Creation holds the wait cursor at depth 1 and filling the list raises it once more, giving
    // 2. The cursor therefore has to count its nesting, or the inner release would end the outer
    // wait.
    EXPECT_TRUE(Has("EnumUsersNotInGroup@2")) << "the refill brackets again inside";
}
