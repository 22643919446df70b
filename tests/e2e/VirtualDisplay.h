#pragma once

#include <memory>
#include <string>

class ChildProcess;

// An X server of the test's own (Xvfb) that picks a free display number; or the
// display that ZEP_SESSION_DISPLAY names, of a session the test runs in.
class VirtualDisplay {
public:
    VirtualDisplay();
    ~VirtualDisplay();
    VirtualDisplay(const VirtualDisplay&) = delete;
    VirtualDisplay& operator=(const VirtualDisplay&) = delete;

    bool Ready() const { return !name_.empty(); }
    // ":N", for DISPLAY.
    const std::string& Name() const { return name_; }

private:
    std::unique_ptr<ChildProcess> server_;
    std::string name_;
};
