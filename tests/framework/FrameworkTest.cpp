/*
 * Drives the dialog framework in memory and checks what its controls, message boxes, accessible
 * texts and string classes do. The Framework tests build an ExchangeDlg from the resource table
 * below, find its Qt widgets by control id, act on them by setters, key presses or SendNotify, and
 * then read the dialog's members and modal result. Message boxes are answered by a script that the
 * fixture holds, so an answer has to be queued before the step that raises the box. The
 * accessibility tests query Qt's interfaces directly and hand events to the password mask by hand.
 * The last tests use the list model, the map and CString::Format without a dialog.
 */
#include <gtest/gtest.h>

#include <QAccessible>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QMessageBox>
#include <QPushButton>
#include <QStyle>
#include <QStyleOptionButton>
#include <QTest>
#include <QTimer>
#include <cmath>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "MessageBoxScript.h"
#include "framework/accessibility/AccessibleComboBox.h"
#include "framework/accessibility/AccessibleLineEdit.h"
#include "framework/accessibility/PasswordEventMask.h"
#include "framework/face/CDialog.h"
#include "framework/face/CMapStringToString.h"
#include "framework/face/CWinApp.h"
#include "framework/face/Controls.h"
#include "framework/face/MessageBoxBuilder.h"
#include "framework/face/Resources.h"
#include "framework/widgets/DialogWidget.h"
#include "framework/widgets/ListBoxModel.h"

namespace {

// Links three places: the template below carries this number, kResources lists that template, and
// ExchangeDlg passes the number to CDialog so that Create can find it.
constexpr UINT kTemplate = 900;
// Each control's widget is named after its id, as "id_10" for kName; Item() and the Tab test rely
// on that naming.
constexpr int kName = 10, kFlag = 11, kChoice = 12, kOther = 13;

// Positions and sizes are in dialog units, not pixels. The order of the items matters too: the Tab
// test expects the focus to go through the tab stops in this order.
const DialogTemplate kDialog{
    kTemplate,
    "Exchange",
    200,
    100,
    WS_POPUP | WS_CAPTION,
    "MS Sans Serif",
    8,
    {
        {kName, "edit", "", 10, 10, 80, 12, WS_TABSTOP},
        // Not a tab stop: Tab passes it by.
        {kFlag, "button", "Flag", 10, 30, 80, 12, BS_AUTOCHECKBOX},
        {kChoice, "combobox", "", 10, 50, 80, 60, WS_TABSTOP},
        {kOther, "button", "Other", 100, 10, 40, 14, WS_TABSTOP},
        {IDOK, "button", "OK", 150, 10, 40, 14, BS_DEFPUSHBUTTON | WS_TABSTOP},
    }};

// String 1 is the one text in the string table, so id 2 serves as the missing one in the tests.
// The help page is what the ID_HELP command has to show.
const ResourceTable kResources{{{1, "one"}}, {&kDialog}, {}, {{"Help", "<p>help</p>"}}};

// A dialog that moves three members through its controls.
class ExchangeDlg : public CDialog {
public:
    // focusOther chooses how OnInitDialog ends: false leaves the first focus to the framework,
    // true puts it on the Other button and says so by returning FALSE.
    explicit ExchangeDlg(bool focusOther = false) : CDialog(kTemplate), focusOther_(focusOther) {}
    CString m_strName;
    // Counts the runs of OnOther, which tells a press of the Other button apart from one of OK.
    int otherClicks = 0;
    int m_bFlag = 0;
    int m_nChoice = 0;
    CString m_strChoice;
    CButton m_btnOther;

protected:
    // The choices go in before the base call, because that call moves the members into the
    // controls: index 2 can't be selected in a combo box that is still empty. The focus is set
    // after it, because m_btnOther is tied to its control by DDX_Control during that same
    // exchange.
    BOOL OnInitDialog() override {
        CComboBox choice;
        choice.SubclassDlgItem(kChoice, this);
        for (const char* item : {"zero", "one", "two"}) choice.AddString(item);
        CDialog::OnInitDialog();
        if (!focusOther_) return TRUE;
        m_btnOther.SetFocus();
        return FALSE;
    }
    // One map serves all instances, made at the first call. It names the Other button alone, so
    // OK, Cancel and help are left to the base class and the application.
    const MessageMap& GetMessageMap() const override {
        static const MessageMap map = {OnClicked(kOther, &ExchangeDlg::OnOther)};
        return map;
    }
    void OnOther() { ++otherClicks; }
    // Runs in both directions, with pDX telling which. DDV_MaxChars comes right after the DDX_Text
    // of the same field, since a validation belongs to the control exchanged last. The combo box
    // is exchanged twice, by index and by text; on loading, an empty m_strChoice must not undo the
    // selection the index has made, and the first test expects index 2 with just that.
    void DoDataExchange(CDataExchange* pDX) override {
        DDX_Text(pDX, kName, m_strName);
        DDV_MaxChars(pDX, m_strName, 5);
        DDX_Check(pDX, kFlag, m_bFlag);
        DDX_CBIndex(pDX, kChoice, m_nChoice);
        DDX_CBString(pDX, kChoice, m_strChoice);
        DDX_Control(pDX, kOther, m_btnOther);
    }

private:
    bool focusOther_;
};

class Framework : public ::testing::Test {
protected:
    // The table is handed over as a pointer, and kResources lasts as long as the program, so it
    // outlives each dialog made from it.
    void SetUp() override { AfxSetResources(&kResources); }
    // Closes each test with a check of the script: a box that came without a queued answer fails
    // the test, and so does a queued answer that no box used up.
    void TearDown() override {
        AfxSetResources(nullptr);
        EXPECT_EQ(boxes.Unexpected(), 0);
        EXPECT_EQ(boxes.Unanswered(), 0u);
    }
    template <class W>
    W* Item(CDialog& dialog, int id) {
        // The result is null when the dialog has no such control or when its widget isn't a W. The
        // tests use the pointer unchecked, so W has to fit the control's class in the template,
        // such as QCheckBox for kFlag.
        return dialog.Widget()->findChild<W*>(QString("id_%1").arg(id));
    }

    // Declared before the script, so the application object is made first and destroyed last.
    CWinApp app;
    MessageBoxScript boxes;
};

}  // namespace

