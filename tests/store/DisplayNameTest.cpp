/*
 * Checks how a user's display name is built from the login name, the full name and the style in
 * g_nNameDisplay, and how LoadNameDisplay fills that global from the settings.
 */
#include <gtest/gtest.h>

#include <ostream>

#include "RegTestUtil.h"
#include "TempHive.h"
#include "store/DisplayName.h"
#include "store/RegistryPaths.h"

struct DisplayCase {
    int style;
    const char* fullName;
    const char* expected;
};

// The test library calls this to describe a failing case; the null check is needed because
// streaming a null char pointer is undefined.
void PrintTo(const DisplayCase& c, std::ostream* os) {
    *os << "style " << c.style << ", full name " << (c.fullName ? c.fullName : "null");
}

class DisplayName : public ::testing::TestWithParam<DisplayCase> {};

TEST_P(DisplayName, FollowsTheStyle) {
    const DisplayCase& c = GetParam();
    g_nNameDisplay = c.style;
    // Filled beforehand to show that an unknown style, such as 7 or -1, leaves the output
    // untouched.
    CString output("prepared");
    FormatDisplayName(output, "jdoe", c.fullName);
    EXPECT_STREQ(output, c.expected);
}

// A null or empty full name gives the login name whatever the style: even style 7 then yields
// "jdoe".
INSTANTIATE_TEST_SUITE_P(
    Styles, DisplayName,
    ::testing::Values(DisplayCase{0, "John Doe", "jdoe"}, DisplayCase{1, "John Doe", "John Doe"},
                      DisplayCase{2, "John Doe", "jdoe (John Doe)"},
                      DisplayCase{3, "John Doe", "John Doe (jdoe)"},
                      DisplayCase{7, "John Doe", "prepared"},
                      DisplayCase{-1, "John Doe", "prepared"}, DisplayCase{0, "", "jdoe"},
                      DisplayCase{1, nullptr, "jdoe"}, DisplayCase{3, "", "jdoe"},
                      DisplayCase{7, nullptr, "jdoe"}));

TEST(LoadNameDisplay, ReadsTheSettingWithTwoAsDefault) {
    TempHive hive;
    EXPECT_EQ(LoadNameDisplay(), 2);
    // A string "0" is not a REG_DWORD, so the default 2 still applies.
    ASSERT_TRUE(regtest::SetString(kSettingsPath, "NameDisplay", "0"));
    EXPECT_EQ(LoadNameDisplay(), 2);
    // No range check: 7 is loaded as it stands, though no display style matches it.
    ASSERT_TRUE(regtest::SetDword(kSettingsPath, "NameDisplay", 7));
    EXPECT_EQ(LoadNameDisplay(), 7);
    EXPECT_EQ(g_nNameDisplay, 7);
}
