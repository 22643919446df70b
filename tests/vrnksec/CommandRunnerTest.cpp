#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "vrnksec/CommandRunner.h"

namespace {

// A program that leaves a mark when it runs, as a cache flusher would touch its cache.
class MarkingProgram : public ::testing::Test {
protected:
    void SetUp() override {
        char pattern[] = "/tmp/zepmask-XXXXXX";
        dir_ = mkdtemp(pattern);
        program_ = dir_ + "/flush";
        mark_ = dir_ + "/flushed";
        std::ofstream(program_) << "#!/bin/sh\n: > '" << mark_ << "'\n";
        chmod(program_.c_str(), 0755);
    }
    void TearDown() override { std::filesystem::remove_all(dir_); }
    bool Marked() const { return std::filesystem::exists(mark_); }

    std::string dir_, program_, mark_;
};

}  // namespace

TEST_F(MarkingProgram, AMaskedProgramDoesNothingForThatRunAlone) {
    if (geteuid() != 0) GTEST_SKIP() << "a mount namespace needs root";
    // env runs the program by its path, as a tool runs sss_cache.
    EXPECT_EQ(vrnksec::CommandRunner::Run({"/usr/bin/env", program_}, "", {program_}), 0);
    EXPECT_FALSE(Marked()) << "the masked program ran";
    // Nothing of the mask reached the machine's view of the file.
    EXPECT_EQ(vrnksec::CommandRunner::Run({"/usr/bin/env", program_}), 0);
    EXPECT_TRUE(Marked());
}

TEST_F(MarkingProgram, AMaskOfAProgramThatIsNotThereChangesNothing) {
    EXPECT_EQ(vrnksec::CommandRunner::Run({"/usr/bin/env", program_}, "", {dir_ + "/absent"}), 0);
    EXPECT_TRUE(Marked());
}