// Members set before Create show up in the controls; after that, edits stay in the widgets until
// UpdateData(TRUE) fetches them.
TEST_F(Framework, DataMovesBetweenMembersAndControlsBothWays) {
    ExchangeDlg dialog;
    dialog.m_strName = "jdoe";
    dialog.m_bFlag = 1;
    dialog.m_nChoice = 2;
    ASSERT_TRUE(dialog.Create());
    EXPECT_EQ(Item<QLineEdit>(dialog, kName)->text(), "jdoe");
    EXPECT_TRUE(Item<QCheckBox>(dialog, kFlag)->isChecked());
    EXPECT_EQ(Item<QComboBox>(dialog, kChoice)->currentIndex(), 2);
    Item<QLineEdit>(dialog, kName)->setText("amy");
    Item<QCheckBox>(dialog, kFlag)->setChecked(false);
    Item<QComboBox>(dialog, kChoice)->setCurrentIndex(0);
    ASSERT_TRUE(dialog.UpdateData(TRUE));
    EXPECT_STREQ(dialog.m_strName, "amy");
    EXPECT_EQ(dialog.m_bFlag, 0);
    EXPECT_EQ(dialog.m_nChoice, 0);
    // Nothing set this member. It was filled from the text of the entry at index 0 by the second
    // exchange on the combo box.
    EXPECT_STREQ(dialog.m_strChoice, "zero");
    // Disabling through the member has to reach the widget, which shows that DDX_Control attached
    // m_btnOther to the real button.
    dialog.m_btnOther.EnableWindow(FALSE);
    EXPECT_FALSE(Item<QPushButton>(dialog, kOther)->isEnabled()) << "the member is the control";
}

// "toolong" has 7 characters where DDV_MaxChars allows 5, so the OK click stops at the validation.
// The same dialog then accepts "ok", so a failed attempt must leave it usable.
TEST_F(Framework, AFailedValidationKeepsTheDialogOpenWithOneMessage) {
    ExchangeDlg dialog;
    ASSERT_TRUE(dialog.Create());
    Item<QLineEdit>(dialog, kName)->setText("toolong");
    // Queued ahead of the click, because the box is raised and answered inside SendNotify.
    boxes.Answer(IDOK);
    dialog.SendNotify(IDOK, BN_CLICKED);
    EXPECT_FALSE(dialog.IsModalEnded());
    ASSERT_EQ(boxes.Calls().size(), 1u);
    EXPECT_EQ(boxes.Calls()[0].text, "Enter no more than 5 characters.");
    Item<QLineEdit>(dialog, kName)->setText("ok");
    dialog.SendNotify(IDOK, BN_CLICKED);
    EXPECT_TRUE(dialog.IsModalEnded());
    EXPECT_EQ(dialog.ModalResult(), IDOK);
}

TEST_F(Framework, ControlsArePlacedInDialogUnitsAndNamedByTheirId) {
    ExchangeDlg dialog;
    ASSERT_TRUE(dialog.Create());
    // The base units as the platform defines them for the dialog font: half the
    // rounded-up average width of the 52 letters, and the font's height.
    QFontMetrics metrics(dialog.Widget()->font());
    // Whole-number arithmetic that rounds up: the width of 52 letters divided by 26 is twice the
    // average, and adding 1 before halving lifts a half. A total of 390 pixels gives 15, then 16 /
    // 2 = 8 for an average of 7.5; a total of 364 gives 14, then 15 / 2 = 7.
    const int baseX =
        (metrics.horizontalAdvance("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz") / 26 +
         1) /
        2;
    const int baseY = metrics.height();
    // A horizontal unit is a quarter of the base width and a vertical one an eighth of the base
    // height, rounded to the nearest pixel. With a base width of 7, 10 units are 17.5 and so 18
    // pixels.
    auto across = [&](int units) { return static_cast<int>(std::lround(units * baseX / 4.0)); };
    auto down = [&](int units) { return static_cast<int>(std::lround(units * baseY / 8.0)); };
    // The check box stands at 10, 30 and measures 80 by 12 units.
    QRect box = Item<QCheckBox>(dialog, kFlag)->geometry();
    EXPECT_EQ(box.x(), across(10));
    EXPECT_EQ(box.y(), down(30));
    // The edges are rounded, not the sizes. With a base height of 17, the top is 30 units = 63.75,
    // so 64, and the bottom 42 units = 89.25, so 89; adding a height rounded by itself (25.5, so
    // 26) would end at 90. The edge is computed as x + width because QRect::right() is one pixel
    // less.
    EXPECT_EQ(box.x() + box.width(), across(10 + 80)) << "right edge";
    EXPECT_EQ(box.y() + box.height(), down(30 + 12)) << "bottom edge";
    EXPECT_EQ(dialog.Widget()->size(), QSize(across(200), down(100)));
    EXPECT_GT(box.width(), 80) << "a dialog unit is a fraction of a character, not a pixel";
}

TEST_F(Framework, ACheckBoxsIndicatorGrowsWithTheDesktopsFont) {
    // The font belongs to the whole application, so it is kept here and put back after the loop;
    // otherwise later tests would measure with 24 points.
    const QFont desktop = QApplication::font();
    for (int points : {9, 16, 24}) {
        SCOPED_TRACE(points);
        QFont font = desktop;
        font.setPointSize(points);
        // Set before the dialog is made, so that the dialog is built with this font.
        QApplication::setFont(font);
        ExchangeDlg dialog;
        ASSERT_TRUE(dialog.Create());
        QCheckBox* check = Item<QCheckBox>(dialog, kFlag);
        QStyleOptionButton option;
        option.initFrom(check);
        // Asks the check box's own style for the rectangle, as painting would, so a size that the
        // framework's style adds is included.
        const QRect indicator =
            check->style()->subElementRect(QStyle::SE_CheckBoxIndicator, &option, check);
        const int line = check->fontMetrics().height();
        // At least four fifths of the line height, written without a division that would round: a
        // line of 20 pixels needs an indicator of 16, since 16 * 5 = 80 = 20 * 4.
        EXPECT_GE(indicator.height() * 5, line * 4) << "line of " << line << " px";
        EXPECT_GE(indicator.width() * 5, line * 4) << "line of " << line << " px";
        // Never smaller than the style's own box.
        EXPECT_GE(indicator.height(),
                  QApplication::style()->pixelMetric(QStyle::PM_IndicatorHeight, &option));
        EXPECT_LE(indicator.height(), line) << "no taller than the text beside it";
    }
    QApplication::setFont(desktop);
}

