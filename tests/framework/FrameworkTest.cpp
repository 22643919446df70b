#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "MessageBoxScript.h"
#include "framework/CDialog.h"
#include "framework/CWinApp.h"
#include "framework/Controls.h"
#include "framework/DialogWidget.h"
#include "framework/MessageBoxBuilder.h"
#include "framework/Resources.h"

namespace {

constexpr UINT kTemplate = 900;
constexpr int kName = 10, kFlag = 11, kChoice = 12, kOther = 13;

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

const ResourceTable kResources{{{1, "one"}}, {&kDialog}, {}, {{"Help", "<p>help</p>"}}};

// A dialog that moves three members through its controls.
class ExchangeDlg : public CDialog {
public:
    explicit ExchangeDlg(bool focusOther = false) : CDialog(kTemplate), focusOther_(focusOther) {}
    CString m_strName;
    int otherClicks = 0;
    int m_bFlag = 0;
    int m_nChoice = 0;
    CString m_strChoice;
    CButton m_btnOther;

protected:
    BOOL OnInitDialog() override {
        CComboBox choice;
        choice.SubclassDlgItem(kChoice, this);
        for (const char* item : {"zero", "one", "two"}) choice.AddString(item);
        CDialog::OnInitDialog();
        if (!focusOther_) return TRUE;
        m_btnOther.SetFocus();
        return FALSE;
    }
    const MessageMap& GetMessageMap() const override {
        static const MessageMap map = {OnClicked(kOther, &ExchangeDlg::OnOther)};
        return map;
    }
    void OnOther() { ++otherClicks; }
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
    void SetUp() override { AfxSetResources(&kResources); }
    void TearDown() override {
        AfxSetResources(nullptr);
        EXPECT_EQ(boxes.Unexpected(), 0);
        EXPECT_EQ(boxes.Unanswered(), 0u);
    }
    template <class W>
    W* Item(CDialog& dialog, int id) {
        return dialog.Widget()->findChild<W*>(QString("id_%1").arg(id));
    }

    CWinApp app;
    MessageBoxScript boxes;
};

}  // namespace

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
    EXPECT_STREQ(dialog.m_strChoice, "zero");
    dialog.m_btnOther.EnableWindow(FALSE);
    EXPECT_FALSE(Item<QPushButton>(dialog, kOther)->isEnabled()) << "the member is the control";
}

TEST_F(Framework, AFailedValidationKeepsTheDialogOpenWithOneMessage) {
    ExchangeDlg dialog;
    ASSERT_TRUE(dialog.Create());
    Item<QLineEdit>(dialog, kName)->setText("toolong");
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
    const int baseX =
        (metrics.horizontalAdvance("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz") / 26 +
         1) /
        2;
    const int baseY = metrics.height();
    auto across = [&](int units) { return static_cast<int>(std::lround(units * baseX / 4.0)); };
    auto down = [&](int units) { return static_cast<int>(std::lround(units * baseY / 8.0)); };
    // The check box stands at 10, 30 and measures 80 by 12 units.
    QRect box = Item<QCheckBox>(dialog, kFlag)->geometry();
    EXPECT_EQ(box.x(), across(10));
    EXPECT_EQ(box.y(), down(30));
    EXPECT_EQ(box.x() + box.width(), across(10 + 80)) << "right edge";
    EXPECT_EQ(box.y() + box.height(), down(30 + 12)) << "bottom edge";
    EXPECT_EQ(dialog.Widget()->size(), QSize(across(200), down(100)));
    EXPECT_GT(box.width(), 80) << "a dialog unit is a fraction of a character, not a pixel";
}

TEST_F(Framework, MessageBoxesShowTheirTextAsPlainText) {
    const char* text = "<b>jdoe</b> & <i>Domain</i>";
    std::unique_ptr<QMessageBox> box = AfxBuildMessageBox(nullptr, text, "<u>C</u>", MB_OK);
    EXPECT_EQ(box->textFormat(), Qt::PlainText);
    auto* label = box->findChild<QLabel*>("qt_msgbox_label");
    ASSERT_NE(label, nullptr);
    EXPECT_EQ(label->textFormat(), Qt::PlainText);
    EXPECT_EQ(label->text(), text);
    EXPECT_EQ(box->windowTitle(), "<u>C</u>");
}

