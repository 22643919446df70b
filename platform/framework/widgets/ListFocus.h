#pragma once

#include <QObject>
#include <QPersistentModelIndex>

class QListView;

// A list box taking the focus and the keys as the platform's does, for the keyboard and
// for a screen reader: the first Down, with nothing selected, selects the first entry
// rather than the second; an entry selected without the current entry moving (Space,
// Home on the first entry) is told as focused, as is the selected entry when the list
// takes the focus, so that a screen reader names it.
class ListFocus : public QObject {
public:
    // Follows the list for as long as it lives.
    static void Attach(QListView* list);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    explicit ListFocus(QListView* list);
    bool KeyPressed(int key, Qt::KeyboardModifiers modifiers);
    void KeyHandled();
    void TellCurrentEntry();

    QListView* list_;
    QPersistentModelIndex before_;
    bool selectedBefore_ = false;
};
