#pragma once

#include <memory>

#include "framework/face/WinUser.h"

class QMessageBox;
class QWidget;

// The message box MessageBoxA shows, configured from its MB_ flags but not yet
// run; separate so that what the person will see can be checked without a modal loop.
std::unique_ptr<QMessageBox> AfxBuildMessageBox(HWND owner, LPCSTR text, LPCSTR caption, UINT type);

// Activates the window again after a modal window in front of it has closed.
void AfxReactivate(QWidget* window);
