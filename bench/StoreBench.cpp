/*
 * Times the program's store functions and dialog fills in this process, each with a limit
 * benchmark that reads comparable data by plain scans of the hive or the account files. A
 * benchmark first gets its data set, then sets the mode of the one shared app object, then creates
 * its dialog, so that only the fill or check itself is inside the timed loop. Several check their
 * result after the loop and turn a wrong one into an error, so that a fast but incomplete run is
 * not taken for a good figure.
 */
#include <benchmark/benchmark.h>

#include <memory>

#include "BenchData.h"
#include "Limits.h"
#include "MessageBoxScript.h"
#include "app/CAdminApp.h"
#include "dialogs/CAdminDlg.h"
#include "dialogs/CPickUserDlg.h"
#include "dialogs/CUserDetailsDlg.h"
#include "store/ConsistencyCheck.h"
#include "store/UserRecords.h"

namespace {

// The sizes every path runs at: cost per user must not grow with them.
#define ZEP_SIZES ->Arg(1000)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond)

// The first benchmark argument is the number of users in every benchmark here.
const BenchData& Data(benchmark::State& state) {
    return BenchData::Get(static_cast<int>(state.range(0)));
}

// The app is built on the first call and shared by all benchmarks after it. The mode stays as the
// last caller left it, so a benchmark that depends on it must call this before creating its
// dialog, even for account mode.
CAdminApp& App(bool registryMode) {
    static std::unique_ptr<CAdminApp> app = std::make_unique<CAdminApp>();
    app->m_bRegistryMode = registryMode ? TRUE : FALSE;
    return *app;
}

// The user details dialog with its two fills reachable, as its buttons reach them.
class DetailsForBench : public CUserDetailsDlg {
public:
    // The same user is opened at every size, so the runs differ in the data around that user and
    // not in the choice of user.
    DetailsForBench() : CUserDetailsDlg("user1", nullptr) {}
    using CUserDetailsDlg::FillEnvList;
    using CUserDetailsDlg::FillTemplateCombo;
};

void StoreFindTemplateUsers(benchmark::State& state) {
    const BenchData& data = Data(state);
    App(false);
    int found = 0;
    for (auto _ : state) {
        ForgetWhatWasRead(state);
        CString list;
        found = FindTemplateUsers("user0", list);
        benchmark::DoNotOptimize(list);
    }
    // One user in ten is expected to have this template: 100 of 1000. Only the count of the last
    // pass is checked.
    if (found != data.users / 10) state.SkipWithError("wrong number of template users");
}

void StoreLimitTemplateScan(benchmark::State& state) {
    const BenchData& data = Data(state);
    for (auto _ : state)
        benchmark::DoNotOptimize(
            limits::ScanUserValues(data.hivePath, data.usersKeyId, "ENVSAMEAS"));
}

void StoreCheckUserConsistency(benchmark::State& state) {
    Data(state);
    App(false);
    MessageBoxScript boxes;
    for (auto _ : state) {
        ForgetWhatWasRead(state);
        CheckUserConsistency();
    }
    // A message box during the check means that it found something to ask about, and the time
    // would then not be that of a pass over consistent data.
    if (!boxes.Calls().empty()) state.SkipWithError("the check asked a question");
}

void StoreLimitCheckScanAndFilePass(benchmark::State& state) {
    const BenchData& data = Data(state);
    for (auto _ : state) {
        benchmark::DoNotOptimize(limits::ScanUserValues(data.hivePath, data.usersKeyId, ""));
        benchmark::DoNotOptimize(limits::ScanAccountFiles(data.rootDir));
    }
}

void MainWindowFillUserList(benchmark::State& state) {
    const BenchData& data = Data(state);
    App(state.range(1) != 0);
    CAdminDlg dialog(nullptr);
    dialog.Create();
    for (auto _ : state) {
        ForgetWhatWasRead(state);
        dialog.FillUserList();
    }
    // Checked after many fills of one dialog, so it also shows that a fill replaces the list: two
    // fills of 1000 users that appended would leave 2000.
    if (dialog.m_listUsers.GetCount() != data.users) state.SkipWithError("users missing");
    state.SetLabel(state.range(1) ? "registry-password mode" : "account mode");
}

void MainWindowLimitScanAndFilePass(benchmark::State& state) {
    const BenchData& data = Data(state);
    for (auto _ : state) {
        benchmark::DoNotOptimize(
            limits::ScanUserValues(data.hivePath, data.usersKeyId, "FULLNAME"));
        benchmark::DoNotOptimize(limits::ScanAccountFiles(data.rootDir));
    }
}

void PickListFillAccountList(benchmark::State& state) {
    const BenchData& data = Data(state);
    // Comes before the dialog is created and is paired with the plain Use() after the loop, so
    // that later benchmarks in this process do not run with this setting.
    data.Use(true);
    App(false);
    CPickUserDlg dialog(nullptr);
    dialog.Create();
    for (auto _ : state) dialog.FillAccountList();
    data.Use();
}

void PickListLimitFilePass(benchmark::State& state) {
    const BenchData& data = Data(state);
    // Reads outsideDir, where the other file passes read rootDir.
    for (auto _ : state) benchmark::DoNotOptimize(limits::ScanAccountFiles(data.outsideDir));
}

void DetailsFillTemplateCombo(benchmark::State& state) {
    Data(state);
    App(state.range(1) != 0);
    // Declared before the dialog and so destroyed after it, which keeps it in place for the
    // dialog's whole life.
    MessageBoxScript boxes;
    DetailsForBench dialog;
    dialog.Create();
    for (auto _ : state) {
        ForgetWhatWasRead(state);
        dialog.FillTemplateCombo();
    }
    state.SetLabel(state.range(1) ? "registry-password mode" : "account mode");
}

void DetailsLimitTemplateScan(benchmark::State& state) {
    const BenchData& data = Data(state);
    for (auto _ : state) {
        // Two scans, one for the template each user names and one for the full names.
        benchmark::DoNotOptimize(
            limits::ScanUserValues(data.hivePath, data.usersKeyId, "ENVSAMEAS"));
        benchmark::DoNotOptimize(
            limits::ScanUserValues(data.hivePath, data.usersKeyId, "FULLNAME"));
    }
}

void DetailsFillEnvList(benchmark::State& state) {
    const BenchData& data = Data(state);
    App(false);
    MessageBoxScript boxes;
    DetailsForBench dialog;
    dialog.Create();
    for (auto _ : state) {
        ForgetWhatWasRead(state);
        dialog.FillEnvList();
    }
    // The label gives the number of variables, as the list's work follows that and not only the
    // user count in the benchmark's name.
    state.SetLabel(std::to_string(data.Variables()) + " variables");
}

void DetailsLimitVariableScan(benchmark::State& state) {
    const BenchData& data = Data(state);
    for (auto _ : state)
        benchmark::DoNotOptimize(limits::ScanKeyValues(data.hivePath, data.variablesKeyId));
    state.SetLabel(std::to_string(data.Variables()) + " variables");
}

}  // namespace

