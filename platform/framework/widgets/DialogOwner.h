#pragma once

#include "registry/WinTypes.h"

// The dialog behind a DialogWidget, as the window reaches it: what the person does in the
// window goes there, as the platform's window sends it to its dialog. The window knows
// its dialog by no more than this, so that the dialog builds the window and the window
// needs nothing of the dialog's code.
class DialogOwner {
public:
    virtual ~DialogOwner() = default;

    // A control's notification: BN_CLICKED, LBN_SELCHANGE, EN_CHANGE and the like.
    virtual void Notify(int id, UINT code) = 0;
    // Escape.
    virtual void Cancel() = 0;
    // The window's close box.
    virtual void Close() = 0;
    // The window menu, from the keyboard at the window's corner, else where the person
    // clicked on the screen.
    virtual void OpenSystemMenu() = 0;
    virtual void OpenSystemMenuAt(int screenX, int screenY) = 0;
    // F1: the help at the dialog's section.
    virtual void ShowHelp() = 0;
    // The window is up, and what the dialog posted itself while opening has run.
    virtual void Opened() = 0;
};
