/*
 * Presents a read-only text browser to assistive technology as a document whose text can be read,
 * selected and scrolled. Offsets are positions in PlainText, which line up with the positions of
 * the browser's text cursor, so they pass between the two without conversion. Changes to the caret
 * or selection are made on a fresh QTextCursor, or on a copy of the view's, and take effect when
 * it is handed back with setTextCursor.
 */
#include "framework/accessibility/AccessibleDocument.h"

#include <QAccessible>
#include <QTextBlock>
#include <QTextBrowser>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextLayout>
#include <algorithm>

namespace {

// Returning null leaves the object to the other factories and to the toolkit. Whether the view is
// read-only is asked just once, when its interface is made.
QAccessibleInterface* Make(const QString&, QObject* object) {
    auto* view = qobject_cast<QTextBrowser*>(object);
    return view && view->isReadOnly() ? new AccessibleDocument(view) : nullptr;
}

}  // namespace

AccessibleDocument::AccessibleDocument(QTextBrowser* view)
    : QAccessibleWidget(view, QAccessible::Document) {}

void AccessibleDocument::Install() {
    static const bool installed = [] {
        QAccessible::installFactory(&Make);
        return true;
    }();
    (void)installed;
}

QTextBrowser* AccessibleDocument::View() const {
    return static_cast<QTextBrowser*>(widget());
}

// Offsets count as the document's cursor positions do: one for every character and
// one between paragraphs.
QString AccessibleDocument::PlainText() const {
    // Each replacement swaps one character for one, so no offset shifts.
    QString text = View()->document()->toPlainText();
    text.replace(QChar::ParagraphSeparator, QLatin1Char('\n'));
    text.replace(QChar::LineSeparator, QLatin1Char('\n'));
    return text;
}

// The cast comes before the conversion to void*: with two base classes, the text interface lies at
// another address than the object itself.
void* AccessibleDocument::interface_cast(QAccessible::InterfaceType type) {
    if (type == QAccessible::TextInterface) return static_cast<QAccessibleTextInterface*>(this);
    return QAccessibleWidget::interface_cast(type);
}

QString AccessibleDocument::text(QAccessible::Text kind) const {
    if (kind == QAccessible::Name && !View()->accessibleName().isEmpty())
        return View()->accessibleName();
    return QAccessibleWidget::text(kind);
}

void AccessibleDocument::selection(int index, int* start, int* end) const {
    const QTextCursor cursor = View()->textCursor();
    *start = *end = 0;
    if (index != 0 || !cursor.hasSelection()) return;
    *start = cursor.selectionStart();
    *end = cursor.selectionEnd();
}

int AccessibleDocument::selectionCount() const {
    return View()->textCursor().hasSelection() ? 1 : 0;
}

// A text cursor holds one selection, so adding one replaces the one before.
void AccessibleDocument::addSelection(int start, int end) {
    setSelection(0, start, end);
}

void AccessibleDocument::removeSelection(int index) {
    if (index != 0) return;
    QTextCursor cursor = View()->textCursor();
    cursor.clearSelection();
    View()->setTextCursor(cursor);
}

// The anchor goes to start and the caret to end. Both are clamped because QTextCursor does not
// move to a position outside the document: in a text of 10 characters, 4 to 50 selects 4 to 10.
void AccessibleDocument::setSelection(int index, int start, int end) {
    if (index != 0) return;
    const int last = characterCount();
    QTextCursor cursor(View()->document());
    cursor.setPosition(std::clamp(start, 0, last));
    cursor.setPosition(std::clamp(end, 0, last), QTextCursor::KeepAnchor);
    View()->setTextCursor(cursor);
}

int AccessibleDocument::cursorPosition() const {
    return View()->textCursor().position();
}

void AccessibleDocument::setCursorPosition(int position) {
    QTextCursor cursor(View()->document());
    cursor.setPosition(std::clamp(position, 0, characterCount()));
    View()->setTextCursor(cursor);
}

// A negative end means the end of the text. Start is clamped first because it is then the lower
// bound for end, and std::clamp needs its bounds in order: with 10 characters, 12 to 3 becomes 10
// to 10 and gives an empty string.
QString AccessibleDocument::text(int start, int end) const {
    const QString all = PlainText();
    start = std::clamp(start, 0, static_cast<int>(all.size()));
    end = end < 0 ? static_cast<int>(all.size()) : std::clamp(end, start, int(all.size()));
    return all.mid(start, end - start);
}

int AccessibleDocument::characterCount() const {
    return static_cast<int>(PlainText().size());
}

// cursorRect gives the place of a caret, not of a character, so the width is replaced by the
// font's average, an estimate. The result is in screen coordinates.
QRect AccessibleDocument::characterRect(int offset) const {
    QTextCursor cursor(View()->document());
    cursor.setPosition(std::clamp(offset, 0, characterCount()));
    QRect place = View()->cursorRect(cursor);
    place.setWidth(View()->fontMetrics().averageCharWidth());
    return QRect(View()->viewport()->mapToGlobal(place.topLeft()), place.size());
}

// A point outside the visible part of the page gives -1; cursorForPosition would otherwise answer
// with a nearby position.
int AccessibleDocument::offsetAtPoint(const QPoint& point) const {
    const QPoint local = View()->viewport()->mapFromGlobal(point);
    if (!View()->viewport()->rect().contains(local)) return -1;
    return View()->cursorForPosition(local).position();
}

// The view scrolls to its own caret, so the range is selected first, which replaces the user's
// selection.
void AccessibleDocument::scrollToSubstring(int start, int end) {
    setSelection(0, start, end);
    View()->ensureCursorVisible();
}

QString AccessibleDocument::attributes(int offset, int* start, int* end) const {
    // No attributes: the whole text is one run.
    (void)offset;
    *start = 0;
    *end = characterCount();
    return QString();
}

QString AccessibleDocument::textAtOffset(int offset, QAccessible::TextBoundaryType boundary,
                                         int* start, int* end) const {
    if (boundary != QAccessible::LineBoundary)
        return QAccessibleTextInterface::textAtOffset(offset, boundary, start, end);
    // The layout counts from the start of its paragraph, the offsets from the start of the
    // document. With a paragraph at 20, offset 33 is position 13 in it; if the shown line there
    // starts at 10 and is 15 long, the result is 30 to 45.
    const QTextBlock block = View()->document()->findBlock(std::clamp(offset, 0, characterCount()));
    const QTextLayout* layout = block.layout();
    const QTextLine line =
        layout ? layout->lineForTextPosition(offset - block.position()) : QTextLine();
    // There is no line to find when the paragraph has not been laid out or the offset lies outside
    // it; the toolkit's own search takes over.
    if (!line.isValid())
        return QAccessibleTextInterface::textAtOffset(offset, boundary, start, end);
    *start = block.position() + line.textStart();
    *end = *start + line.textLength();
    return text(*start, *end);
}
