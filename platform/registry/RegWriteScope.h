#pragma once

#include "registry/WinReg.h"

// Writes made while one lives are committed together by End, or taken back together
// by Cancel or when it goes without End: a reader, or a crash, never sees part of them.
class RegWriteScope {
public:
    RegWriteScope() : begun_(RegBeginWriteScope()) {}
    ~RegWriteScope() {
        if (open_) RegAbandonWriteScope();
    }
    RegWriteScope(const RegWriteScope&) = delete;
    RegWriteScope& operator=(const RegWriteScope&) = delete;

    // ERROR_SUCCESS when what is written in it will be committed together.
    LONG Begun() const { return begun_; }
    // Ends it; the commit's result (the outermost scope's alone commits).
    LONG End() {
        open_ = false;
        const LONG ended = RegEndWriteScope();
        return begun_ != ERROR_SUCCESS ? begun_ : ended;
    }
    // Ends it, none of its writes having happened. Inside another scope it cannot
    // speak for that scope's writes: it stays open, and the result says so; when it
    // goes, the scope around it takes everything back.
    LONG Cancel() {
        const LONG cancelled = RegCancelWriteScope();
        if (cancelled == ERROR_SUCCESS) open_ = false;
        return cancelled;
    }

private:
    LONG begun_;
    // A scope whose beginning failed still counts as begun and must be ended: until
    // then it refuses the writes made in it.
    bool open_ = true;
};
