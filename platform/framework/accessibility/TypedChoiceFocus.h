#pragma once

#include <QObject>

class QComboBox;

// A letter typed in a closed combo box moves its choice through the hidden drop-down
// list, and the toolkit tells assistive technology that the list has the focus: a
// screen reader follows it there and reads the choice as the list's entry. The box
// still has the keyboard, and answers every arrow after it, which the screen reader,
// following the list, no longer hears. This notes that the list holds the screen
// reader's focus, so that the next choice made in the box gives the focus back first.
class TypedChoiceFocus : public QObject {
public:
    static void Attach(QComboBox* box);
    // Gives the focus back to the box where the list has taken it; called before the box
    // tells of a new choice.
    static void TakeBack(QComboBox* box);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    using QObject::QObject;
};
