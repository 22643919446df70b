/*
 * Starts the program with its log going into a pipe, which a reader thread splits into lines for
 * the test thread to wait on. The mutex guards the lines, the cursor and the end flag; the
 * condition variable wakes a waiter on new lines and at the end. The cursor only moves forward, so
 * waits must follow the order of the log.
 */
#include "RunningProgram.h"

#include <fcntl.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>

#include "ChildProcess.h"

RunningProgram::RunningProgram(const std::string& display,
                               const std::vector<std::string>& environment,
                               const std::vector<std::string>& command) {
    int log[2];
    if (pipe2(log, O_CLOEXEC) != 0) return;
    std::vector<std::string> env = environment;
    env.insert(env.end(), {"DISPLAY=" + display, "QT_QPA_PLATFORM=xcb",
                           "QT_LOGGING_RULES=zepadmin.ui.info=true;zepadmin.ui.lists.info=true",
                           "QT_FORCE_STDERR_LOGGING=1"});
    // A sanitized build reports under the suite's own settings.
    for (const char* setting : {"ASAN_OPTIONS", "UBSAN_OPTIONS", "LSAN_OPTIONS"})
        if (const char* value = std::getenv(setting))
            env.push_back(std::string(setting) + "=" + value);
    process_ = std::make_unique<ChildProcess>(command, env, -1, log[1]);
    // The child holds its own copy of the write end. Were this one left open, read would never
    // report the end and the destructor's join would hang.
    close(log[1]);
    reader_ = std::thread([this, fd = log[0]] { ReadLog(fd); });
}

RunningProgram::~RunningProgram() {
    // Kill comes first: the reader stops only when the pipe closes.
    if (process_) process_->Kill();
    if (reader_.joinable()) reader_.join();
}

void RunningProgram::ReadLog(int fd) {
    std::string partial;
    char buffer[4096];
    ssize_t n;
    while ((n = read(fd, buffer, sizeof(buffer))) > 0) {
        partial.append(buffer, static_cast<size_t>(n));
        std::lock_guard<std::mutex> lock(mutex_);
        // Only whole lines are handed on; the rest waits in partial for the next read.
        for (size_t end; (end = partial.find('\n')) != std::string::npos;) {
            lines_.push_back(partial.substr(0, end));
            partial.erase(0, end + 1);
        }
        arrived_.notify_all();
    }
    close(fd);
    std::lock_guard<std::mutex> lock(mutex_);
    ended_ = true;
    arrived_.notify_all();
}

std::string RunningProgram::WaitForLine(const std::string& text, int timeoutMs) {
    std::unique_lock<std::mutex> lock(mutex_);
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    for (;;) {
        for (; cursor_ < lines_.size(); ++cursor_) {
            if (lines_[cursor_].find(text) == std::string::npos) continue;
            // Steps past the match, so the same wait repeated finds the next such line, not this
            // one again.
            return lines_[cursor_++];
        }
        if (ended_ || arrived_.wait_until(lock, deadline) == std::cv_status::timeout) return {};
    }
}

std::string RunningProgram::Log() const {
    std::lock_guard<std::mutex> lock(mutex_);
    std::string all;
    for (const std::string& line : lines_) all += line + "\n";
    return all;
}

int RunningProgram::WaitForExit(int timeoutMs) {
    return process_ ? process_->Wait(timeoutMs) : -1;
}
