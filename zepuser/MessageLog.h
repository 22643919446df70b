#pragma once

#include <string>
#include <vector>

#include "framework/face/CWinApp.h"

// While one lives, every message the program's own code would show in a box is
// kept instead, for the command to print; a question is answered with its
// cautious choice (No, Cancel), as nobody is there to answer it.
class MessageLog {
public:
    MessageLog();
    ~MessageLog();
    MessageLog(const MessageLog&) = delete;
    MessageLog& operator=(const MessageLog&) = delete;

    // The messages kept since the last call, oldest first.
    std::vector<std::string> Take();

private:
    std::vector<std::string> messages_;
    MessageBoxHook previous_;
};
