#include <gtest/gtest.h>

#include <ostream>
#include <string>

#include "seclib/VRNKSec.h"
#include "vrnksec/ModuleVersion.h"

using vrnksec::ModuleVersion;

struct VersionCase {
    const char* path;
    bool found;
    unsigned major, minor;
};

void PrintTo(const VersionCase& c, std::ostream* os) {
    *os << c.path;
}

class ModuleVersionFile : public ::testing::TestWithParam<VersionCase> {};

TEST_P(ModuleVersionFile, ReadsTheVersionNote) {
    ModuleVersion version;
    ASSERT_EQ(vrnksec::ReadModuleVersion(GetParam().path, version), GetParam().found);
    if (GetParam().found) {
        EXPECT_EQ(version.major, GetParam().major);
        EXPECT_EQ(version.minor, GetParam().minor);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Fixtures, ModuleVersionFile,
    ::testing::Values(VersionCase{FIXTURE_0_9, true, 0, 9}, VersionCase{FIXTURE_1_8, true, 1, 8},
                      VersionCase{FIXTURE_1_9, true, 1, 9}, VersionCase{FIXTURE_1_10, true, 1, 10},
                      VersionCase{FIXTURE_2_0, true, 2, 0}, VersionCase{FIXTURE_NONE, false, 0, 0},
                      VersionCase{"/nonexistent", false, 0, 0},
                      VersionCase{"/etc/hostname", false, 0, 0}));

TEST(ModuleVersion, TheLoadedLibraryIsFoundAndSaysOnePointNine) {
    std::string path = vrnksec::LoadedModulePath(reinterpret_cast<const void*>(&IsWin95));
    ASSERT_NE(path.find("libvrnksec.so"), std::string::npos) << path;
    ModuleVersion version;
    ASSERT_TRUE(vrnksec::ReadModuleVersion(path, version));
    EXPECT_EQ(version.major, 1u);
    EXPECT_EQ(version.minor, 9u);
}
