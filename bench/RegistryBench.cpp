/*
 * Times a walk over all subkeys of the users key through the registry API, beside direct SQL scans
 * for the same two values, which serve as the floor. Both take the user count from range(0) and
 * get their data from BenchData, and both report users as items, so their rates per user can be
 * compared at each size.
 */
#include <benchmark/benchmark.h>

#include "BenchData.h"
#include "Limits.h"
#include "registry/WinReg.h"

namespace {

const char* const kUsersPath = "Software\\Quillmar\\ZEP\\2.0\\USERS";

// Every subkey of the users key by index, and two values of each, through the API.
void RegistryEnumerateSubkeysAndReadValues(benchmark::State& state) {
    const BenchData& data = BenchData::Get(static_cast<int>(state.range(0)));
    for (auto _ : state) {
        ForgetWhatWasRead(state);
        HKEY users = nullptr;
        RegOpenKeyExA(HKEY_LOCAL_MACHINE, kUsersPath, 0, KEY_READ, &users);
        long long bytes = 0;
        char name[256], value[256];
        for (DWORD i = 0;; ++i) {
            // Reset on each turn because RegEnumKeyExA overwrites it with the length of the name
            // found; a short name would otherwise leave too small a size for the next.
            DWORD length = sizeof(name);
            if (RegEnumKeyExA(users, i, name, &length, nullptr, nullptr, nullptr, nullptr) !=
                ERROR_SUCCESS)
                break;
            HKEY user = nullptr;
            RegOpenKeyExA(users, name, 0, KEY_READ, &user);
            for (const char* valueName : {"HOMEDIR", "FULLNAME"}) {
                // In and out like the length above: the buffer's room going in, the bytes of the
                // value coming out.
                DWORD size = 255;
                RegQueryValueExA(user, valueName, nullptr, nullptr, reinterpret_cast<LPBYTE>(value),
                                 &size);
                bytes += size;
            }
            RegCloseKey(user);
            bytes += length;
        }
        RegCloseKey(users);
        // Using the sum keeps the compiler from dropping the work that leads to it.
        benchmark::DoNotOptimize(bytes);
    }
    state.SetItemsProcessed(state.iterations() * data.users);
}

void RegistryLimitOneSqlScan(benchmark::State& state) {
    const BenchData& data = BenchData::Get(static_cast<int>(state.range(0)));
    for (auto _ : state) {
        // One scan for each value name the API loop queries.
        benchmark::DoNotOptimize(limits::ScanUserValues(data.hivePath, data.usersKeyId, "HOMEDIR"));
        benchmark::DoNotOptimize(
            limits::ScanUserValues(data.hivePath, data.usersKeyId, "FULLNAME"));
    }
    state.SetItemsProcessed(state.iterations() * data.users);
}

}  // namespace

BENCHMARK(RegistryEnumerateSubkeysAndReadValues)
    ->Arg(1000)
    ->Arg(10000)
    ->Arg(100000)
    ->Unit(benchmark::kMillisecond);
BENCHMARK(RegistryLimitOneSqlScan)
    ->Arg(1000)
    ->Arg(10000)
    ->Arg(100000)
    ->Unit(benchmark::kMillisecond);
