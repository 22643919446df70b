#pragma once

#include <condition_variable>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

class ChildProcess;

// The built zepadmin on a display, with what it logs of what it shows: one line
// per message box, answer, dialog, menu and help window.
class RunningProgram {
public:
    // command: zepadmin and its arguments, or a launcher such as setpriv before them.
    RunningProgram(const std::string& display, const std::vector<std::string>& environment,
                   const std::vector<std::string>& command);
    ~RunningProgram();
    RunningProgram(const RunningProgram&) = delete;
    RunningProgram& operator=(const RunningProgram&) = delete;

    // The next log line, from where the last wait stopped, that contains text;
    // empty when none comes in time.
    std::string WaitForLine(const std::string& text, int timeoutMs = 8000);
    // Every line so far, for failure messages.
    std::string Log() const;
    // The exit status; -1 when it does not end in time.
    int WaitForExit(int timeoutMs = 8000);

private:
    void ReadLog(int fd);

    std::unique_ptr<ChildProcess> process_;
    std::thread reader_;
    mutable std::mutex mutex_;
    std::condition_variable arrived_;
    std::vector<std::string> lines_;
    size_t cursor_ = 0;
    bool ended_ = false;
};
