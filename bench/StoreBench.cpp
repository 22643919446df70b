#include <benchmark/benchmark.h>

#include <memory>

#include "BenchData.h"
#include "Limits.h"
#include "MessageBoxScript.h"
#include "app/CAdminApp.h"
#include "dialogs/CAdminDlg.h"
#include "store/ConsistencyCheck.h"
#include "store/UserRecords.h"

namespace {

CAdminApp& App() {
    BenchData::Get();
    static std::unique_ptr<CAdminApp> app = std::make_unique<CAdminApp>();
    return *app;
}

void StoreFindTemplateUsers(benchmark::State& state) {
    App().m_bRegistryMode = FALSE;
    int found = 0;
    for (auto _ : state) {
        CString list;
        found = FindTemplateUsers("user0", list);
        benchmark::DoNotOptimize(list);
    }
    if (found != BenchData::kUsers / 10) state.SkipWithError("wrong number of template users");
}

void StoreCheckUserConsistency(benchmark::State& state) {
    App().m_bRegistryMode = FALSE;
    MessageBoxScript boxes;
    for (auto _ : state) CheckUserConsistency();
    if (!boxes.Calls().empty()) state.SkipWithError("the check asked a question");
}

void StoreLimitOneSqlScan(benchmark::State& state) {
    const BenchData& data = BenchData::Get();
    for (auto _ : state)
        benchmark::DoNotOptimize(
            limits::ScanUserValues(data.hivePath, data.usersKeyId, "ENVSAMEAS"));
}

void MainWindowFillUserList(benchmark::State& state) {
    App().m_bRegistryMode = state.range(0) ? TRUE : FALSE;
    CAdminDlg dialog(nullptr);
    dialog.Create();
    for (auto _ : state) dialog.FillUserList();
    if (dialog.m_listUsers.GetCount() != BenchData::kUsers) state.SkipWithError("users missing");
    state.SetLabel(state.range(0) ? "registry-password mode" : "account mode");
}

void MainWindowLimitScanAndFilePass(benchmark::State& state) {
    const BenchData& data = BenchData::Get();
    for (auto _ : state) {
        benchmark::DoNotOptimize(
            limits::ScanUserValues(data.hivePath, data.usersKeyId, "FULLNAME"));
        benchmark::DoNotOptimize(limits::ScanAccountFiles(data.rootDir));
    }
}

}  // namespace

BENCHMARK(StoreFindTemplateUsers)->Unit(benchmark::kMillisecond);
BENCHMARK(StoreCheckUserConsistency)->Unit(benchmark::kMillisecond);
BENCHMARK(StoreLimitOneSqlScan)->Unit(benchmark::kMillisecond);
BENCHMARK(MainWindowFillUserList)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);
BENCHMARK(MainWindowLimitScanAndFilePass)->Unit(benchmark::kMillisecond);
