/*
 * Reacts to a list view gaining the focus by putting its current entry in line with its selection,
 * or by telling assistive technology of the selected entry. The event filter only queues Arrived
 * for the next turn of the event loop and lets the event through.
 */
#include "framework/ListFocus.h"

#include <QAccessible>
#include <QEvent>
#include <QItemSelectionModel>
#include <QListView>
#include <QTimer>

// The list is the parent, so the filter is deleted with it.
ListFocus::ListFocus(QListView* list) : QObject(list), list_(list) {}

void ListFocus::Attach(QListView* list) {
    list->installEventFilter(new ListFocus(list));
}

bool ListFocus::eventFilter(QObject* watched, QEvent* event) {
    // After the view's own handling, which makes the first entry current.
    if (watched == list_ && event->type() == QEvent::FocusIn)
        QTimer::singleShot(0, this, [this] { Arrived(); });
    return false;
}

// The focus may have moved on before the queued call runs, hence the second look.
void ListFocus::Arrived() {
    if (!list_->hasFocus()) return;
    QItemSelectionModel* selection = list_->selectionModel();
    if (!selection->hasSelection()) {
        // NoUpdate changes the current entry and leaves the selection alone.
        selection->setCurrentIndex({}, QItemSelectionModel::NoUpdate);
        return;
    }
    const QModelIndex current = list_->currentIndex();
    QAccessibleInterface* view = QAccessible::queryAccessibleInterface(list_);
    if (!current.isValid() || !view || !view->tableInterface()) return;
    QAccessibleInterface* entry = view->tableInterface()->cellAt(current.row(), 0);
    if (!entry) return;
    QAccessibleEvent focused(list_, QAccessible::Focus);
    focused.setChild(view->indexOfChild(entry));
    QAccessible::updateAccessibility(&focused);
}
