/*
 * Owns at most one registry handle: Open and Create both go through Reset, which closes the held
 * one before the call stores another.
 */
#pragma once

#include "registry/WinReg.h"

namespace regfile {

// A registry handle closed when it goes.
class OpenKey {
public:
    OpenKey() = default;
    ~OpenKey() {
        if (handle_) RegCloseKey(handle_);
    }
    OpenKey(const OpenKey&) = delete;
    OpenKey& operator=(const OpenKey&) = delete;
    OpenKey(OpenKey&& other) noexcept : handle_(other.handle_) { other.handle_ = nullptr; }
    // The old handle passes to other and stays open until other closes it.
    OpenKey& operator=(OpenKey&& other) noexcept {
        std::swap(handle_, other.handle_);
        return *this;
    }

    // base must not be this object's own handle, because Reset closes that before the call runs.
    LONG Open(HKEY base, const char* path, REGSAM access) {
        return RegOpenKeyExA(base, path, 0, access, Reset());
    }
    LONG Create(HKEY base, const char* path) {
        return RegCreateKeyExA(base, path, 0, nullptr, REG_OPTION_NON_VOLATILE, KEY_ALL_ACCESS,
                               nullptr, Reset(), nullptr);
    }
    operator HKEY() const { return handle_; }

private:
    PHKEY Reset() {
        if (handle_) RegCloseKey(handle_);
        handle_ = nullptr;
        return &handle_;
    }
    HKEY handle_ = nullptr;
};

}  // namespace regfile
