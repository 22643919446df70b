#pragma once

#include <QLoggingCategory>
#include <QString>

class QWidget;

// What the person is shown, one line each: message boxes with their answers, dialogs
// opened and closed, the help and the window menu. Off unless switched on the Qt way
// (QT_LOGGING_RULES="zepadmin.ui.info=true"); the end-to-end tests read it.
Q_DECLARE_LOGGING_CATEGORY(lcUi)
// Every entry the program puts into a list or combo box, apart because it can be
// long; "zepadmin.ui.lists.info=true".
Q_DECLARE_LOGGING_CATEGORY(lcUiLists)

// The text in double quotes, with backslash, quote and line breaks escaped, so
// that one entry stays one line.
QString UiLogQuote(const QString& text);
// The window's native id as the log gives it, for tools that act on windows.
QString UiLogWindow(QWidget* window);
// A window opened: the next time the program has nothing left to do, the log says
// "waiting", so that a reader knows everything the window shows is in place.
void UiLogWindowOpened();
void UiLogIdle();
