// zepreg's export and import of ZEP's key with 100,000 users, each beside the plain
// SQL way with the same data: sqlite3's .dump of the hive, and its restore into a new
// file. Processes of their own, timed from start to end, with their peak resident size.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "BenchData.h"
#include "ProgramRun.h"
#include "Scratch.h"

namespace {

const std::string kZepKey = "HKLM\\SOFTWARE\\Quillmar\\ZEP";
const std::vector<std::string> kPath = {"PATH=/usr/sbin:/usr/bin:/sbin:/bin"};

double ZepRegExport(const BenchData& data, const std::string& file, long long& peakKb) {
    std::vector<std::string> env = kPath;
    env.push_back("ZEPADMIN_HIVE=" + data.hivePath);
    env.push_back("VRNKSEC_ROOT=" + data.rootDir);
    return programrun::RunToExit({ZEPREG_PATH, "export", kZepKey, file}, env, peakKb);
}

double SqliteDump(const BenchData& data, const std::string& file, long long& peakKb) {
    return programrun::RunToExit(
        {"sqlite3", "-readonly", data.hivePath, ".output " + file, ".dump"}, kPath, peakKb);
}

struct Pair {
    double seconds = 0, limitSeconds = 0;
    long long peakKb = 0, limitPeakKb = 0;
    // Adds one run's times; the peaks are the highest of any run.
    void Add(const Pair& run) {
        seconds += run.seconds;
        limitSeconds += run.limitSeconds;
        peakKb = std::max(peakKb, run.peakKb);
        limitPeakKb = std::max(limitPeakKb, run.limitPeakKb);
    }
};

void Report(benchmark::State& state, const Pair& total, double fileMiB) {
    const double runs = static_cast<double>(state.iterations());
    state.counters["limit_ms"] = total.limitSeconds * 1000 / runs;
    state.counters["time_ratio"] = total.limitSeconds > 0 ? total.seconds / total.limitSeconds : 0;
    state.counters["peak_MiB"] = static_cast<double>(total.peakKb) / 1024;
    state.counters["limit_peak_MiB"] = static_cast<double>(total.limitPeakKb) / 1024;
    state.counters["file_MiB"] = fileMiB;
}

double MiB(const std::string& file) {
    std::error_code error;
    const auto size = std::filesystem::file_size(file, error);
    return error ? 0 : static_cast<double>(size) / (1 << 20);
}

// The export's bound is 64 MiB and its file: it need hold only the key it writes.
void ZepRegExportBesideDump(benchmark::State& state) {
    const BenchData& data = BenchData::Get(static_cast<int>(state.range(0)));
    Pair total;
    double fileMiB = 0;
    for (auto _ : state) {
        Scratch scratch;
        Pair run;
        run.seconds = ZepRegExport(data, scratch / "out.reg", run.peakKb);
        run.limitSeconds = SqliteDump(data, scratch / "dump.sql", run.limitPeakKb);
        if (!scratch.Made() || run.seconds < 0 || run.limitSeconds < 0) {
            state.SkipWithError(run.seconds < 0 ? "zepreg export failed" : "sqlite3 .dump failed");
            return;
        }
        fileMiB = MiB(scratch / "out.reg");
        total.Add(run);
        state.SetIterationTime(run.seconds);
    }
    Report(state, total, fileMiB);
    state.counters["bound_MiB"] = 64 + fileMiB;
}

// The import into a new hive beside the dump's restore into a new file.
void ZepRegImportBesideRestore(benchmark::State& state) {
    const BenchData& data = BenchData::Get(static_cast<int>(state.range(0)));
    Scratch files;
    long long ignored = 0;
    if (!files.Made() || ZepRegExport(data, files / "in.reg", ignored) < 0 ||
        SqliteDump(data, files / "dump.sql", ignored) < 0) {
        state.SkipWithError("the files to import could not be made");
        return;
    }
    Pair total;
    for (auto _ : state) {
        Scratch target;
        Pair run;
        std::vector<std::string> env = kPath;
        env.push_back("ZEPADMIN_HIVE=" + (target / "hklm.db"));
        // The accounts of the users imported, as on the machine they are imported to.
        env.push_back("VRNKSEC_ROOT=" + data.rootDir);
        run.seconds =
            programrun::RunToExit({ZEPREG_PATH, "import", files / "in.reg"}, env, run.peakKb);
        run.limitSeconds = programrun::RunToExit(
            {"sqlite3", target / "restored.db", ".read " + (files / "dump.sql")}, kPath,
            run.limitPeakKb);
        if (!target.Made() || run.seconds < 0 || run.limitSeconds < 0) {
            state.SkipWithError(run.seconds < 0 ? "zepreg import failed"
                                                : "sqlite3 restore failed");
            return;
        }
        total.Add(run);
        state.SetIterationTime(run.seconds);
    }
    Report(state, total, MiB(files / "in.reg"));
}

}  // namespace

BENCHMARK(ZepRegExportBesideDump)
    ->Arg(100000)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(3);
BENCHMARK(ZepRegImportBesideRestore)
    ->Arg(100000)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(3);
