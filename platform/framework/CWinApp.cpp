/*
 * Holds the application object's services: message boxes, the help window and the wait cursor. The
 * constructor publishes the object in g_app, which AfxGetApp and the AfxMessageBox functions read.
 * A message passes from AfxMessageBox through DoMessageBox, which finds the owner window, to
 * MessageBoxA, which asks an active script or shows a real box. Without an application object,
 * AfxMessageBox goes straight to MessageBoxA with no owner.
 */
#include "framework/CWinApp.h"

#include <QApplication>
#include <QMessageBox>
#include <QPointer>
#include <QTextBrowser>

#include "framework/CString.h"
#include "framework/CWnd.h"
#include "framework/MessageBoxScript.h"
#include "framework/Resources.h"

namespace {
CWinApp* g_app = nullptr;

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
    // The window deletes itself on close and may also go with its parent dialog; QPointer then
    // turns null, and the next OnHelp builds a new one.
    QPointer<QTextBrowser> window;
};

CWinApp::CWinApp(const char*) : help_(std::make_unique<Help>()) {
    g_app = this;
}

CWinApp::~CWinApp() {
    CloseHelp();
    // Cleared only if still this object, so that a later application object stays registered.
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
    // FALSE tells the caller that the command was not handled here.
    if (id != ID_HELP) return FALSE;
    OnHelp();
    return TRUE;
}

void CWinApp::OnHelp() {
    const ResourceTable* resources = AfxGetResources();
    // With no help pages the command quietly does nothing, and front() below relies on the list
    // not being empty.
    if (!resources || resources->helpPages.empty()) return;
    if (!help_->window) {
        // A window of the modal dialog's own, so that the dialog's modality does not block it.
        auto* browser = new QTextBrowser(QApplication::activeModalWidget());
        browser->setWindowFlag(Qt::Window);
        browser->setAttribute(Qt::WA_DeleteOnClose);
        browser->setObjectName("help");
        browser->setWindowTitle(QString::fromLocal8Bit(resources->helpPages.front().name));
        browser->setHtml(QString::fromUtf8(resources->helpPages.front().html));
        browser->resize(520, 420);
        help_->window = browser;
    }
    help_->window->show();
    help_->window->raise();
}

void CWinApp::CloseHelp() {
    if (help_ && help_->window) help_->window->close();
}

void CWinApp::BeginWaitCursor() {
    ++waitDepth_;
    // Toolkit overrides stack, so each Begin needs its own End before the normal cursor returns.
    if (qApp) QApplication::setOverrideCursor(Qt::WaitCursor);
}

void CWinApp::EndWaitCursor() {
    // An End without a Begin is ignored, which keeps the depth from wrapping below zero.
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
    // A help id of -1 means none was given, and the string's own id takes its place.
    return AfxMessageBox(text, type, helpId == static_cast<UINT>(-1) ? stringId : helpId);
}

int MessageBoxA(HWND owner, LPCSTR text, LPCSTR caption, UINT type) {
    // An active script supplies the answer, and no box is opened.
    if (MessageBoxScript* script = MessageBoxScript::Active())
        return script->Present(text, caption, type, owner != nullptr);
    QMessageBox box(IconFor(type), QString::fromLocal8Bit(caption ? caption : ""),
                    QString::fromLocal8Bit(text ? text : ""), QMessageBox::NoButton,
                    reinterpret_cast<QWidget*>(owner));
    box.setObjectName("messagebox");
    switch (type & MB_TYPEMASK) {
        case MB_OKCANCEL:
            box.setStandardButtons(QMessageBox::Ok | QMessageBox::Cancel);
            box.setDefaultButton(QMessageBox::Ok);
            break;
        case MB_YESNO:
            box.setStandardButtons(QMessageBox::Yes | QMessageBox::No);
            box.setDefaultButton(QMessageBox::Yes);
            break;
        // Button sets other than the two above get a lone OK button.
        default:
            box.setStandardButtons(QMessageBox::Ok);
            break;
    }
    if (type & MB_TASKMODAL) box.setWindowModality(Qt::ApplicationModal);
    switch (box.exec()) {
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
