#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <string>

#include "framework/CDialog.h"
#include "framework/CWinApp.h"
#include "framework/Controls.h"
#include "framework/DialogWidget.h"
#include "framework/MessageBoxScript.h"
#include "framework/Resources.h"

namespace {

constexpr UINT kTemplate = 900;
constexpr int kName = 10, kFlag = 11, kChoice = 12, kOther = 13;

const DialogTemplate kDialog{kTemplate,
                             "Exchange",
                             200,
                             100,
                             WS_POPUP | WS_CAPTION,
                             "MS Sans Serif",
                             8,
                             {
                                 {kName, "edit", "", 10, 10, 80, 12, WS_TABSTOP},
                                 {kFlag, "button", "Flag", 10, 30, 80, 12, BS_AUTOCHECKBOX},
                                 {kChoice, "combobox", "", 10, 50, 80, 60, WS_TABSTOP},
                                 {kOther, "button", "Other", 100, 10, 40, 14, WS_TABSTOP},
                                 {IDOK, "button", "OK", 150, 10, 40, 14, BS_DEFPUSHBUTTON},
                             }};

const ResourceTable kResources{{{1, "one"}}, {&kDialog}, {}, {{"Help", "<p>help</p>"}}};

// A dialog that moves three members through its controls.
class ExchangeDlg : public CDialog {
public:
    ExchangeDlg() : CDialog(kTemplate) {}
    CString m_strName;
    int m_bFlag = 0;
    int m_nChoice = 0;
    CString m_strChoice;
    CButton m_btnOther;

protected:
    BOOL OnInitDialog() override {
        CComboBox choice;
        choice.SubclassDlgItem(kChoice, this);
        for (const char* item : {"zero", "one", "two"}) choice.AddString(item);
        return CDialog::OnInitDialog();
    }
    void DoDataExchange(CDataExchange* pDX) override {
        DDX_Text(pDX, kName, m_strName);
        DDV_MaxChars(pDX, m_strName, 5);
        DDX_Check(pDX, kFlag, m_bFlag);
        DDX_CBIndex(pDX, kChoice, m_nChoice);
        DDX_CBString(pDX, kChoice, m_strChoice);
        DDX_Control(pDX, kOther, m_btnOther);
    }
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
    QRect expected = DialogUnitsToPixels(dialog.Widget()->font(), 10, 30, 80, 12);
    EXPECT_EQ(Item<QCheckBox>(dialog, kFlag)->geometry(), expected);
    EXPECT_EQ(dialog.Widget()->size(),
              DialogUnitsToPixels(dialog.Widget()->font(), 0, 0, 200, 100).size());
    EXPECT_GT(expected.width(), 80) << "a dialog unit is a fraction of a character, not a pixel";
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
