/*
 * Reads the hive and the account files with bare SQLite and file streams, without the registry or
 * account calls. The two hive scans share one query runner and differ in their SQL; the two
 * account passes load the group's members first, then stream passwd against them. Nothing is kept
 * between calls, so each one opens its files again. Each returns a total drawn from what it read,
 * which gives the caller a result to hold on to.
 */
#include "Limits.h"

#include <sqlite3.h>

#include <cstring>
#include <fstream>
#include <unordered_set>
#include <vector>

namespace limits {
namespace {

// Runs one query with two bound parameters and sums the bytes of every row.
long long SumRows(const std::string& hive, const char* sql, long long key, const char* value) {
    sqlite3* db = nullptr;
    sqlite3_open_v2(hive.c_str(), &db, SQLITE_OPEN_READONLY, nullptr);
    sqlite3_stmt* stmt = nullptr;
    sqlite3_prepare_v2(db, sql, -1, &stmt, nullptr);
    sqlite3_bind_int64(stmt, 1, key);
    // Bound as a blob because SQLite never holds text equal to a blob; null is for SQL with a
    // single parameter.
    if (value)
        sqlite3_bind_blob(stmt, 2, value, static_cast<int>(std::strlen(value)), SQLITE_STATIC);
    long long bytes = 0;
    // A NULL column adds 0 bytes, so a user without the value still counts by its name.
    while (sqlite3_step(stmt) == SQLITE_ROW)
        bytes += sqlite3_column_bytes(stmt, 0) + sqlite3_column_bytes(stmt, 1);
    sqlite3_finalize(stmt);
    sqlite3_close(db);
    return bytes;
}

// The members of ZEP_USERS, from one pass over the group file.
std::unordered_set<std::string> ZepUsersMembers(const std::string& root) {
    std::ifstream group(root + "/etc/group");
    std::unordered_set<std::string> members;
    std::string line;
    while (std::getline(group, line)) {
        if (line.rfind("ZEP_USERS:", 0) != 0) continue;
        // With "ZEP_USERS:x:1999:a,bc" start goes 17, 19, 22 and stops past the size, 21; an empty
        // member list never enters the loop.
        for (size_t start = line.rfind(':') + 1; start < line.size();) {
            size_t end = line.find(',', start);
            if (end == std::string::npos) end = line.size();
            members.insert(line.substr(start, end - start));
            start = end + 1;
        }
    }
    return members;
}

}  // namespace

long long ScanUserValues(const std::string& hive, long long usersKeyId, const char* value) {
    return SumRows(hive,
                   "SELECT k.name, v.data FROM keys k LEFT JOIN vals v"
                   " ON v.key = k.id AND v.fold = ?2 WHERE k.parent = ?1 ORDER BY k.fold",
                   usersKeyId, value);
}

long long ScanKeyValues(const std::string& hive, long long keyId) {
    return SumRows(hive, "SELECT name, data FROM vals WHERE key = ?1 ORDER BY id", keyId, nullptr);
}

long long ScanAccountFiles(const std::string& root) {
    const std::unordered_set<std::string> members = ZepUsersMembers(root);
    std::ifstream passwd(root + "/etc/passwd");
    std::string line;
    long long found = 0;
    while (std::getline(passwd, line)) {
        size_t name = line.find(':');
        // The fourth colon: in "ann:x:5:5:Ann:/:" gecos is 9 and the next colon 13, adding 4, the
        // full name's length plus one.
        size_t gecos = line.find(':', line.find(':', line.find(':', name + 1) + 1) + 1);
        found += members.count(line.substr(0, name)) +
                 static_cast<long long>(line.find(':', gecos + 1) - gecos);
    }
    return found;
}

long long AskOfEachAccount(const std::string& root) {
    const std::unordered_set<std::string> members = ZepUsersMembers(root);
    std::ifstream passwd(root + "/etc/passwd");
    std::string line;
    std::unordered_set<std::string> names;
    std::vector<std::string> outside;
    while (std::getline(passwd, line)) {
        std::string name = line.substr(0, line.find(':'));
        // Must come before the move below, which leaves name unspecified.
        if (!members.count(name)) outside.push_back(name);
        names.insert(std::move(name));
    }
    long long answers = 0;
    // Asked only once names is complete; each account here adds 1, for existing, and 0 for
    // membership.
    for (const std::string& name : outside)
        answers += static_cast<long long>(names.count(name) + members.count(name));
    return answers;
}

}  // namespace limits
