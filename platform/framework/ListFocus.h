#pragma once

#include <QObject>

class QListView;

// A list box taking the focus as the platform's does, for the keyboard and for a
// screen reader: with nothing selected there is no current entry, so that the first
// Down selects the first entry, not the second; with an entry selected, that entry is
// told as focused, so that it is heard with the list.
class ListFocus : public QObject {
public:
    // Follows the list's focus for as long as the list lives.
    static void Attach(QListView* list);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    explicit ListFocus(QListView* list);
    void Arrived();

    QListView* list_;
};
