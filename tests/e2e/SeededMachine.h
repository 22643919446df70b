#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "RegTestUtil.h"
#include "TempAccountRoot.h"
#include "TempHive.h"
#include "store/RegistryPaths.h"

// A machine of a test's own: a hive and an account root, seeded as an administrator
// would have left them, for a program in another process to work on.
class SeededMachine {
protected:
    // A machine where ZEP is configured: the root keys and the group exist.
    void Configure() {
        ASSERT_TRUE(regtest::SetString(kEnvironmentPath, "ZEPNTREGPASSWORD", "N"));
        ASSERT_TRUE(regtest::CreateKey(kUsersPath));
        root.Append("etc/group", "ZEP_USERS:x:1999:\n");
        root.Append("etc/gshadow", "ZEP_USERS:!::\n");
    }
    // A regular account, with its own group.
    void AddAccount(const std::string& name, int uid, const std::string& fullName = "") {
        const std::string id = std::to_string(uid);
        root.Append("etc/passwd", name + ":x:" + id + ":" + id + ":" + fullName + ":/home/" + name +
                                      ":/bin/sh\n");
        root.Append("etc/group", name + ":x:" + id + ":\n");
        root.Append("etc/shadow", name + ":!:19000:0:99999:7:::\n");
        root.Append("etc/gshadow", name + ":!::\n");
    }
    // Members of ZEP_USERS are listed on its line, which is rewritten whole.
    void SetGroupMembers(const std::vector<std::string>& members) {
        std::string group = root.Read("etc/group"), list;
        for (const std::string& member : members) list += (list.empty() ? "" : ",") + member;
        size_t at = group.find("ZEP_USERS:x:1999:");
        ASSERT_NE(at, std::string::npos);
        size_t end = group.find('\n', at);
        group.replace(at, end - at, "ZEP_USERS:x:1999:" + list);
        root.Write("etc/group", group);
    }
    // A ZEP user: an account in the group, and its record.
    void AddZepUser(const std::string& name, int uid, const std::string& fullName,
                    const std::string& sameAs = "") {
        AddAccount(name, uid, fullName);
        zepUsers_.push_back(name);
        SetGroupMembers(zepUsers_);
        const std::string key = UserPath(name);
        ASSERT_TRUE(regtest::CreateKey((key + "\\Environment").c_str()));
        ASSERT_TRUE(regtest::SetString(key.c_str(), "HOMEDIR", "/home/" + name));
        if (!sameAs.empty()) {
            ASSERT_TRUE(regtest::SetString(key.c_str(), "ENVSAMEAS", sameAs));
        }
    }
    static std::string UserPath(const std::string& name) {
        return std::string(kUsersPath) + "\\" + name;
    }

    TempHive hive;
    TempAccountRoot root;

private:
    std::vector<std::string> zepUsers_;
};
