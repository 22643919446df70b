/*
 * Checks that the version note in a library file is read as two numbers, and that a library's path
 * is reported only while the process has it loaded. The cases run over fixture files of known
 * versions and over paths that give none; the last tests ask about one loaded library and two that
 * are not.
 */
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

// GoogleTest finds this through the argument's type and shows the path of a failed case instead of
// the raw bytes of the struct.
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

// 1.10 must come out as minor 10, not 1, so the parts are whole numbers and not a decimal
// fraction. A path that does not exist and a text file must both give false.
INSTANTIATE_TEST_SUITE_P(
    Fixtures, ModuleVersionFile,
    ::testing::Values(VersionCase{FIXTURE_0_9, true, 0, 9}, VersionCase{FIXTURE_1_8, true, 1, 8},
                      VersionCase{FIXTURE_1_9, true, 1, 9}, VersionCase{FIXTURE_1_10, true, 1, 10},
                      VersionCase{FIXTURE_2_0, true, 2, 0}, VersionCase{FIXTURE_NONE, false, 0, 0},
                      VersionCase{"/nonexistent", false, 0, 0},
                      VersionCase{"/etc/hostname", false, 0, 0}));

TEST(ModuleVersion, TheLoadedLibraryIsFoundAndSaysOnePointNine) {
    std::string path = vrnksec::LoadedModulePath("libvrnksec.so.1");
    ASSERT_NE(path.find("libvrnksec.so"), std::string::npos) << path;
    EXPECT_EQ(path.front(), '/') << "the full path of the file";
    ModuleVersion version;
    ASSERT_TRUE(vrnksec::ReadModuleVersion(path, version));
    EXPECT_EQ(version.major, 1u);
    EXPECT_EQ(version.minor, 9u);
}

TEST(ModuleVersion, AModuleThatIsNotLoadedIsNotFoundAndNotLoaded) {
    EXPECT_EQ(vrnksec::LoadedModulePath("libvrnksec-absent.so.1"), "");
    // A library file that this test does not link: asking must not load it.
    EXPECT_EQ(vrnksec::LoadedModulePath(FIXTURE_1_8), "");
    // The same question again: had the first call loaded the file, this one would find it.
    EXPECT_EQ(vrnksec::LoadedModulePath(FIXTURE_1_8), "");
}
