/*
 * Runs a dialog built from a resource template: DoModal creates the window, lets OnInitDialog fill
 * its controls, loops until EndDialog and destroys the window. The window reports back through
 * WindowEvents; control notifications and posted messages meet in Dispatch, which tries the
 * message map before the defaults. dialog_ is null while there is no window, so code that can run
 * then checks it first. token_ lets queued messages find out that their dialog has gone, and
 * inExchange_ silences handlers while UpdateData moves values.
 */
#include "framework/face/CDialog.h"

#include <QApplication>
#include <QCursor>
#include <QIcon>
#include <QMenu>
#include <QPointer>

#include "framework/face/CWinApp.h"
#include "framework/face/MessageBoxBuilder.h"
#include "framework/face/Resources.h"
#include "framework/widgets/DialogOwner.h"
#include "framework/widgets/DialogWidget.h"
#include "framework/widgets/UiLog.h"

namespace {

CDialog::OpenHook g_openHook;

// The dialog as its window reaches it.
class WindowEvents : public DialogOwner {
public:
    explicit WindowEvents(CDialog& dialog) : dialog_(dialog) {}

    void Notify(int id, UINT code) override { dialog_.SendNotify(id, code); }
    void Cancel() override { dialog_.OnCancel(); }
    void Close() override { dialog_.OnSysCommand(SC_CLOSE, 0); }
    void OpenSystemMenu() override { dialog_.OpenSystemMenu(); }
    void OpenSystemMenuAt(int screenX, int screenY) override {
        dialog_.OpenSystemMenuAt(screenX, screenY);
    }
    void ShowHelp() override {
        if (CWinApp* app = AfxGetApp()) app->ShowHelp(dialog_.TemplateId());
    }
    void Opened() override { CDialog::RunOpenHook(dialog_); }

private:
    CDialog& dialog_;
};

}  // namespace

CDialog::CDialog(UINT templateId, CWnd* parent)
    : templateId_(templateId),
      parent_(parent),
      windowEvents_(std::make_unique<WindowEvents>(*this)) {}

// OnDestroy is not run from here, only from Destroy. The token is cleared first, so a message
// still queued does not reach a dead object.
CDialog::~CDialog() {
    *token_ = false;
    delete dialog_;
}

void CDialog::SetOpenHook(OpenHook hook) {
    g_openHook = std::move(hook);
}

// A dialog that has already ended is passed over, so the hook does not drive one that is closing.
void CDialog::RunOpenHook(CDialog& dialog) {
    if (g_openHook && !dialog.ended_) g_openHook(dialog);
}

QWidget* CDialog::OwnerWidget() const {
    if (parent_) return parent_->Widget();
    // Without a parent the application's main window owns the dialog, as on the platform.
    CWinApp* app = AfxGetApp();
    CWnd* main = app ? app->m_pMainWnd : nullptr;
    // A dialog that is itself the main window gets no owner, since it cannot own itself.
    return main && main != this ? main->Widget() : nullptr;
}

BOOL CDialog::Create() {
    const DialogTemplate* dialogTemplate = AfxFindDialog(templateId_);
    if (!dialogTemplate) return FALSE;
    dialog_ = new DialogWidget(windowEvents_.get(), *dialogTemplate, OwnerWidget());
    Attach(dialog_);
    // Cleared before OnInitDialog, which may call EndDialog; DoModal then sees ended_ set and
    // skips the loop.
    ended_ = false;
    // FALSE: the dialog has placed the focus itself.
    if (OnInitDialog() && dialog_) dialog_->FocusFirstTabStop();
    return TRUE;
}

int CDialog::DoModal() {
    // A window built by an earlier Create is used as it stands, and OnInitDialog is not run again.
    if (!dialog_ && !Create()) return -1;
    // A guarded pointer, because the window active now may be deleted while the dialog runs.
    QPointer<QWidget> active = QApplication::activeWindow();
    if (!ended_) {
        dialog_->setModal(true);
        dialog_->exec();
    }
    Destroy();
    qCInfo(lcUi).noquote() << QString("dialog closed %1 result=%2").arg(templateId_).arg(result_);
    AfxReactivate(active);
    return result_;
}

