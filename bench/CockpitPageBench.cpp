// The ZEP users page in Cockpit: from the page asked for to its list filled (and to
// the check of every account done), in a real headless Chromium behind the real
// cockpit-ws, beside the program's own start on the same data in the same iteration;
// and a jump to the list's end with the End key.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "BenchData.h"
#include "ChildProcess.h"
#include "Loopback.h"
#include "ProgramRun.h"
#include "WebDriver.h"

namespace {

using Clock = std::chrono::steady_clock;

// Cockpit serving the build's page on a session whose zepuser works on the data set.
std::unique_ptr<ChildProcess> StartCockpit(const BenchData& data, bool registryMode, int port) {
    return std::make_unique<ChildProcess>(
        std::vector<std::string>{COCKPIT_WS, "--no-tls", "--address", "127.0.0.1", "--port",
                                 std::to_string(port), "--local-session=cockpit-bridge"},
        std::vector<std::string>{
            "PATH=" + std::string(ZEPUSER_DIR) + ":/usr/sbin:/usr/bin:/sbin:/bin",
            "XDG_DATA_DIRS=" + std::string(ZEP_COCKPIT_SHARE) + ":/usr/share", "LANG=C.UTF-8",
            "HOME=/tmp", "ZEPADMIN_HIVE=" + data.hivePath,
            "VRNKSEC_ROOT=" + (registryMode ? data.registryDir : data.rootDir)});
}

void CockpitPageToFilledList(benchmark::State& state) {
    if (geteuid() != 0 || !std::filesystem::exists(COCKPIT_WS)) {
        state.SkipWithError("needs root and cockpit-ws (scripts/install-cockpit-deps)");
        return;
    }
    const int users = static_cast<int>(state.range(0));
    const bool registryMode = state.range(1) != 0;
    const BenchData& data = BenchData::Get(users);
    WebDriver browser;
    if (!browser.Ready()) {
        state.SkipWithError(browser.Problem().c_str());
        return;
    }
    const int port = loopback::FreePort();
    auto cockpit = StartCockpit(data, registryMode, port);
    const std::string url =
        "http://127.0.0.1:" + std::to_string(port) + "/cockpit/@localhost/zep/index.html";
    for (int i = 0; i < 100 && !loopback::Listening(port); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    const std::string filled =
        "return document.body.dataset.ready === 'true' && "
        "document.getElementById('zep-count').textContent === '" +
        std::to_string(users) + " ZEP users'";
    const std::vector<std::string> settings = {
        "ZEPADMIN_HIVE=" + data.hivePath,
        "VRNKSEC_ROOT=" + (registryMode ? data.registryDir : data.rootDir)};
    double pageSeconds = 0, programSeconds = 0, endSeconds = 0, checkedSeconds = 0;
    for (auto _ : state) {
        browser.Go("about:blank");
        const auto start = Clock::now();
        browser.Go(url);
        if (!browser.WaitFor(filled, 600000)) {
            state.SkipWithError("the page never showed its list");
            return;
        }
        const double page = std::chrono::duration<double>(Clock::now() - start).count();
        // The check of every account behind the list, which the page shows when done.
        browser.WaitFor("return document.body.dataset.checked === 'true'", 600000);
        checkedSeconds += std::chrono::duration<double>(Clock::now() - start).count();
        // The list's end, as a person reaches it from the first row.
        browser.Script("const list = document.querySelector('[role=listbox]'); list.focus();");
        const auto end = Clock::now();
        browser.Press(WebDriver::kEnd);
        browser.WaitFor(
            "const l = document.querySelector('[role=listbox]');"
            "const a = document.getElementById(l.getAttribute('aria-activedescendant'));"
            "return !!a && a.getAttribute('aria-posinset') === '" +
            std::to_string(users) + "'");
        endSeconds += std::chrono::duration<double>(Clock::now() - end).count();
        long long peakKb = 0;
        const double program = programrun::StartToFilledList(settings, peakKb);
        if (program < 0) {
            state.SkipWithError("the program did not reach its filled main window");
            return;
        }
        pageSeconds += page;
        programSeconds += program;
        state.SetIterationTime(page);
    }
    state.counters["program_ms"] =
        benchmark::Counter(programSeconds * 1000, benchmark::Counter::kAvgIterations);
    state.counters["checked_ms"] =
        benchmark::Counter(checkedSeconds * 1000, benchmark::Counter::kAvgIterations);
    state.counters["end_key_ms"] =
        benchmark::Counter(endSeconds * 1000, benchmark::Counter::kAvgIterations);
    state.counters["time_ratio"] = programSeconds > 0 ? pageSeconds / programSeconds : 0;
}

}  // namespace

BENCHMARK(CockpitPageToFilledList)
    ->ArgsProduct({{10000, 100000}, {0, 1}})
    ->Iterations(3)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);
