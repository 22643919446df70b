#include <gtest/gtest.h>

#include <QEventLoop>
#include <QTimer>

#include "AppFixture.h"
#include "OtherConnection.h"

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
    OtherConnection service(hive.Path());
    EXPECT_FALSE(service.CheckpointCompletes()) << "the program is busy: the snapshot is shared";
    // The program waits: its event loop blocks until something happens.
    QEventLoop wait;
    QTimer::singleShot(30, &wait, &QEventLoop::quit);
    wait.exec();
    EXPECT_TRUE(service.CheckpointCompletes()) << "no snapshot is held while waiting";
    RegCloseKey(users);
}
