#pragma once

#include <QAccessibleWidget>

class QLineEdit;

// A one-line field as assistive technology meets it: the toolkit's own, but for its
// text attributes, which it reports as runs of no characters, so that a screen reader
// that splits the text by them leaves out the last character ("/home/jdo"); and for the
// character, word or line at an offset, whose search in the toolkit never returns on
// some texts, a password's bullets among them, and with it the whole program hangs.
class AccessibleLineEdit : public QAccessibleWidget,
                           public QAccessibleTextInterface,
                           public QAccessibleEditableTextInterface {
public:
    explicit AccessibleLineEdit(QLineEdit* edit);

    void* interface_cast(QAccessible::InterfaceType type) override;
    QString text(QAccessible::Text kind) const override;
    void setText(QAccessible::Text kind, const QString& text) override;
    QAccessible::State state() const override;

    void selection(int index, int* start, int* end) const override;
    int selectionCount() const override;
    void addSelection(int start, int end) override;
    void removeSelection(int index) override;
    void setSelection(int index, int start, int end) override;
    int cursorPosition() const override;
    void setCursorPosition(int position) override;
    QString text(int start, int end) const override;
    int characterCount() const override;
    QRect characterRect(int offset) const override;
    int offsetAtPoint(const QPoint& point) const override;
    void scrollToSubstring(int start, int end) override;
    QString attributes(int offset, int* start, int* end) const override;
    QString textBeforeOffset(int offset, QAccessible::TextBoundaryType type, int* start,
                             int* end) const override;
    QString textAfterOffset(int offset, QAccessible::TextBoundaryType type, int* start,
                            int* end) const override;
    QString textAtOffset(int offset, QAccessible::TextBoundaryType type, int* start,
                         int* end) const override;

    void deleteText(int start, int end) override;
    void insertText(int offset, const QString& text) override;
    void replaceText(int start, int end, const QString& text) override;

    // Makes every line edit one of these, and keeps passwords out of their events; once
    // per process.
    static void Install();

private:
    QLineEdit* Edit() const;
    // The text as shown: a password field's shows no password.
    QString Shown() const;
    // An offset as asked: -2 stands for the caret, -1 for the end of the text.
    int Resolved(int offset) const;
};
