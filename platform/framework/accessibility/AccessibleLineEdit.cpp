/*
 * Presents a single-line text field to assistive technology, both for reading and, unless the
 * field is read-only, for editing. What is read comes from Shown, the text as displayed, and the
 * searches by character, word or line hand that text to TextBoundaries. Edits work on the field's
 * real text instead and all end in replaceText or setText. Nothing is cached: each call asks the
 * widget afresh, so an answer holds only until the field changes.
 */
#include "framework/accessibility/AccessibleLineEdit.h"

#include <QAccessible>
#include <QFontMetrics>
#include <QLineEdit>
#include <QVariant>

#include "framework/accessibility/PasswordEventMask.h"
#include "framework/accessibility/TextBoundaries.h"

namespace {

// Null for any other kind of object lets the other factories and the toolkit answer for it.
QAccessibleInterface* Make(const QString&, QObject* object) {
    auto* edit = qobject_cast<QLineEdit*>(object);
    return edit ? new AccessibleLineEdit(edit) : nullptr;
}

}  // namespace

AccessibleLineEdit::AccessibleLineEdit(QLineEdit* edit)
    : QAccessibleWidget(edit, QAccessible::EditableText) {}

// The static local runs its initialiser once, so repeated calls add no second factory. The event
// mask is installed in the same step, so the two come together.
void AccessibleLineEdit::Install() {
    static const bool installed = [] {
        QAccessible::installFactory(&Make);
        PasswordEventMask::Install();
        return true;
    }();
    (void)installed;
}

QLineEdit* AccessibleLineEdit::Edit() const {
    return static_cast<QLineEdit*>(widget());
}

// In Password mode this is a row of mask characters and in NoEcho mode it is empty, so reading
// through it does not give out what was typed. Use it, not Edit()->text(), for whatever is
// reported.
QString AccessibleLineEdit::Shown() const {
    return Edit()->displayText();
}

// The editing interface is offered only while the field can be edited, and this is asked at every
// call since read-only can be switched.
void* AccessibleLineEdit::interface_cast(QAccessible::InterfaceType type) {
    if (type == QAccessible::TextInterface) return static_cast<QAccessibleTextInterface*>(this);
    if (type == QAccessible::EditableTextInterface && !Edit()->isReadOnly())
        return static_cast<QAccessibleEditableTextInterface*>(this);
    return QAccessibleWidget::interface_cast(type);
}

QString AccessibleLineEdit::text(QAccessible::Text kind) const {
    if (kind == QAccessible::Value) return Shown();
    return QAccessibleWidget::text(kind);
}

// Only the value of an editable field is written here; the other kinds of text, and a read-only
// field, go to the base class.
void AccessibleLineEdit::setText(QAccessible::Text kind, const QString& text) {
    if (kind != QAccessible::Value || Edit()->isReadOnly()) {
        QAccessibleWidget::setText(kind, text);
        return;
    }
    Edit()->setText(text);
}

QAccessible::State AccessibleLineEdit::state() const {
    QAccessible::State state = QAccessibleWidget::state();
    state.editable = !Edit()->isReadOnly();
    state.readOnly = Edit()->isReadOnly();
    // Every echo mode but Normal counts as a password field, including the one that shows the text
    // while it is being edited.
    state.passwordEdit = Edit()->echoMode() != QLineEdit::Normal;
    state.selectableText = true;
    return state;
}

void AccessibleLineEdit::selection(int index, int* start, int* end) const {
    *start = *end = 0;
    if (index != 0 || !Edit()->hasSelectedText()) return;
    *start = Edit()->selectionStart();
    *end = Edit()->selectionEnd();
}

int AccessibleLineEdit::selectionCount() const {
    return Edit()->hasSelectedText() ? 1 : 0;
}

void AccessibleLineEdit::addSelection(int start, int end) {
    setSelection(0, start, end);
}

void AccessibleLineEdit::removeSelection(int index) {
    if (index == 0) Edit()->deselect();
}

// QLineEdit takes a start and a length, not an end: 3 to 7 becomes 4 characters from 3.
void AccessibleLineEdit::setSelection(int index, int start, int end) {
    if (index == 0) Edit()->setSelection(start, end - start);
}

int AccessibleLineEdit::cursorPosition() const {
    return Edit()->cursorPosition();
}

