#pragma once

#include <string>

// One data set for every benchmark: 100,000 accounts in an account root and
// 100,000 ZEP user records in a hive, made once per run.
struct BenchData {
    static constexpr int kUsers = 100000;
    std::string hivePath;
    std::string rootDir;
    long long usersKeyId = 0;

    // Makes the data on first use and points ZEPADMIN_HIVE and VRNKSEC_ROOT at it.
    static const BenchData& Get();
};

std::string UserName(int i);
