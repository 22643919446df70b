/*
 * Opens the user details dialog on records prepared in the registry, works it and the dialogs it
 * opens through their controls, and checks what is stored and reported. A test first writes users
 * and variables, then calls Open, which makes the dialog read them; steps and box answers must be
 * queued before the click that needs them. Data takes two paths: the variable and account dialogs
 * store as soon as they are confirmed, while the home directory, the administrator right and the
 * template wait for OK. TearDown checks that the steps were used up and the wait cursor released,
 * and clears the registry faults that all tests share.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QListView>
#include <QPushButton>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "AppFixture.h"
#include "DialogSteps.h"
#include "RegistryFaults.h"
#include "dialogs/CAdminDlg.h"
#include "dialogs/CUserDetailsDlg.h"
#include "res/resource.h"
#include "store/DisplayName.h"
#include "store/UserRecords.h"

using namespace regtest;

namespace {

// The tests append the template's name and " not found|0", the end of the text and the box's
// flags.
const std::string kWarning = "Warning: Same as.. target ";

// The user details dialog opened without its modal loop; the dialogs it opens
// run modally and are acted on by steps.
class UserDetails : public AppFixture {
protected:
    // Style 2 shows "name (Full Name)", or the bare name where there is no full name. It is set
    // directly because no test here loads it from the settings.
    void SetUp() override {
        AppFixture::SetUp();
        g_nNameDisplay = 2;
    }
    // The faults live in one shared object, so a fault left set would make the next test's writes
    // fail too. The dialog is destroyed while AppFixture's surroundings still stand.
    void TearDown() override {
        EXPECT_EQ(app->WaitCursorDepth(), 0) << "the wait cursor was left on";
        EXPECT_EQ(steps.Unexpected(), 0);
        EXPECT_EQ(steps.Left(), 0u);
        RegistryFaults::Get() = RegistryFaults();
        dialog.reset();
        AppFixture::TearDown();
    }
    // A further call replaces the dialog, so a test can reopen it and see what was stored. The
    // dialog object outlives OK and Cancel, which lets tests read its controls and result
    // afterwards. EXPECT is used since ASSERT cannot stand in a function that returns a value.
    Hands& Open(const std::string& user) {
        dialog = std::make_unique<CUserDetailsDlg>(user.c_str(), nullptr);
        EXPECT_TRUE(dialog->Create());
        hands = std::make_unique<Hands>(*dialog);
        return *hands;
    }
    // A ZEP user with an account whose full name the account system knows.
    void User(const std::string& name, const std::string& fullName = "",
              const std::string& sameAs = "") {
        // sameAs is the name of the user whose variables this one shares, which the tests read
        // back as ENVSAMEAS; left empty, the user has no template.
        fake.AddUser(name, fullName);
        fake.AddToGroup(name, "ZEP_USERS");
        AddRecord(name, sameAs);
    }
    // A variable is a value in the Environment key below the user's own key. With three arguments
    // this writes it; the overload with two reads it and gives "<absent>" if there is none.
    void Variable(const std::string& user, const std::string& name, const std::string& value) {
        ASSERT_TRUE(SetString((UserPath(user) + "\\Environment").c_str(), name.c_str(), value));
    }
    std::string Variable(const std::string& user, const std::string& name) {
        return ReadString((UserPath(user) + "\\Environment").c_str(), name.c_str());
    }
    QComboBox* Combo() { return hands->Item<QComboBox>(IDC_DETAILS_TEMPLATE); }
    // Keeps the order of the box, so that the tests check the sorting as well.
    std::vector<std::string> ComboEntries() {
        std::vector<std::string> entries;
        for (int i = 0; i < Combo()->count(); ++i)
            entries.push_back(Combo()->itemText(i).toStdString());
        return entries;
    }
    bool Enabled(int id) { return hands->Item<QWidget>(id)->isEnabled(); }
    // Clicks instead of calling setChecked, which in Qt emits no clicked signal, and does nothing
    // if the box is already in the wanted state.
    void Check(int id, bool on) {
        if (hands->Item<QCheckBox>(id)->isChecked() != on) hands->Click(id);
    }

    DialogSteps steps;
    std::unique_ptr<CUserDetailsDlg> dialog;
    std::unique_ptr<Hands> hands;
};

}  // namespace

// The variables are stored out of order and listed sorted. Because kim uses a template, the
// template box is enabled while the variable list and its buttons are not.
TEST_F(UserDetails, OpensWithTheRecordItsVariablesAndItsTemplate) {
    User("jdoe", "John Doe");
    User("alice", "Alice Ames");
    User("bob", "", "alice");  // has a template of its own: not offered
    User("carl");
    User("kim", "Kim Lee", "alice");
    ASSERT_TRUE(SetString(UserPath("kim").c_str(), "HOMEDIR", "/home/kim"));
    // It is the presence of ADMINKEY that ticks the administrator box; its value is empty.
    ASSERT_TRUE(SetString(UserPath("kim").c_str(), "ADMINKEY", ""));
    Variable("kim", "ZLANG", "en");
    Variable("kim", "APATH", "/bin");
    Open("kim");
    EXPECT_EQ(dialog->Widget()->windowTitle(), "ZEP user details for: kim");
    EXPECT_EQ(hands->Text(IDC_DETAILS_HOME), "/home/kim");
    EXPECT_TRUE(hands->Item<QCheckBox>(IDC_DETAILS_ADMIN)->isChecked());
    EXPECT_TRUE(hands->Item<QCheckBox>(IDC_DETAILS_SAMEAS)->isChecked());
    // Five users exist and three are offered: bob is left out because he has a template, kim
    // because she is the user being edited.
    EXPECT_EQ(ComboEntries(),
              (std::vector<std::string>{"alice (Alice Ames)", "carl", "jdoe (John Doe)"}));
    EXPECT_EQ(Combo()->currentText().toStdString(), "alice (Alice Ames)");
    EXPECT_EQ(hands->Entries(IDC_ENV_LIST), (std::vector<std::string>{"APATH=/bin", "ZLANG=en"}));
    EXPECT_TRUE(Enabled(IDC_DETAILS_TEMPLATE));
    for (int id : {IDC_ENV_LIST, IDC_ENV_ADD, IDC_ENV_DEL, IDC_ENV_EDIT}) EXPECT_FALSE(Enabled(id));
    EXPECT_TRUE(hands->Item<QWidget>(IDC_USER_DETAILS)->isHidden()) << "account mode";
    EXPECT_TRUE(hands->Item<QWidget>(IDC_DETAILS_BROWSE)->isHidden());
    EXPECT_TRUE(boxes.Calls().empty());
}

// The observer runs during the account system's call and notes the depth of the wait cursor at
// that moment. The single 1 also shows that jdoe's full name is asked for just once.
TEST_F(UserDetails, TheTemplateListIsFilledUnderTheWaitCursor) {
    User("jdoe", "John Doe");
    User("kim");
    std::vector<int> depths;
    fake.observer = [&](const std::string& call) {
        if (call == "GetUserFullName(jdoe)") depths.push_back(app->WaitCursorDepth());
    };
    Open("kim");
    EXPECT_EQ(depths, std::vector<int>{1});
}

// Neither alice nor bob gets an answer, but the box names only the first. Both stay in the list
// under their bare user names, so the template alice is still found and selected, and OK stores
// her name and the home directory unchanged.
TEST_F(UserDetails, FullNamesTheAccountSystemCannotGiveAreReportedOnceAndNothingIsLost) {
    User("alice", "Alice Ames");
    User("bob", "Bob Brown");
    User("kim", "Kim Lee", "alice");
    ASSERT_TRUE(SetString(UserPath("kim").c_str(), "HOMEDIR", "/home/kim"));
    fake.unanswered = {"alice", "bob"};
    boxes.Answer(IDOK);
    Open("kim");
    ASSERT_EQ(boxes.Calls().size(), 1u) << "one report for the outage, not one per user";
    EXPECT_EQ(Box(0),
              "The account system did not answer about alice (Connection timed out).\nTry "
              "again when it can be reached.|" +
                  std::to_string(MB_ICONHAND));
    EXPECT_EQ(ComboEntries(), (std::vector<std::string>{"alice", "bob"}));
    EXPECT_EQ(Combo()->currentText().toStdString(), "alice");
    hands->Click(IDOK);
    EXPECT_EQ(ReadString(UserPath("kim").c_str(), "HOMEDIR"), "/home/kim");
    EXPECT_EQ(ReadString(UserPath("kim").c_str(), "ENVSAMEAS"), "alice");
}

// "ghost" has no record. Opening reports that once, with empty controls; OK then tries the home
// directory and the administrator right in turn, and the first failure does not stop the second
// attempt. That makes three boxes in all.
TEST_F(UserDetails, AVanishedUserIsReportedAndOkReportsHomeThenAdministrator) {
    User("kim");
    boxes.Answer(IDOK);
    Open("ghost");
    EXPECT_EQ(Box(0),
              "The ZEP section of the registry is corrupt, and some information is "
              "incomplete.|0");
    EXPECT_EQ(hands->Text(IDC_DETAILS_HOME), "");
    EXPECT_FALSE(hands->Item<QCheckBox>(IDC_DETAILS_ADMIN)->isChecked());
    EXPECT_TRUE(hands->Entries(IDC_ENV_LIST).empty());
    boxes.Answer(IDOK).Answer(IDOK);
    hands->Click(IDOK);
    ASSERT_EQ(boxes.Calls().size(), 3u);
    EXPECT_EQ(Box(1), "The new home directory was not stored because of an error.|0");
    EXPECT_EQ(Box(2), "Failed to store Administrator key.|0");
    EXPECT_TRUE(dialog->IsModalEnded()) << "a failure never keeps it open";
}

// One stored template name that matches none of the offered users.
struct TemplateCase {
    const char* label;
    const char* sameAs;
};

// GoogleTest finds this by the type of its argument and prints the label; without it the case
// would be printed as raw bytes, including pointers that change from run to run.
void PrintTo(const TemplateCase& c, std::ostream* os) {
    *os << c.label;
}

class UserDetailsMissingTemplate : public UserDetails,
                                   public ::testing::WithParamInterface<TemplateCase> {};

// jdoe is the one user offered to kim. alice has a template herself, "nobody" does not exist, kim
// cannot follow herself, and "JDOE" fails because names are compared with their case. The box
// stays ticked with nothing selected, and OK must not take that for a wish to drop the stored
// name.
TEST_P(UserDetailsMissingTemplate, WarnsLeavesNothingSelectedAndOkKeepsTheStoredValue) {
    User("alice", "", "jdoe");
    User("jdoe");
    User("kim", "", GetParam().sameAs);
    boxes.Answer(IDOK);
    Open("kim");
    EXPECT_EQ(Box(0), kWarning + GetParam().sameAs + " not found|0");
    EXPECT_TRUE(hands->Item<QCheckBox>(IDC_DETAILS_SAMEAS)->isChecked());
    EXPECT_EQ(Combo()->currentIndex(), -1);
    hands->Click(IDOK);
    EXPECT_EQ(Value("kim", "ENVSAMEAS"), GetParam().sameAs);
}

INSTANTIATE_TEST_SUITE_P(Targets, UserDetailsMissingTemplate,
                         ::testing::Values(TemplateCase{"HasATemplateOfItsOwn", "alice"},
                                           TemplateCase{"NoSuchUser", "nobody"},
                                           TemplateCase{"ItsOwnName", "kim"},
                                           TemplateCase{"OtherLetterCase", "JDOE"}),
                         [](const auto& info) { return info.param.label; });

// ADMINKEY is stored with an empty value, since its presence is what counts. Choosing a template
// disables kim's own variables but does not delete them, so they are there again if the template
// is dropped.
TEST_F(UserDetails, OkStoresHomeTemplateAndRightsAndKeepsTheVariables) {
    User("jdoe", "John Doe");
    User("kim");
    Variable("kim", "LANG", "en");
    Open("kim");
    hands->Type(IDC_DETAILS_HOME, "/srv/kim");
    Check(IDC_DETAILS_ADMIN, true);
    Check(IDC_DETAILS_SAMEAS, true);
    EXPECT_TRUE(Enabled(IDC_DETAILS_TEMPLATE));
    EXPECT_FALSE(Enabled(IDC_ENV_LIST));
    EXPECT_FALSE(Enabled(IDC_ENV_ADD));
    // Entry 0 is jdoe, the only other user.
    Combo()->setCurrentIndex(0);
    hands->Click(IDOK);
    EXPECT_EQ(dialog->ModalResult(), IDOK);
    EXPECT_EQ(Value("kim", "HOMEDIR"), "/srv/kim");
    EXPECT_EQ(Value("kim", "ADMINKEY"), "");
    EXPECT_EQ(Value("kim", "ENVSAMEAS"), "jdoe");
    EXPECT_EQ(Variable("kim", "LANG"), "en");
    EXPECT_TRUE(boxes.Calls().empty());
}

// The four variable controls come on together as the box is cleared, even though no variable is
// selected. A dialog that opens without a template behaves differently: there Del and Edit wait
// for a selection.
TEST_F(UserDetails, ClearingSameAsAndRightsDeletesBothAndEnablesTheVariables) {
    User("jdoe");
    User("kim", "", "jdoe");
    ASSERT_TRUE(SetString(UserPath("kim").c_str(), "ADMINKEY", ""));
    Open("kim");
    Check(IDC_DETAILS_SAMEAS, false);
    EXPECT_FALSE(Enabled(IDC_DETAILS_TEMPLATE));
    for (int id : {IDC_ENV_LIST, IDC_ENV_ADD, IDC_ENV_DEL, IDC_ENV_EDIT})
        EXPECT_TRUE(Enabled(id)) << id << ": the rule follows the member, not the selection";
    Check(IDC_DETAILS_ADMIN, false);
    hands->Click(IDOK);
    EXPECT_EQ(Value("kim", "ENVSAMEAS"), "<absent>");
    EXPECT_EQ(Value("kim", "ADMINKEY"), "<absent>");
}

// The ticked box has no entry to go with it, so OK stores no template and raises no message.
TEST_F(UserDetails, WithNoOtherUserSameAsStoresNothing) {
    User("kim");
    Open("kim");
    EXPECT_TRUE(ComboEntries().empty());
    Check(IDC_DETAILS_SAMEAS, true);
    hands->Click(IDOK);
    EXPECT_EQ(Value("kim", "ENVSAMEAS"), "<absent>");
    EXPECT_TRUE(boxes.Calls().empty()) << "no rights, no ADMINKEY: nothing to report";
}

// Style 1 shows the full name alone, so the text cannot tell ann from anna and each entry has to
// carry its user name. In the second round kim opens with ann stored and the box already ticked,
// and picking entry 1 replaces ann with anna.
TEST_F(UserDetails, TwoTemplatesOfTheSameDisplayTextStoreTheirOwnNames) {
    g_nNameDisplay = 1;
    User("ann", "Ann Lee");
    User("anna", "Ann Lee");
    User("kim");
    for (int entry : {0, 1}) {
        Open("kim");
        ASSERT_EQ(ComboEntries(), (std::vector<std::string>{"Ann Lee", "Ann Lee"}));
        Check(IDC_DETAILS_SAMEAS, true);
        Combo()->setCurrentIndex(entry);
        hands->Click(IDOK);
        EXPECT_EQ(Value("kim", "ENVSAMEAS"), entry == 0 ? "ann" : "anna");
    }
}

TEST_F(UserDetails, AFailedTemplateWriteIsReportedClearly) {
    User("jdoe");
    User("kim");
    // Makes writes of this one value fail; the other values are still stored normally.
    RegistryFaults::Get().failSetValue = {"ENVSAMEAS"};
    Open("kim");
    Check(IDC_DETAILS_SAMEAS, true);
    Combo()->setCurrentIndex(0);
    boxes.Answer(IDOK);
    hands->Click(IDOK);
    EXPECT_EQ(Box(0), "The template user was not stored because of an error.|0");
    EXPECT_TRUE(dialog->IsModalEnded());
}

// The new variable is in the registry and in the sorted list while the details dialog is still
// open, which is why its Cancel comes too late to undo it.
TEST_F(UserDetails, AddStoresAtOnceAndCancelDoesNotUndoIt) {
    User("kim");
    Variable("kim", "LANG", "en");
    Open("kim");
    steps.On(IDD_ENV_VAR, [](Hands& h) {
        EXPECT_EQ(h.Dialog().Widget()->windowTitle(), "Add an environment variable");
        EXPECT_EQ(h.FocusedId(), IDC_ENV_NAME);
        EXPECT_FALSE(h.Item<QLineEdit>(IDC_ENV_NAME)->isReadOnly());
        h.Type(IDC_ENV_NAME, "EDITOR");
        h.Type(IDC_ENV_VALUE, "vi");
        h.Enter();
    });
    hands->Click(IDC_ENV_ADD);
    EXPECT_EQ(Variable("kim", "EDITOR"), "vi");
    EXPECT_EQ(hands->Entries(IDC_ENV_LIST), (std::vector<std::string>{"EDITOR=vi", "LANG=en"}));
    hands->Click(IDCANCEL);
    EXPECT_EQ(Variable("kim", "EDITOR"), "vi");
}

// The first OK has a value but no name: it raises the box and leaves the dialog open with "de"
// still in it. The second finds LANG stored already and overwrites "en" without a further
// question.
TEST_F(UserDetails, AddNeedsANameAndReplacesAnExistingVariable) {
    User("kim");
    Variable("kim", "LANG", "en");
    Open("kim");
    steps.On(IDD_ENV_VAR, [](Hands& h) {
        h.Type(IDC_ENV_VALUE, "de");
        h.Click(IDOK);
        EXPECT_FALSE(h.Dialog().IsModalEnded());
        h.Type(IDC_ENV_NAME, "LANG");
        h.Click(IDOK);
    });
    boxes.Answer(IDOK);
    hands->Click(IDC_ENV_ADD);
    EXPECT_EQ(Box(0), "An environment variable must have a name.|0");
    EXPECT_EQ(Variable("kim", "LANG"), "de");
}

// "OPTS=a=b" opens as name OPTS and value "a=b". The name is read-only here, so the focus starts
// in the value, and only the value can change.
TEST_F(UserDetails, EditChangesTheValueSplitAtTheFirstEquals) {
    User("kim");
    Variable("kim", "OPTS", "a=b");
    Open("kim");
    hands->ClickEntry(IDC_ENV_LIST, "OPTS=a=b");
    EXPECT_TRUE(Enabled(IDC_ENV_EDIT));
    steps.On(IDD_ENV_VAR, [](Hands& h) {
        EXPECT_EQ(h.Dialog().Widget()->windowTitle(), "Change Environment Variable");
        EXPECT_TRUE(h.Item<QLineEdit>(IDC_ENV_NAME)->isReadOnly());
        EXPECT_EQ(h.Text(IDC_ENV_NAME), "OPTS");
        EXPECT_EQ(h.Text(IDC_ENV_VALUE), "a=b");
        EXPECT_EQ(h.FocusedId(), IDC_ENV_VALUE);
        h.Type(IDC_ENV_VALUE, "a=c");
        h.Enter();
    });
    hands->Click(IDC_ENV_EDIT);
    EXPECT_EQ(Variable("kim", "OPTS"), "a=c");
}

// Splitting the text "X=Y=z" at its first equals sign would give X with the value "Y=z", and Edit
// or Del would then hit the wrong variable. The entry must therefore remember the name it was made
// from. After the edit the same variable is listed as "X=Y=w=v", and deleting it leaves X at "1".
TEST_F(UserDetails, EachEntryActsOnItsOwnVariableWhateverItsNameHolds) {
    User("kim");
    Variable("kim", "X", "1");
    Variable("kim", "X=Y", "z");  // stored by another program
    Open("kim");
    steps.On(IDD_ENV_VAR, [](Hands& h) {
        EXPECT_EQ(h.Text(IDC_ENV_NAME), "X=Y");
        EXPECT_EQ(h.Text(IDC_ENV_VALUE), "z");
        h.Paste(IDC_ENV_VALUE, "w=v");
        h.Click(IDOK);
    });
    hands->ClickEntry(IDC_ENV_LIST, "X=Y=z", true);  // a double click edits
    // Lets anything the double click has queued run before the registry is checked.
    QApplication::processEvents();
    EXPECT_EQ(Variable("kim", "X=Y"), "w=v");
    EXPECT_EQ(Variable("kim", "X"), "1") << "no variable was made or changed in its place";
    EXPECT_EQ(hands->Entries(IDC_ENV_LIST), (std::vector<std::string>{"X=1", "X=Y=w=v"}));
    hands->ClickEntry(IDC_ENV_LIST, "X=Y=w=v");
    hands->Click(IDC_ENV_DEL);
    EXPECT_EQ(Variable("kim", "X=Y"), "<absent>");
    EXPECT_EQ(Variable("kim", "X"), "1");
    EXPECT_TRUE(boxes.Calls().empty());
}

// The focus returns to the name so that it can be corrected. Two names are checked afterwards:
// nothing was stored as "A=B", and the text was not split to make a variable A either. Names of
// this kind that are already stored can still be edited and deleted.
TEST_F(UserDetails, ANewNameWithEqualsIsRefusedAndTheDialogStays) {
    User("kim");
    Open("kim");
    steps.On(IDD_ENV_VAR, [&](Hands& h) {
        h.Type(IDC_ENV_NAME, "A=B");
        h.Type(IDC_ENV_VALUE, "c");
        h.Click(IDOK);
        EXPECT_FALSE(h.Dialog().IsModalEnded());
        EXPECT_EQ(h.FocusedId(), IDC_ENV_NAME);
        h.Click(IDCANCEL);
    });
    boxes.Answer(IDOK);
    hands->Click(IDC_ENV_ADD);
    EXPECT_EQ(Box(0),
              "A variable name cannot contain \"=\".|" + std::to_string(MB_ICONEXCLAMATION));
    EXPECT_EQ(Variable("kim", "A"), "<absent>");
    EXPECT_EQ(Variable("kim", "A=B"), "<absent>");
}

// Deleting refills the list, which leaves nothing selected but the buttons enabled. The second
// click on Del must therefore cope with having no selection, and must not fall back on the
// remaining TERM.
TEST_F(UserDetails, DeleteRemovesAtOnceWithoutAsking) {
    User("kim");
    Variable("kim", "LANG", "en");
    Variable("kim", "TERM", "vt100");
    Open("kim");
    hands->ClickEntry(IDC_ENV_LIST, "LANG=en");
    hands->Click(IDC_ENV_DEL);
    EXPECT_EQ(Variable("kim", "LANG"), "<absent>");
    EXPECT_EQ(hands->Entries(IDC_ENV_LIST), std::vector<std::string>{"TERM=vt100"});
    EXPECT_TRUE(Enabled(IDC_ENV_DEL)) << "the buttons keep their state after a refill";
    hands->Click(IDC_ENV_DEL);
    EXPECT_EQ(Variable("kim", "TERM"), "vt100") << "nothing selected: only a refill";
}

// The limit of 255 applies to typing, not to what is already stored, so 300 characters can turn up
// in a name or a value. Z sorts last and would be missing if the listing stopped at a long entry.
TEST_F(UserDetails, LongValuesStoredElsewhereAreListedWithThoseAfterThem) {
    User("kim");
    Variable("kim", "A", "short");
    Variable("kim", "LONG", std::string(300, 'v'));
    Variable("kim", std::string(300, 'N'), "x");
    Variable("kim", "Z", "last");
    Open("kim");
    EXPECT_EQ(hands->Entries(IDC_ENV_LIST),
              (std::vector<std::string>{"A=short", "LONG=" + std::string(300, 'v'),
                                        std::string(300, 'N') + "=x", "Z=last"}));
}

// Storing does not create a missing Environment key: the attempt fails, is reported, and leaves
// the registry without the key. On the way, 300 typed characters are cut to 255.
TEST_F(UserDetails, AVariableCannotBeStoredWithoutTheEnvironmentKey) {
    User("kim");
    ASSERT_EQ(RegDeleteKeyA(HKEY_LOCAL_MACHINE, (UserPath("kim") + "\\Environment").c_str()),
              ERROR_SUCCESS);
    Open("kim");
    steps.On(IDD_ENV_VAR, [](Hands& h) {
        h.Type(IDC_ENV_NAME, "LANG");
        h.Type(IDC_ENV_VALUE, std::string(300, 'x'));
        EXPECT_EQ(h.Text(IDC_ENV_VALUE).size(), 255u) << "a typed value stops at 255";
        h.Click(IDOK);
    });
    boxes.Answer(IDOK);
    hands->Click(IDC_ENV_ADD);
    EXPECT_EQ(Box(0), "An attempt to store the user environment variable failed.|" +
                          std::to_string(MB_ICONHAND));
    EXPECT_FALSE(KeyExists((UserPath("kim") + "\\Environment").c_str())) << "nothing created";
}

// In registry mode the record itself holds the full name, description and password, so no account
// is added. The step leaves the password fields alone, and the stored password must then be the
// same as before, not replaced by an empty one. The details dialog has to pick up the new home
// directory, because its own OK writes whatever its edit shows.
TEST_F(UserDetails, UserDetailsRewritesTheRecordAndKeepsAnUnchangedPassword) {
    UseRegistryMode(true);
    AddRecord("kim");
    const std::string home = hive.Dir(), moved = hive.Dir() + "/..";
    ASSERT_TRUE(UpdateUserRecord("kim", home.c_str(), "old", "Kim Lee", "Sales"));
    const std::string scrambled = Value("kim", "VRNKPW");
    Open("kim");
    EXPECT_FALSE(hands->Item<QWidget>(IDC_USER_DETAILS)->isHidden());
    steps.On(IDD_ACCOUNT, [&](Hands& h) {
        EXPECT_EQ(h.Dialog().Widget()->windowTitle(), "Edit details for user kim");
        EXPECT_EQ(h.Text(IDC_ACCOUNT_FULLNAME), "Kim Lee");
        EXPECT_EQ(h.Text(IDC_ACCOUNT_DESCRIPTION), "Sales");
        EXPECT_EQ(h.Text(IDC_ACCOUNT_HOME), home);
        h.Type(IDC_ACCOUNT_FULLNAME, "Kim Park");
        h.Type(IDC_ACCOUNT_HOME, moved);
        h.Click(IDOK);
    });
    hands->Click(IDC_USER_DETAILS);
    EXPECT_EQ(Value("kim", "FULLNAME"), "Kim Park");
    EXPECT_EQ(Value("kim", "HOMEDIR"), moved);
    EXPECT_EQ(Value("kim", "VRNKPW"), scrambled);
    EXPECT_EQ(hands->Text(IDC_DETAILS_HOME), moved) << "the home just stored is shown";
    hands->Click(IDOK);
    EXPECT_EQ(Value("kim", "HOMEDIR"), moved) << "and OK does not write the old one back";
}

// The home directory is 295 characters long, more than the 255 a variable's value may be typed
// with. If the edit cut it, an OK with nothing changed would write the shortened path back.
TEST_F(UserDetails, AHomeLongerThanTheOtherValuesIsShownWholeAndKeptByOk) {
    User("kim");
    const std::string home = "/srv/" + std::string(290, 'h');
    ASSERT_TRUE(SetString(UserPath("kim").c_str(), "HOMEDIR", home));
    Open("kim");
    EXPECT_EQ(hands->Text(IDC_DETAILS_HOME), home);
    hands->Click(IDOK);
    EXPECT_EQ(Value("kim", "HOMEDIR"), home);
}

// The password is stored scrambled, so the test scrambles "new" the same way and compares the
// results.
TEST_F(UserDetails, AChangedPasswordIsStoredAndAFailedUpdateReported) {
    UseRegistryMode(true);
    AddRecord("kim");
    ASSERT_TRUE(UpdateUserRecord("kim", hive.Dir().c_str(), "old", "", ""));
    Open("kim");
    steps.On(IDD_ACCOUNT, [](Hands& h) {
        h.Type(IDC_ACCOUNT_PASSWORD, "new");
        h.Type(IDC_ACCOUNT_CONFIRM, "new");
        h.Click(IDOK);
    });
    hands->Click(IDC_USER_DETAILS);
    // Room for the 32 passed to ScramblePassword and one more byte for the end of the string.
    char field[33];
    ScramblePassword("new", field, 32);
    EXPECT_EQ(Value("kim", "VRNKPW"), field);
    // Set only now, so that the first update succeeds and the second one fails.
    RegistryFaults::Get().failSetValue = {"FULLNAME"};
    steps.On(IDD_ACCOUNT, [](Hands& h) {
        h.Type(IDC_ACCOUNT_FULLNAME, "Kim Lee");
        h.Click(IDOK);
    });
    boxes.Answer(IDOK);
    hands->Click(IDC_USER_DETAILS);
    EXPECT_EQ(Box(0),
              "An error occurred, and ZEP Administrator could not modify the user's details|0");
}

// Both ways of opening are covered: select and press Edit, then double click. Each queued step
// notes the title and cancels, so the order of the titles shows which user each dialog was opened
// for.
TEST_F(UserDetails, TheMainWindowsEditAndDoubleClickOpenTheSelectedUser) {
    User("jdoe", "John Doe");
    User("kim", "Kim Lee");
    CAdminDlg main(nullptr);
    ASSERT_TRUE(main.Create());
    QApplication::processEvents();
    Hands window(main);
    std::vector<std::string> titles;
    auto record = [&](Hands& h) {
        titles.push_back(h.Dialog().Widget()->windowTitle().toStdString());
        h.Click(IDCANCEL);
    };
    steps.On(IDD_USER_DETAILS, record).On(IDD_USER_DETAILS, record);
    window.ClickEntry(IDC_USERLIST, "kim (Kim Lee)");
    window.Click(IDC_EDIT);
    window.ClickEntry(IDC_USERLIST, "jdoe (John Doe)", true);
    QApplication::processEvents();
    EXPECT_EQ(titles, (std::vector<std::string>{"ZEP user details for: kim",
                                                "ZEP user details for: jdoe"}));
}

// The same kinds of change that OK stores, dropped here: the old home directory remains, and
// neither ADMINKEY nor ENVSAMEAS is created.
TEST_F(UserDetails, CancelStoresNothingOfWhatWasChanged) {
    User("alice", "Alice Ames");
    User("kim", "Kim Lee");
    ASSERT_TRUE(SetString(UserPath("kim").c_str(), "HOMEDIR", "/home/kim"));
    Open("kim");
    hands->Paste(IDC_DETAILS_HOME, "/srv/elsewhere");
    Check(IDC_DETAILS_ADMIN, true);
    Check(IDC_DETAILS_SAMEAS, true);
    Combo()->setCurrentIndex(0);
    hands->Click(IDCANCEL);
    EXPECT_EQ(Value("kim", "HOMEDIR"), "/home/kim");
    EXPECT_EQ(Value("kim", "ADMINKEY"), "<absent>");
    EXPECT_EQ(Value("kim", "ENVSAMEAS"), "<absent>");
}

TEST_F(UserDetails, CancelInTheVariableDialogStoresNothing) {
    User("kim");
    Variable("kim", "LANG", "en");
    Open("kim");
    // Two steps for the same dialog are used in turn, the first by Add and the second by Edit.
    steps
        .On(IDD_ENV_VAR,
            [](Hands& h) {
                h.Type(IDC_ENV_NAME, "EDITOR");
                h.Type(IDC_ENV_VALUE, "vi");
                h.Click(IDCANCEL);
            })
        .On(IDD_ENV_VAR, [](Hands& h) {
            h.Paste(IDC_ENV_VALUE, "de");
            h.Click(IDCANCEL);
        });
    hands->Click(IDC_ENV_ADD);
    hands->ClickEntry(IDC_ENV_LIST, "LANG=en");
    hands->Click(IDC_ENV_EDIT);
    EXPECT_EQ(Variable("kim", "EDITOR"), "<absent>");
    EXPECT_EQ(Variable("kim", "LANG"), "en");
}

// Without a template the list and Add are usable from the start, while Del and Edit need a
// variable to act on.
TEST_F(UserDetails, DelAndEditWaitForAVariableToBeSelected) {
    User("kim");
    Variable("kim", "LANG", "en");
    Open("kim");
    EXPECT_TRUE(Enabled(IDC_ENV_LIST));
    EXPECT_TRUE(Enabled(IDC_ENV_ADD));
    EXPECT_FALSE(Enabled(IDC_ENV_DEL));
    EXPECT_FALSE(Enabled(IDC_ENV_EDIT));
    hands->ClickEntry(IDC_ENV_LIST, "LANG=en");
    EXPECT_TRUE(Enabled(IDC_ENV_DEL));
    EXPECT_TRUE(Enabled(IDC_ENV_EDIT));
}

// The record is deleted after Open has read it, so pressing the button has to read it afresh to
// notice. No step is queued, so an account dialog that opened anyway would be counted as
// unexpected.
TEST_F(UserDetails, UserDetailsOpensNothingWhenTheRecordCannotBeRead) {
    UseRegistryMode(true);
    AddRecord("kim");
    Open("kim");
    // Deleted by someone else while the details are open.
    ASSERT_EQ(DeleteKeyTree(HKEY_LOCAL_MACHINE, UserKeyPath("kim")), ERROR_SUCCESS);
    hands->Click(IDC_USER_DETAILS);
    EXPECT_EQ(steps.Unexpected(), 0) << "no account dialog without the record";
    EXPECT_TRUE(steps.Opened().empty());
}
