#pragma once

#include <string>

// The plainest passes over the same data: what the benchmarks are measured against.
namespace limits {

// Every user key with one of its values, by one SQL scan of the hive.
long long ScanUserValues(const std::string& hive, long long usersKeyId, const char* value);
// Every value of one key, by one SQL scan.
long long ScanKeyValues(const std::string& hive, long long keyId);
// One pass over the account root's group and passwd files: the members of ZEP_USERS,
// and the name and full name of every account.
long long ScanAccountFiles(const std::string& root);
// One pass over the same files into a table of the account names and one of the
// members, then two questions of those tables for each account outside ZEP_USERS:
// does it exist, is it a member.
long long AskOfEachAccount(const std::string& root);

}  // namespace limits
