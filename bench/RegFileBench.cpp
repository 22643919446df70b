// ZEP's database out to a regedit file and back in, beside the floor: a plain SQL
// copy of the same rows from one file to another.

#include <sqlite3.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "BenchData.h"
#include "regfile/RegFileReader.h"
#include "regfile/RegFileWriter.h"
#include "regfile/RegTree.h"
#include "registry/WinReg.h"

namespace {

const std::string kZep = "SOFTWARE\\Quillmar\\ZEP";

std::string ExportBytes() {
    regfile::RegFileWriter writer;
    std::string problem;
    regfile::ExportTree(kZep, "HKEY_LOCAL_MACHINE\\" + kZep, writer, problem);
    return writer.Finish();
}

// A hive path of its own for one import, gone with it.
struct FreshHive {
    FreshHive(const BenchData& data, int run) {
        path = std::filesystem::path(data.hivePath).parent_path() /
               ("import-" + std::to_string(run) + ".db");
        setenv("ZEPADMIN_HIVE", path.c_str(), 1);
    }
    ~FreshHive() {
        for (const char* suffix : {"", "-wal", "-shm"})
            std::filesystem::remove(path.string() + suffix);
    }
    std::filesystem::path path;
};

void RegFileExport(benchmark::State& state) {
    const BenchData& data = BenchData::Get(static_cast<int>(state.range(0)));
    size_t bytes = 0;
    for (auto _ : state) {
        ForgetWhatWasRead(state);
        bytes = ExportBytes().size();
        benchmark::DoNotOptimize(bytes);
    }
    state.counters["file_MB"] = static_cast<double>(bytes) / 1e6;
    state.counters["users"] = data.users;
}
BENCHMARK(RegFileExport)->Arg(100000)->Unit(benchmark::kMillisecond)->Iterations(3);

void RegFileImport(benchmark::State& state) {
    const BenchData& data = BenchData::Get(static_cast<int>(state.range(0)));
    const std::string file = ExportBytes();
    int run = 0;
    size_t steps = 0;
    for (auto _ : state) {
        state.PauseTiming();
        FreshHive target(data, run++);
        state.ResumeTiming();
        regfile::RegFileReader reader;
        if (!reader.Read(file)) state.SkipWithError(reader.Problem().c_str());
        std::string problem;
        if (regfile::ApplyOperations(reader.Content(), nullptr, problem) != ERROR_SUCCESS)
            state.SkipWithError(problem.c_str());
        steps = reader.Content().operations.size();
        state.PauseTiming();
        // Back to the data set before the fresh hive goes, so that no handle is left on it.
        data.Use();
        state.ResumeTiming();
    }
    state.counters["steps"] = static_cast<double>(steps);
}
BENCHMARK(RegFileImport)->Arg(100000)->Unit(benchmark::kMillisecond)->Iterations(3);

// The import's first half alone: the whole file read and checked, nothing written.
void RegFileRead(benchmark::State& state) {
    BenchData::Get(static_cast<int>(state.range(0)));
    const std::string file = ExportBytes();
    for (auto _ : state) {
        regfile::RegFileReader reader;
        if (!reader.Read(file)) state.SkipWithError(reader.Problem().c_str());
        benchmark::DoNotOptimize(reader.Content().operations.data());
    }
}
BENCHMARK(RegFileRead)->Arg(100000)->Unit(benchmark::kMillisecond)->Iterations(3);

// The same rows, table to table, in one statement each: no file format, no parsing,
// no registry API. What the two above cost beyond it is theirs.
void RegFileLimitSqlCopy(benchmark::State& state) {
    const BenchData& data = BenchData::Get(static_cast<int>(state.range(0)));
    int run = 0;
    for (auto _ : state) {
        state.PauseTiming();
        FreshHive target(data, run++);
        // The target as the registry makes a hive: its tables and indexes, its root.
        HKEY root = nullptr;
        RegOpenKeyExA(HKEY_LOCAL_MACHINE, "", 0, KEY_READ, &root);
        RegCloseKey(root);
        data.Use();
        RegOpenKeyExA(HKEY_LOCAL_MACHINE, "", 0, KEY_READ, &root);
        RegCloseKey(root);
        RegEndReadSnapshot();
        sqlite3* db = nullptr;
        sqlite3_open_v2(data.hivePath.c_str(), &db, SQLITE_OPEN_READWRITE, nullptr);
        const std::string attach = "ATTACH '" + target.path.string() + "' AS copy";
        state.ResumeTiming();
        sqlite3_exec(db, attach.c_str(), nullptr, nullptr, nullptr);
        const int code = sqlite3_exec(db,
                                      "BEGIN;"
                                      "INSERT INTO copy.keys SELECT * FROM main.keys WHERE id > 1;"
                                      "INSERT INTO copy.vals SELECT * FROM main.vals;"
                                      "COMMIT;",
                                      nullptr, nullptr, nullptr);
        if (code != SQLITE_OK) state.SkipWithError(sqlite3_errmsg(db));
        state.PauseTiming();
        sqlite3_close(db);
        state.ResumeTiming();
    }
}
BENCHMARK(RegFileLimitSqlCopy)->Arg(100000)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace
