/*
 * Exercises the typed accessors for values under kSettingsPath: numbers, strings, yes/no flags and
 * deletion. Each test starts on its own temporary hive and writes raw values through the registry
 * helpers, often of the wrong type or size, to see when an accessor falls back to the default or
 * reports failure. Values written by the accessors are read back raw, so that type and bytes are
 * checked too.
 */
#include <gtest/gtest.h>

#include <ostream>
#include <string>

#include "RegTestUtil.h"
#include "TempHive.h"
#include "store/RegistryPaths.h"
#include "store/Settings.h"

using namespace regtest;

namespace {

class Settings : public ::testing::Test {
protected:
    TempHive hive;
};

}  // namespace

TEST_F(Settings, DwordReadsTheStoredValueOnlyWhenItIsADword) {
    EXPECT_EQ(GetSettingDword("NameDisplay", 2), 2u);  // no key at all
    ASSERT_TRUE(SetString(kSettingsPath, "NameDisplay", "1"));
    EXPECT_EQ(GetSettingDword("NameDisplay", 2), 2u);
    ASSERT_TRUE(SetDword(kSettingsPath, "NameDisplay", 7));
    EXPECT_EQ(GetSettingDword("NameDisplay", 2), 7u);
}

TEST_F(Settings, WritingCreatesTheSettingsKey) {
    ASSERT_FALSE(KeyExists(kSettingsPath));
    EXPECT_TRUE(SetSettingDword("NameDisplay", 3));
    EXPECT_EQ(GetSettingDword("NameDisplay", 2), 3u);
    EXPECT_TRUE(SetSettingString("Domain", "CORP"));
    DWORD type = 0;
    // Five bytes: the terminating NUL is stored with the four letters.
    EXPECT_EQ(ReadRaw(kSettingsPath, "Domain", &type), std::string("CORP", 5));
    EXPECT_EQ(type, REG_SZ);
}

// The size must cover the NUL. With 8 bytes, "TOOLONGNAME" needs 12 and fails, while "SEVEN77"
// needs exactly 8 and fits. An empty string counts as a stored value, not as a missing one.
TEST_F(Settings, StringNeedsAStringThatFits) {
    char buffer[8];
    EXPECT_FALSE(GetSettingString("Domain", buffer, sizeof(buffer)));
    ASSERT_TRUE(SetDword(kSettingsPath, "Domain", 5));
    EXPECT_FALSE(GetSettingString("Domain", buffer, sizeof(buffer)));
    ASSERT_TRUE(SetString(kSettingsPath, "Domain", "TOOLONGNAME"));
    EXPECT_FALSE(GetSettingString("Domain", buffer, sizeof(buffer)));
    ASSERT_TRUE(SetString(kSettingsPath, "Domain", ""));
    ASSERT_TRUE(GetSettingString("Domain", buffer, sizeof(buffer)));
    EXPECT_STREQ(buffer, "");
    ASSERT_TRUE(SetString(kSettingsPath, "Domain", "SEVEN77"));
    ASSERT_TRUE(GetSettingString("Domain", buffer, sizeof(buffer)));
    EXPECT_STREQ(buffer, "SEVEN77");
}

TEST_F(Settings, StringWithoutItsNulIsStillTerminated) {
    HKEY key = nullptr;
    ASSERT_EQ(RegCreateKeyExA(HKEY_LOCAL_MACHINE, kSettingsPath, 0, nullptr, 0, KEY_WRITE, nullptr,
                              &key, nullptr),
              ERROR_SUCCESS);
    // Length 4 leaves the NUL out of the stored data.
    ASSERT_EQ(RegSetValueExA(key, "Domain", 0, REG_SZ, reinterpret_cast<const BYTE*>("ABCD"), 4),
              ERROR_SUCCESS);
    RegCloseKey(key);
    // Filled with x so that a terminator in the fifth byte can only have come from the call.
    char buffer[5] = {'x', 'x', 'x', 'x', 'x'};
    ASSERT_TRUE(GetSettingString("Domain", buffer, sizeof(buffer)));
    EXPECT_STREQ(buffer, "ABCD");
    // Room for the four letters but not for the added NUL, so the call must fail rather than
    // return unterminated text.
    char exact[4];
    EXPECT_FALSE(GetSettingString("Domain", exact, sizeof(exact)));
}

struct FlagCase {
    const char* label;
    const char* stored;  // null: a REG_DWORD 1 instead of a string; "-": absent
    bool defaultValue;
    bool expected;
};

void PrintTo(const FlagCase& c, std::ostream* os) {
    *os << c.label;
}

// Building on Settings gives each case a fresh hive, so no stored flag carries over to the next.
class SettingFlag : public Settings, public ::testing::WithParamInterface<FlagCase> {};

TEST_P(SettingFlag, ReadsTrueExactlyForAStringStartingWithY) {
    const FlagCase& c = GetParam();
    if (!c.stored) {
        ASSERT_TRUE(SetDword(kSettingsPath, "AvoidUserList", 1));
    } else if (std::string(c.stored) != "-") {
        // For "-" nothing is written, which leaves even the settings key absent.
        ASSERT_TRUE(SetString(kSettingsPath, "AvoidUserList", c.stored));
    }
    EXPECT_EQ(GetSettingFlag("AvoidUserList", c.defaultValue), c.expected);
}

// The strings that read as false are paired with a default of true, and those that read as true
// with false, so a result taken from the default would show. A DWORD is tried with both defaults,
// since one alone could not tell the default from a fixed answer. The labels become part of the
// test names and so must be unique, with letters, digits or underscores only.
INSTANTIATE_TEST_SUITE_P(
    Cases, SettingFlag,
    ::testing::Values(FlagCase{"UpperY", "Y", false, true},
                      FlagCase{"LowerYes", "yes", false, true}, FlagCase{"N", "N", true, false},
                      FlagCase{"Empty", "", true, false}, FlagCase{"Other", "true", true, false},
                      FlagCase{"DwordTakesDefaultFalse", nullptr, false, false},
                      FlagCase{"DwordTakesDefaultTrue", nullptr, true, true},
                      FlagCase{"AbsentTakesDefault", "-", true, true}),
    [](const auto& info) { return info.param.label; });

// Deletion reports false both when the key is missing and when only the value is, so the second
// call on the same name fails.
TEST_F(Settings, DeleteRemovesAnExistingValueOnly) {
    EXPECT_FALSE(DeleteSetting("Domain"));  // no key
    ASSERT_TRUE(SetSettingString("Domain", "CORP"));
    EXPECT_TRUE(DeleteSetting("Domain"));
    EXPECT_EQ(ReadRaw(kSettingsPath, "Domain"), "<absent>");
    EXPECT_FALSE(DeleteSetting("Domain"));
}