// Tags and the ampersand must come out as typed, so that an account's name or description can't
// change how a message looks.
TEST_F(Framework, MessageBoxesShowTheirTextAsPlainText) {
    const char* text = "<b>jdoe</b> & <i>Domain</i>";
    std::unique_ptr<QMessageBox> box = AfxBuildMessageBox(nullptr, text, "<u>C</u>", MB_OK);
    EXPECT_EQ(box->textFormat(), Qt::PlainText);
    // This is the object name QMessageBox gives its inner text label. The label is checked as well
    // as the box, since it is what draws the text.
    auto* label = box->findChild<QLabel*>("qt_msgbox_label");
    ASSERT_NE(label, nullptr);
    EXPECT_EQ(label->textFormat(), Qt::PlainText);
    EXPECT_EQ(label->text(), text);
    EXPECT_EQ(box->windowTitle(), "<u>C</u>");
}

// One kind of box and what Escape does to it. The answer counts only where closes is true; the
// Yes/No row therefore puts 0 there.
struct EscapeCase {
    const char* label;
    UINT type;
    bool closes;  // and with which answer
    int answer;
};

// GoogleTest finds this by argument type and prints the label in a failure instead of the struct's
// bytes.
void PrintTo(const EscapeCase& c, std::ostream* os) {
    *os << c.label;
}

class MessageBoxEscape : public Framework, public ::testing::WithParamInterface<EscapeCase> {};

// Left alone, Qt takes a single button with the No role as the one Escape presses. A Yes/No box
// must stay open here, so the builder has to prevent that, while Cancel and a lone OK remain ways
// out.
TEST_P(MessageBoxEscape, EscapeCancelsOnlyWhereTheBoxHasAWayOut) {
    std::unique_ptr<QMessageBox> box = AfxBuildMessageBox(nullptr, "?", "C", GetParam().type);
    box->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(box.get()));
    // The key goes to the widget that has the focus within the box, or to the box itself when none
    // has it.
    QWidget* focus = box->focusWidget() ? box->focusWidget() : box.get();
    QTest::keyClick(focus, Qt::Key_Escape);
    EXPECT_EQ(!box->isVisible(), GetParam().closes);
    if (GetParam().closes) {
        // Closing isn't enough: the box has to report the expected button as clicked, because the
        // caller's answer comes from it.
        EXPECT_EQ(box->clickedButton(),
                  box->button(static_cast<QMessageBox::StandardButton>(GetParam().answer)));
    }
}

INSTANTIATE_TEST_SUITE_P(
    Kinds, MessageBoxEscape,
    ::testing::Values(EscapeCase{"YesNo", MB_YESNO | MB_ICONEXCLAMATION, false, 0},
                      EscapeCase{"OkCancel", MB_OKCANCEL, true, QMessageBox::Cancel},
                      EscapeCase{"Ok", MB_OK, true, QMessageBox::Ok}),
    [](const auto& info) { return info.param.label; });

// Two presses of Enter with different focus: on the Other button it runs OnOther and leaves the
// dialog open, in the edit field it goes to the default button, OK. The count staying at 1 shows
// that the second press didn't reach Other as well.
TEST_F(Framework, EnterPressesTheFocusedButtonElseTheDefault) {
    ExchangeDlg dialog;
    ASSERT_TRUE(dialog.Create());
    dialog.Widget()->show();
    auto* other = Item<QPushButton>(dialog, kOther);
    other->setFocus();
    QTest::keyClick(other, Qt::Key_Return);
    EXPECT_EQ(dialog.otherClicks, 1);
    EXPECT_FALSE(dialog.IsModalEnded()) << "OK stays the default only while no button has focus";
    auto* name = Item<QLineEdit>(dialog, kName);
    name->setFocus();
    QTest::keyClick(name, Qt::Key_Return);
    EXPECT_EQ(dialog.otherClicks, 1);
    EXPECT_TRUE(dialog.IsModalEnded());
    EXPECT_EQ(dialog.ModalResult(), IDOK);
}

// Starting in the name field, four Tabs visit the combo box, Other and OK and wrap back to the
// name; the check box without WS_TABSTOP is missing from the list. One step back from the name
// wraps to OK.
TEST_F(Framework, TabFollowsTheTemplatesTabStops) {
    ExchangeDlg dialog;
    ASSERT_TRUE(dialog.Create());
    dialog.Widget()->show();
    QWidget* window = dialog.Widget();
    EXPECT_EQ(window->focusWidget(), Item<QLineEdit>(dialog, kName)) << "TRUE: the first tab stop";
    std::vector<int> visited;
    for (int i = 0; i < 4; ++i) {
        QTest::keyClick(window->focusWidget(), Qt::Key_Tab);
        // Cuts "id_" off the object name and reads the rest as the control id: "id_12" gives 12,
        // which is kChoice.
        visited.push_back(window->focusWidget()->objectName().mid(3).toInt());
    }
    EXPECT_EQ(visited, (std::vector<int>{kChoice, kOther, IDOK, kName}));
    QTest::keyClick(window->focusWidget(), Qt::Key_Backtab);
    EXPECT_EQ(window->focusWidget(), Item<QPushButton>(dialog, IDOK));
}

// The counterpart of the first-tab-stop rule: after FALSE from OnInitDialog, the focus must not be
// moved to the name field.
TEST_F(Framework, AnInitialisationThatReturnsFalseKeepsItsOwnFocus) {
    ExchangeDlg dialog(true);
    ASSERT_TRUE(dialog.Create());
    dialog.Widget()->show();
    EXPECT_EQ(dialog.Widget()->focusWidget(), Item<QPushButton>(dialog, kOther));
}

// The template has no Cancel button, so IDCANCEL has to come from the dialog itself and not from a
// button being pressed.
TEST_F(Framework, EscapeCancels) {
    ExchangeDlg dialog;
    ASSERT_TRUE(dialog.Create());
    dialog.Widget()->show();
    QTest::keyClick(Item<QLineEdit>(dialog, kName), Qt::Key_Escape);
    EXPECT_TRUE(dialog.IsModalEnded());
    EXPECT_EQ(dialog.ModalResult(), IDCANCEL);
}

