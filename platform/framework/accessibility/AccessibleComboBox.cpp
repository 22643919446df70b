#include "framework/accessibility/AccessibleComboBox.h"

#include <QAbstractItemView>
#include <QAccessible>
#include <QComboBox>
#include <QVariant>
#include <algorithm>

#include "framework/accessibility/TypedChoiceFocus.h"

namespace {

constexpr const char* kChoiceToldProperty = "zepChoiceTold";
constexpr const char* kCaretProperty = "zepChoiceCaret";

// A new choice moves the caret of the box's text, which a screen reader answers by
// reading the line the caret is on, as it does for Up and Down in a text: the caret
// goes to the end of the choice, or to its start when the end is where it already
// was, since a caret that did not move is not read.
void TellChoices(QComboBox* box) {
    if (box->property(kChoiceToldProperty).toBool()) return;
    box->setProperty(kChoiceToldProperty, true);
    TypedChoiceFocus::Attach(box);
    QObject::connect(box, &QComboBox::currentTextChanged, box, [box](const QString& text) {
        TypedChoiceFocus::TakeBack(box);
        const int was = box->property(kCaretProperty).toInt();
        const int caret = text.size() != was ? static_cast<int>(text.size()) : 0;
        box->setProperty(kCaretProperty, caret);
        QAccessibleTextCursorEvent moved(box, caret);
        QAccessible::updateAccessibility(&moved);
    });
}

QAccessibleInterface* Make(const QString&, QObject* object) {
    auto* box = qobject_cast<QComboBox*>(object);
    // Made before the box has its name, too: the toolkit asks for it as the box is built.
    if (!box || box->isEditable()) return nullptr;
    return new AccessibleComboBox(box);
}

}  // namespace

AccessibleComboBox::AccessibleComboBox(QComboBox* box)
    : QAccessibleWidget(box, QAccessible::ComboBox) {
    TellChoices(box);
}

void AccessibleComboBox::Install() {
    static const bool installed = [] {
        QAccessible::installFactory(&Make);
        return true;
    }();
    (void)installed;
}

QComboBox* AccessibleComboBox::Box() const {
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
        Box()->view()->isVisible() ? Box()->hidePopup() : Box()->showPopup();
        return;
    }
    QAccessibleWidget::doAction(action);
}

QStringList AccessibleComboBox::keyBindingsForAction(const QString& action) const {
    if (action == showMenuAction()) return {QStringLiteral("Alt+Down")};
    return QAccessibleWidget::keyBindingsForAction(action);
}

void* AccessibleComboBox::interface_cast(QAccessible::InterfaceType type) {
    if (type == QAccessible::TextInterface) return static_cast<QAccessibleTextInterface*>(this);
    return QAccessibleWidget::interface_cast(type);
}

// The choice as a text that cannot be selected or edited.
void AccessibleComboBox::selection(int, int* start, int* end) const {
    *start = *end = 0;
}

int AccessibleComboBox::selectionCount() const {
    return 0;
}

void AccessibleComboBox::addSelection(int, int) {}

void AccessibleComboBox::removeSelection(int) {}

void AccessibleComboBox::setSelection(int, int, int) {}

int AccessibleComboBox::cursorPosition() const {
    return std::min(Box()->property(kCaretProperty).toInt(), characterCount());
}

void AccessibleComboBox::setCursorPosition(int) {}

QString AccessibleComboBox::text(int start, int end) const {
    const QString choice = Box()->currentText();
    if (end < 0 || end > choice.size()) end = choice.size();
    if (start < 0 || start > end) return QString();
    return choice.mid(start, end - start);
}

QString AccessibleComboBox::textAtOffset(int offset, QAccessible::TextBoundaryType, int* start,
                                         int* end) const {
    const int count = characterCount();
    if (offset < 0 || offset > count) {
        *start = *end = -1;
        return QString();
    }
    *start = 0;
    *end = count;
    return Box()->currentText();
}

int AccessibleComboBox::characterCount() const {
    return Box()->currentText().size();
}

QRect AccessibleComboBox::characterRect(int) const {
    return QRect();
}

int AccessibleComboBox::offsetAtPoint(const QPoint&) const {
    return -1;
}

void AccessibleComboBox::scrollToSubstring(int, int) {}

QString AccessibleComboBox::attributes(int offset, int* start, int* end) const {
    const int count = characterCount();
    if (offset < 0 || offset > count) {
        *start = *end = -1;
        return QString();
    }
    *start = 0;
    *end = count;
    return QString();
}
