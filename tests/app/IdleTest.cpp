#include <gtest/gtest.h>
#include <sqlite3.h>

#include <QEventLoop>
#include <QTimer>

#include "AppFixture.h"

using namespace regtest;

namespace {
class Idle : public AppFixture {};
}  // namespace

TEST_F(Idle, WaitingForThePersonEndsTheSharedReadSnapshot) {
    ASSERT_TRUE(SetString("Software\\Quillmar\\ZEP\\2.0\\USERS\\jdoe", "HOMEDIR", "/home/jdoe"));
    // A read with its key still open, as the consistency check keeps the users key
    // open while it asks a question.
    HKEY users = nullptr;
    ASSERT_EQ(RegOpenKeyExA(HKEY_LOCAL_MACHINE, kUsersPath, 0, KEY_READ, &users), ERROR_SUCCESS);
    char name[256];
    DWORD length = sizeof(name);
    ASSERT_EQ(RegEnumKeyExA(users, 0, name, &length, nullptr, nullptr, nullptr, nullptr),
              ERROR_SUCCESS);
    // The ZEP service writes, then folds the log into the file: all of it gets through
    // only when no reader holds an older snapshot.
    sqlite3* service = nullptr;
    ASSERT_EQ(sqlite3_open_v2(hive.Path().c_str(), &service, SQLITE_OPEN_READWRITE, nullptr),
              SQLITE_OK);
    auto checkpointCompletes = [&] {
        sqlite3_exec(service, "UPDATE keys SET version = version + 1 WHERE id = 1", nullptr,
                     nullptr, nullptr);
        int log = 0, done = 0;
        sqlite3_wal_checkpoint_v2(service, nullptr, SQLITE_CHECKPOINT_PASSIVE, &log, &done);
        return log == done;
    };
    EXPECT_FALSE(checkpointCompletes()) << "the program is busy: the snapshot is shared";
    // The program waits: its event loop blocks until something happens.
    QEventLoop wait;
    QTimer::singleShot(30, &wait, &QEventLoop::quit);
    wait.exec();
    EXPECT_TRUE(checkpointCompletes()) << "no snapshot is held while waiting";
    RegCloseKey(users);
    sqlite3_close(service);
}
