#pragma once

#include <QAbstractButton>
#include <QApplication>
#include <QComboBox>
#include <QKeyEvent>
#include <QLineEdit>
#include <QListView>
#include <QTest>
#include <deque>
#include <functional>
#include <string>
#include <vector>

#include "framework/face/CDialog.h"

// A person's hands on one open dialog: typing into its edits, clicking its
// buttons and list entries, through the widgets as a keyboard and mouse would.
class Hands {
public:
    explicit Hands(CDialog& dialog) : dialog_(dialog) {}
    CDialog& Dialog() { return dialog_; }

    template <class W>
    W* Item(int id) {
        return dialog_.Widget()->findChild<W*>(QString("id_%1").arg(id));
    }
    // Replaces the edit's text by typing, key by key.
    void Type(int id, const std::string& text) {
        QLineEdit* edit = Item<QLineEdit>(id);
        edit->setFocus();
        edit->selectAll();
        QTest::keyClick(edit, Qt::Key_Delete);
        for (QChar c : QString::fromUtf8(text.c_str())) {
            if (c.unicode() < 0x80) {
                QTest::keyClick(edit, static_cast<char>(c.unicode()));
                continue;
            }
            // A key that only carries its text, as a keyboard layout gives it.
            QKeyEvent press(QEvent::KeyPress, Qt::Key_unknown, Qt::NoModifier, QString(c));
            QApplication::sendEvent(edit, &press);
        }
    }
    // Replaces the edit's text as pasting would: all at once, or not at all.
    void Paste(int id, const std::string& text) {
        QLineEdit* edit = Item<QLineEdit>(id);
        edit->setFocus();
        edit->selectAll();
        edit->insert(QString::fromUtf8(text.c_str()));
    }
    std::string Text(int id) { return Item<QLineEdit>(id)->text().toStdString(); }
    void Click(int id) {
        QAbstractButton* button = Item<QAbstractButton>(id);
        QTest::mouseClick(button, Qt::LeftButton, {}, button->rect().center());
    }
    // Clicks the list entry with this text; doubled, a double click.
    void ClickEntry(int id, const std::string& text, bool twice = false) {
        QListView* list = Item<QListView>(id);
        QModelIndexList found =
            list->model()->match(list->model()->index(0, 0), Qt::DisplayRole,
                                 QString::fromUtf8(text.c_str()), 1, Qt::MatchExactly);
        if (found.isEmpty()) return;
        ClickEntryAt(id, found.front().row(), twice);
    }
    // Clicks the entry in this row, for lists with equal texts.
    void ClickEntryAt(int id, int row, bool twice = false) {
        QListView* list = Item<QListView>(id);
        list->scrollTo(list->model()->index(row, 0));
        QPoint at = list->visualRect(list->model()->index(row, 0)).center();
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, at);
        if (twice) QTest::mouseDClick(list->viewport(), Qt::LeftButton, {}, at);
    }
    std::vector<std::string> Entries(int id) {
        std::vector<std::string> entries;
        QAbstractItemModel* model = Item<QListView>(id)->model();
        for (int i = 0; i < model->rowCount(); ++i)
            entries.push_back(model->index(i, 0).data().toString().toStdString());
        return entries;
    }
    // Enter, wherever the focus is.
    void Enter() {
        QWidget* focus = dialog_.Widget()->focusWidget();
        QTest::keyClick(focus ? focus : dialog_.Widget(), Qt::Key_Return);
    }
    int FocusedId() {
        QWidget* focus = dialog_.Widget()->focusWidget();
        return focus ? focus->objectName().mid(3).toInt() : 0;
    }

private:
    CDialog& dialog_;
};

// Acts on the modal dialogs that a command opens, in order: each step runs once
// its dialog's modal loop is running. A dialog that no step expects is cancelled
// and counted, so a test cannot hang on it.
class DialogSteps {
public:
    DialogSteps() {
        CDialog::SetOpenHook([this](CDialog& dialog) { Run(dialog); });
    }
    ~DialogSteps() { CDialog::SetOpenHook(nullptr); }
    DialogSteps(const DialogSteps&) = delete;
    DialogSteps& operator=(const DialogSteps&) = delete;

    DialogSteps& On(UINT templateId, std::function<void(Hands&)> step) {
        steps_.push_back({templateId, std::move(step)});
        return *this;
    }
    const std::vector<UINT>& Opened() const { return opened_; }
    size_t Left() const { return steps_.size(); }
    int Unexpected() const { return unexpected_; }

private:
    struct Step {
        UINT templateId;
        std::function<void(Hands&)> act;
    };
    void Run(CDialog& dialog) {
        opened_.push_back(dialog.TemplateId());
        if (steps_.empty() || steps_.front().templateId != dialog.TemplateId()) {
            ++unexpected_;
            dialog.EndDialog(IDCANCEL);
            return;
        }
        Step step = std::move(steps_.front());
        steps_.pop_front();
        Hands hands(dialog);
        step.act(hands);
        // A step that left its dialog open would leave the test waiting for ever.
        if (!dialog.IsModalEnded()) {
            ++unexpected_;
            dialog.EndDialog(IDCANCEL);
        }
    }

    std::deque<Step> steps_;
    std::vector<UINT> opened_;
    int unexpected_ = 0;
};