// Takes the window's commands for itself, as a dialog that must not be closed would.
class KeepOpenDlg : public ExchangeDlg {
public:
    // The commands received, in order; the test compares the whole list, so a second SC_CLOSE from
    // one click would fail it.
    std::vector<UINT> commands;

protected:
    // The base version isn't called, and that is what keeps the dialog open: cancelling on
    // SC_CLOSE happens there.
    void OnSysCommand(UINT id, LPARAM) override { commands.push_back(id); }
};

// Closing the Qt widget must turn into an SC_CLOSE command to the dialog. The plain dialog lets
// the base class cancel it; the other one records it and must still be visible, so the widget may
// not close on its own account.
TEST_F(Framework, TheCloseBoxAsksTheDialogWhichCancelsUnlessItKeepsItsOwnCommands) {
    ExchangeDlg plain;
    ASSERT_TRUE(plain.Create());
    plain.Widget()->show();
    plain.Widget()->close();
    EXPECT_TRUE(plain.IsModalEnded());
    EXPECT_EQ(plain.ModalResult(), IDCANCEL);

    KeepOpenDlg keeping;
    ASSERT_TRUE(keeping.Create());
    keeping.Widget()->show();
    keeping.Widget()->close();
    EXPECT_EQ(keeping.commands, std::vector<UINT>{SC_CLOSE});
    EXPECT_FALSE(keeping.IsModalEnded());
    EXPECT_TRUE(keeping.Widget()->isVisible()) << "the window closed without the dialog";
}

// First a command that the dialog's map handles, then one it doesn't name. ID_HELP has to travel
// on to the application, which opens a top-level window called "help"; that window isn't a child
// of the dialog, hence the search through all top-level widgets.
TEST_F(Framework, UnhandledCommandsGoToTheApplication) {
    ExchangeDlg dialog;
    ASSERT_TRUE(dialog.Create());
    dialog.SendNotify(kOther, BN_CLICKED);
    EXPECT_FALSE(dialog.IsModalEnded());
    dialog.SendNotify(static_cast<int>(ID_HELP), BN_CLICKED);
    bool helpShown = false;
    for (QWidget* window : QApplication::topLevelWidgets())
        helpShown = helpShown || (window->objectName() == "help" && window->isVisible());
    EXPECT_TRUE(helpShown);
    app.CloseHelp();
    // Lets the events left over from closing the help window be handled before the fixture goes
    // away.
    QApplication::processEvents();
}

// The cursor stays until the last of the nested waits has ended: depth 2, then 1 with the cursor
// still set, then 0. The depth must not go below 0, or the next BeginWaitCursor would merely bring
// it back to 0.
TEST_F(Framework, TheWaitCursorIsCounted) {
    app.BeginWaitCursor();
    app.BeginWaitCursor();
    EXPECT_EQ(app.WaitCursorDepth(), 2);
    EXPECT_NE(QApplication::overrideCursor(), nullptr);
    app.EndWaitCursor();
    EXPECT_NE(QApplication::overrideCursor(), nullptr);
    app.EndWaitCursor();
    app.EndWaitCursor();  // one too many changes nothing
    EXPECT_EQ(app.WaitCursorDepth(), 0);
    EXPECT_EQ(QApplication::overrideCursor(), nullptr);
}

TEST_F(Framework, MessagesByIdComeFromTheStringTable) {
    boxes.Answer(IDOK);
    // The unsigned argument picks the overload that takes a string id, and the script receives the
    // text already looked up.
    EXPECT_EQ(AfxMessageBox(1u, MB_OK), IDOK);
    EXPECT_EQ(boxes.Calls()[0].text, "one");
    CString text;
    // An id that isn't in the table reports failure and leaves an empty text.
    EXPECT_FALSE(text.LoadString(2));
    EXPECT_TRUE(text.IsEmpty());
}

TEST_F(Framework, AQuestionDuringLongWorkShowsTheArrow) {
    // A real box this time, closed from within its own loop.
    MessageBoxHook scripted = AfxSetMessageBoxHook(nullptr);
    // Starts as the cursor that would be wrong, so the last check fails if the timer's function
    // never gets to run.
    Qt::CursorShape during = Qt::WaitCursor;
    app.BeginWaitCursor();
    // Has to be queued before the call below, which doesn't return until the box is closed; the
    // timer fires in the box's own event loop. It notes the cursor there and then answers No,
    // which must come back as IDNO.
    QTimer::singleShot(0, [&] {
        during = QApplication::overrideCursor()->shape();
        if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget()))
            box->done(QMessageBox::No);
    });
    const int answer = MessageBoxA(nullptr, "Question?", "Caption", MB_YESNO);
    EXPECT_EQ(QApplication::overrideCursor()->shape(), Qt::WaitCursor) << "the wait goes on";
    app.EndWaitCursor();
    AfxSetMessageBoxHook(std::move(scripted));
    EXPECT_EQ(answer, IDNO);
    EXPECT_EQ(during, Qt::ArrowCursor);
}

// The limit of 5 binds typing, not loading: "toolong" is shown whole. With 7 characters an X is
// refused, two backspaces bring it to 5, and the next X is refused again because the field is
// full.
TEST_F(Framework, ATextLongerThanTheLimitCanBeShortenedButNotLengthened) {
    ExchangeDlg dialog;
    dialog.m_strName = "toolong";  // the program may load more than a person may type
    ASSERT_TRUE(dialog.Create());
    auto* name = Item<QLineEdit>(dialog, kName);
    name->setFocus();
    // Puts the caret at the end without selecting, so that the X would be appended and not replace
    // a selection.
    name->end(false);
    QTest::keyClick(name, Qt::Key_X);
    EXPECT_EQ(name->text(), "toolong");
    QTest::keyClick(name, Qt::Key_Backspace);
    QTest::keyClick(name, Qt::Key_Backspace);
    EXPECT_EQ(name->text(), "toolo");
    QTest::keyClick(name, Qt::Key_X);
    EXPECT_EQ(name->text(), "toolo") << "at the limit now";
}

