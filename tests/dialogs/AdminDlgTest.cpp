/*
 * Drives the administrator's main dialog through real Qt clicks and key presses, with a fake
 * account store behind it and scripted answers to its message boxes. Tests seed accounts, group
 * membership and registry records first, because opening the window fills the list from them.
 * Answers are queued before the click or event that raises the box. Opening also posts a check of
 * the records, which waits until events are processed, so a test decides when it runs. Results are
 * read back from the list, the buttons, the registry keys and the recorded boxes.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QListView>
#include <QPointer>
#include <QPushButton>
#include <QTest>
#include <algorithm>
#include <ostream>
#include <string>
#include <vector>

#include "AppFixture.h"
#include "DialogSteps.h"
#include "RegistryFaults.h"
#include "dialogs/CAdminDlg.h"
#include "res/resource.h"
#include "store/DisplayName.h"

using namespace regtest;

namespace {

class MainWindow : public AppFixture {
protected:
    // The order matters: the process-wide hook and faults are cleared before the dialog goes, and
    // pending events run before the search for windows still visible.
    void TearDown() override {
        // Tests install hooks that capture their own locals by reference, so a hook left in place
        // would reach into a finished stack frame when the next dialog opens.
        CDialog::SetOpenHook(nullptr);
        // The faults live in one shared object; assigning a fresh one stops a failure set up by
        // one test from leaking into the next.
        RegistryFaults::Get() = RegistryFaults();
        dialog.reset();
        QApplication::processEvents();
        for (QWidget* window : QApplication::topLevelWidgets())
            EXPECT_FALSE(window->isVisible())
                << "left open: " << window->objectName().toStdString();
        AppFixture::TearDown();
    }
    // Opens the window as start-up would, without its modal loop.
    CAdminDlg& Open() {
        // A second call builds the new dialog before the old one is destroyed, so the two exist
        // together for a moment.
        dialog = std::make_unique<CAdminDlg>(nullptr);
        // ASSERT_TRUE would not compile here, since it returns without a value and this function
        // returns a reference.
        EXPECT_TRUE(dialog->Create());
        return *dialog;
    }
    // Controls are found by object name, "id_" followed by the decimal resource id. A name that is
    // not there gives null, and callers use the result unchecked.
    QListView* List() { return dialog->Widget()->findChild<QListView*>("id_1003"); }
    QPushButton* Button(int id) {
        return dialog->Widget()->findChild<QPushButton*>(QString("id_%1").arg(id));
    }
    // Keeps the order of the list box, so comparing the result with a vector checks sorting as
    // well as content.
    std::vector<std::string> Entries() {
        std::vector<std::string> entries;
        for (int i = 0; i < dialog->m_listUsers.GetCount(); ++i) {
            CString text;
            dialog->m_listUsers.GetText(i, text);
            entries.push_back(text.str());
        }
        return entries;
    }
    void Select(const QString& text) {
        // The -1 asks for all matches, so that duplicates are noticed. Texts shown twice fail the
        // assertion below and must be clicked by position instead. The assertion leaves only this
        // helper; the calling test carries on.
        QModelIndexList found = List()->model()->match(List()->model()->index(0, 0),
                                                       Qt::DisplayRole, text, -1, Qt::MatchExactly);
        ASSERT_EQ(found.size(), 1) << text.toStdString();
        // A real click: the list moves its current row before it selects.
        QTest::mouseClick(List()->viewport(), Qt::LeftButton, {},
                          List()->visualRect(found.front()).center());
    }
    // This and ButtonsDisabled are not opposites: with one button on and the other off, both
    // return false, so a mixed state fails either check.
    bool ButtonsEnabled() { return Button(IDC_EDIT)->isEnabled() && Button(IDC_DEL)->isEnabled(); }
    bool ButtonsDisabled() {
        return !Button(IDC_EDIT)->isEnabled() && !Button(IDC_DEL)->isEnabled();
    }
    // Sets up a consistent user: account, group membership and record. The posted check has
    // nothing to ask about such a user, whereas a record added alone makes it raise a question.
    void Member(const std::string& user, const std::string& fullName = "") {
        fake.AddUser(user, fullName);
        fake.AddToGroup(user, "ZEP_USERS");
        AddRecord(user);
    }

    std::unique_ptr<CAdminDlg> dialog;
};

struct ListCase {
    const char* label;
    // False takes full names from the account, true from the FULLNAME value of the user's record.
    bool registryMode;
    // 0 shows the user name, 1 the full name, 2 "user (full)" and 3 "full (user)". Values outside
    // that range, such as 7 or -1, are expected to look like 2.
    int style;
    // In display order and never empty, since the test also looks up the first entry.
    std::vector<std::string> entries;
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of
// ListCase. Failures then show the label instead of raw bytes.
void PrintTo(const ListCase& c, std::ostream* os) {
    *os << c.label;
}

class MainWindowList : public MainWindow, public ::testing::WithParamInterface<ListCase> {};

}  // namespace

TEST_P(MainWindowList, ShowsEachUserInTheStyleWithTheModesFullName) {
    const ListCase& c = GetParam();
    Member("jdoe", "John Doe");
    Member("nofull");
    // Differs from the account's "John Doe" so the entry reveals its source, and sorts on the
    // other side of "nofull", so the order reveals it too.
    ASSERT_TRUE(SetString(UserPath("jdoe").c_str(), "FULLNAME", "Zed Registry"));
    // Mode and style must be set before Open, which builds the display texts.
    UseRegistryMode(c.registryMode);
    g_nNameDisplay = c.style;
    Open();
    EXPECT_EQ(Entries(), c.entries);
    // Checks that the displayed text is a key in the map; the user it leads to is not compared
    // here.
    CString user;
    EXPECT_TRUE(dialog->m_mapDisplay.Lookup(c.entries.front().c_str(), user));
}

// A user without a full name appears under the bare user name in each style. With style 3 in
// registry mode, "nofull" therefore comes before "Zed Registry (jdoe)". The labels become part of
// the test names, so they may hold only letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(
    Styles, MainWindowList,
    ::testing::Values(ListCase{"AccountUserName", false, 0, {"jdoe", "nofull"}},
                      ListCase{"AccountFullName", false, 1, {"John Doe", "nofull"}},
                      ListCase{"AccountBoth", false, 2, {"jdoe (John Doe)", "nofull"}},
                      ListCase{"AccountFullFirst", false, 3, {"John Doe (jdoe)", "nofull"}},
                      ListCase{"AccountOutOfRange", false, 7, {"jdoe (John Doe)", "nofull"}},
                      ListCase{"RegistryUserName", true, 0, {"jdoe", "nofull"}},
                      ListCase{"RegistryFullName", true, 1, {"nofull", "Zed Registry"}},
                      ListCase{"RegistryBoth", true, 2, {"jdoe (Zed Registry)", "nofull"}},
                      ListCase{"RegistryFullFirst", true, 3, {"nofull", "Zed Registry (jdoe)"}},
                      ListCase{"RegistryOutOfRange", true, -1, {"jdoe (Zed Registry)", "nofull"}}),
    [](const auto& info) { return info.param.label; });

TEST_F(MainWindow, WithoutUsersKeyTheListIsEmptyAndTheButtonsOff) {
    ASSERT_EQ(RegDeleteKeyA(HKEY_LOCAL_MACHINE, kUsersPath), ERROR_SUCCESS);
    Open();
    EXPECT_TRUE(Entries().empty());
    EXPECT_TRUE(ButtonsDisabled());
}

TEST_F(MainWindow, SelectingAnEntryTurnsEditAndDeleteOn) {
    Member("jdoe");
    Open();
    EXPECT_TRUE(ButtonsDisabled());
    Select("jdoe");
    EXPECT_TRUE(ButtonsEnabled());
    dialog->FillUserList();
    EXPECT_TRUE(ButtonsEnabled()) << "refilling leaves the buttons as they were";
}

TEST_F(MainWindow, AConfirmedDeleteRemovesRecordAndMembership) {
    Member("asmith");
    Member("jdoe");
    Member("kim");
    Open();
    Select("jdoe");
    // Queued first because click() runs the handler before it returns, and the question is asked
    // inside that call.
    boxes.Answer(IDOK);
    Button(IDC_DEL)->click();
    // Box gives the recorded text, a bar and the flags in decimal; here the flags are 1 | 32, so
    // the string ends in "|33".
    EXPECT_EQ(Box(0), "Are you sure you want to delete user jdoe?|" +
                          std::to_string(MB_OKCANCEL | MB_ICONQUESTION));
    EXPECT_EQ(Entries(), (std::vector<std::string>{"asmith", "kim"}));
    EXPECT_EQ(dialog->m_listUsers.GetCurSel(), LB_ERR) << "nothing is selected afterwards";
    EXPECT_FALSE(KeyExists(UserPath("jdoe").c_str()));
    EXPECT_FALSE(fake.IsMember("jdoe", "ZEP_USERS"));
    EXPECT_TRUE(ButtonsDisabled());
}

TEST_F(MainWindow, ACancelledDeleteChangesNothing) {
    Member("jdoe");
    Open();
    Select("jdoe");
    boxes.Answer(IDCANCEL);
    Button(IDC_DEL)->click();
    EXPECT_EQ(Entries(), std::vector<std::string>{"jdoe"});
    EXPECT_TRUE(KeyExists(UserPath("jdoe").c_str()));
    EXPECT_TRUE(ButtonsEnabled());
}

TEST_F(MainWindow, ATemplateUserIsNotDeletedAndTheOthersAreNamed) {
    Member("jdoe");
    Member("alice");
    Member("bob");
    ASSERT_TRUE(SetString(UserPath("alice").c_str(), "ENVSAMEAS", "jdoe"));
    // Written in capitals to show that the template name is matched without regard to case: bob
    // must be named along with alice.
    ASSERT_TRUE(SetString(UserPath("bob").c_str(), "ENVSAMEAS", "JDOE"));
    Open();
    Select("jdoe");
    // The first answer confirms the deletion, the second dismisses the refusal that follows.
    boxes.Answer(IDOK).Answer(IDOK);
    Button(IDC_DEL)->click();
    EXPECT_EQ(Box(1),
              "This user cannot be deleted as it is used as a template for the following "
              "users:\nalice,bob|" +
                  std::to_string(MB_ICONEXCLAMATION));
    EXPECT_EQ(Entries().size(), 3u);
    EXPECT_TRUE(KeyExists(UserPath("jdoe").c_str()));
}

TEST_F(MainWindow, AFailedDeleteIsReportedTwiceAndTheUserIsListedAgain) {
    Member("jdoe");
    RegistryFaults::Get().failDeleteKey = {"Environment"};
    Open();
    Select("jdoe");
    boxes.Answer(IDOK).Answer(IDOK).Answer(IDOK);
    Button(IDC_DEL)->click();
    // Stops the test before Box(1) and Box(2) are read if fewer boxes were shown.
    ASSERT_EQ(boxes.Calls().size(), 3u);
    EXPECT_EQ(Box(1), "The operation was unsuccessful|0");
    EXPECT_EQ(Box(2), "The user's details were not completely deleted.|" +
                          std::to_string(MB_ICONEXCLAMATION));
    EXPECT_EQ(Entries(), std::vector<std::string>{"jdoe"});
    EXPECT_TRUE(fake.IsMember("jdoe", "ZEP_USERS"));
}

TEST_F(MainWindow, ThePostedCheckRunsAfterOpeningAndRefillsTheList) {
    Member("jdoe");
    // A record with no account behind it, which is what makes the check ask.
    AddRecord("gone");
    Open();
    EXPECT_EQ(Entries(), (std::vector<std::string>{"gone", "jdoe"}));
    EXPECT_TRUE(boxes.Calls().empty()) << "the check waits until the window has opened";
    boxes.Answer(IDYES);
    QApplication::processEvents();
    ASSERT_EQ(boxes.Calls().size(), 1u);
    EXPECT_EQ(Entries(), std::vector<std::string>{"jdoe"});
}

// While the check waits for the person, others may change the records: a check that
// asked anything fills the list again, even when nothing was deleted.
TEST_F(MainWindow, ACheckThatAskedFillsTheListAgainWithWhatChangedMeanwhile) {
    Member("jdoe");
    AddRecord("gone");
    fake.AddUser("zed");
    fake.AddToGroup("zed", "ZEP_USERS");
    bool added = false;
    fake.observer = [&](const std::string& call) {
        // Matches calls that begin with "UserExists(gone" and acts on the first one only, so the
        // record is added once, after the list was first filled.
        if (added || call.rfind("UserExists(gone", 0) != 0) return;
        added = true;
        AddRecord("zed");  // another program, while the question about gone is coming
    };
    Open();
    EXPECT_EQ(Entries(), (std::vector<std::string>{"gone", "jdoe"}));
    // Answering no keeps "gone", so the appearance of "zed" can come only from a refill.
    boxes.Answer(IDNO);
    QApplication::processEvents();
    // The observer refers to the local flag above and must not outlive this test.
    fake.observer = nullptr;
    ASSERT_EQ(boxes.Calls().size(), 1u);
    EXPECT_EQ(Entries(), (std::vector<std::string>{"gone", "jdoe", "zed"}));
}

TEST_F(MainWindow, EnterClosesTheWindowEvenFromTheList) {
    Member("jdoe");
    Open();
    dialog->Widget()->show();
    List()->setFocus();
    Select("jdoe");
    QTest::keyClick(List(), Qt::Key_Return);
    // The close may arrive after the key press has returned, so events are pumped until the dialog
    // ends or three seconds pass.
    QElapsedTimer clock;
    clock.start();
    while (!dialog->IsModalEnded() && clock.elapsed() < 3000) QApplication::processEvents();
    EXPECT_TRUE(dialog->IsModalEnded());
    EXPECT_EQ(dialog->ModalResult(), IDOK);
}

TEST_F(MainWindow, EscapeCancels) {
    Open();
    dialog->Widget()->show();
    QTest::keyClick(dialog->Widget(), Qt::Key_Escape);
    EXPECT_TRUE(dialog->IsModalEnded());
    EXPECT_EQ(dialog->ModalResult(), IDCANCEL);
}

TEST_F(MainWindow, TheCancelAndOkButtonsClose) {
    Open();
    Button(IDCANCEL)->click();
    EXPECT_EQ(dialog->ModalResult(), IDCANCEL);
    // Opens a fresh dialog, so the result of the cancelled one cannot satisfy the checks for OK.
    Open();
    Button(IDOK)->click();
    EXPECT_TRUE(dialog->IsModalEnded());
    EXPECT_EQ(dialog->ModalResult(), IDOK);
}

TEST_F(MainWindow, TheListSortsWithoutRegardToCase) {
    for (const char* user : {"bob", "Alice", "carol", "ALAN", "dave"}) Member(user);
    Open();
    // Added after the fill, yet expected in sorted position: "Bea" lands between "Alice" and
    // "bob", not at the end.
    dialog->m_listUsers.AddString("Bea");
    dialog->m_listUsers.AddString("zed");
    EXPECT_EQ(Entries(),
              (std::vector<std::string>{"ALAN", "Alice", "Bea", "bob", "carol", "dave", "zed"}));
}

TEST_F(MainWindow, TheWindowMenuEndsWithAboutWhichOpensTheAboutBox) {
    Open();
    const auto& items = dialog->GetSystemMenu(FALSE)->Items();
    ASSERT_EQ(items.size(), 2u);
    EXPECT_TRUE(items[0].flags & MF_SEPARATOR);
    EXPECT_EQ(items[1].id, IDM_ABOUTBOX);
    EXPECT_EQ(items[1].text, "&About ZEP Administrator");
    std::vector<UINT> opened;
    // Runs when a dialog opens. Ending it at once keeps its modal loop from blocking the test.
    CDialog::SetOpenHook([&](CDialog& shown) {
        opened.push_back(shown.TemplateId());
        shown.EndDialog(IDOK);
    });
    static_cast<CDialog&>(*dialog).OnSysCommand(IDM_ABOUTBOX, 0);
    EXPECT_EQ(opened, std::vector<UINT>{IDD_ABOUTBOX});
    EXPECT_FALSE(dialog->IsModalEnded());
}

TEST_F(MainWindow, HelpOpensTheHelpAndClosingTheWindowClosesIt) {
    // Counts Close events: a help window that is only deleted along with its parent
    // gets none, so this sees whether the main window really closes the help.
    struct CloseCounter : QObject {
        int closes = 0;
        bool eventFilter(QObject*, QEvent* event) override {
            // The comparison adds 1 for a Close event and 0 otherwise; returning false lets the
            // event travel on to the window.
            closes += event->type() == QEvent::Close;
            return false;
        }
    } counter;
    bool helpShown = false;
    CDialog::SetOpenHook([&](CDialog& shown) {
        shown.SendNotify(static_cast<int>(ID_HELP), BN_CLICKED);
        for (QWidget* window : QApplication::topLevelWidgets()) {
            if (window->objectName() != "help" || !window->isVisible()) continue;
            helpShown = true;
            window->installEventFilter(&counter);
        }
        shown.EndDialog(IDOK);
    });
    // Run modally, unlike Open, so that the hook acts while the window is up and DoModal returns
    // after it has closed.
    CAdminDlg modal(nullptr);
    EXPECT_EQ(modal.DoModal(), IDOK);
    ASSERT_TRUE(helpShown);
    EXPECT_EQ(counter.closes, 1);
}

TEST_F(MainWindow, EnterOnAFocusedDeleteRunsDelete) {
    Member("jdoe");
    Open();
    dialog->Widget()->show();
    Select("jdoe");
    // Comes after Select, because the mouse click can move the focus to the list.
    Button(IDC_DEL)->setFocus();
    boxes.Answer(IDCANCEL);
    QTest::keyClick(Button(IDC_DEL), Qt::Key_Return);
    EXPECT_EQ(Box(0), "Are you sure you want to delete user jdoe?|" +
                          std::to_string(MB_OKCANCEL | MB_ICONQUESTION));
    EXPECT_FALSE(dialog->IsModalEnded()) << "Enter went to DEL, not to the default OK";
}

TEST_F(MainWindow, AltHOpensTheHelp) {
    Open();
    QWidget* window = dialog->Widget();
    window->show();
    QApplication::setActiveWindow(window);
    ASSERT_TRUE(QTest::qWaitForWindowActive(window));
    // Through the window system, as a key press arrives, so that shortcuts see it.
    QTest::keyClick(window->windowHandle(), Qt::Key_H, Qt::AltModifier);
    // A mnemonic presses its button the animated way: the click follows shortly.
    bool helpShown = false;
    QElapsedTimer clock;
    clock.start();
    while (!helpShown && clock.elapsed() < 3000) {
        QApplication::processEvents();
        for (QWidget* top : QApplication::topLevelWidgets())
            helpShown = helpShown || (top->objectName() == "help" && top->isVisible());
    }
    EXPECT_TRUE(helpShown);
    app->CloseHelp();
}

TEST_F(MainWindow, TheAboutBoxIsOwnedByTheMainWindow) {
    Open();
    // The application holds a plain pointer to a dialog this fixture owns, so it is set back to
    // null before the dialog is destroyed.
    app->m_pMainWnd = dialog.get();
    QWidget* owner = nullptr;
    CDialog::SetOpenHook([&](CDialog& shown) {
        owner = shown.Widget()->parentWidget();
        shown.EndDialog(IDOK);
    });
    static_cast<CDialog&>(*dialog).OnSysCommand(IDM_ABOUTBOX, 0);
    app->m_pMainWnd = nullptr;
    EXPECT_EQ(owner, dialog->Widget());
}

TEST_F(MainWindow, FillingTheListAndTheCheckShowTheWaitCursorAndEndWithout) {
    Member("jdoe", "John Doe");
    std::vector<std::string> seen;
    fake.observer = [&](const std::string& call) {
        // Cuts the call at its parenthesis and appends the wait cursor depth: a UserExists call
        // made at depth 1 is stored as "UserExists@1".
        seen.push_back(call.substr(0, call.find('(')) + "@" +
                       std::to_string(app->WaitCursorDepth()));
    };
    Open();
    QApplication::processEvents();  // the posted check; records in order are not listed again
    fake.observer = nullptr;
    // The first call comes from filling the list, the other two from the posted check.
    const std::vector<std::string> expected = {"GetUserFullName@1", "UserExists@1",
                                               "IsUserInGroup@1"};
    EXPECT_EQ(seen, expected);
    EXPECT_EQ(app->WaitCursorDepth(), 0);
}

TEST_F(MainWindow, EscapeClosesTheHelp) {
    Open();
    dialog->Widget()->show();
    Button(static_cast<int>(ID_HELP))->click();
    // The help deletes itself once closed.
    QPointer<QWidget> help;
    for (QWidget* window : QApplication::topLevelWidgets())
        if (window->objectName() == "help" && window->isVisible()) help = window;
    ASSERT_NE(help, nullptr);
    QApplication::setActiveWindow(help);
    ASSERT_TRUE(QTest::qWaitForWindowActive(help));
    QTest::keyClick(help->windowHandle(), Qt::Key_Escape);
    // The pointer turns null if the help has already been deleted, so either gone or hidden counts
    // as closed.
    EXPECT_TRUE(!help || !help->isVisible());
}

TEST_F(MainWindow, EditDoesNotFillTheListAgain) {
    Member("jdoe", "John Doe");
    g_nNameDisplay = 2;
    Open();
    // Lets the posted check finish now, so its calls are not mixed up with those of Edit.
    QApplication::processEvents();
    Select("jdoe (John Doe)");
    // Changed behind the window's back: a refill would show it.
    fake.users["jdoe"].fullName = "Jane Doe";
    DialogSteps steps;
    // Presses OK once the details dialog opens; that no step is left afterwards proves that it did
    // open.
    steps.On(IDD_USER_DETAILS, [](Hands& h) { h.Click(IDOK); });
    const size_t before = fake.CountCalls("GetUserFullName");
    Button(IDC_EDIT)->click();
    EXPECT_EQ(steps.Left(), 0u);
    EXPECT_EQ(Entries(), std::vector<std::string>{"jdoe (John Doe)"});
    EXPECT_EQ(fake.CountCalls("GetUserFullName"), before) << "no name was asked for a refill";
}

TEST_F(MainWindow, TwoZepUsersOfTheSameDisplayTextAreEachDeletedAsThemselves) {
    g_nNameDisplay = 1;
    Member("ann", "Ann Lee");
    Member("anna", "Ann Lee");
    Open();
    QApplication::processEvents();
    ASSERT_EQ(Entries(), (std::vector<std::string>{"Ann Lee", "Ann Lee"}));
    std::vector<std::string> deleted;
    for (int round = 0; round < 2; ++round) {
        // Select insists on a single match, so the top row is clicked by position.
        QTest::mouseClick(List()->viewport(), Qt::LeftButton, {},
                          List()->visualRect(List()->model()->index(0, 0)).center());
        boxes.Answer(IDOK);
        Button(IDC_DEL)->click();
        const std::string& asked = boxes.Calls().back().text;
        // Takes the word after the last space without its question mark. For "Are you sure you
        // want to delete user ann?" the length is 41 and the last space is at 36, so 41 - 36 - 2 =
        // 3 characters give "ann".
        const std::string user =
            asked.substr(asked.rfind(' ') + 1, asked.size() - asked.rfind(' ') - 2);
        deleted.push_back(user);
        EXPECT_FALSE(KeyExists(UserPath(user).c_str())) << user << " was the one asked about";
        EXPECT_EQ(Entries().size(), static_cast<size_t>(1 - round));
    }
    // Which of the two equal entries stands first is left open, so the names are sorted before
    // comparing.
    std::sort(deleted.begin(), deleted.end());
    EXPECT_EQ(deleted, (std::vector<std::string>{"ann", "anna"})) << "each as itself";
}
