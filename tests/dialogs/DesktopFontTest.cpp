// Dialogs drawn in the desktop's font: a person who needs large text sets a larger
// desktop font, and every dialog grows with it, with no text cut off.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QFont>
#include <QFontMetrics>
#include <QLabel>
#include <QPushButton>

#include "AppFixture.h"
#include "framework/face/CDialog.h"
#include "framework/face/Resources.h"

namespace {

// The desktop's font for the life of the object.
class DesktopFont {
public:
    explicit DesktopFont(int points) : before_(QApplication::font()) {
        QApplication::setFont(QFont("DejaVu Sans", points));
    }
    ~DesktopFont() { QApplication::setFont(before_); }

private:
    QFont before_;
};

QSize DialogSize(UINT id) {
    CDialog dialog(id);
    EXPECT_TRUE(dialog.Create());
    return dialog.Widget()->size();
}

// Every text of the dialog that does not fit the control that shows it, and every
// picture cut by its frame.
std::vector<std::string> CutTexts(UINT id) {
    CDialog dialog(id);
    EXPECT_TRUE(dialog.Create());
    std::vector<std::string> cut;
    for (QWidget* child : dialog.Widget()->findChildren<QWidget*>()) {
        QString text;
        QSize needed;
        const QFontMetrics metrics(child->font());
        if (auto* label = qobject_cast<QLabel*>(child); label && label->pixmap().isNull()) {
            text = label->wordWrap() ? QString() : label->text();
            needed = label->sizeHint();
        } else if (label) {
            const QSize picture = label->sizeHint();
            if (picture.width() > child->width() || picture.height() > child->height())
                cut.push_back("the icon needs " + std::to_string(picture.width()) + "x" +
                              std::to_string(picture.height()) + ", has " +
                              std::to_string(child->width()) + "x" +
                              std::to_string(child->height()));
            continue;
        } else if (auto* push = qobject_cast<QPushButton*>(child)) {
            // A push button's own size hint asks for a minimum width besides its text.
            text = push->text();
            needed =
                QSize(metrics.horizontalAdvance(QString(text).remove('&')) + 8, metrics.height());
        } else if (auto* button = qobject_cast<QAbstractButton*>(child)) {
            text = button->text();
            needed = QSize(button->sizeHint().width(), metrics.height());
        }
        if (text.isEmpty() || child->isHidden()) continue;
        if (needed.width() > child->width() || metrics.height() > child->height())
            cut.push_back(text.toStdString() + " needs " + std::to_string(needed.width()) + "x" +
                          std::to_string(needed.height()) + ", has " +
                          std::to_string(child->width()) + "x" + std::to_string(child->height()));
    }
    return cut;
}

}  // namespace

TEST_F(AppFixture, ADesktopFontOf16PointsGivesLargerDialogsWithNothingCut) {
    for (const DialogTemplate* dialog : AfxGetResources()->dialogs) {
        SCOPED_TRACE(dialog->caption);
        QSize usual, large;
        {
            DesktopFont font(9);
            usual = DialogSize(dialog->id);
            EXPECT_EQ(CutTexts(dialog->id), std::vector<std::string>{});
        }
        {
            DesktopFont font(16);
            large = DialogSize(dialog->id);
            EXPECT_EQ(CutTexts(dialog->id), std::vector<std::string>{});
        }
        EXPECT_GT(large.width(), usual.width() * 3 / 2);
        EXPECT_GT(large.height(), usual.height() * 3 / 2);
    }
}