namespace {

// The tests run through all these units, so a unit left out here goes untested for the edit field
// and the combo box alike.
constexpr QAccessible::TextBoundaryType kBoundaries[] = {
    QAccessible::CharBoundary,      QAccessible::WordBoundary, QAccessible::SentenceBoundary,
    QAccessible::ParagraphBoundary, QAccessible::LineBoundary, QAccessible::NoBoundary};

struct FieldText {
    const char* label;
    const char* text;  // UTF-8
    QLineEdit::EchoMode echo;
};

void PrintTo(const FieldText& c, std::ostream* os) {
    *os << c.label;
}

// A field's text as a screen reader reads it, through the field's accessible interface.
class AccessibleFieldText : public ::testing::TestWithParam<FieldText> {
protected:
    // The accessible class is installed before the field is first queried, because Qt keeps the
    // interface it has made for an object. The cast then proves that the field got this class and
    // not Qt's own.
    void SetUp() override {
        AccessibleLineEdit::Install();
        edit.setEchoMode(GetParam().echo);
        edit.setText(QString::fromUtf8(GetParam().text));
        QAccessibleInterface* field = QAccessible::queryAccessibleInterface(&edit);
        ASSERT_NE(dynamic_cast<AccessibleLineEdit*>(field), nullptr);
        text = field->textInterface();
        ASSERT_NE(text, nullptr);
        // The text as the interface tells it, which for a password field isn't what was typed. The
        // tests measure pieces against this, so they hold for masked fields too.
        shown = text->text(0, text->characterCount());
    }

    using Ask = QString (QAccessibleTextInterface::*)(int, QAccessible::TextBoundaryType, int*,
                                                      int*) const;
    // -99 can't be a position in a text, so a call that doesn't set start and end is caught by the
    // range checks.
    struct Piece {
        QString text;
        int start = -99, end = -99;
    };
    // Calls one of the three text methods through a member pointer, so that the same checks serve
    // at, before and after.
    Piece Asked(Ask ask, int offset, QAccessible::TextBoundaryType type) {
        Piece piece;
        piece.text = (text->*ask)(offset, type, &piece.start, &piece.end);
        return piece;
    }

