/*
 * Turns the error of the last account or group lookup into a message, so call it before another
 * lookup; an empty text means no error.
 */
#include "store/NoAnswer.h"

#include <cstring>

#include "framework/face/CWinApp.h"
#include "res/resource.h"
#include "seclib/VRNKSec.h"

CString NoAnswerText(LPCSTR about) {
    CString text;
    if (const std::int32_t error = GetLookupError())
        text.Format(IDS_NO_ANSWER, about, std::strerror(error));
    return text;
}

bool ReportNoAnswer(LPCSTR about) {
    const CString text = NoAnswerText(about);
    if (text.IsEmpty()) return false;
    AfxMessageBox(text, MB_ICONHAND);
    return true;
}
