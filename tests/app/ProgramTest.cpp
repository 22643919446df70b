/*
 * Runs the built program as a child process against a temporary hive and a temporary account root,
 * then checks its exit status, its printed lines and what it left behind. The scripted answers and
 * Qt's offscreen platform travel in environment variables, which must be set before the spawn
 * because the child receives this process's environ.
 */
#include <fcntl.h>
#include <gtest/gtest.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "RegTestUtil.h"
#include "TempAccountRoot.h"
#include "TempHive.h"

extern char** environ;

namespace {

// Runs the built program with the current environment; returns its exit status
// and what it printed.
int RunProgram(const std::string& path, std::string& output) {
    int out[2];
    if (pipe(out) != 0) return -1;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
    posix_spawn_file_actions_addclose(&actions, out[0]);
    std::vector<char*> argv = {const_cast<char*>(path.c_str()), nullptr};
    pid_t pid = -1;
    int spawned = posix_spawn(&pid, path.c_str(), &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    // The parent's copy of the write end has to be closed before the read loop, or read would
    // never report end of file and the loop would hang.
    close(out[1]);
    if (spawned != 0) {
        close(out[0]);
        return -1;
    }
    char buffer[4096];
    ssize_t n;
    while ((n = read(out[0], buffer, sizeof(buffer))) > 0)
        output.append(buffer, static_cast<size_t>(n));
    close(out[0]);
    int status = 0;
    // Waiting comes after the pipe is drained, since a child blocked on a full pipe could never
    // exit.
    waitpid(pid, &status, 0);
    // A child ended by a signal has no exit status and gives -1, as a failed pipe or spawn does.
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

}  // namespace

TEST(Program, StartsOnAFreshSandboxAnswersItsQuestionsAndReachesTheMainWindow) {
    if (geteuid() != 0) GTEST_SKIP() << "creating the group in another root needs root";
    TempHive hive;
    TempAccountRoot root;
    // The missing environment key, the configuration offer, the group offer.
    setenv("ZEPADMIN_AUTOMATION", "ok,ok,ok", 1);
    setenv("QT_QPA_PLATFORM", "offscreen", 1);
    std::string output;
    int status = RunProgram(ZEPADMIN_PATH, output);
    unsetenv("ZEPADMIN_AUTOMATION");
    EXPECT_EQ(status, 0) << output;
    const std::vector<std::string> expected = {
        "dialog 102\n",
        "box [ZEP Administrator] Error code 2\n",
        "box [ZEP Administrator] ZEP has not been configured on this machine.\n"
        "Would you like to do this now?\n",
        "box [ZEP Administrator] The group ZEP_USERS must be created. Is this OK?\n",
    };
    size_t at = 0;
    for (const std::string& line : expected) {
        size_t found = output.find(line, at);
        ASSERT_NE(found, std::string::npos) << "missing, in order: " << line << "\nin:\n" << output;
        // The next search starts behind this match, so the lines must come in this order, though
        // other output may lie between them.
        at = found + line.size();
    }
    EXPECT_TRUE(regtest::KeyExists("Software\\Quillmar\\ZEP\\2.0\\USERS"));
    EXPECT_NE(root.Read("etc/group").find("ZEP_USERS:"), std::string::npos);
}