    QLineEdit edit;
    QAccessibleTextInterface* text = nullptr;
    QString shown;
};

// Goes one position beyond the text on both sides, so an empty text is asked at -1, 0 and 1.
// Whatever the offset, the range has to lie inside the text and the returned piece has to be
// exactly the characters of that range.
TEST_P(AccessibleFieldText, EveryOffsetAndBoundaryAnswersWithAPieceOfTheText) {
    const int length = shown.size();
    const std::pair<const char*, Ask> asks[] = {
        {"at", &QAccessibleTextInterface::textAtOffset},
        {"before", &QAccessibleTextInterface::textBeforeOffset},
        {"after", &QAccessibleTextInterface::textAfterOffset}};
    for (QAccessible::TextBoundaryType type : kBoundaries) {
        for (int offset = -1; offset <= length + 1; ++offset) {
            for (const auto& [name, ask] : asks) {
                SCOPED_TRACE(::testing::Message()
                             << name << " offset " << offset << " boundary " << type);
                const Piece piece = Asked(ask, offset, type);
                EXPECT_GE(piece.start, 0);
                EXPECT_LE(piece.start, piece.end);
                EXPECT_LE(piece.end, length);
                EXPECT_EQ(piece.text, shown.mid(piece.start, piece.end - piece.start));
            }
        }
    }
}

// For an offset on a character, the piece at it must contain that offset, the one before must end
// where it starts, and the one after must start where it ends; no gaps, no overlaps. For "a" read
// as a whole the piece is 0 to 1, so before ends at 0 and after starts at 1, both empty. The end
// of the text is left out, since no piece can contain it.
TEST_P(AccessibleFieldText, ThePiecesWithinTheTextFollowOneAnother) {
    for (QAccessible::TextBoundaryType type : kBoundaries) {
        for (int offset = 0; offset < shown.size(); ++offset) {
            SCOPED_TRACE(::testing::Message() << "offset " << offset << " boundary " << type);
            const Piece at = Asked(&QAccessibleTextInterface::textAtOffset, offset, type);
            EXPECT_LE(at.start, offset);
            EXPECT_GT(at.end, offset);
            EXPECT_EQ(Asked(&QAccessibleTextInterface::textBeforeOffset, offset, type).end,
                      at.start);
            EXPECT_EQ(Asked(&QAccessibleTextInterface::textAfterOffset, offset, type).start,
                      at.end);
        }
    }
}

// The length has to stay the same, counted in QChars, so that caret positions still fit; none of
// the characters typed may appear, not even the space or the full stop.
TEST_P(AccessibleFieldText, APasswordIsShownAsItsLengthOnly) {
    const QString real = QString::fromUtf8(GetParam().text);
    if (GetParam().echo == QLineEdit::Normal) {
        EXPECT_EQ(shown, real);
        return;
    }
    EXPECT_EQ(shown.size(), real.size());
    for (QChar c : real) EXPECT_FALSE(shown.contains(c)) << "a password character shown";
}

// The password with a space and a full stop would show its word and sentence limits if pieces were
// cut from the real text. The non-ASCII text has characters that take two code units and a letter
// with a separate mark, where a cut by single units would split them.
INSTANTIATE_TEST_SUITE_P(
    Texts, AccessibleFieldText,
    ::testing::Values(FieldText{"Empty", "", QLineEdit::Normal},
                      FieldText{"OneCharacter", "a", QLineEdit::Normal},
                      FieldText{"OnePasswordCharacter", "a", QLineEdit::Password},
                      FieldText{"Password", "Qz8k secret.", QLineEdit::Password},
                      FieldText{"Home", "/home/cfo", QLineEdit::Normal},
                      FieldText{"NonAscii", "Jürgen Müller-Lüdenscheid. Ça va? 日本 😀 e\xcc\x81!",
                                QLineEdit::Normal}),
    [](const auto& info) { return info.param.label; });

// A combo box's choice is read whole by any unit at any place in it, its end too: a
// screen reader reads the character at the caret after Home and End, and must hear the
// choice, not its first letter or "blank".
TEST(AccessibleChoiceText, EveryOffsetAndBoundaryAnswersWithTheWholeChoice) {
    AccessibleComboBox::Install();
    QComboBox box;
    box.addItems({"User Name", "Full Name(User Name)"});
    box.setCurrentIndex(1);
    QAccessibleInterface* choice = QAccessible::queryAccessibleInterface(&box);
    ASSERT_NE(dynamic_cast<AccessibleComboBox*>(choice), nullptr);
    QAccessibleTextInterface* text = choice->textInterface();
    ASSERT_NE(text, nullptr);
    const QString whole = "Full Name(User Name)";
    for (QAccessible::TextBoundaryType type : kBoundaries)
        for (int offset = 0; offset <= whole.size(); ++offset) {
            // Impossible positions again, so that the 0 and the full length checked below must
            // have been set by the call.
            int start = -99, end = -99;
            EXPECT_EQ(text->textAtOffset(offset, type, &start, &end), whole)
                << "type " << type << " offset " << offset;
            EXPECT_EQ(start, 0);
            EXPECT_EQ(end, whole.size());
        }
}

// A text, a unit and an offset with the three pieces expected there; an empty string means that
// there is no such piece.
struct PieceCase {
    const char* text;  // UTF-8
    QAccessible::TextBoundaryType type;
    int offset;
    const char* at;  // and before and after it
    const char* before;
    const char* after;
};

void PrintTo(const PieceCase& c, std::ostream* os) {
    *os << c.text << " @" << c.offset << " boundary " << c.type;
}

class AccessibleFieldPieces : public ::testing::TestWithParam<PieceCase> {};

// The neighbours are relative to the piece at the offset, not to the offset itself: in "/home/cfo"
// offset 3 lies inside "home", and the piece before it is "/", not "ho".
TEST_P(AccessibleFieldPieces, ThePieceAtAnOffsetIsTheOneAPersonMeans) {
    AccessibleLineEdit::Install();
    QLineEdit edit(QString::fromUtf8(GetParam().text));
    QAccessibleTextInterface* text = QAccessible::queryAccessibleInterface(&edit)->textInterface();
    ASSERT_NE(text, nullptr);
    int start = 0, end = 0;
    const int offset = GetParam().offset;
    const QAccessible::TextBoundaryType type = GetParam().type;
    EXPECT_EQ(text->textAtOffset(offset, type, &start, &end), QString::fromUtf8(GetParam().at));
    EXPECT_EQ(text->textBeforeOffset(offset, type, &start, &end),
              QString::fromUtf8(GetParam().before));
    EXPECT_EQ(text->textAfterOffset(offset, type, &start, &end),
              QString::fromUtf8(GetParam().after));
}

// The words of "/home/cfo" are "/", "home", "/" and "cfo", so slashes count as pieces. Offset 9 is
// the end and -1 stands for it: by word they give the last word, but by character there is nothing
// at the end and "o" before it. A sentence keeps the space after it, and the point in "3.5" ends
// none. Offsets count UTF-16 units: "Müller" starts at 7, and offset 1 of the emoji is its second
// half, yet the whole emoji is given.
INSTANTIATE_TEST_SUITE_P(
    Cases, AccessibleFieldPieces,
    ::testing::Values(PieceCase{"/home/cfo", QAccessible::WordBoundary, 3, "home", "/", "/"},
                      PieceCase{"/home/cfo", QAccessible::WordBoundary, 0, "/", "", "home"},
                      // The caret at the end: the last word, as Ctrl+Right leaves it.
                      PieceCase{"/home/cfo", QAccessible::WordBoundary, 9, "cfo", "/", ""},
                      PieceCase{"/home/cfo", QAccessible::WordBoundary, -1, "cfo", "/", ""},
                      PieceCase{"/home/cfo", QAccessible::CharBoundary, 9, "", "o", ""},
                      PieceCase{"/home/cfo", QAccessible::LineBoundary, 4, "/home/cfo", "", ""},
                      PieceCase{"Jürgen Müller", QAccessible::WordBoundary, 8, "Müller", " ", ""},
                      PieceCase{"One. Two?", QAccessible::SentenceBoundary, 6, "Two?", "One. ", ""},
                      PieceCase{"3.5 kg", QAccessible::SentenceBoundary, 0, "3.5 kg", "", ""},
                      // A character is all its code units and the marks on it.
                      PieceCase{"😀a", QAccessible::CharBoundary, 1, "😀", "", "a"},
                      PieceCase{"e\xcc\x81x", QAccessible::CharBoundary, 0, "e\xcc\x81", "", "x"}));

// What the toolkit says of a field's changes, as it reaches the platform's bridge.
struct HeardChange {
    // The event's type and the text it carried; the text stays empty for events that carry none.
    QAccessible::Event type;
    QString text;
};
// Shared because Qt's update handler is a plain function that can't carry a list of its own.
// HeardOfChanges empties it before each run.
std::vector<HeardChange> g_heard;

// The type decides which class the event is, which makes the casts valid. Other events are
// recorded without text, so the tests can still see that they arrived.
void Hear(QAccessibleEvent* event) {
    switch (event->type()) {
        case QAccessible::TextInserted:
            g_heard.push_back(
                {event->type(), static_cast<QAccessibleTextInsertEvent*>(event)->textInserted()});
            break;
        case QAccessible::TextRemoved:
            g_heard.push_back(
                {event->type(), static_cast<QAccessibleTextRemoveEvent*>(event)->textRemoved()});
            break;
        case QAccessible::TextUpdated: {
            auto* updated = static_cast<QAccessibleTextUpdateEvent*>(event);
            // Both halves are kept, because either of them could give a password away; the test
            // then needs just one string to look through.
            g_heard.push_back({event->type(), updated->textRemoved() + updated->textInserted()});
            break;
        }
        case QAccessible::ValueChanged:
            g_heard.push_back(
                {event->type(),
                 static_cast<QAccessibleValueChangeEvent*>(event)->value().toString()});
            break;
        default:
            g_heard.push_back({event->type(), QString()});
            break;
    }
}

// What reaches the bridge of the changes the toolkit tells of a field into which
// "Qz8k" was typed, its last character taken back, and then all of it replaced by
// "secret". (Without a bridge, as here, the toolkit tells nothing: the events are made
// as it makes them and handed to the mask as it would be.)
std::vector<HeardChange> HeardOfChanges(QLineEdit::EchoMode echo) {
    QLineEdit edit("Qz8");
    edit.setEchoMode(echo);
    g_heard.clear();
    // The recorder goes in ahead of the mask, so that what the mask lets through ends up in
    // g_heard. The earlier handler is put back before returning, or later tests would go on
    // recording here.
    const QAccessible::UpdateHandler before = QAccessible::installUpdateHandler(&Hear);
    PasswordEventMask::Install();
    QAccessibleTextInsertEvent typed(&edit, 0, "Qz8k");
    QAccessibleTextRemoveEvent takenBack(&edit, 3, "k");
    QAccessibleTextUpdateEvent replaced(&edit, 0, "Qz8", "secret");
    QAccessibleValueChangeEvent value(&edit, QString("secret"));
    QAccessibleTextCursorEvent caret(&edit, 6);
    // Sent in the order of the story above; the tests rely on it when they pick the entries by
    // index.
    for (QAccessibleEvent* event :
         std::initializer_list<QAccessibleEvent*>{&typed, &takenBack, &replaced, &value, &caret})
        PasswordEventMask::Pass(event);
    QAccessible::installUpdateHandler(before);
    return g_heard;
}

// The comparison for the password case: without masking, the replacement carries "Qz8" and
// "secret" together, and the caret event makes the fifth entry.
TEST(PasswordEvents, AFieldsChangesArePassedOnAsTheyAre) {
    const std::vector<HeardChange> heard = HeardOfChanges(QLineEdit::Normal);
    ASSERT_EQ(heard.size(), 5u);
    EXPECT_EQ(heard[0].text, "Qz8k");
    EXPECT_EQ(heard[1].text, "k");
    EXPECT_EQ(heard[2].text, "Qz8secret");
    EXPECT_EQ(heard[3].text, "secret");
}

TEST(PasswordEvents, APasswordFieldsChangesCarryOnlyTheirLength) {
    const std::vector<HeardChange> heard = HeardOfChanges(QLineEdit::Password);
    ASSERT_EQ(heard.size(), 5u) << "every event passed on";
    // The lengths of "Qz8k", "k", "Qz8" plus "secret", and "secret". Masking must keep them, since
    // a screen reader follows the typing by them.
    const std::vector<int> lengths = {4, 1, 3 + 6, 6};
    for (size_t i = 0; i < lengths.size(); ++i) {
        EXPECT_EQ(heard[i].text.size(), lengths[i]) << "event " << heard[i].type;
        for (QChar c : QString("Qz8ksecret"))
            EXPECT_FALSE(heard[i].text.contains(c))
                << "event " << heard[i].type << " carries '" << heard[i].text.toStdString() << "'";
    }
    // The caret event has no text to hide and must come through with its type unchanged.
    EXPECT_EQ(heard[4].type, QAccessible::TextCaretMoved);
}

}  // namespace

