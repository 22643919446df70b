#pragma once

#include <benchmark/benchmark.h>

#include <string>

// One data set per size, made once per run: that many accounts in an account root,
// all of them members of ZEP_USERS, the same accounts in a second root where none
// is, and that many ZEP user records in a hive; user1 has a tenth as many
// environment variables, and every tenth user names user0 as its template.
struct BenchData {
    int users = 0;
    std::string hivePath;
    std::string rootDir;      // every account in ZEP_USERS
    std::string outsideDir;   // no account in ZEP_USERS
    std::string registryDir;  // a machine without an account system: registry-password mode
    long long usersKeyId = 0;
    long long variablesKeyId = 0;  // user1's environment

    int Variables() const { return users / 10; }
    // Makes the set on first use and points ZEPADMIN_HIVE and VRNKSEC_ROOT at it.
    static const BenchData& Get(int users);
    // Points ZEPADMIN_HIVE and VRNKSEC_ROOT at a set again.
    void Use(bool outside = false) const;
};

std::string UserName(int i);
// Changes the hive a little, outside the timing, so that nothing read before serves
// again: each run of a path then reads as the program's first run does.
void ForgetWhatWasRead(benchmark::State& state);