void AccessibleLineEdit::setCursorPosition(int position) {
    Edit()->setCursorPosition(position);
}

// An end past the text is cut back to it, but a start that is negative or beyond the end gives an
// empty string.
QString AccessibleLineEdit::text(int start, int end) const {
    // -1 stands for the end of the text.
    const QString shown = Shown();
    if (end < 0 || end > shown.size()) end = shown.size();
    if (start < 0 || start > end) return QString();
    return shown.mid(start, end - start);
}

int AccessibleLineEdit::characterCount() const {
    return Shown().size();
}

QRect AccessibleLineEdit::characterRect(int offset) const {
    const QString shown = Shown();
    if (offset < 0 || offset >= shown.size()) return QRect();
    // Measured from the caret, which knows where the field has scrolled to.
    const QFontMetrics metrics(Edit()->font());
    const QRect caret = Edit()->inputMethodQuery(Qt::ImCursorRectangle).toRect();
    const int caretAt = Edit()->cursorPosition();
    // The distance from caret to character is the difference between the widths of the text before
    // each. With the caret at offset 5 and x 50, and characters 8 wide, character 2 starts at 50 +
    // 16 - 40 = 26. This works on both sides of the caret.
    const int left = caret.center().x() + metrics.horizontalAdvance(shown.left(offset)) -
                     metrics.horizontalAdvance(shown.left(caretAt));
    const QRect box(left, caret.top(), metrics.horizontalAdvance(shown.at(offset)), caret.height());
    return QRect(Edit()->mapToGlobal(box.topLeft()), box.size());
}

// A point outside the field gives -1, not the nearest position.
int AccessibleLineEdit::offsetAtPoint(const QPoint& point) const {
    const QPoint local = Edit()->mapFromGlobal(point);
    if (!Edit()->rect().contains(local)) return -1;
    return Edit()->cursorPositionAt(local);
}

// The field scrolls to keep its caret in view, so moving the caret to the end of the range is what
// scrolls; the start is not used.
void AccessibleLineEdit::scrollToSubstring(int, int end) {
    Edit()->setCursorPosition(end);
}

QString AccessibleLineEdit::attributes(int offset, int* start, int* end) const {
    // One run of no attributes over the whole text.
    const int count = characterCount();
    // An offset equal to the count is accepted: it is the caret's place after the last character.
    if (offset < 0 || offset > count) {
        *start = *end = -1;
        return QString();
    }
    *start = 0;
    *end = count;
    return QString();
}

// Turns the two special offsets into real ones, -2 into the caret and -1 into the end of the text.
// With the caret at 3 in a text of 8, they become 3 and 8. Other values pass unchanged.
int AccessibleLineEdit::Resolved(int offset) const {
    if (offset == -2) return cursorPosition();
    if (offset == -1) return characterCount();
    return offset;
}

QString AccessibleLineEdit::textBeforeOffset(int offset, QAccessible::TextBoundaryType type,
                                             int* start, int* end) const {
    return TextBoundaries(Shown(), type).Before(Resolved(offset), start, end);
}

QString AccessibleLineEdit::textAfterOffset(int offset, QAccessible::TextBoundaryType type,
                                            int* start, int* end) const {
    return TextBoundaries(Shown(), type).After(Resolved(offset), start, end);
}

QString AccessibleLineEdit::textAtOffset(int offset, QAccessible::TextBoundaryType type, int* start,
                                         int* end) const {
    return TextBoundaries(Shown(), type).At(Resolved(offset), start, end);
}

void AccessibleLineEdit::deleteText(int start, int end) {
    replaceText(start, end, QString());
}

void AccessibleLineEdit::insertText(int offset, const QString& text) {
    replaceText(offset, offset, text);
}

// Deleting comes here with an empty text and inserting with an empty range. Positions count in the
// real text: replacing 1 to 3 of "abcdef" with "X" gives "aXdef". A range that does not fit, -1
// included, is ignored and not clamped, so that no other part of the text is changed.
void AccessibleLineEdit::replaceText(int start, int end, const QString& text) {
    if (Edit()->isReadOnly()) return;
    QString changed = Edit()->text();
    if (start < 0 || end < start || end > changed.size()) return;
    changed.replace(start, end - start, text);
    Edit()->setText(changed);
}
