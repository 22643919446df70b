#pragma once

#include <string>

// The plainest passes over the same data: what the benchmarks are measured against.
namespace limits {

// Every user key with its HOMEDIR, by one SQL scan of the hive.
long long ScanUserValues(const std::string& hive, long long usersKeyId, const char* value);
// One pass over the account root's passwd and group files.
long long ScanAccountFiles(const std::string& root);

}  // namespace limits
