// The program as a whole: from its start to its main window filled, both fills and
// the consistency check done, beside a sqlite3 command-line scan of the same hive;
// and the program's peak resident size beside the size of what it read.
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

double StartToFilledList(const BenchData& data, long long& peakKb) {
    return programrun::StartToFilledList(
        {"ZEPADMIN_HIVE=" + data.hivePath, "VRNKSEC_ROOT=" + data.rootDir}, peakKb);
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
