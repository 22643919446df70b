// The program as a whole: from its start to its main window filled, both fills and
// the consistency check done, beside a sqlite3 command-line scan of the same hive;
// and the program's peak resident size beside the size of what it read.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include "BenchData.h"

extern char** environ;

namespace {

using Clock = std::chrono::steady_clock;

std::vector<char*> Pointers(std::vector<std::string>& strings) {
    std::vector<char*> pointers;
    for (std::string& s : strings) pointers.push_back(s.data());
    pointers.push_back(nullptr);
    return pointers;
}

// Starts a program with its standard error on a pipe; the pipe's read end.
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
    close(pipeFds[1]);
    errorOut = pipeFds[0];
    return pid;
}

long long PeakResidentKb(pid_t pid) {
    std::ifstream status("/proc/" + std::to_string(pid) + "/status");
    std::string line;
    while (std::getline(status, line))
        if (line.rfind("VmHWM:", 0) == 0) return std::stoll(line.substr(6));
    return 0;
}

long long FileSize(const std::string& path) {
    struct stat st {};
    return stat(path.c_str(), &st) == 0 ? st.st_size : 0;
}

// Runs zepadmin until the main window waits for the person, then ends it.
double StartToFilledList(const BenchData& data, long long& peakKb) {
    std::vector<std::string> env = {
        "ZEPADMIN_HIVE=" + data.hivePath,    "VRNKSEC_ROOT=" + data.rootDir,
        "QT_QPA_PLATFORM=offscreen",         "QT_LOGGING_RULES=zepadmin.ui.info=true",
        "QT_FORCE_STDERR_LOGGING=1",         "XDG_RUNTIME_DIR=/tmp",
        "PATH=/usr/sbin:/usr/bin:/sbin:/bin"};
    int log = -1;
    const auto start = Clock::now();
    pid_t pid = Spawn({ZEPADMIN_PATH}, env, log, true);
    if (pid < 0) return -1;
    FILE* in = fdopen(log, "r");
    char line[1024];
    bool opened = false, ready = false;
    while (!ready && fgets(line, sizeof(line), in)) {
        std::string text(line);
        if (text.find("dialog opened 102") != std::string::npos) opened = true;
        // The window's own check posts itself; the second wait is after it.
        else if (opened && text.find("waiting") != std::string::npos)
            ready = true;
    }
    const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
    peakKb = PeakResidentKb(pid);
    kill(pid, SIGKILL);
    waitpid(pid, nullptr, 0);
    fclose(in);
    return ready ? seconds : -1;
}

double SqliteScan(const BenchData& data) {
    const std::string query =
        "SELECT k.name, v.data FROM keys k LEFT JOIN vals v ON v.key = k.id AND "
        "v.fold = 'FULLNAME' WHERE k.parent = " +
        std::to_string(data.usersKeyId) + " ORDER BY k.fold;";
    int log = -1;
    const auto start = Clock::now();
    pid_t pid =
        Spawn({"sqlite3", "-readonly", data.hivePath, query}, {"PATH=/usr/bin:/bin"}, log, true);
    int status = 0;
    waitpid(pid, &status, 0);
    close(log);
    return WIFEXITED(status) && WEXITSTATUS(status) == 0
               ? std::chrono::duration<double>(Clock::now() - start).count()
               : -1;
}

void ProgramStartToFilledList(benchmark::State& state) {
    const BenchData& data = BenchData::Get(static_cast<int>(state.range(0)));
    long long peakKb = 0;
    for (auto _ : state) {
        double seconds = StartToFilledList(data, peakKb);
        if (seconds < 0) {
            state.SkipWithError("the program did not reach its filled main window");
            return;
        }
        state.SetIterationTime(seconds);
    }
    const double read = static_cast<double>(
        FileSize(data.hivePath) + FileSize(data.hivePath + "-wal") +
        FileSize(data.rootDir + "/etc/passwd") + FileSize(data.rootDir + "/etc/group"));
    state.counters["peak_MB"] = static_cast<double>(peakKb) / 1024;
    state.counters["data_MB"] = read / (1024 * 1024);
    state.counters["peak_per_data"] = static_cast<double>(peakKb) * 1024 / read;
}

void ProgramLimitSqliteScan(benchmark::State& state) {
    const BenchData& data = BenchData::Get(static_cast<int>(state.range(0)));
    for (auto _ : state) {
        double seconds = SqliteScan(data);
        if (seconds < 0) {
            state.SkipWithError("sqlite3 failed");
            return;
        }
        state.SetIterationTime(seconds);
    }
}

}  // namespace

BENCHMARK(ProgramStartToFilledList)
    ->Arg(1000)
    ->Arg(10000)
    ->Arg(100000)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);
BENCHMARK(ProgramLimitSqliteScan)
    ->Arg(1000)
    ->Arg(10000)
    ->Arg(100000)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);