struct EscapeCase {
    const char* label;
    UINT type;
    bool closes;  // and with which answer
    int answer;
};

void PrintTo(const EscapeCase& c, std::ostream* os) {
    *os << c.label;
}

class MessageBoxEscape : public Framework, public ::testing::WithParamInterface<EscapeCase> {};

TEST_P(MessageBoxEscape, EscapeCancelsOnlyWhereTheBoxHasAWayOut) {
    std::unique_ptr<QMessageBox> box = AfxBuildMessageBox(nullptr, "?", "C", GetParam().type);
    box->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(box.get()));
    QWidget* focus = box->focusWidget() ? box->focusWidget() : box.get();
    QTest::keyClick(focus, Qt::Key_Escape);
    EXPECT_EQ(!box->isVisible(), GetParam().closes);
    if (GetParam().closes) {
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

TEST_F(Framework, TabFollowsTheTemplatesTabStops) {
    ExchangeDlg dialog;
    ASSERT_TRUE(dialog.Create());
    dialog.Widget()->show();
    QWidget* window = dialog.Widget();
    EXPECT_EQ(window->focusWidget(), Item<QLineEdit>(dialog, kName)) << "TRUE: the first tab stop";
    std::vector<int> visited;
    for (int i = 0; i < 4; ++i) {
        QTest::keyClick(window->focusWidget(), Qt::Key_Tab);
        visited.push_back(window->focusWidget()->objectName().mid(3).toInt());
    }
    EXPECT_EQ(visited, (std::vector<int>{kChoice, kOther, IDOK, kName}));
    QTest::keyClick(window->focusWidget(), Qt::Key_Backtab);
    EXPECT_EQ(window->focusWidget(), Item<QPushButton>(dialog, IDOK));
}

TEST_F(Framework, AnInitialisationThatReturnsFalseKeepsItsOwnFocus) {
    ExchangeDlg dialog(true);
    ASSERT_TRUE(dialog.Create());
    dialog.Widget()->show();
    EXPECT_EQ(dialog.Widget()->focusWidget(), Item<QPushButton>(dialog, kOther));
}

TEST_F(Framework, EscapeCancels) {
    ExchangeDlg dialog;
    ASSERT_TRUE(dialog.Create());
    dialog.Widget()->show();
    QTest::keyClick(Item<QLineEdit>(dialog, kName), Qt::Key_Escape);
    EXPECT_TRUE(dialog.IsModalEnded());
    EXPECT_EQ(dialog.ModalResult(), IDCANCEL);
}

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
    QApplication::processEvents();
}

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
    EXPECT_EQ(AfxMessageBox(1u, MB_OK), IDOK);
    EXPECT_EQ(boxes.Calls()[0].text, "one");
    CString text;
    EXPECT_FALSE(text.LoadString(2));
    EXPECT_TRUE(text.IsEmpty());
}

TEST_F(Framework, AQuestionDuringLongWorkShowsTheArrow) {
    // A real box this time, closed from within its own loop.
    MessageBoxHook scripted = AfxSetMessageBoxHook(nullptr);
    Qt::CursorShape during = Qt::WaitCursor;
    app.BeginWaitCursor();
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

TEST_F(Framework, ATextLongerThanTheLimitCanBeShortenedButNotLengthened) {
    ExchangeDlg dialog;
    dialog.m_strName = "toolong";  // the program may load more than a person may type
    ASSERT_TRUE(dialog.Create());
    auto* name = Item<QLineEdit>(dialog, kName);
    name->setFocus();
    name->end(false);
    QTest::keyClick(name, Qt::Key_X);
    EXPECT_EQ(name->text(), "toolong");
    QTest::keyClick(name, Qt::Key_Backspace);
    QTest::keyClick(name, Qt::Key_Backspace);
    EXPECT_EQ(name->text(), "toolo");
    QTest::keyClick(name, Qt::Key_X);
    EXPECT_EQ(name->text(), "toolo") << "at the limit now";
}
