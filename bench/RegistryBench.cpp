#include <benchmark/benchmark.h>

#include "BenchData.h"
#include "Limits.h"
#include "registry/WinReg.h"

namespace {

const char* const kUsersPath = "Software\\Quillmar\\ZEP\\2.0\\USERS";

// Every subkey of the users key by index, and one value of each, through the API.
void RegistryEnumerateSubkeysAndReadAValue(benchmark::State& state) {
    BenchData::Get();
    for (auto _ : state) {
        HKEY users = nullptr;
        RegOpenKeyExA(HKEY_LOCAL_MACHINE, kUsersPath, 0, KEY_READ, &users);
        long long bytes = 0;
        char name[256], home[256];
        for (DWORD i = 0;; ++i) {
            DWORD length = sizeof(name);
            if (RegEnumKeyExA(users, i, name, &length, nullptr, nullptr, nullptr, nullptr) !=
                ERROR_SUCCESS)
                break;
            HKEY user = nullptr;
            RegOpenKeyExA(users, name, 0, KEY_READ, &user);
            DWORD size = 255;
            RegQueryValueExA(user, "HOMEDIR", nullptr, nullptr, reinterpret_cast<LPBYTE>(home),
                             &size);
            RegCloseKey(user);
            bytes += length + size;
        }
        RegCloseKey(users);
        benchmark::DoNotOptimize(bytes);
    }
    state.SetItemsProcessed(state.iterations() * BenchData::kUsers);
}

void RegistryLimitOneSqlScan(benchmark::State& state) {
    const BenchData& data = BenchData::Get();
    for (auto _ : state)
        benchmark::DoNotOptimize(limits::ScanUserValues(data.hivePath, data.usersKeyId, "HOMEDIR"));
    state.SetItemsProcessed(state.iterations() * BenchData::kUsers);
}

}  // namespace

BENCHMARK(RegistryEnumerateSubkeysAndReadAValue)->Unit(benchmark::kMillisecond);
BENCHMARK(RegistryLimitOneSqlScan)->Unit(benchmark::kMillisecond);
