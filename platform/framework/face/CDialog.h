#pragma once

#include <functional>
#include <map>
#include <memory>

#include "framework/face/CDataExchange.h"
#include "framework/face/CMenu.h"
#include "framework/face/CWnd.h"
#include "framework/face/MessageMap.h"

struct HICON__;
using HICON = HICON__*;
class DialogOwner;
class DialogWidget;

// A modal dialog built from a dialog template of the resources.
class CDialog : public CWnd {
public:
    explicit CDialog(UINT templateId, CWnd* parent = nullptr);
    ~CDialog() override;

    // Runs the dialog modally; returns the result given to EndDialog, or -1 when
    // the template is missing.
    virtual int DoModal();
    // Builds the window and runs OnInitDialog without entering the modal loop; for
    // callers that drive the dialog themselves.
    BOOL Create();
    void EndDialog(int result);
    BOOL UpdateData(BOOL saveAndValidate = TRUE);

    virtual BOOL OnInitDialog();
    virtual void OnOK();
    virtual void OnCancel();
    virtual void OnSysCommand(UINT id, LPARAM param);
    virtual void OnDestroy() {}

    CWnd* GetDlgItem(int id);
    CMenu* GetSystemMenu(BOOL revert);
    void SetIcon(HICON icon, BOOL big);
    // Queues a message to this dialog; it runs after the current one is handled.
    void PostMessage(UINT message, WPARAM wParam = 0, LPARAM lParam = 0);
    // Runs the dialog's handling of a control notification, as a control would.
    void SendNotify(int id, UINT code);
    // The window menu, at the window's top left as window managers open it from the
    // keyboard, or at a point of the screen where the person clicked.
    void OpenSystemMenu();
    void OpenSystemMenuAt(int screenX, int screenY);
    bool IsModalEnded() const { return ended_; }
    int ModalResult() const { return result_; }
    UINT TemplateId() const { return templateId_; }

    // Test seam: called for every dialog once its modal loop runs.
    using OpenHook = std::function<void(CDialog&)>;
    static void SetOpenHook(OpenHook hook);
    static void RunOpenHook(CDialog& dialog);

protected:
    virtual void DoDataExchange(CDataExchange*) {}
    virtual const MessageMap& GetMessageMap() const;

private:
    friend void DDX_Control(CDataExchange*, int, CWnd&);
    void Dispatch(UINT message, UINT code, int id, WPARAM wParam, LPARAM lParam);
    void Destroy();
    QWidget* OwnerWidget() const;

    UINT templateId_;
    CWnd* parent_;
    DialogWidget* dialog_ = nullptr;
    // What the window passes on to this dialog; it outlives the window.
    std::unique_ptr<DialogOwner> windowEvents_;
    std::map<int, std::unique_ptr<CWnd>> items_;
    CMenu systemMenu_;
    bool inExchange_ = false;
    bool ended_ = false;
    int result_ = IDCANCEL;
    std::shared_ptr<bool> token_ = std::make_shared<bool>(true);
};

// The framework's icons: HICON handles for the resources' icons.
HICON AfxLoadIcon(UINT id);
