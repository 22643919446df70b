#include "framework/face/CWinApp.h"

#include <QAbstractEventDispatcher>
#include <QApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QMainWindow>
#include <QMessageBox>
#include <QPointer>
#include <QScrollBar>
#include <QShortcut>
#include <QTextBlock>
#include <QTextBrowser>
#include <QTextCursor>
#include <QTextDocument>

#include "framework/accessibility/AccessibleDocument.h"
#include "framework/face/CString.h"
#include "framework/face/CWnd.h"
#include "framework/face/MessageBoxBuilder.h"
#include "framework/face/Resources.h"
#include "framework/widgets/DialogWidget.h"
#include "framework/widgets/UiLog.h"

namespace {
CWinApp* g_app = nullptr;
MessageBoxHook g_messageBoxHook;

// The paragraph that holds the anchor, or an invalid block.
QTextBlock AnchorBlock(const QTextDocument& document, const QString& anchor) {
    for (QTextBlock block = document.begin(); block.isValid(); block = block.next())
        for (auto fragment = block.begin(); !fragment.atEnd(); ++fragment)
            if (fragment.fragment().charFormat().anchorNames().contains(anchor)) return block;
    return {};
}

QMessageBox::Icon IconFor(UINT type) {
    switch (type & MB_ICONMASK) {
        case MB_ICONHAND:
            return QMessageBox::Critical;
        case MB_ICONQUESTION:
            return QMessageBox::Question;
        case MB_ICONEXCLAMATION:
            return QMessageBox::Warning;
        case MB_ICONASTERISK:
            return QMessageBox::Information;
        default:
            return QMessageBox::NoIcon;
    }
}
}  // namespace

struct CWinApp::Help {
    // A window of its own around the text, so that assistive technology meets a window
    // named as the help with a document in it, not a bare text as the window.
    QPointer<QWidget> window;
    QPointer<QTextBrowser> text;
};

CWinApp::CWinApp(const char*) : help_(std::make_unique<Help>()) {
    g_app = this;
    // Every event loop, the dialogs' nested ones too, runs on this dispatcher; one
    // connection serves every application object.
    static bool connected = false;
    auto* dispatcher = QAbstractEventDispatcher::instance();
    if (dispatcher && !connected) {
        connected = true;
        QObject::connect(dispatcher, &QAbstractEventDispatcher::aboutToBlock, qApp, [] {
            if (CWinApp* app = AfxGetApp(); app && !app->OnIdle(app->idleCount_++))
                app->idleCount_ = 0;
            UiLogIdle();
        });
    }
}

BOOL CWinApp::OnIdle(LONG) {
    return FALSE;
}

CWinApp::~CWinApp() {
    CloseHelp();
    if (g_app == this) g_app = nullptr;
}

CWinApp* AfxGetApp() {
    return g_app;
}

int CWinApp::DoMessageBox(LPCSTR prompt, UINT type, UINT) {
    HWND owner = m_pMainWnd ? m_pMainWnd->GetSafeHwnd() : nullptr;
    return MessageBoxA(owner, prompt, "", type);
}

BOOL CWinApp::OnCmdMsg(UINT id) {
    if (id != ID_HELP) return FALSE;
    OnHelp();
    return TRUE;
}

void CWinApp::OnHelp() {
    // The dialog the person is in: the active window (else the modal one), or the dialog
    // under a message box.
    QWidget* window = QApplication::activeWindow();
    if (!window) window = QApplication::activeModalWidget();
    for (; window; window = window->parentWidget() ? window->parentWidget()->window() : nullptr) {
        if (auto* dialog = dynamic_cast<DialogWidget*>(window)) {
            ShowHelp(dialog->TemplateId());
            return;
        }
    }
    ShowHelp(0);
}

void CWinApp::ShowHelp(UINT templateId) {
    const ResourceTable* resources = AfxGetResources();
    if (!resources || resources->helpPages.empty()) return;
    if (!help_->window) {
        // A window of the modal dialog's own, so that the dialog's modality does not block it.
        auto* window = new QMainWindow(QApplication::activeModalWidget());
        window->setAttribute(Qt::WA_DeleteOnClose);
        window->setObjectName("help");
        const QString title = QString::fromLocal8Bit(resources->helpPages.front().name);
        window->setWindowTitle(title);
        window->setAccessibleName(title);
        AccessibleDocument::Install();
        auto* text = new QTextBrowser(window);
        text->setObjectName("helpText");
        text->setAccessibleName(title);
        text->setHtml(QString::fromUtf8(resources->helpPages.front().html));
        // A caret that the arrows move, as in a browser's caret browsing: a screen reader
        // reads the line, word or letter it moves to, where a view that only scrolls
        // gives it nothing to read.
        text->setTextInteractionFlags(Qt::TextBrowserInteraction | Qt::TextSelectableByKeyboard);
        window->setCentralWidget(text);
        window->resize(520, 420);
        // Escape closes it, also where no window manager draws a close box.
        auto* close = new QShortcut(QKeySequence(Qt::Key_Escape), window);
        QObject::connect(close, &QShortcut::activated, window, &QWidget::close);
        help_->window = window;
        help_->text = text;
    }
    char anchor[32];
    HelpSection(templateId, anchor, sizeof(anchor));
    const QTextBlock section =
        templateId ? AnchorBlock(*help_->text->document(), anchor) : QTextBlock();
    const bool found = section.isValid();
    help_->window->show();
    help_->window->raise();
    help_->window->activateWindow();
    help_->text->setFocus();
    // The caret too, where a screen reader starts reading.
    help_->text->setTextCursor(QTextCursor(found ? section : help_->text->document()->begin()));
    if (found)
        help_->text->scrollToAnchor(anchor);
    else
        help_->text->verticalScrollBar()->setValue(0);
    qCInfo(lcUi).noquote() << "help opened window=" + UiLogWindow(help_->window) +
                                  " section=" + (found ? QString(anchor) : QString("top"));
}

