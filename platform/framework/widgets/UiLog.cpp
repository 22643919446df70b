#include "framework/widgets/UiLog.h"

#include <QCoreApplication>
#include <QWidget>

Q_LOGGING_CATEGORY(lcUi, "zepadmin.ui", QtWarningMsg)
Q_LOGGING_CATEGORY(lcUiLists, "zepadmin.ui.lists", QtWarningMsg)

QString UiLogQuote(const QString& text) {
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

QString UiLogWindow(QWidget* window) {
    return window ? QString::number(window->winId()) : QString("0");
}

namespace {
bool g_settled = false;
}

void UiLogWindowOpened() {
    if (!lcUi().isInfoEnabled()) return;
    // Behind whatever the window posted itself while opening: once this has run and the
    // program waits, the window is as the person will see it.
    QMetaObject::invokeMethod(
        qApp, [] { g_settled = true; }, Qt::QueuedConnection);
}

void UiLogIdle() {
    if (!g_settled) return;
    g_settled = false;
    qCInfo(lcUi).noquote() << "waiting";
}