void CDialog::Destroy() {
    if (!dialog_) return;
    // Comes first, while the window and its controls still exist for the override to read.
    OnDestroy();
    *token_ = false;
    // A fresh token lets the same object be shown again: messages queued for the old window are
    // dropped, later ones run.
    token_ = std::make_shared<bool>(true);
    items_.clear();
    delete dialog_;
    dialog_ = nullptr;
    Attach(nullptr);
}

// Also works before the modal loop has started: the flag and the result are kept, and DoModal
// returns that result without showing the dialog.
void CDialog::EndDialog(int result) {
    ended_ = true;
    result_ = result;
    if (dialog_) dialog_->done(result);
}

// A message that reaches Dispatch during the transfer is dropped, not kept for later. The result
// is FALSE only if a step of the exchange called Fail.
BOOL CDialog::UpdateData(BOOL saveAndValidate) {
    CDataExchange exchange(this, saveAndValidate);
    // Controls changed by the transfer must not run the dialog's handlers.
    inExchange_ = true;
    DoDataExchange(&exchange);
    inExchange_ = false;
    return !exchange.Failed();
}

BOOL CDialog::OnInitDialog() {
    UpdateData(FALSE);
    return TRUE;
}

void CDialog::OnOK() {
    // A failed validation leaves the dialog open, with nothing ended.
    if (!UpdateData(TRUE)) return;
    EndDialog(IDOK);
}

void CDialog::OnCancel() {
    EndDialog(IDCANCEL);
}

void CDialog::OnSysCommand(UINT id, LPARAM) {
    // The low four bits are ignored, so 0x1234 is compared as 0x1230. Items added to the system
    // menu arrive here with their own id and do nothing unless a derived class overrides this.
    switch (id & 0xFFF0) {
        case SC_MINIMIZE:
            if (dialog_) dialog_->showMinimized();
            break;
        case SC_CLOSE:
            // Closing the window goes through the virtual OnCancel, so an override there decides
            // for both.
            OnCancel();
            break;
        default:
            break;
    }
}

const MessageMap& CDialog::GetMessageMap() const {
    static const MessageMap empty;
    return empty;
}

// The wrapper for an id is made once and attached anew on each call. items_ owns it, so the
// pointer holds only until Destroy clears the map.
CWnd* CDialog::GetDlgItem(int id) {
    if (!dialog_) return nullptr;
    QWidget* widget = dialog_->Item(id);
    if (!widget) return nullptr;
    auto& item = items_[id];
    if (!item) item = std::make_unique<CWnd>();
    item->Attach(widget);
    return item.get();
}

// Hands out the list of added items, not a live menu; OpenSystemMenuAt reads it afresh at each
// opening. The argument is ignored.
CMenu* CDialog::GetSystemMenu(BOOL) {
    return &systemMenu_;
}

void CDialog::SetIcon(HICON icon, BOOL) {
    if (!dialog_) return;
    QIcon shown = AfxIcon(static_cast<UINT>(reinterpret_cast<std::uintptr_t>(icon)));
    if (!shown.isNull()) dialog_->setWindowIcon(shown);
}

// The handle is the icon's id cast to a pointer, which SetIcon casts back; it must not be
// dereferenced. An unknown id gives null.
HICON AfxLoadIcon(UINT id) {
    return AfxFindIcon(id) ? reinterpret_cast<HICON>(static_cast<std::uintptr_t>(id)) : nullptr;
}

// The call is queued on the application object, which outlives the dialog, so the token must be
// checked before this is touched.
void CDialog::PostMessage(UINT message, WPARAM wParam, LPARAM lParam) {
    std::weak_ptr<bool> alive = token_;
    QMetaObject::invokeMethod(
        qApp,
        [this, alive, message, wParam, lParam] {
            if (auto token = alive.lock(); token && *token) Dispatch(message, 0, 0, wParam, lParam);
        },
        Qt::QueuedConnection);
}

