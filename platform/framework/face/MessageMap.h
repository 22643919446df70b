#pragma once

#include <cstdint>
#include <functional>
#include <vector>

#include "registry/WinTypes.h"

class CDialog;
using WPARAM = std::uintptr_t;
using LPARAM = std::intptr_t;
using LRESULT = std::intptr_t;

constexpr UINT WM_COMMAND = 0x0111;

// One row of a dialog's message map: a control notification or a private message,
// and the handler it runs.
struct MessageMapEntry {
    UINT message;  // WM_COMMAND for notifications, else the message number
    UINT code;     // notification code
    int id;        // control ID
    std::function<LRESULT(CDialog*, WPARAM, LPARAM)> handler;
};

using MessageMap = std::vector<MessageMapEntry>;

template <class D>
MessageMapEntry OnNotify(UINT code, int id, void (D::*handler)()) {
    return {WM_COMMAND, code, id, [handler](CDialog* dialog, WPARAM, LPARAM) -> LRESULT {
                (static_cast<D*>(dialog)->*handler)();
                return 0;
            }};
}

template <class D>
MessageMapEntry OnClicked(int id, void (D::*handler)()) {
    return OnNotify<D>(0 /* BN_CLICKED */, id, handler);
}

template <class D>
MessageMapEntry OnMessage(UINT message, LRESULT (D::*handler)(WPARAM, LPARAM)) {
    return {message, 0, 0, [handler](CDialog* dialog, WPARAM w, LPARAM l) -> LRESULT {
                return (static_cast<D*>(dialog)->*handler)(w, l);
            }};
}
