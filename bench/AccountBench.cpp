/*
 * Times two ways to list the accounts outside ZEP_USERS and then ask of each whether it exists and
 * is a member. The first goes through the library calls, one account at a time; the second answers
 * from tables built in memory and serves as its floor. Both count accounts as items, so their
 * rates compare directly.
 */
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "BenchData.h"
#include "Limits.h"
#include "seclib/VRNKSec.h"

namespace {

// The walk the pick list makes, then the questions the consistency check asks.
void AccountsEnumerateThenQueryEach(benchmark::State& state) {
    const BenchData& data = BenchData::Get(static_cast<int>(state.range(0)));
    // The walk lists non-members, so it needs the root where no account is in the group.
    data.Use(true);
    std::vector<std::string> names;
    names.reserve(data.users);
    for (auto _ : state) {
        names.clear();
        std::uint32_t resume = 0;
        char name[200], fullName[200];
        while (EnumUsersNotInGroup("ZEP_USERS", &resume, name, 200, fullName, 200))
            names.emplace_back(name);
        long long members = 0;
        for (const std::string& user : names)
            members += UserExists(user.c_str()) + IsUserInGroup(user.c_str(), "ZEP_USERS");
        benchmark::DoNotOptimize(members);
    }
    // Looks at the last walk only, as names is cleared each round: Arg 1000 must leave 1000.
    if (names.size() != static_cast<size_t>(data.users))
        state.SkipWithError("the walk missed accounts");
    state.SetItemsProcessed(state.iterations() * data.users);
}

// The same questions, of tables made from one pass over the files.
void AccountsLimitFilePassThenQueryEach(benchmark::State& state) {
    const BenchData& data = BenchData::Get(static_cast<int>(state.range(0)));
    for (auto _ : state) benchmark::DoNotOptimize(limits::AskOfEachAccount(data.outsideDir));
    state.SetItemsProcessed(state.iterations() * data.users);
}

}  // namespace

BENCHMARK(AccountsEnumerateThenQueryEach)
    ->Arg(1000)
    ->Arg(10000)
    ->Arg(100000)
    ->Unit(benchmark::kMillisecond);
BENCHMARK(AccountsLimitFilePassThenQueryEach)
    ->Arg(1000)
    ->Arg(10000)
    ->Arg(100000)
    ->Unit(benchmark::kMillisecond);
