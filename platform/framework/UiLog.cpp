/*
 * Defines the logging categories of the user interface, which let warnings and worse through by
 * default, and turns texts and windows into a form fit for a log line.
 */
#include "framework/UiLog.h"

#include <QWidget>

Q_LOGGING_CATEGORY(lcUi, "zepadmin.ui", QtWarningMsg)
Q_LOGGING_CATEGORY(lcUiLists, "zepadmin.ui.lists", QtWarningMsg)

QString UiLogQuote(const QString& text) {
    // Escaping keeps a text on one line and its end recognisable.
    QString out = "\"";
    for (QChar c : text) {
        if (c == '\\' || c == '"')
            out += '\\', out += c;
        else if (c == '\n')
            out += "\\n";
        else if (c == '\r')
            out += "\\r";
        else if (c == '\t')
            out += "\\t";
        else
            out += c;
    }
    return out + "\"";
}

// Asking for winId makes Qt create a native window if the widget has none yet.
QString UiLogWindow(QWidget* window) {
    return window ? QString::number(window->winId()) : QString("0");
}
