/*
 * Keeps the living scripts as a chain, with g_active at the newest and previous_ leading back to
 * the one it displaced. Present records a box first, then takes the oldest queued answer.
 */
#include "framework/MessageBoxScript.h"

#include "framework/WinUser.h"

namespace {
MessageBoxScript* g_active = nullptr;
}

MessageBoxScript::MessageBoxScript() : previous_(g_active) {
    g_active = this;
}

// Scripts must end in reverse order of creation, as nested locals do, or g_active would point at a
// dead one.
MessageBoxScript::~MessageBoxScript() {
    g_active = previous_;
}

MessageBoxScript* MessageBoxScript::Active() {
    return g_active;
}

MessageBoxScript& MessageBoxScript::Answer(int result) {
    answers_.push_back(result);
    return *this;
}

int MessageBoxScript::Present(const char* text, const char* caption, UINT type, bool owned) {
    calls_.push_back({text ? text : "", caption ? caption : "", type, owned});
    if (answers_.empty()) {
        ++unexpected_;
        // The safe way out of any box: the one that refuses.
        return (type & MB_TYPEMASK) == MB_YESNO ? IDNO : IDCANCEL;
    }
    int answer = answers_.front();
    answers_.pop_front();
    return answer;
}
