/*
 * Keeps one flag on each combo box, telling whether its hidden list holds the screen reader's
 * focus. The event filter sets the flag after a letter is typed in the closed box and clears it
 * when the keyboard focus comes or goes. TakeBack reads and clears it, and sends a focus event for
 * the box.
 */
#include "framework/accessibility/TypedChoiceFocus.h"

#include <QAbstractItemView>
#include <QAccessible>
#include <QComboBox>
#include <QKeyEvent>
#include <QPointer>
#include <QTimer>

namespace {

constexpr const char* kListHasFocusProperty = "zepListHasReaderFocus";

void NoteListFocus(QComboBox* box, bool held) {
    box->setProperty(kListHasFocusProperty, held);
}

bool TypedInClosedBox(QComboBox* box, QEvent* event) {
    if (event->type() != QEvent::KeyPress) return false;
    const QString typed = static_cast<QKeyEvent*>(event)->text();
    return !typed.isEmpty() && typed.at(0).isPrint() && !(box->view() && box->view()->isVisible());
}

}  // namespace

// The box is the filter's parent and deletes it.
void TypedChoiceFocus::Attach(QComboBox* box) {
    box->installEventFilter(new TypedChoiceFocus(box));
}

void TypedChoiceFocus::TakeBack(QComboBox* box) {
    if (!box->property(kListHasFocusProperty).toBool()) return;
    NoteListFocus(box, false);
    // The flag is already cleared here, so it is dropped even when no event is sent.
    if (!box->hasFocus() || !QAccessible::isActive()) return;
    QAccessibleEvent focus(box, QAccessible::Focus);
    QAccessible::updateAccessibility(&focus);
}

bool TypedChoiceFocus::eventFilter(QObject* watched, QEvent* event) {
    auto* box = qobject_cast<QComboBox*>(watched);
    if (!box) return false;
    if (event->type() == QEvent::FocusIn || event->type() == QEvent::FocusOut) {
        NoteListFocus(box, false);
        return false;
    }
    if (!TypedInClosedBox(box, event)) return false;
    // The letter's own choice is heard in the list; what follows it is taken back.
    NoteListFocus(box, false);
    // Runs from the event loop, after the box has handled this key; set at once, the flag would
    // make TakeBack act on the letter's own choice.
    QTimer::singleShot(0, box, [box = QPointer<QComboBox>(box)] {
        if (box && box->hasFocus()) NoteListFocus(box, true);
    });
    return false;
}
