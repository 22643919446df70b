/*
 * Takes over the message box hook for as long as an object lives and gives it back on destruction,
 * so nested scripts must end in reverse order.
 */
#include "MessageBoxScript.h"

MessageBoxScript::MessageBoxScript() {
    previous_ = AfxSetMessageBoxHook([this](LPCSTR text, LPCSTR caption, UINT type, bool owned) {
        return Present(text, caption, type, owned);
    });
}

MessageBoxScript::~MessageBoxScript() {
    AfxSetMessageBoxHook(std::move(previous_));
}

MessageBoxScript& MessageBoxScript::Answer(int result) {
    answers_.push_back(result);
    return *this;
}

int MessageBoxScript::Present(const char* text, const char* caption, UINT type, bool owned) {
    calls_.push_back({text ? text : "", caption ? caption : "", type, owned});
    if (answers_.empty()) {
        // Only counted, not failed: a test that allows no stray boxes has to check Unexpected().
        ++unexpected_;
        // The safe way out of any box: the one that refuses.
        return (type & MB_TYPEMASK) == MB_YESNO ? IDNO : IDCANCEL;
    }
    int answer = answers_.front();
    answers_.pop_front();
    return answer;
}