void CDialog::SendNotify(int id, UINT code) {
    Dispatch(WM_COMMAND, code, id, 0, 0);
}

void CDialog::Dispatch(UINT message, UINT code, int id, WPARAM wParam, LPARAM lParam) {
    if (inExchange_) return;
    for (const MessageMapEntry& entry : GetMessageMap()) {
        // Code and id count only for WM_COMMAND; other messages match by number alone. The first
        // matching entry ends the search, so a handler for IDOK replaces the call to OnOK below.
        bool match = entry.message == message &&
                     (message != WM_COMMAND || (entry.code == code && entry.id == id));
        if (match) {
            entry.handler(this, wParam, lParam);
            return;
        }
    }
    // Without an entry, only button clicks have a default: OK and Cancel go to their virtual
    // methods, other ids to the application.
    if (message != WM_COMMAND || code != BN_CLICKED) return;
    if (id == IDOK)
        OnOK();
    else if (id == IDCANCEL)
        OnCancel();
    else if (CWinApp* app = AfxGetApp())
        app->OnCmdMsg(static_cast<UINT>(id));
}

void CDialog::OpenSystemMenu() {
    if (!dialog_) return;
    const QPoint corner = dialog_->frameGeometry().topLeft();
    OpenSystemMenuAt(corner.x(), corner.y());
}

void CDialog::OpenSystemMenuAt(int screenX, int screenY) {
    if (!dialog_) return;
    QMenu menu(dialog_);
    menu.setObjectName("systemMenu");
    if (lcUi().isInfoEnabled())
        QObject::connect(&menu, &QMenu::aboutToShow, &menu, [this, &menu] {
            // Queued, so that the line comes once the menu is up and holds the keyboard;
            // where it stands is told from the window's top left.
            QMetaObject::invokeMethod(
                &menu,
                [this, &menu] {
                    // With the window at 100,50 and the menu at 110,80 the line says at=10,30,
                    // wherever the window stands on the screen.
                    const QPoint offset = menu.pos() - dialog_->frameGeometry().topLeft();
                    qCInfo(lcUi).noquote()
                        << "menu opened window=" + UiLogWindow(&menu) +
                               QString(" at=%1,%2").arg(offset.x()).arg(offset.y());
                },
                Qt::QueuedConnection);
        });
    QObject::connect(menu.addAction("Minimize"), &QAction::triggered,
                     [this] { OnSysCommand(SC_MINIMIZE, 0); });
    QObject::connect(menu.addAction("Close"), &QAction::triggered,
                     [this] { OnSysCommand(SC_CLOSE, 0); });
    for (const CMenu::Item& item : systemMenu_.Items()) {
        if (item.flags & MF_SEPARATOR) {
            menu.addSeparator();
            continue;
        }
        // Copied by value for the handler below, which runs later, when the item is chosen.
        UINT id = item.id;
        QAction* action = menu.addAction(QString::fromLocal8Bit(item.text.c_str()));
        QObject::connect(action, &QAction::triggered, [this, id] { OnSysCommand(id, 0); });
    }
    // Blocks until the menu closes, which keeps the local menu alive for the handlers that refer
    // to it.
    menu.exec(QPoint(screenX, screenY));
}

// A null text, as a separator may have, is stored as an empty one.
BOOL CMenu::AppendMenu(UINT flags, UINT id, LPCSTR text) {
    items_.push_back({flags, id, text ? text : ""});
    return TRUE;
}

// Attaches this object to the widget the dialog's own wrapper holds, so both then stand for one
// control. If the parent is not a CDialog or has no such item, this object is left attached to
// nothing and the result is FALSE.
BOOL CWnd::SubclassDlgItem(UINT id, CWnd* parent) {
    auto* dialog = dynamic_cast<CDialog*>(parent);
    CWnd* item = dialog ? dialog->GetDlgItem(static_cast<int>(id)) : nullptr;
    Attach(item ? item->Widget() : nullptr);
    return item != nullptr;
}