namespace {

std::string NumberedName(int i) {
    char text[32];
    // Four digits with leading zeros make the alphabetical order the same as the numerical one up
    // to 9999, so the tests can compute which name stands in which row.
    std::snprintf(text, sizeof(text), "Name%04d", i);
    return text;
}

}  // namespace

// The texts are packed in one buffer and the entries point into it: each entry must
// keep its own text and number through sorting, removals and later additions.
TEST(ListBoxEntries, EachEntryKeepsItsTextAndNumberThroughSortingRemovalsAndAdditions) {
    ListBoxModel entries(true, nullptr);
    entries.Reserve(1000);
    entries.SetBatching(true);
    // Added from last to first, the reverse of the sorted order. The number is set at once on the
    // row that Add returned, since sorting may later move the entry to another row.
    for (int i = 999; i >= 0; --i) entries.SetData(entries.Add(NumberedName(i)), i);
    entries.SetBatching(false);
    // Most of them removed from the front, while their texts stay in the buffer.
    for (int removed = 0; removed < 900; ++removed) entries.Remove(0);
    entries.Add("name0950b");  // between Name0950 and Name0951, whatever the case
    entries.Add("A");
    // The 100 names from Name0900 to Name0999, plus the two just added.
    ASSERT_EQ(entries.Count(), 102);
    EXPECT_EQ(entries.Text(0), "A");
    // "A" sorts first, so row 1 holds Name0900 and row 51 Name0950; then comes name0950b in row
    // 52, which pushes Name0951 to row 53 and Name0999 to row 101.
    for (int row = 1; row <= 51; ++row) {
        EXPECT_EQ(entries.Text(row), NumberedName(899 + row));
        EXPECT_EQ(entries.Data(row), static_cast<std::uintptr_t>(899 + row));
    }
    EXPECT_EQ(entries.Text(52), "name0950b");
    EXPECT_EQ(entries.Text(101), NumberedName(999));
    EXPECT_EQ(entries.Data(101), 999u);
}

// A list box finds its view once per widget attached: attached to another widget, even
// one made where the last one was, it acts on that one.
TEST(ListBoxEntries, ABoxActsOnTheWidgetAttachedLast) {
    const auto listView = [] {
        auto view = std::make_unique<QListView>();
        // The model's parent is the view, so it goes when the view does.
        view->setModel(new ListBoxModel(true, view.get()));
        return view;
    };
    auto first = listView();
    auto second = listView();
    CListBox box;
    box.Attach(first.get());
    EXPECT_EQ(box.AddString("in the first"), 0);
    box.Attach(second.get());
    EXPECT_EQ(box.AddString("in the second"), 0);
    // Row 0 again, because the list is sorted and "also" comes before "in".
    EXPECT_EQ(box.AddString("also in the second"), 0);
    EXPECT_EQ(first->model()->rowCount(), 1);
    EXPECT_EQ(second->model()->rowCount(), 2);
    // Not a list at all, in the place of the one gone.
    first.reset();
    QLineEdit notAList;
    box.Attach(&notAList);
    // A widget of another kind gives LB_ERR for adding and counting; a view remembered from the
    // earlier Attach would answer with a row instead.
    EXPECT_EQ(box.AddString("nowhere"), LB_ERR);
    EXPECT_EQ(box.GetCount(), LB_ERR);
}

