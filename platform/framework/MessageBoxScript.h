#pragma once

#include <deque>
#include <string>
#include <vector>

#include "registry/WinTypes.h"

// Test seam: while one exists, every message box is recorded and answered from
// its script instead of being shown.
class MessageBoxScript {
public:
    struct Call {
        std::string text;
        std::string caption;
        UINT type;
        bool owned;  // had an owner window
    };

    MessageBoxScript();
    ~MessageBoxScript();
    MessageBoxScript(const MessageBoxScript&) = delete;
    MessageBoxScript& operator=(const MessageBoxScript&) = delete;

    // Queues the answer for the next box.
    MessageBoxScript& Answer(int result);
    const std::vector<Call>& Calls() const { return calls_; }
    // Boxes that came with no scripted answer left.
    int Unexpected() const { return unexpected_; }
    size_t Unanswered() const { return answers_.size(); }

    static MessageBoxScript* Active();
    int Present(const char* text, const char* caption, UINT type, bool owned);

private:
    std::deque<int> answers_;
    std::vector<Call> calls_;
    int unexpected_ = 0;
    MessageBoxScript* previous_;
};
