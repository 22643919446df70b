/*
 * Gives each test a temporary hive, a reset account fake, a message box script and an application
 * object. SetUp must create the two keys before it constructs the application, and TearDown
 * destroys the application before it counts the boxes. The helpers build record paths and read or
 * plant values directly in the hive, without going through the code under test.
 */
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "FakeSecurity.h"
#include "MessageBoxScript.h"
#include "RegTestUtil.h"
#include "TempHive.h"
#include "app/CAdminApp.h"
#include "store/RegistryPaths.h"

// A fresh hive, the fake account system, scripted message boxes and the
// application object, for tests of the system's own code.
class AppFixture : public ::testing::Test {
protected:
    void SetUp() override {
        fake.Reset();
        // The environment key keeps construction from reporting its absence.
        ASSERT_TRUE(regtest::CreateKey(kEnvironmentPath));
        ASSERT_TRUE(regtest::CreateKey(kUsersPath));
        app = std::make_unique<CAdminApp>();
    }
    void TearDown() override {
        // Goes first, so that a box shown during destruction is still counted.
        app.reset();
        EXPECT_EQ(boxes.Unexpected(), 0) << "a message box came that the test did not expect";
        EXPECT_EQ(boxes.Unanswered(), 0u) << "a scripted answer was left unused";
    }

    void UseRegistryMode(bool on) { app->m_bRegistryMode = on ? TRUE : FALSE; }
    std::string UserPath(const std::string& user) const {
        return std::string(kUsersPath) + "\\" + user;
    }
    std::string Value(const std::string& user, const char* name) const {
        return regtest::ReadString(UserPath(user).c_str(), name);
    }
    void AddRecord(const std::string& user, const std::string& sameAs = "") {
        // Creating the subkey creates the record above it too. A failed ASSERT leaves only this
        // helper, not the test.
        ASSERT_TRUE(regtest::CreateKey((UserPath(user) + "\\Environment").c_str()));
        if (!sameAs.empty()) {
            ASSERT_TRUE(regtest::SetString(UserPath(user).c_str(), "ENVSAMEAS", sameAs));
        }
    }
    // Box i as "text|flags".
    std::string Box(size_t i) const {
        // A box that never came gives a failed comparison instead of an index out of range.
        if (i >= boxes.Calls().size()) return "<none>";
        return boxes.Calls()[i].text + "|" + std::to_string(boxes.Calls()[i].type);
    }

    TempHive hive;
    FakeSecurity& fake = FakeSecurity::Get();
    MessageBoxScript boxes;
    std::unique_ptr<CAdminApp> app;
};
