/*
 * Builds the data the benchmarks run on, one temporary directory per size, and keeps each set
 * until the process exits. Make writes the account files and the hive, then looks up the key ids
 * that the plain SQL scans need. The set in use is chosen through two environment variables of the
 * process, so only one is current at a time and Use must come before the registry calls meant for
 * it.
 */
#include "BenchData.h"

#include <sqlite3.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <vector>

#include "registry/WinReg.h"
#include "store/RegValue.h"

namespace {

const char* const kUsersPath = "Software\\Quillmar\\ZEP\\2.0\\USERS";

void WriteAccounts(const std::string& root, int users, bool members) {
    std::filesystem::create_directories(root + "/etc");
    std::ofstream passwd(root + "/etc/passwd");
    std::ofstream group(root + "/etc/group");
    passwd << "root:x:0:0:root:/root:/bin/bash\n";
    // The last line is left open for the member list: three users give
    // "ZEP_USERS:x:2000:user0,user1,user2". Without members the list stays empty.
    group << "root:x:0:\nusers:x:100:\nZEP_USERS:x:2000:";
    for (int i = 0; i < users; ++i) {
        passwd << UserName(i) << ":x:" << 10000 + i << ":100:User " << i << ":/home/" << UserName(i)
               << ":/bin/sh\n";
        if (members) group << (i ? "," : "") << UserName(i);
    }
    group << "\n";
    // The range has to cover the generated ids, which start at 10000: 100000 users end at 109999,
    // below the 200000 set here.
    std::ofstream(root + "/etc/login.defs") << "UID_MIN 1000\nUID_MAX 200000\nGID_MIN 1000\n";
}

void WriteRecords(int users) {
    // One commit for the whole set: every write of its own would wait for the disk.
    RegBeginWriteScope();
    HKEY users_ = nullptr;
    RegCreateKeyExA(HKEY_LOCAL_MACHINE, kUsersPath, 0, nullptr, 0, KEY_WRITE, nullptr, &users_,
                    nullptr);
    for (int i = 0; i < users; ++i) {
        HKEY user = nullptr, environment = nullptr;
        // Creating the Environment subkey also creates the user's key above it, which is why that
        // one can simply be opened afterwards.
        RegCreateKeyExA(users_, (UserName(i) + "\\Environment").c_str(), 0, nullptr, 0, KEY_WRITE,
                        nullptr, &environment, nullptr);
        // One user gets a large environment: with 1000 users, user1 has VAR0 to VAR99.
        if (i == 1)
            for (int v = 0; v < users / 10; ++v)
                WriteStringValue(environment, ("VAR" + std::to_string(v)).c_str(),
                                 ("value of variable " + std::to_string(v)).c_str());
        RegCloseKey(environment);
        RegOpenKeyExA(users_, UserName(i).c_str(), 0, KEY_WRITE, &user);
        WriteStringValue(user, "HOMEDIR", ("/home/" + UserName(i)).c_str());
        WriteStringValue(user, "FULLNAME", ("User " + std::to_string(i)).c_str());
        // Picks user1, user11, user21 and so on, so user0 never names itself as its template.
        if (i % 10 == 1) WriteStringValue(user, "ENVSAMEAS", UserName(0).c_str());
        RegCloseKey(user);
    }
    HKEY environment = nullptr;
    RegCreateKeyExA(HKEY_LOCAL_MACHINE, "Software\\Quillmar\\ZEP\\2.0\\Environment", 0, nullptr, 0,
                    KEY_WRITE, nullptr, &environment, nullptr);
    RegCloseKey(environment);
    RegCloseKey(users_);
    RegEndWriteScope();
}

long long KeyId(const std::string& hive, const std::vector<const char*>& path) {
    sqlite3* db = nullptr;
    sqlite3_open_v2(hive.c_str(), &db, SQLITE_OPEN_READONLY, nullptr);
    // The walk starts at the root key, whose id is 1, and each name found becomes the parent for
    // the next.
    long long id = 1;
    for (const char* name : path) {
        sqlite3_stmt* stmt = nullptr;
        sqlite3_prepare_v2(db, "SELECT id FROM keys WHERE parent=?1 AND fold=?2", -1, &stmt,
                           nullptr);
        sqlite3_bind_int64(stmt, 1, id);
        // Bound as a blob because SQLite never treats a text and a blob as equal. The bytes must
        // match exactly, so callers pass the names in capitals.
        sqlite3_bind_blob(stmt, 2, name, static_cast<int>(std::strlen(name)), SQLITE_STATIC);
        if (sqlite3_step(stmt) == SQLITE_ROW) id = sqlite3_column_int64(stmt, 0);
        sqlite3_finalize(stmt);
    }
    sqlite3_close(db);
    return id;
}

std::unique_ptr<BenchData> Make(int users) {
    auto made = std::make_unique<BenchData>();
    made->users = users;
    // mkdtemp writes the final name into this buffer, so it must be a writable array and not a
    // pointer to a literal.
    char pattern[] = "/tmp/zepbench-XXXXXX";
    std::string dir = mkdtemp(pattern);
    made->hivePath = dir + "/hklm.db";
    made->rootDir = dir + "/root";
    made->outsideDir = dir + "/outside";
    WriteAccounts(made->rootDir, users, true);
    WriteAccounts(made->outsideDir, users, false);
    made->registryDir = dir + "/registry";
    std::filesystem::create_directories(made->registryDir + "/etc");
    std::ofstream(made->registryDir + "/etc/vrnksec.conf") << "platform=95\n";
    // Must come before WriteRecords, which reaches the hive only through the environment variable.
    made->Use();
    WriteRecords(users);
    // Everything into the file itself, as a hive at rest is: the last connection to
    // close folds the log in.
    setenv("ZEPADMIN_HIVE", (dir + "/elsewhere.db").c_str(), 1);
    HKEY root = nullptr;
    RegOpenKeyExA(HKEY_LOCAL_MACHINE, "", 0, KEY_READ, &root);
    RegCloseKey(root);
    // Points the variables back at the set, away from the stand-by hive used just above.
    made->Use();
    // KeyId opens the hive file with a connection of its own, so the records must have been
    // committed by now.
    made->usersKeyId = KeyId(made->hivePath, {"SOFTWARE", "QUILLMAR", "ZEP", "2.0", "USERS"});
    made->variablesKeyId = KeyId(
        made->hivePath, {"SOFTWARE", "QUILLMAR", "ZEP", "2.0", "USERS", "USER1", "ENVIRONMENT"});
    return made;
}

}  // namespace