void CWinApp::CloseHelp() {
    if (!help_ || !help_->window) return;
    help_->window->close();
    qCInfo(lcUi).noquote() << "help closed";
}

void CWinApp::BeginWaitCursor() {
    ++waitDepth_;
    if (qApp) QApplication::setOverrideCursor(Qt::WaitCursor);
}

void CWinApp::EndWaitCursor() {
    if (waitDepth_ == 0) return;
    --waitDepth_;
    if (qApp) QApplication::restoreOverrideCursor();
}

int AfxMessageBox(LPCSTR text, UINT type, UINT helpId) {
    if (g_app) return g_app->DoMessageBox(text, type, helpId);
    return MessageBoxA(nullptr, text, "", type);
}

int AfxMessageBox(UINT stringId, UINT type, UINT helpId) {
    CString text;
    text.LoadString(stringId);
    return AfxMessageBox(text, type, helpId == static_cast<UINT>(-1) ? stringId : helpId);
}

void AfxReactivate(QWidget* window) {
    // Back to the window that was active, and so to its focused control, as the
    // platform does when a modal window closes; a window manager may not do it.
    if (window && window->isVisible()) window->activateWindow();
}

MessageBoxHook AfxSetMessageBoxHook(MessageBoxHook hook) {
    std::swap(g_messageBoxHook, hook);
    return hook;
}

namespace {

// A question without Cancel is left only by its answers: Escape and the window's
// close box do nothing, as on the platform.
class AnswerOnly : public QObject {
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() == QEvent::KeyPress &&
            static_cast<QKeyEvent*>(event)->key() == Qt::Key_Escape)
            return true;
        if (event->type() == QEvent::Close && event->spontaneous()) {
            event->ignore();
            return true;
        }
        return false;
    }
};

// The box as the platform draws it, from the MB_ flags.
void Configure(QMessageBox& box, UINT type) {
    box.setObjectName("messagebox");
    // Names and domains are quoted as typed: nothing in them is markup.
    box.setTextFormat(Qt::PlainText);
    switch (type & MB_TYPEMASK) {
        case MB_OKCANCEL:
            box.setStandardButtons(QMessageBox::Ok | QMessageBox::Cancel);
            box.setDefaultButton(QMessageBox::Ok);
            box.setEscapeButton(QMessageBox::Cancel);
            break;
        case MB_YESNO:
            box.setStandardButtons(QMessageBox::Yes | QMessageBox::No);
            box.setDefaultButton(QMessageBox::Yes);
            box.installEventFilter(new AnswerOnly(&box));
            break;
        default:
            box.setStandardButtons(QMessageBox::Ok);
            box.setEscapeButton(QMessageBox::Ok);
            break;
    }
    if (type & MB_TASKMODAL) box.setWindowModality(Qt::ApplicationModal);
}

int ResultOf(int button) {
    switch (button) {
        case QMessageBox::Ok:
            return IDOK;
        case QMessageBox::Yes:
            return IDYES;
        case QMessageBox::No:
            return IDNO;
        default:
            return IDCANCEL;
    }
}

}  // namespace

std::unique_ptr<QMessageBox> AfxBuildMessageBox(HWND owner, LPCSTR text, LPCSTR caption,
                                                UINT type) {
    auto box =
        std::make_unique<QMessageBox>(IconFor(type), QString::fromLocal8Bit(caption ? caption : ""),
                                      QString::fromLocal8Bit(text ? text : ""),
                                      QMessageBox::NoButton, reinterpret_cast<QWidget*>(owner));
    Configure(*box, type);
    // A screen reader says what kind of box this is, then reads its text.
    static const std::pair<UINT, const char*> kinds[] = {{MB_ICONHAND, "Error"},
                                                         {MB_ICONEXCLAMATION, "Warning"},
                                                         {MB_ICONQUESTION, "Question"},
                                                         {MB_ICONASTERISK, "Information"}};
    QString name = box->windowTitle();
    for (const auto& [icon, kind] : kinds) {
        if ((type & MB_ICONMASK) != icon) continue;
        name += QString(" - ") + kind;
        // The picture itself tells it too, where a screen reader meets it.
        for (QLabel* label : box->findChildren<QLabel*>())
            if (!label->pixmap().isNull()) label->setAccessibleName(kind);
    }
    // Its text is the label's, which a screen reader reads with the box: as the box's
    // description too, it would be read twice.
    box->setAccessibleName(name);
    return box;
}

int MessageBoxA(HWND owner, LPCSTR text, LPCSTR caption, UINT type) {
    if (g_messageBoxHook) return g_messageBoxHook(text, caption, type, owner != nullptr);
    std::unique_ptr<QMessageBox> box = AfxBuildMessageBox(owner, text, caption, type);
    if (lcUi().isInfoEnabled())
        qCInfo(lcUi).noquote() << "box shown window=" + UiLogWindow(box.get()) +
                                      QString(" flags=0x%1 caption=").arg(type, 0, 16) +
                                      UiLogQuote(box->windowTitle()) +
                                      " text=" + UiLogQuote(box->text());
    QPointer<QWidget> active = QApplication::activeWindow();
    UiLogWindowOpened();
    // A question in the middle of long work shows the arrow, as a box does on the platform.
    const bool waiting = QApplication::overrideCursor() != nullptr;
    if (waiting) QApplication::setOverrideCursor(Qt::ArrowCursor);
    int result = ResultOf(box->exec());
    if (waiting) QApplication::restoreOverrideCursor();
    qCInfo(lcUi).noquote() << "box answered " + QString::number(result);
    AfxReactivate(active);
    return result;
}
