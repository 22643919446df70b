// F1 opens the help at the section of the dialog the person is in, as the platform's
// context help does; every dialog has its section.
#include <gtest/gtest.h>

#include <QAccessible>
#include <QApplication>
#include <QScrollBar>
#include <QTest>
#include <QTextBlock>
#include <QTextBrowser>
#include <QTextDocument>

#include "AppFixture.h"
#include "framework/face/CDialog.h"
#include "framework/face/Resources.h"
#include "res/resource.h"

namespace {

QWidget* HelpWindow() {
    for (QWidget* window : QApplication::topLevelWidgets())
        if (window->objectName() == "help" && window->isVisible()) return window;
    return nullptr;
}

// The first line of the section, as a cursor, or a null cursor.
QTextCursor SectionStart(QTextBrowser& help, const QString& anchor) {
    for (QTextBlock block = help.document()->begin(); block.isValid(); block = block.next())
        for (auto fragment = block.begin(); !fragment.atEnd(); ++fragment)
            if (fragment.fragment().charFormat().anchorNames().contains(anchor))
                return QTextCursor(block);
    return {};
}

}  // namespace

TEST_F(AppFixture, F1InAnyDialogShowsItsOwnSectionOfTheHelp) {
    for (const DialogTemplate* dialogTemplate : AfxGetResources()->dialogs) {
        SCOPED_TRACE(dialogTemplate->caption);
        CDialog dialog(dialogTemplate->id);
        ASSERT_TRUE(dialog.Create());
        dialog.Widget()->show();
        QApplication::setActiveWindow(dialog.Widget());
        ASSERT_TRUE(QTest::qWaitForWindowActive(dialog.Widget()));
        QTest::keyClick(dialog.Widget(), Qt::Key_F1);
        QWidget* window = HelpWindow();
        ASSERT_NE(window, nullptr);
        auto* help = window->findChild<QTextBrowser*>();
        ASSERT_NE(help, nullptr);
        QApplication::processEvents();
        char anchor[32];
        const QTextCursor section =
            SectionStart(*help, HelpSection(dialogTemplate->id, anchor, sizeof(anchor)));
        ASSERT_FALSE(section.isNull()) << "the help has no section " << anchor;
        // A screen reader starts reading at the caret: at the heading.
        EXPECT_EQ(help->textCursor().block().text(), section.block().text());
        // Its heading is in sight.
        const QRect heading = help->cursorRect(section);
        EXPECT_TRUE(help->viewport()->rect().contains(heading.center()))
            << section.block().text().toStdString() << " at " << heading.y();
        app->CloseHelp();
        QApplication::processEvents();
    }
}

TEST_F(AppFixture, TheHelpIsNamedForAssistiveTechnology) {
    CDialog dialog(IDD_ZEPADMIN_DIALOG);
    ASSERT_TRUE(dialog.Create());
    dialog.Widget()->show();
    QApplication::setActiveWindow(dialog.Widget());
    ASSERT_TRUE(QTest::qWaitForWindowActive(dialog.Widget()));
    QTest::keyClick(dialog.Widget(), Qt::Key_F1);
    QWidget* help = HelpWindow();
    ASSERT_NE(help, nullptr);
    EXPECT_EQ(help->accessibleName(), help->windowTitle());
    EXPECT_FALSE(help->accessibleName().isEmpty());
    // The text inside, which the focus is on, reads as the help too.
    auto* text = help->findChild<QTextBrowser*>();
    ASSERT_NE(text, nullptr);
    EXPECT_EQ(text->accessibleName(), help->windowTitle());
    // A document to read through, not a label.
    QAccessibleInterface* document = QAccessible::queryAccessibleInterface(text);
    ASSERT_NE(document, nullptr);
    EXPECT_EQ(document->role(), QAccessible::Document);
    QAccessibleTextInterface* reading = document->textInterface();
    ASSERT_NE(reading, nullptr);
    EXPECT_EQ(reading->characterCount(), text->toPlainText().size());
    EXPECT_EQ(reading->text(0, 17).toStdString(), "ZEP Administrator");
    int start = 0, end = 0;
    EXPECT_EQ(
        reading->textAtOffset(reading->cursorPosition(), QAccessible::LineBoundary, &start, &end)
            .trimmed()
            .toStdString(),
        "The main window");
    app->CloseHelp();
    QApplication::processEvents();
}
