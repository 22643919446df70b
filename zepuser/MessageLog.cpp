/*
 * Hooks the message boxes for the object's lifetime, keeping each text and answering at once; the
 * destructor puts the earlier hook back, so nested logs must end in reverse order.
 */
#include "zepuser/MessageLog.h"

#include <utility>

namespace {

int CautiousAnswer(UINT type) {
    switch (type & MB_TYPEMASK) {
        case MB_YESNO:
            return IDNO;
        case MB_OKCANCEL:
            return IDCANCEL;
        default:
            return IDOK;
    }
}

}  // namespace

MessageLog::MessageLog() {
    previous_ = AfxSetMessageBoxHook([this](LPCSTR text, LPCSTR, UINT type, bool) {
        messages_.emplace_back(text ? text : "");
        return CautiousAnswer(type);
    });
}

MessageLog::~MessageLog() {
    AfxSetMessageBoxHook(std::move(previous_));
}

std::vector<std::string> MessageLog::Take() {
    // Leaves the list empty, so no message is handed out twice.
    return std::exchange(messages_, {});
}
