/*
 * Gives screen readers and other accessibility clients a view of combo boxes that are not
 * editable. Install registers a factory, the toolkit calls it when it needs an interface for an
 * object, and the object made there answers from the live combo box without keeping a copy of its
 * state. Name, value, state and label relation are therefore worked out anew at each query.
 */
#include "framework/AccessibleComboBox.h"

#include <QAbstractItemView>
#include <QAccessible>
#include <QComboBox>
#include <QVariant>

namespace {

QAccessibleInterface* Make(const QString&, QObject* object) {
    // A null result declines the object, so other widgets and editable boxes fall through to the
    // toolkit's own handling.
    auto* box = qobject_cast<QComboBox*>(object);
    // Made before the box has its name, too: the toolkit asks for it as the box is built.
    if (!box || box->isEditable()) return nullptr;
    return new AccessibleComboBox(box);
}

}  // namespace

AccessibleComboBox::AccessibleComboBox(QComboBox* box)
    : QAccessibleWidget(box, QAccessible::ComboBox) {}

void AccessibleComboBox::Install() {
    // The static's initializer runs once, so repeated calls do not register the factory twice.
    static const bool installed = [] {
        QAccessible::installFactory(&Make);
        return true;
    }();
    (void)installed;
}

QComboBox* AccessibleComboBox::Box() const {
    // The cast needs no check because the constructor accepts nothing but a QComboBox.
    return static_cast<QComboBox*>(widget());
}

// The drop-down list is the one child, as the toolkit's own combo box has it.
int AccessibleComboBox::childCount() const {
    return Box()->view() ? 1 : 0;
}

QAccessibleInterface* AccessibleComboBox::child(int index) const {
    return index == 0 && Box()->view() ? QAccessible::queryAccessibleInterface(Box()->view())
                                       : nullptr;
}

int AccessibleComboBox::indexOfChild(const QAccessibleInterface* child) const {
    return child && Box()->view() && child->object() == Box()->view() ? 0 : -1;
}

// A box named "Template" with "alice" chosen gives "Template" as its name and "alice" as its
// value; unnamed, it gives "alice" for both.
QString AccessibleComboBox::text(QAccessible::Text kind) const {
    // Without a name of its own, it is known by its choice, as the toolkit has it.
    if (kind == QAccessible::Name && !Box()->accessibleName().isEmpty())
        return Box()->accessibleName();
    if (kind == QAccessible::Name) return Box()->currentText();
    if (kind == QAccessible::Value) return Box()->currentText();
    return QAccessibleWidget::text(kind);
}

QAccessible::State AccessibleComboBox::state() const {
    QAccessible::State state = QAccessibleWidget::state();
    state.expandable = true;
    state.expanded = Box()->view() && Box()->view()->isVisible();
    state.collapsed = !state.expanded;
    return state;
}

QList<QPair<QAccessibleInterface*, QAccessible::Relation>> AccessibleComboBox::relations(
    QAccessible::Relation match) const {
    auto found = QAccessibleWidget::relations(match);
    auto* label = Box()->property(kLabelProperty).value<QObject*>();
    // The label is added only when the caller's filter asks for labels; an unset property yields
    // null and adds nothing.
    if (label && (match & QAccessible::Label))
        if (QAccessibleInterface* labelling = QAccessible::queryAccessibleInterface(label))
            found.append({labelling, QAccessible::Label});
    return found;
}

QStringList AccessibleComboBox::actionNames() const {
    return QStringList{showMenuAction(), pressAction()} + QAccessibleWidget::actionNames();
}

void AccessibleComboBox::doAction(const QString& action) {
    if (action == showMenuAction() || action == pressAction()) {
        // Both actions toggle: on an open list either one closes it.
        Box()->view()->isVisible() ? Box()->hidePopup() : Box()->showPopup();
        return;
    }
    QAccessibleWidget::doAction(action);
}

QStringList AccessibleComboBox::keyBindingsForAction(const QString& action) const {
    if (action == showMenuAction()) return {QStringLiteral("Alt+Down")};
    return QAccessibleWidget::keyBindingsForAction(action);
}
