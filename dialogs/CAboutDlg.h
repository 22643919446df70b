#pragma once

#include "framework/face/CDialog.h"

// The About box; its OK closes it.
class CAboutDlg : public CDialog {
public:
    CAboutDlg();
};
