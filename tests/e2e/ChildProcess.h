#pragma once

#include <sys/types.h>

#include <string>
#include <vector>

// A program started from an argument vector with an environment of the test's
// choosing, never through a shell; killed when the object goes, if still running.
class ChildProcess {
public:
    // stdoutFd / stderrFd: where the child's output goes (-1: /dev/null).
    ChildProcess(const std::vector<std::string>& argv, const std::vector<std::string>& environment,
                 int stdoutFd = -1, int stderrFd = -1, int extraFd = -1);
    ~ChildProcess();
    ChildProcess(const ChildProcess&) = delete;
    ChildProcess& operator=(const ChildProcess&) = delete;

    bool Started() const { return pid_ > 0; }
    // The exit status, or -1 when it ended by a signal or did not end in time.
    int Wait(int timeoutMs);
    void Kill();

private:
    pid_t pid_ = -1;
    bool reaped_ = false;
};

// Runs a program to its end and returns its exit status and standard output.
int RunToEnd(const std::vector<std::string>& argv, const std::vector<std::string>& environment,
             std::string* output = nullptr, int timeoutMs = 10000);
