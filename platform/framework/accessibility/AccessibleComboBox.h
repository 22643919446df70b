#pragma once

#include <QAccessibleWidget>

class QComboBox;

// A combo box as assistive technology meets it: named by its label, as every other
// field is, with its current choice as its value. The toolkit names a combo box by
// its current choice on this platform, so that a person hears "User Name (Full Name)"
// and not what the box is for.
//
// Its choice is also its text, which is where a screen reader looks for the value of a
// combo box whose list offers no selection to it, and a new choice moves that text's
// caret, so that Up and Down are heard. The choice is one unit of that text, whole by
// character, word or line, so that Home and End, after which a screen reader reads the
// character at the caret, are heard with the choice and not its first letter or nothing.
class AccessibleComboBox : public QAccessibleWidget, public QAccessibleTextInterface {
public:
    explicit AccessibleComboBox(QComboBox* box);

    void* interface_cast(QAccessible::InterfaceType type) override;
    void selection(int index, int* start, int* end) const override;
    int selectionCount() const override;
    void addSelection(int start, int end) override;
    void removeSelection(int index) override;
    void setSelection(int index, int start, int end) override;
    int cursorPosition() const override;
    void setCursorPosition(int position) override;
    QString text(int start, int end) const override;
    QString textAtOffset(int offset, QAccessible::TextBoundaryType boundary, int* start,
                         int* end) const override;
    int characterCount() const override;
    QRect characterRect(int offset) const override;
    int offsetAtPoint(const QPoint& point) const override;
    void scrollToSubstring(int start, int end) override;
    QString attributes(int offset, int* start, int* end) const override;

    int childCount() const override;
    QAccessibleInterface* child(int index) const override;
    int indexOfChild(const QAccessibleInterface* child) const override;
    QString text(QAccessible::Text kind) const override;
    QAccessible::State state() const override;
    QList<QPair<QAccessibleInterface*, QAccessible::Relation>> relations(
        QAccessible::Relation match) const override;
    QStringList actionNames() const override;
    void doAction(const QString& action) override;
    QStringList keyBindingsForAction(const QString& action) const override;

    // The widget whose text names a combo box without a label of its own (a check box
    // beside it), told to assistive technology as its label.
    static constexpr const char* kLabelProperty = "zepAccessibleLabel";
    // Makes every combo box that cannot be typed into one of these; once per process.
    static void Install();

private:
    QComboBox* Box() const;
};
