#include "store/NoAnswer.h"

#include <cstring>

#include "framework/CWinApp.h"
#include "res/resource.h"
#include "seclib/VRNKSec.h"

bool ReportNoAnswer(LPCSTR about) {
    const std::int32_t error = GetLookupError();
    if (error == 0) return false;
    CString text;
    text.Format(IDS_NO_ANSWER, about, std::strerror(error));
    AfxMessageBox(text, MB_ICONHAND);
    return true;
}
