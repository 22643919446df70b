// The program as a whole: from its start to its main window filled, both fills and
// the consistency check done, beside the plainest Qt program that shows the same list
// and a sqlite3 command-line scan of the same hive; and the program's peak resident
// size beside the plain program's and the size of what it read.
#include <benchmark/benchmark.h>
#include <sys/stat.h>
#include <sys/wait.h>

#include <chrono>
#include <string>
#include <vector>

#include "BenchData.h"
#include "ProgramRun.h"

namespace {

using Clock = std::chrono::steady_clock;
using programrun::Spawn;

long long FileSize(const std::string& path) {
    struct stat st {};
    return stat(path.c_str(), &st) == 0 ? st.st_size : 0;
}

// Account mode takes full names from the accounts, registry-password mode from the records.
std::vector<std::string> Settings(const BenchData& data, bool registryMode) {
    return {"ZEPADMIN_HIVE=" + data.hivePath,
            "VRNKSEC_ROOT=" + (registryMode ? data.registryDir : data.rootDir),
            std::string("PLAIN_FULL_NAMES=") + (registryMode ? "record" : "account")};
}

double SqliteScan(const BenchData& data) {
    const std::string query =
        "SELECT k.name, v.data FROM keys k LEFT JOIN vals v ON v.key = k.id AND "
        "v.fold = CAST('FULLNAME' AS BLOB) WHERE k.parent = " +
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

// The program and the plainest Qt program that shows the same list, one after the
// other in each iteration, so that both meet the same machine; the time is the
// program's, and the counters name each ratio to the limit.
void ProgramStartToFilledList(benchmark::State& state) {
    const BenchData& data = BenchData::Get(static_cast<int>(state.range(0)));
    const std::vector<std::string> settings = Settings(data, state.range(1) != 0);
    long long peakKb = 0, plainPeakKb = 0;
    double seconds = 0, plainSeconds = 0;
    for (auto _ : state) {
        const double program = programrun::StartToFilledList(settings, peakKb);
        const double plain =
            programrun::StartToWaiting(PLAIN_LIST_PATH, "shown", settings, plainPeakKb);
        if (program < 0 || plain < 0) {
            state.SkipWithError(program < 0 ? "the program did not reach its filled main window"
                                            : "the plain list program did not show its list");
            return;
        }
        seconds += program;
        plainSeconds += plain;
        state.SetIterationTime(program);
    }
    const double read = static_cast<double>(
        FileSize(data.hivePath) + FileSize(data.hivePath + "-wal") +
        FileSize(data.rootDir + "/etc/passwd") + FileSize(data.rootDir + "/etc/group"));
    state.counters["plain_ms"] =
        benchmark::Counter(plainSeconds * 1000, benchmark::Counter::kAvgIterations);
    state.counters["time_ratio"] = plainSeconds > 0 ? seconds / plainSeconds : 0;
    state.counters["peak_MB"] = static_cast<double>(peakKb) / 1024;
    state.counters["plain_peak_MB"] = static_cast<double>(plainPeakKb) / 1024;
    state.counters["peak_ratio"] =
        plainPeakKb > 0 ? static_cast<double>(peakKb) / static_cast<double>(plainPeakKb) : 0;
    state.counters["data_MB"] = read / (1024 * 1024);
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

// Users, and 1 for registry-password mode.
BENCHMARK(ProgramStartToFilledList)
    ->ArgsProduct({{10000, 100000, 1000000}, {0, 1}})
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);
BENCHMARK(ProgramLimitSqliteScan)
    ->Arg(1000)
    ->Arg(10000)
    ->Arg(100000)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);