// The map looks its keys up in an index of the packed keys: entries set after a
// lookup, which move the keys, must be found as well as those before.
TEST(DisplayMap, LookupsFindTheValueSetLastUnderEachKeyBeforeAndAfterMoreEntries) {
    CMapStringToString map;
    // Far fewer than the 5001 keys that follow, so the size given here mustn't be a limit.
    map.InitHashTable(4);
    map.SetAt("jdoe (John Doe)", "jdoe");
    CString user;
    ASSERT_TRUE(map.Lookup("jdoe (John Doe)", user));
    EXPECT_EQ(user.str(), "jdoe");
    for (int i = 0; i < 5000; ++i)
        map.SetAt(NumberedName(i).c_str(), ("user" + std::to_string(i)).c_str());
    // An existing key takes the new value in place of the old one, also after thousands of other
    // keys have come in between.
    map.SetAt("jdoe (John Doe)", "jdoe2");
    ASSERT_TRUE(map.Lookup("jdoe (John Doe)", user));
    EXPECT_EQ(user.str(), "jdoe2");
    ASSERT_TRUE(map.Lookup("Name4321", user));
    EXPECT_EQ(user.str(), "user4321");
    // The loop ended at Name4999, so this is the first name that was never set.
    EXPECT_FALSE(map.Lookup("Name5000", user));
    map.RemoveAll();
    EXPECT_FALSE(map.Lookup("Name0001", user));
}

// Texts of %s and %% only are put together without printf; anything else goes to it.
TEST(FormattedText, StringsOnlyAndPrintfFormatsGiveWhatPrintfWould) {
    CString text;
    text.Format("%s (%s)", "jdoe", "John Doe");
    EXPECT_EQ(text.str(), "jdoe (John Doe)");
    // %% has to become a single percent sign both in the middle and at the very end, next to a
    // replaced %s.
    text.Format("100%% of %s, %s%%", "one", "two");
    EXPECT_EQ(text.str(), "100% of one, two%");
    // Null as a caller's pointer would be at run time, not as the compiler could see it.
    const char* volatile none = nullptr;
    text.Format("[%s]", none);
    // What glibc's printf writes for a null string, so the path without printf has to give the
    // same.
    EXPECT_EQ(text.str(), "[(null)]");
    text.Format("%s", "");
    EXPECT_EQ(text.str(), "");
    text.Format("no conversions");
    EXPECT_EQ(text.str(), "no conversions");
    // The %ld sends the whole text to printf, the %s in it included.
    text.Format("Error %ld reading %s", 5L, "users");
    EXPECT_EQ(text.str(), "Error 5 reading users");
    text.Format("%s=%d", "x", 3);
    EXPECT_EQ(text.str(), "x=3");
    text.Format("%s%s%s%s%s%s%s%s%s", "1", "2", "3", "4", "5", "6", "7", "8", "9");
    EXPECT_EQ(text.str(), "123456789");
}

// Texts of every length a copy treats apart, short and long results, and more pieces
// than a strings-only format keeps.
TEST(FormattedText, TextsOfEveryLengthGiveWhatPrintfWould) {
    const char* const others[] = {"c", "d", "e", "f", "g", "h", "i"};
    CString text;
    // The lengths lie around 4, 8 and 16, where a copy by blocks would change its way, plus some
    // well beyond. Zero is among them, so empty pieces are copied too.
    for (size_t aLength : {0, 1, 2, 3, 4, 7, 8, 9, 15, 16, 17, 63, 200}) {
        for (size_t bLength : {0, 3, 8, 16, 17, 300}) {
            const std::string a(aLength, 'a'), b(bLength, 'b');
            for (const char* format :
                 {"%s (%s)", "%s%s", "<%s>%%<%s>", "-%s-%s-%s-%s-%s-%s-%s-%s-%s-"}) {
                // Large enough for the longest result: 200 + 300 letters, 7 single ones and 10
                // dashes make 517 characters.
                char printed[1024];
                // The expected text comes from the library itself. The shorter formats leave the
                // last arguments unused, which printf allows.
                std::snprintf(printed, sizeof(printed), format, a.c_str(), b.c_str(), others[0],
                              others[1], others[2], others[3], others[4], others[5], others[6]);
                text.Format(format, a.c_str(), b.c_str(), others[0], others[1], others[2],
                            others[3], others[4], others[5], others[6]);
                EXPECT_EQ(text.str(), printed) << format << " with " << aLength << ", " << bLength;
            }
        }
    }
}

// A text is made in the room it already has, unless an argument lies in that room.
TEST(FormattedText, AFormatMayTakeItsOwnTextAsAnArgument) {
    CString text("a rather long first text, longer than any short one");
    // The argument points into the text being written: putting the bracket down in place would
    // overwrite its first character before it was copied.
    text.Format("(%s)", static_cast<LPCSTR>(text));
    EXPECT_EQ(text.str(), "(a rather long first text, longer than any short one)");
    const CString whole = text;
    // Here the pointer is one past the start, so comparing it with the beginning of the text
    // wouldn't be enough; any position inside has to be noticed.
    text.Format("%s|%s", static_cast<LPCSTR>(text) + 1, "end");
    EXPECT_EQ(text.str(), whole.str().substr(1) + "|end");
    text.Format("%s", "short");
    EXPECT_EQ(text.str(), "short");
    // The format itself from the text: shorter, and longer, than what it makes.
    text = "%s and %s";
    // Now the format lies in the room the result goes to, so it must be read to its end before it
    // is overwritten. The result is 7 characters for a format of 9; the next one makes 27 out of
    // 11.
    text.Format(static_cast<LPCSTR>(text), "x", "y");
    EXPECT_EQ(text.str(), "x and y");
    text = "100%% of %s";
    text.Format(static_cast<LPCSTR>(text), "everything there is");
    EXPECT_EQ(text.str(), "100% of everything there is");
    // A result too long to be made aside on the stack, its text or its format taken
    // from the text it is written into.
    const std::string longText(300, 'l');
    text = longText.c_str();
    text.Format("(%s)", static_cast<LPCSTR>(text));
    EXPECT_EQ(text.str(), "(" + longText + ")");
    text = (longText + " %s").c_str();
    text.Format(static_cast<LPCSTR>(text), "end");
    EXPECT_EQ(text.str(), longText + " end");
}
