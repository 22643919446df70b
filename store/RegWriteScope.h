#pragma once

#include "registry/WinReg.h"

// Writes made while one lives are committed together when it goes: a reader, or a
// crash, never sees part of them.
class RegWriteScope {
public:
    RegWriteScope() : begun_(RegBeginWriteScope() == ERROR_SUCCESS) {}
    ~RegWriteScope() {
        if (begun_) RegEndWriteScope();
    }
    RegWriteScope(const RegWriteScope&) = delete;
    RegWriteScope& operator=(const RegWriteScope&) = delete;

private:
    bool begun_;
};
