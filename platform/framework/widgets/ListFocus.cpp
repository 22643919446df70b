/*
 * Watches a list view's events and sends accessibility focus events for its current entry. A key
 * press first reaches KeyPressed(), which notes the current entry and its selection and queues
 * KeyHandled() to compare them afterwards. That comparison and the focus-in path both end in
 * TellCurrentEntry().
 */
#include "framework/widgets/ListFocus.h"

#include <QAccessible>
#include <QEvent>
#include <QItemSelectionModel>
#include <QKeyEvent>
#include <QListView>
#include <QTimer>

ListFocus::ListFocus(QListView* list) : QObject(list), list_(list) {}

void ListFocus::Attach(QListView* list) {
    // The list owns the filter as its child, so nobody else has to delete it.
    list->installEventFilter(new ListFocus(list));
}

bool ListFocus::eventFilter(QObject* watched, QEvent* event) {
    if (watched != list_) return false;
    if (event->type() == QEvent::FocusIn) {
        // After the view's own handling of the focus.
        QTimer::singleShot(0, this, [this] {
            if (list_->hasFocus() && list_->selectionModel()->hasSelection()) TellCurrentEntry();
        });
        return false;
    }
    if (event->type() == QEvent::KeyPress) {
        const auto* key = static_cast<QKeyEvent*>(event);
        return KeyPressed(key->key(), key->modifiers());
    }
    return false;
}

bool ListFocus::KeyPressed(int key, Qt::KeyboardModifiers modifiers) {
    QItemSelectionModel* selection = list_->selectionModel();
    const QModelIndex current = list_->currentIndex();
    before_ = current;
    selectedBefore_ = current.isValid() && selection->isSelected(current);
    // Queued before the early return below, so a Down taken here is told too: the entry stays
    // current but turns from unselected to selected.
    QTimer::singleShot(0, this, [this] { KeyHandled(); });
    // The view makes the first entry current, unselected, as it takes the focus: Down
    // would pass it by.
    if (key == Qt::Key_Down && modifiers == Qt::NoModifier && !selection->hasSelection() &&
        current.isValid()) {
        selection->setCurrentIndex(current, QItemSelectionModel::ClearAndSelect);
        // Keeps the key from the view, which would otherwise move on to the second entry.
        return true;
    }
    return false;
}

void ListFocus::KeyHandled() {
    const QModelIndex current = list_->currentIndex();
    // Goes on only if the current entry stayed put; the selection test then leaves out one that
    // was selected already.
    if (!list_->hasFocus() || !current.isValid() || current != QModelIndex(before_)) return;
    if (!selectedBefore_ && list_->selectionModel()->isSelected(current)) TellCurrentEntry();
}

void ListFocus::TellCurrentEntry() {
    const QModelIndex current = list_->currentIndex();
    QAccessibleInterface* view = QAccessible::queryAccessibleInterface(list_);
    if (!current.isValid() || !view || !view->tableInterface()) return;
    QAccessibleInterface* entry = view->tableInterface()->cellAt(current.row(), 0);
    if (!entry) return;
    QAccessibleEvent focused(list_, QAccessible::Focus);
    // The event is raised on the list but points at the child, so that the entry is announced and
    // not the list.
    focused.setChild(view->indexOfChild(entry));
    QAccessible::updateAccessibility(&focused);
}
