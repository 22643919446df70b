/*
 * Starts a program with a pipe as its standard input, feeds it the given text and waits for its
 * exit status. Run prepares the argument arrays, SpawnMasked picks a plain spawn or a fork with
 * mounts of its own, and the parent then writes, closes the pipe and reaps the child, in that
 * order. The child's output goes to /dev/null, so it cannot stall on output nobody reads while the
 * parent is still writing.
 */
#include "vrnksec/CommandRunner.h"

#include <fcntl.h>
#include <sched.h>
#include <signal.h>
#include <spawn.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>

namespace vrnksec {
namespace {

CommandRunner::Observer g_observer;

const std::vector<std::string> kEnvironment = {"PATH=/usr/sbin:/usr/bin:/sbin:/bin", "LC_ALL=C"};

// The result borrows the strings' own buffers, so the vector passed in must outlive it unchanged.
// The closing null marks the end of the array for exec.
std::vector<char*> Pointers(const std::vector<std::string>& strings) {
    std::vector<char*> pointers;
    for (const std::string& s : strings) pointers.push_back(const_cast<char*>(s.c_str()));
    pointers.push_back(nullptr);
    return pointers;
}

// A pipe may take less than it was offered, so the loop goes on from done; a write interrupted by
// a signal is tried again.
bool WriteAll(int fd, const std::string& data) {
    size_t done = 0;
    while (done < data.size()) {
        ssize_t n = write(fd, data.data() + done, data.size() - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        done += static_cast<size_t>(n);
    }
    return true;
}

}  // namespace

std::string ToolPath(const std::string& name) {
    for (const char* dir : {"/usr/sbin/", "/sbin/", "/usr/bin/"}) {
        std::string path = dir + name;
        if (access(path.c_str(), X_OK) == 0) return path;
    }
    return "/usr/sbin/" + name;
}

void CommandRunner::SetObserver(Observer observer) {
    g_observer = std::move(observer);
}

namespace {

pid_t Spawn(const std::vector<char*>& args, const std::vector<char*>& env, int input) {
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, input, STDIN_FILENO);
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
    pid_t pid = -1;
    const int spawned = posix_spawn(&pid, args[0], &actions, nullptr, args.data(), env.data());
    posix_spawn_file_actions_destroy(&actions);
    return spawned == 0 ? pid : -1;
}

// As Spawn, in a mount namespace of its own where each masked program is /bin/true.
// Where no namespace can be made, the program runs as it would without one. Between
// fork and exec only system calls: the process may have other threads.
pid_t SpawnMasked(const std::vector<char*>& args, const std::vector<char*>& env, int input,
                  const std::vector<std::string>& masked) {
    // Filled before the fork because growing a vector allocates, and another thread may hold the
    // allocator's lock at that moment. Absent paths are left out: a bind mount needs an existing
    // target.
    std::vector<const char*> present;
    for (const std::string& path : masked)
        if (access(path.c_str(), F_OK) == 0) present.push_back(path.c_str());
    if (present.empty()) return Spawn(args, env, input);
    const int devNull = open("/dev/null", O_WRONLY | O_CLOEXEC);
    if (devNull < 0) return -1;
    const pid_t pid = fork();
    if (pid == 0) {
        dup2(input, STDIN_FILENO);
        dup2(devNull, STDOUT_FILENO);
        dup2(devNull, STDERR_FILENO);
        // Private first: a bind in a copy of shared mounts would reach the machine's.
        if (unshare(CLONE_NEWNS) == 0 &&
            mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) == 0)
            for (const char* path : present) mount("/bin/true", path, nullptr, MS_BIND, nullptr);
        execve(args[0], args.data(), env.data());
        // _exit skips the exit handlers and stdio buffers copied from the parent.
        _exit(127);
    }
    close(devNull);
    return pid;
}

}  // namespace

int CommandRunner::Run(const std::vector<std::string>& argv, const std::string& input,
                       const std::vector<std::string>& masked) {
    if (argv.empty()) return -1;
    if (g_observer) g_observer(argv, kEnvironment);
    int in[2];
    if (pipe2(in, O_CLOEXEC) != 0) return -1;
    std::vector<char*> args = Pointers(argv);
    std::vector<char*> env = Pointers(kEnvironment);
    const pid_t pid = SpawnMasked(args, env, in[0], masked);
    // With this copy left open, writing after the child's exit could fill the pipe and block
    // instead of failing with EPIPE.
    close(in[0]);
    if (pid < 0) {
        close(in[1]);
        return -1;
    }
    // A tool that exits early must not kill us with SIGPIPE.
    struct sigaction ignore {
    }, previous{};
    ignore.sa_handler = SIG_IGN;
    sigaction(SIGPIPE, &ignore, &previous);
    WriteAll(in[1], input);
    sigaction(SIGPIPE, &previous, nullptr);
    // Gives the child its end of input; a tool that reads to the end would never exit if waitpid
    // came first.
    close(in[1]);
    int status = 0;
    while (waitpid(pid, &status, 0) < 0)
        if (errno != EINTR) return -1;
    // A child killed by a signal has no exit status and gives -1.
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

}  // namespace vrnksec