BENCHMARK(StoreFindTemplateUsers) ZEP_SIZES;
BENCHMARK(StoreLimitTemplateScan) ZEP_SIZES;
BENCHMARK(StoreCheckUserConsistency) ZEP_SIZES;
BENCHMARK(StoreLimitCheckScanAndFilePass) ZEP_SIZES;
// The product makes six runs, from {1000, 0} to {100000, 1}; the second number is the mode read as
// range(1). Benchmarks registered with ZEP_SIZES have one argument only and must not read
// range(1).
BENCHMARK(MainWindowFillUserList)
    ->ArgsProduct({{1000, 10000, 100000}, {0, 1}})
    ->Unit(benchmark::kMillisecond);
BENCHMARK(MainWindowLimitScanAndFilePass) ZEP_SIZES;
BENCHMARK(PickListFillAccountList) ZEP_SIZES;
BENCHMARK(PickListLimitFilePass) ZEP_SIZES;
BENCHMARK(DetailsFillTemplateCombo)
    ->ArgsProduct({{1000, 10000, 100000}, {0, 1}})
    ->Unit(benchmark::kMillisecond);
BENCHMARK(DetailsLimitTemplateScan) ZEP_SIZES;
BENCHMARK(DetailsFillEnvList) ZEP_SIZES;
BENCHMARK(DetailsLimitVariableScan) ZEP_SIZES;
