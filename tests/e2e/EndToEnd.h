#pragma once

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <memory>
#include <string>
#include <vector>

#include "Person.h"
#include "RegTestUtil.h"
#include "RunningProgram.h"
#include "SeededMachine.h"
#include "TempAccountRoot.h"
#include "TempHive.h"
#include "VirtualDisplay.h"
#include "store/RegistryPaths.h"

// One scenario as a person lives it: the built program on a display of its own,
// on a hive and an account root of its own, driven by keystrokes and clicks.
// What the person sees is read from the program's log of its windows; what was
// stored, from the hive and the account files.
class EndToEnd : public ::testing::Test, protected SeededMachine {
protected:
    void SetUp() override {
        // Writing another account root with shadow-utils takes root.
        if (geteuid() != 0) GTEST_SKIP() << "the account tools need root";
        ASSERT_TRUE(display.Ready()) << "Xvfb did not start";
        char pattern[] = "/tmp/zepe2e-XXXXXX";
        runtimeDir_ = mkdtemp(pattern);
    }
    void TearDown() override {
        if (program) {
            // What the program said, a sanitizer's report included, tells why.
            if (HasFailure()) std::cerr << "program log:\n" << program->Log();
            program.reset();
        }
        std::error_code ignored;
        if (!runtimeDir_.empty()) std::filesystem::remove_all(runtimeDir_, ignored);
        if (!programCopy_.empty()) std::filesystem::remove_all(programCopy_, ignored);
    }

    // The program as root, the only user the account tools write another root for.
    void Start() { StartWith({ZEPADMIN_PATH}, {}); }
    // The program as the user nobody. It runs from a copy that nobody may read, since the
    // build may lie in a folder that only root can enter.
    void StartAsNobody() {
        char pattern[] = "/tmp/zepe2e-program-XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        programCopy_ = pattern;
        ASSERT_EQ(chmod(pattern, 0755), 0);
        namespace fs = std::filesystem;
        for (const fs::path file : {ZEPADMIN_PATH, ZEPADMIN_SECURITY_LIBRARY})
            fs::copy_file(file, programCopy_ / file.filename());
        StartWith({"setpriv", "--reuid=65534", "--regid=65534", "--clear-groups",
                   (programCopy_ / fs::path(ZEPADMIN_PATH).filename()).string()},
                  {"LD_LIBRARY_PATH=" + programCopy_.string()});
    }
    // The next log line with text; the test fails, with the log, when none comes.
    std::string Await(const std::string& text) {
        std::string line = program->WaitForLine(text);
        EXPECT_FALSE(line.empty()) << "never came: " << text << "\nlog:\n" << program->Log();
        return line;
    }
    // The window named by a log line ("... window=N ...").
    static std::string WindowOf(const std::string& line) {
        size_t at = line.find("window=");
        if (at == std::string::npos) return {};
        at += 7;
        return line.substr(at, line.find(' ', at) - at);
    }
    // Focuses the window a log line names and presses the keys there.
    void PressIn(const std::string& line, const std::vector<std::string>& keys) {
        ASSERT_TRUE(person.Focus(WindowOf(line))) << "no focus for: " << line;
        person.Press(keys);
    }
    // Clicks the middle of a rectangle given in dialog units of a window whose
    // template measures templateCx by templateCy units.
    void ClickUnits(const std::string& line, int templateCx, int templateCy, int x, int y,
                    int clicks = 1) {
        int width = 0, height = 0;
        ASSERT_TRUE(person.Size(WindowOf(line), width, height));
        person.Click(WindowOf(line), x * width / templateCx, y * height / templateCy, clicks);
    }

    // The program on the machine's own account system, not on the test's root: for
    // scenarios in a namespace whose /etc is theirs.
    bool onMachineAccounts = false;
    VirtualDisplay display;
    Person person{display.Name()};
    std::unique_ptr<RunningProgram> program;

protected:
    void StartWith(const std::vector<std::string>& command, std::vector<std::string> environment) {
        environment.insert(
            environment.end(),
            {"PATH=/usr/sbin:/usr/bin:/sbin:/bin", "LANG=C.UTF-8", "HOME=" + runtimeDir_,
             "XDG_RUNTIME_DIR=" + runtimeDir_, "ZEPADMIN_HIVE=" + hive.Path()});
        if (!onMachineAccounts) environment.push_back("VRNKSEC_ROOT=" + root.Dir());
        program = std::make_unique<RunningProgram>(display.Name(), environment, command);
    }

private:
    std::string runtimeDir_;
    std::filesystem::path programCopy_;
};
