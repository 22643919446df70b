#pragma once

#include <deque>
#include <string>
#include <vector>

#include "framework/face/CWinApp.h"

// While one exists, every message box is recorded and answered from its script
// instead of being shown.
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

private:
    int Present(const char* text, const char* caption, UINT type, bool owned);

    std::deque<int> answers_;
    std::vector<Call> calls_;
    int unexpected_ = 0;
    MessageBoxHook previous_;
};
