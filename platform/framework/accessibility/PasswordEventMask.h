#pragma once

class QAccessibleEvent;

// Keeps a password out of what the toolkit tells assistive technology as it changes: the
// text a password field's events carry, inserted, removed or as its new value, is passed
// on as bullets of the same length, so that a screen reader that echoes typing hears
// how much was typed and nothing of what.
class PasswordEventMask {
public:
    // Puts the mask before whatever receives the toolkit's accessibility events now;
    // again, it changes nothing.
    static void Install();
    // One event, passed on masked where it belongs to a password field.
    static void Pass(QAccessibleEvent* event);
};
