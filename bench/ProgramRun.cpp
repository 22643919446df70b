/*
 * Starts other programs with posix_spawnp, times them on a steady clock and samples their peak
 * memory from /proc. Spawn hands back a pid and the read end of a pipe carrying the child's
 * stderr; its caller reaps the one and closes the other. RunToExit polls until the child ends by
 * itself, while StartToWaiting follows the log line by line and then kills the child. Both give -1
 * for a run that failed.
 */
#include "ProgramRun.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <fstream>

namespace programrun {
namespace {

using Clock = std::chrono::steady_clock;

// The pointers lead into the caller's strings, so that vector must outlive the spawn unchanged;
// the null at the end is what terminates argv and envp.
std::vector<char*> Pointers(std::vector<std::string>& strings) {
    std::vector<char*> pointers;
    for (std::string& s : strings) pointers.push_back(s.data());
    pointers.push_back(nullptr);
    return pointers;
}

}  // namespace

// From "VmHWM:   5120 kB", substr(6) drops the label, and stoll skips the blanks and stops before
// the unit: 5120. A process that is gone or a zombie has no such line and gives 0.
long long PeakResidentKb(pid_t pid) {
    std::ifstream status("/proc/" + std::to_string(pid) + "/status");
    std::string line;
    while (std::getline(status, line))
        if (line.rfind("VmHWM:", 0) == 0) return std::stoll(line.substr(6));
    return 0;
}

pid_t Spawn(std::vector<std::string> argv, std::vector<std::string> env, int& errorOut,
            bool discardOutput) {
    int pipeFds[2];
    if (pipe(pipeFds) != 0) return -1;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, pipeFds[1], STDERR_FILENO);
    posix_spawn_file_actions_addclose(&actions, pipeFds[0]);
    if (discardOutput)
        posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
    pid_t pid = -1;
    std::vector<char*> args = Pointers(argv), vars = Pointers(env);
    if (posix_spawnp(&pid, args[0], &actions, nullptr, args.data(), vars.data()) != 0) pid = -1;
    posix_spawn_file_actions_destroy(&actions);
    // If the parent kept its write end, a reader would never see end of file after the child's
    // death.
    close(pipeFds[1]);
    errorOut = pipeFds[0];
    return pid;
}

double RunToExit(const std::vector<std::string>& argv, const std::vector<std::string>& env,
                 long long& peakKb) {
    int errors = -1;
    const auto start = Clock::now();
    pid_t pid = Spawn(argv, env, errors, true);
    if (pid < 0) return -1;
    // The rusage of a child also counts the memory of this process, which it shared
    // until its exec: read its own while it runs. Its few lines of messages fit the pipe.
    int status = 0;
    peakKb = 0;
    while (waitpid(pid, &status, WNOHANG) == 0) {
        // The maximum keeps earlier samples when a last one, taken just as the child exits, reads
        // 0.
        peakKb = std::max(peakKb, PeakResidentKb(pid));
        usleep(10 * 1000);
    }
    // Closed only after the child has ended, since writing to a pipe with no reader would raise
    // SIGPIPE in it.
    if (errors >= 0) close(errors);
    const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
    return WIFEXITED(status) && WEXITSTATUS(status) == 0 ? seconds : -1;
}

double StartToFilledList(const std::vector<std::string>& settings, long long& peakKb) {
    // The window's own check posts itself; the wait that counts is after it.
    return StartToWaiting(ZEPADMIN_PATH, "dialog opened 102", settings, peakKb);
}

double StartToWaiting(const std::string& program, const std::string& shown,
                      const std::vector<std::string>& settings, long long& peakKb) {
    std::vector<std::string> env = settings;
    env.insert(env.end(), {"QT_QPA_PLATFORM=offscreen", "QT_LOGGING_RULES=zepadmin.ui.info=true",
                           "QT_FORCE_STDERR_LOGGING=1", "XDG_RUNTIME_DIR=/tmp",
                           "PATH=/usr/sbin:/usr/bin:/sbin:/bin"});
    int log = -1;
    const auto start = Clock::now();
    pid_t pid = Spawn({program}, env, log, true);
    if (pid < 0) return -1;
    FILE* in = fdopen(log, "r");
    char line[1024];
    bool opened = false, ready = false;
    while (!ready && fgets(line, sizeof(line), in)) {
        std::string text(line);
        // A line holding both texts counts only as the first; "waiting" must follow on a later
        // line.
        if (text.find(shown) != std::string::npos)
            opened = true;
        else if (opened && text.find("waiting") != std::string::npos)
            ready = true;
    }
    const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
    // Read before the kill, which takes the memory figures away with the process.
    peakKb = PeakResidentKb(pid);
    kill(pid, SIGKILL);
    waitpid(pid, nullptr, 0);
    fclose(in);
    return ready ? seconds : -1;
}

}  // namespace programrun
