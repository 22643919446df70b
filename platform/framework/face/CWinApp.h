#pragma once

#include <functional>
#include <memory>

#include "framework/face/WinUser.h"

class CWnd;

// The application object. One exists at a time; AfxGetApp() returns it.
class CWinApp {
public:
    explicit CWinApp(const char* appName = nullptr);
    virtual ~CWinApp();
    CWinApp(const CWinApp&) = delete;
    CWinApp& operator=(const CWinApp&) = delete;

    virtual BOOL InitInstance() { return FALSE; }
    // Called each time the program is about to wait for the person, with nothing left
    // to do; count is how often in a row. Returns whether it wants to be called again.
    virtual BOOL OnIdle(LONG count);
    virtual int DoMessageBox(LPCSTR prompt, UINT type, UINT helpId);
    // Commands that no dialog handled; ID_HELP opens the help.
    virtual BOOL OnCmdMsg(UINT id);
    // The help, at the section of the dialog the person is in (see HelpSection).
    void OnHelp();
    // The help at the section of the dialog made from that template.
    void ShowHelp(UINT templateId);
    void CloseHelp();
    BOOL Enable3dControls() { return TRUE; }

    // Counted: each BeginWaitCursor is matched by one EndWaitCursor.
    void BeginWaitCursor();
    void EndWaitCursor();
    int WaitCursorDepth() const { return waitDepth_; }

    CWnd* m_pMainWnd = nullptr;

private:
    int waitDepth_ = 0;
    LONG idleCount_ = 0;
    struct Help;
    std::unique_ptr<Help> help_;
};

CWinApp* AfxGetApp();

// Shows a message box: by the application's DoMessageBox when there is an
// application object, else directly. The ID form loads the string table text.
int AfxMessageBox(LPCSTR text, UINT type = MB_OK, UINT helpId = 0);
int AfxMessageBox(UINT stringId, UINT type = MB_OK, UINT helpId = static_cast<UINT>(-1));

// The platform's message box: owner may be null. Text and caption are shown as
// plain text, whatever they contain.
int MessageBoxA(HWND owner, LPCSTR text, LPCSTR caption, UINT type);

// Test seam: while set, message boxes go to the hook instead of the screen. Set
// only by code; returns the hook it replaces.
using MessageBoxHook = std::function<int(LPCSTR text, LPCSTR caption, UINT type, bool owned)>;
MessageBoxHook AfxSetMessageBoxHook(MessageBoxHook hook);
