/*
 * Starts a child with posix_spawnp, polls for its end up to a deadline and kills it when it is no
 * longer wanted. pid_ and reaped_ carry the state: once the child has been collected, neither Wait
 * nor Kill touches its pid again, since the system may have given that number to another process.
 * RunToEnd builds on this with a pipe for the output.
 */
#include "ChildProcess.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>

namespace {

// The result points into the given strings, which must stay alive and unchanged until the spawn is
// done; the null at the end is how posix_spawnp finds the end of the list.
std::vector<char*> Pointers(const std::vector<std::string>& strings) {
    std::vector<char*> pointers;
    for (const std::string& s : strings) pointers.push_back(const_cast<char*>(s.c_str()));
    pointers.push_back(nullptr);
    return pointers;
}

long long NowMs() {
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return static_cast<long long>(now.tv_sec) * 1000 + now.tv_nsec / 1000000;
}

}  // namespace

ChildProcess::ChildProcess(const std::vector<std::string>& argv,
                           const std::vector<std::string>& environment, int stdoutFd, int stderrFd,
                           int extraFd) {
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
    if (stdoutFd >= 0)
        posix_spawn_file_actions_adddup2(&actions, stdoutFd, STDOUT_FILENO);
    else
        posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
    if (stderrFd >= 0)
        posix_spawn_file_actions_adddup2(&actions, stderrFd, STDERR_FILENO);
    else
        posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
    // The descriptor keeps its number in the child (Xvfb writes its display there).
    if (extraFd >= 0) posix_spawn_file_actions_adddup2(&actions, extraFd, extraFd);
    std::vector<char*> args = Pointers(argv);
    std::vector<char*> env = Pointers(environment);
    // A failed start leaves -1, on which Wait returns -1 at once and Kill does nothing.
    if (posix_spawnp(&pid_, argv[0].c_str(), &actions, nullptr, args.data(), env.data()) != 0)
        pid_ = -1;
    posix_spawn_file_actions_destroy(&actions);
}

ChildProcess::~ChildProcess() {
    Kill();
}

// The status can be had only once: a second call returns -1 even if the first returned 0.
int ChildProcess::Wait(int timeoutMs) {
    if (pid_ <= 0 || reaped_) return -1;
    const long long deadline = NowMs() + timeoutMs;
    for (;;) {
        int status = 0;
        pid_t done = waitpid(pid_, &status, WNOHANG);
        if (done == pid_) {
            reaped_ = true;
            return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
        }
        if (done < 0 && errno != EINTR) return -1;
        if (NowMs() > deadline) return -1;
        poll(nullptr, 0, 10);
    }
}

void ChildProcess::Kill() {
    if (pid_ <= 0 || reaped_) return;
    kill(pid_, SIGKILL);
    int status = 0;
    waitpid(pid_, &status, 0);
    reaped_ = true;
}

int RunToEnd(const std::vector<std::string>& argv, const std::vector<std::string>& environment,
             std::string* output, int timeoutMs) {
    int out[2];
    if (pipe2(out, O_CLOEXEC) != 0) return -1;
    ChildProcess child(argv, environment, out[1]);
    // The parent's copy of the write end has to go, or read would never see the end of the output.
    close(out[1]);
    std::string text;
    char buffer[4096];
    ssize_t n;
    while ((n = read(out[0], buffer, sizeof(buffer))) > 0) text.append(buffer, n);
    close(out[0]);
    if (output) *output = text;
    return child.Wait(timeoutMs);
}
