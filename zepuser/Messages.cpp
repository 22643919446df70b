#include <cstring>

#include "framework/CString.h"
#include "res/resource.h"
#include "seclib/VRNKSec.h"
#include "zepuser/Verbs.h"

std::string NoAnswerMessage(const std::string& name) {
    const std::int32_t error = GetLookupError();
    if (error == 0) return "";
    CString text;
    text.Format(IDS_NO_ANSWER, name.c_str(), std::strerror(error));
    return text.str();
}

std::string Message(UINT id, const std::string& text) {
    CString formatted;
    formatted.Format(id, text.c_str());
    return formatted.str();
}

std::string LoadedMessage(UINT id) {
    CString text;
    text.LoadString(id);
    return text.str();
}