std::string UserName(int i) {
    return "user" + std::to_string(i);
}

void BenchData::Use(bool outside) const {
    setenv("ZEPADMIN_HIVE", hivePath.c_str(), 1);
    setenv("VRNKSEC_ROOT", (outside ? outsideDir : rootDir).c_str(), 1);
}

const BenchData& BenchData::Get(int users) {
    static std::map<int, std::unique_ptr<BenchData>> sets;
    // A new size inserts an empty pointer, which Make then fills. Entries are never erased, so the
    // returned reference stays valid until the process ends.
    auto& set = sets[users];
    if (!set) {
        set = Make(users);
        static bool cleanup = false;
        if (!cleanup) {
            cleanup = true;
            // Registered after the map was constructed, so it runs before the map is destroyed.
            // One handler serves all sizes, since it goes through the map at exit.
            std::atexit([] {
                std::error_code ignored;
                for (auto& [size, data] : sets)
                    std::filesystem::remove_all(std::filesystem::path(data->hivePath).parent_path(),
                                                ignored);
            });
        }
    }
    // Repeated on every call, because another set or the outside root may have been selected
    // since.
    set->Use();
    return *set;
}

void ForgetWhatWasRead(benchmark::State& state) {
    state.PauseTiming();
    static DWORD tick = 0;
    HKEY key = nullptr;
    RegCreateKeyExA(HKEY_LOCAL_MACHINE, "Software\\Quillmar\\ZEP\\2.0\\Bench", 0, nullptr, 0,
                    KEY_WRITE, nullptr, &key, nullptr);
    // Raises the number on every call, so the value written differs from the one before.
    ++tick;
    RegSetValueExA(key, "Tick", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&tick), sizeof(tick));
    RegCloseKey(key);
    state.ResumeTiming();
}
