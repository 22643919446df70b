/*
 * Swaps the text in a password field's accessibility events for what the field shows. The toolkit
 * calls Pass; an event from a line edit whose echo mode is not Normal is rebuilt by PassMasked as
 * a second event on the stack, and the original is left unaltered. Both paths end in Deliver,
 * which hands the event to the handler that Install displaced, kept in g_next, or to the
 * platform's bridge if there was none.
 */
#include "framework/accessibility/PasswordEventMask.h"

#include <QtGui/private/qguiapplication_p.h>
#include <qpa/qplatformaccessibility.h>
#include <qpa/qplatformintegration.h>

#include <QAccessible>
#include <QLineEdit>
#include <QStyle>

namespace {

QAccessible::UpdateHandler g_next = nullptr;

void Deliver(QAccessibleEvent* event) {
    if (g_next) {
        g_next(event);
        return;
    }
    // With no handler before ours, the toolkit gives its events to the platform's
    // bridge itself; with ours, it is ours to do.
    QPlatformIntegration* integration = QGuiApplicationPrivate::platformIntegration();
    if (QPlatformAccessibility* bridge = integration ? integration->accessibility() : nullptr)
        bridge->notifyAccessibilityUpdate(event);
}

// Anything but Normal counts, so NoEcho and PasswordEchoOnEdit are masked too. An event with no
// object, or from another kind of widget, gives null.
QLineEdit* PasswordField(QAccessibleEvent* event) {
    auto* edit = qobject_cast<QLineEdit*>(event->object());
    return edit && edit->echoMode() != QLineEdit::Normal ? edit : nullptr;
}

// A text as the field shows it: a password character for each of its characters.
QString Masked(QLineEdit* edit, const QString& text) {
    if (edit->echoMode() == QLineEdit::NoEcho) return QString();
    const QChar bullet(
        edit->style()->styleHint(QStyle::SH_LineEdit_PasswordCharacter, nullptr, edit));
    // One bullet for each UTF-16 unit, so that lengths still agree with the event's positions:
    // "abc" inserted at 4 still covers 4 to 7.
    return QString(text.size(), bullet);
}

// The toolkit's constructors for text events set a caret position of their own, so the original's
// is copied over it before the event goes out.
template <class E>
void PassCursor(E& masked, QAccessibleTextCursorEvent* original) {
    masked.setCursorPosition(original->cursorPosition());
    Deliver(&masked);
}

void PassMasked(QLineEdit* edit, QAccessibleEvent* event) {
    switch (event->type()) {
        case QAccessible::TextInserted: {
            auto* inserted = static_cast<QAccessibleTextInsertEvent*>(event);
            QAccessibleTextInsertEvent masked(edit, inserted->changePosition(),
                                              Masked(edit, inserted->textInserted()));
            PassCursor(masked, inserted);
            return;
        }
        case QAccessible::TextRemoved: {
            auto* removed = static_cast<QAccessibleTextRemoveEvent*>(event);
            QAccessibleTextRemoveEvent masked(edit, removed->changePosition(),
                                              Masked(edit, removed->textRemoved()));
            PassCursor(masked, removed);
            return;
        }
        case QAccessible::TextUpdated: {
            auto* updated = static_cast<QAccessibleTextUpdateEvent*>(event);
            QAccessibleTextUpdateEvent masked(edit, updated->changePosition(),
                                              Masked(edit, updated->textRemoved()),
                                              Masked(edit, updated->textInserted()));
            PassCursor(masked, updated);
            return;
        }
        case QAccessible::ValueChanged: {
            auto* changed = static_cast<QAccessibleValueChangeEvent*>(event);
            QAccessibleValueChangeEvent masked(edit, Masked(edit, changed->value().toString()));
            Deliver(&masked);
            return;
        }
        // Focus or caret moves carry no text and go on as they are; an event type that does carry
        // text needs a case above.
        default:
            Deliver(event);
            return;
    }
}

}  // namespace

void PasswordEventMask::Install() {
    QAccessible::UpdateHandler previous = QAccessible::installUpdateHandler(&Pass);
    // On a second call the displaced handler is Pass itself; kept as g_next, it would have Deliver
    // and Pass call each other without end.
    if (previous != &Pass) g_next = previous;
}

void PasswordEventMask::Pass(QAccessibleEvent* event) {
    if (QLineEdit* edit = PasswordField(event)) {
        PassMasked(edit, event);
        return;
    }
    Deliver(event);
}
