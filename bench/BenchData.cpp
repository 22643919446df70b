#include "BenchData.h"

#include <sqlite3.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>

#include "registry/WinReg.h"
#include "store/RegValue.h"

namespace {

const char* const kUsersPath = "Software\\Quillmar\\ZEP\\2.0\\USERS";

void WriteAccounts(const std::string& root) {
    std::filesystem::create_directories(root + "/etc");
    std::ofstream passwd(root + "/etc/passwd");
    std::ofstream group(root + "/etc/group");
    passwd << "root:x:0:0:root:/root:/bin/bash\n";
    group << "root:x:0:\nOTHERS:x:2:\nZEP_USERS:x:3:";
    for (int i = 0; i < BenchData::kUsers; ++i) {
        passwd << UserName(i) << ":x:" << 1000 + i << ":100:User " << i << ":/home/" << UserName(i)
               << ":/bin/sh\n";
        group << (i ? "," : "") << UserName(i);
    }
    group << "\n";
    std::ofstream(root + "/etc/login.defs") << "UID_MIN 1000\nUID_MAX 200000\n";
}

void WriteRecords() {
    HKEY users = nullptr;
    RegCreateKeyExA(HKEY_LOCAL_MACHINE, kUsersPath, 0, nullptr, 0, KEY_WRITE, nullptr, &users,
                    nullptr);
    for (int i = 0; i < BenchData::kUsers; ++i) {
        HKEY user = nullptr, environment = nullptr;
        RegCreateKeyExA(users, (UserName(i) + "\\Environment").c_str(), 0, nullptr, 0, KEY_WRITE,
                        nullptr, &environment, nullptr);
        RegCloseKey(environment);
        RegOpenKeyExA(users, UserName(i).c_str(), 0, KEY_WRITE, &user);
        WriteStringValue(user, "HOMEDIR", ("/home/" + UserName(i)).c_str());
        WriteStringValue(user, "FULLNAME", ("User " + std::to_string(i)).c_str());
        if (i % 10 == 1) WriteStringValue(user, "ENVSAMEAS", UserName(0).c_str());
        RegCloseKey(user);
    }
    HKEY environment = nullptr;
    RegCreateKeyExA(HKEY_LOCAL_MACHINE, "Software\\Quillmar\\ZEP\\2.0\\Environment", 0, nullptr, 0,
                    KEY_WRITE, nullptr, &environment, nullptr);
    RegCloseKey(environment);
    RegCloseKey(users);
}

long long UsersKeyId(const std::string& hive) {
    sqlite3* db = nullptr;
    sqlite3_open_v2(hive.c_str(), &db, SQLITE_OPEN_READONLY, nullptr);
    long long id = 1;
    for (const char* name : {"SOFTWARE", "QUILLMAR", "ZEP", "2.0", "USERS"}) {
        sqlite3_stmt* stmt = nullptr;
        sqlite3_prepare_v2(db, "SELECT id FROM keys WHERE parent=?1 AND fold=?2", -1, &stmt,
                           nullptr);
        sqlite3_bind_int64(stmt, 1, id);
        sqlite3_bind_blob(stmt, 2, name, static_cast<int>(std::strlen(name)), SQLITE_STATIC);
        if (sqlite3_step(stmt) == SQLITE_ROW) id = sqlite3_column_int64(stmt, 0);
        sqlite3_finalize(stmt);
    }
    sqlite3_close(db);
    return id;
}

}  // namespace

std::string UserName(int i) {
    return "user" + std::to_string(i);
}

const BenchData& BenchData::Get() {
    static BenchData data = [] {
        BenchData made;
        char pattern[] = "/tmp/zepbench-XXXXXX";
        std::string dir = mkdtemp(pattern);
        made.hivePath = dir + "/hklm.db";
        made.rootDir = dir + "/root";
        setenv("ZEPADMIN_HIVE", made.hivePath.c_str(), 1);
        setenv("VRNKSEC_ROOT", made.rootDir.c_str(), 1);
        WriteAccounts(made.rootDir);
        WriteRecords();
        made.usersKeyId = UsersKeyId(made.hivePath);
        std::atexit([] {
            std::error_code ignored;
            std::filesystem::remove_all(std::filesystem::path(Get().hivePath).parent_path(),
                                        ignored);
        });
        return made;
    }();
    return data;
}
