/*
 * Gives the verbs their message texts as std::string, from string resources, with or without a
 * text formatted in, and from NoAnswerText.
 */
#include "framework/face/CString.h"
#include "res/resource.h"
#include "store/NoAnswer.h"
#include "zepuser/Verbs.h"

std::string NoAnswerMessage(const std::string& name) {
    return NoAnswerText(name.c_str()).str();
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
