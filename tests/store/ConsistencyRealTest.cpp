// The consistency check on the real security library, when the account system
// cannot be read.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <memory>

#include "MessageBoxScript.h"
#include "RegTestUtil.h"
#include "TempAccountRoot.h"
#include "TempHive.h"
#include "app/CAdminApp.h"
#include "store/ConsistencyCheck.h"
#include "store/RegistryPaths.h"

using namespace regtest;

TEST(ConsistencyOnTheAccountSystem, AnUnreadableAccountSystemLosesNoRecord) {
    TempHive hive;
    TempAccountRoot root;
    MessageBoxScript boxes;
    ASSERT_TRUE(SetString(kEnvironmentPath, "ZEPNTREGPASSWORD", "N"));
    for (const char* user : {"alice", "bob", "carol"})
        ASSERT_TRUE(CreateKey((std::string(kUsersPath) + "\\" + user).c_str()));
    auto app = std::make_unique<CAdminApp>();
    // The account files are gone: nothing can tell whether the accounts are.
    std::filesystem::remove(root.Path("etc/passwd"));
    usleep(20 * 1000);
    boxes.Answer(IDOK);
    CheckUserConsistency();
    ASSERT_EQ(boxes.Calls().size(), 1u) << "no deletion is offered";
    EXPECT_EQ(boxes.Calls()[0].text, "An error occurred trying to read the user database.");
    EXPECT_NE(Dump(kUsersPath).find("carol"), std::string::npos);
    EXPECT_EQ(boxes.Unexpected(), 0);
}
