#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "BenchData.h"
#include "Limits.h"
#include "seclib/VRNKSec.h"

namespace {

// The walk the pick list makes, then the questions the consistency check asks.
void AccountsEnumerateThenQueryEach(benchmark::State& state) {
    BenchData::Get();
    std::vector<std::string> names;
    names.reserve(BenchData::kUsers);
    for (auto _ : state) {
        names.clear();
        std::uint32_t resume = 0;
        char name[200], fullName[200];
        while (EnumUsersNotInGroup("OTHERS", &resume, name, 200, fullName, 200))
            names.emplace_back(name);
        long long members = 0;
        for (const std::string& user : names)
            members += UserExists(user.c_str()) + IsUserInGroup(user.c_str(), "ZEP_USERS");
        benchmark::DoNotOptimize(members);
    }
    if (names.size() != BenchData::kUsers) state.SkipWithError("the walk missed accounts");
    state.SetItemsProcessed(state.iterations() * BenchData::kUsers);
}

void AccountsLimitOneFilePass(benchmark::State& state) {
    const BenchData& data = BenchData::Get();
    for (auto _ : state) benchmark::DoNotOptimize(limits::ScanAccountFiles(data.rootDir));
    state.SetItemsProcessed(state.iterations() * BenchData::kUsers);
}

}  // namespace

BENCHMARK(AccountsEnumerateThenQueryEach)->Unit(benchmark::kMillisecond);
BENCHMARK(AccountsLimitOneFilePass)->Unit(benchmark::kMillisecond);
