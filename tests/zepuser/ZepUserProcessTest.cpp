// The built command on the real registry and security library, in a hive and an
// account root of each test's own: what show and --check leave behind, and what the
// real account tools make of the rest.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "ChildProcess.h"
#include "TempAccountRoot.h"

namespace {

struct Ran {
    int status = -1;
    std::string out, err;
};

std::string Slurp(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream content;
    content << in.rdbuf();
    return content.str();
}

std::string Joined(const std::vector<std::string>& args) {
    std::string text;
    for (const std::string& arg : args) text += (text.empty() ? "" : " ") + arg;
    return text;
}

// Every file and folder below one, with its bytes, and where and when it was last
// written: a file written again with the same bytes shows too.
void Picture(const std::string& folder, std::map<std::string, std::string>& picture) {
    if (!std::filesystem::exists(folder)) return;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(folder)) {
        struct stat st {};
        lstat(entry.path().c_str(), &st);
        std::string facts = std::to_string(st.st_ino) + " " + std::to_string(st.st_mode) + " " +
                            std::to_string(st.st_mtim.tv_sec) + "." +
                            std::to_string(st.st_mtim.tv_nsec);
        if (entry.is_regular_file()) facts += "\n" + Slurp(entry.path());
        picture[entry.path().string()] = facts;
    }
}

// The files that were made, changed or taken away between two pictures.
std::vector<std::string> Changed(const std::map<std::string, std::string>& before,
                                 const std::map<std::string, std::string>& after) {
    std::vector<std::string> changed;
    for (const auto& [path, facts] : after) {
        auto was = before.find(path);
        if (was == before.end())
            changed.push_back("made " + path);
        else if (was->second != facts)
            changed.push_back("changed " + path);
    }
    for (const auto& [path, facts] : before)
        if (!after.count(path)) changed.push_back("taken away " + path);
    return changed;
}

class ZepUserCommandLine : public ::testing::Test {
protected:
    void SetUp() override {
        if (geteuid() != 0) GTEST_SKIP() << "the account tools write another root only as root";
        char pattern[] = "/tmp/zepuser-XXXXXX";
        dir_ = mkdtemp(pattern);
        // Where the package keeps it, none of its folders made yet.
        hive_ = dir_ + "/var/lib/zepadmin/hklm.db";
        // Two people of the machine, neither a ZEP user yet.
        root_.Append("etc/passwd",
                     "alice:x:1001:1001::/home/alice:/bin/sh\n"
                     "bob:x:1002:1002::/home/bob:/bin/sh\n");
        root_.Append("etc/shadow", "alice:!:19000:0:99999:7:::\nbob:!:19000:0:99999:7:::\n");
        root_.Append("etc/group", "alice:x:1001:\nbob:x:1002:\n");
        root_.Append("etc/gshadow", "alice:!::\nbob:!::\n");
    }
    void TearDown() override {
        std::error_code ignored;
        if (!dir_.empty()) std::filesystem::remove_all(dir_, ignored);
    }

    Ran Zepuser(const std::vector<std::string>& args) {
        std::vector<std::string> argv = {ZEPUSER_PATH};
        argv.insert(argv.end(), args.begin(), args.end());
        std::vector<std::string> environment = {"ZEPADMIN_HIVE=" + hive_,
                                                "VRNKSEC_ROOT=" + root_.Dir()};
        for (const char* name : {"ASAN_OPTIONS", "UBSAN_OPTIONS", "LSAN_OPTIONS"})
            if (const char* value = std::getenv(name))
                environment.push_back(std::string(name) + "=" + value);
        const std::string outPath = dir_ + "/out", errPath = dir_ + "/err";
        const int out = open(outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
        const int err = open(errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
        ChildProcess child(argv, environment, out, err);
        close(out);
        close(err);
        Ran ran;
        ran.status = child.Wait(60000);
        ran.out = Slurp(outPath);
        ran.err = Slurp(errPath);
        return ran;
    }
    // Every file the command could have written: the hive's folders and the account root.
    std::map<std::string, std::string> Everything() const {
        std::map<std::string, std::string> picture;
        Picture(dir_ + "/var", picture);
        Picture(root_.Dir(), picture);
        return picture;
    }
    std::string State() const { return root_.Read("var/lib/vrnksec/state"); }

    TempAccountRoot root_;
    std::string dir_;
    std::string hive_;
};

struct Quiet {
    std::vector<std::string> args;
    int status;
};

// show and every --check, with what each says on a host where alice is a ZEP user and
// bob could become one.
const std::vector<Quiet> kQuietRuns = {
    {{"show"}, 0},
    {{"show", "alice", "--json"}, 0},
    {{"set", "alice", "--admin", "yes", "--env", "A=1", "--check", "--detailed-exitcodes"}, 2},
    {{"set", "bob", "--check", "--detailed-exitcodes"}, 2},
    {{"delete", "alice", "--check", "--detailed-exitcodes"}, 2},
    {{"check", "--apply", "--check"}, 0},
    {{"options", "--name-display", "1", "--domain", "SALES", "--check"}, 0},
};

TEST_F(ZepUserCommandLine, ShowAndCheckOnAHostWithoutADatabaseMakeNothing) {
    const auto before = Everything();
    const std::vector<Quiet> runs = {
        {{"show", "--json"}, 0},
        {{"show", "alice"}, 1},
        {{"set", "alice", "--check", "--detailed-exitcodes"}, 2},
        {{"set", "alice", "--admin", "yes", "--check", "--json"}, 0},
        {{"delete", "alice", "--check"}, 0},
        {{"check", "--apply", "--check"}, 0},
        {{"options", "--name-display", "1", "--check", "--detailed-exitcodes"}, 2},
    };
    for (const Quiet& run : runs) {
        const Ran ran = Zepuser(run.args);
        EXPECT_EQ(ran.status, run.status) << Joined(run.args) << "\n" << ran.out << ran.err;
        EXPECT_FALSE(std::filesystem::exists(dir_ + "/var")) << Joined(run.args);
        EXPECT_EQ(Joined(Changed(before, Everything())), "") << Joined(run.args);
    }
    EXPECT_EQ(Zepuser({"show", "--json"}).out,
              "{\"changed\": false, \"msg\": \"\", \"mode\": \"account\", \"users\": []}\n");
    // The picture sees what a run writes.
    EXPECT_EQ(Zepuser({"set", "alice"}).status, 0);
    EXPECT_TRUE(std::filesystem::exists(hive_));
    EXPECT_NE(Joined(Changed(before, Everything())), "");
}

TEST_F(ZepUserCommandLine, ShowAndCheckLeaveAnExistingDatabaseAndTheLibrarysStateAsTheyAre) {
    ASSERT_EQ(Zepuser({"set", "alice"}).status, 0);
    ASSERT_EQ(Zepuser({"options", "--domain", "CORP"}).status, 0);
    // A run after the domain is set hands it to the library, which keeps it.
    ASSERT_EQ(Zepuser({"set", "alice"}).status, 0);
    ASSERT_NE(State().find("domain=CORP"), std::string::npos) << State();
    // The mark an earlier version of the library left: the start completes it with the
    // group's number.
    std::string state = State();
    const size_t mark = state.find("made.ZEP_USERS=");
    ASSERT_NE(mark, std::string::npos) << state;
    const size_t end = state.find('\n', mark);
    state.replace(mark, end - mark, "made.ZEP_USERS=yes");
    root_.Write("var/lib/vrnksec/state", state, 0600);

    const auto before = Everything();
    for (const Quiet& run : kQuietRuns) {
        const Ran ran = Zepuser(run.args);
        EXPECT_EQ(ran.status, run.status) << Joined(run.args) << "\n" << ran.out << ran.err;
        EXPECT_EQ(Joined(Changed(before, Everything())), "") << Joined(run.args);
    }
    EXPECT_NE(Zepuser({"show", "alice", "--json"}).out.find("\"account\": \"yes\""),
              std::string::npos);
    // The picture sees what a run writes; the start completes the mark.
    EXPECT_EQ(Zepuser({"set", "bob", "--detailed-exitcodes"}).status, 2);
    EXPECT_EQ(State().find("made.ZEP_USERS=yes"), std::string::npos) << State();
    EXPECT_NE(Joined(Changed(before, Everything())), "");
}

TEST_F(ZepUserCommandLine, AGroupTheLibraryDidNotMakeRefusesTheCheckAsItRefusesTheRun) {
    // A system group of that name, the machine's or another program's.
    root_.Append("etc/group", "ZEP_USERS:x:900:\n");
    root_.Append("etc/gshadow", "ZEP_USERS:!::\n");
    for (const std::vector<std::string>& args :
         {std::vector<std::string>{"set", "alice", "--check", "--detailed-exitcodes"},
          std::vector<std::string>{"set", "alice", "--detailed-exitcodes"}}) {
        const Ran ran = Zepuser(args);
        EXPECT_EQ(ran.status, 1) << Joined(args) << "\n" << ran.out << ran.err;
        EXPECT_NE((ran.out + ran.err).find("is a system group that ZEP Administrator did not make"),
                  std::string::npos)
            << ran.out << ran.err;
    }
    EXPECT_EQ(Zepuser({"show", "--json"}).out,
              "{\"changed\": false, \"msg\": \"\", \"mode\": \"account\", \"users\": []}\n");
    EXPECT_EQ(root_.Read("etc/group").find("ZEP_USERS:x:900:alice"), std::string::npos);
}

TEST_F(ZepUserCommandLine, AZepUserWhoseAccountWasRemovedIsDeletedAfterIt) {
    ASSERT_EQ(Zepuser({"set", "alice"}).status, 0);
    ChildProcess userdel({"/usr/sbin/userdel", "--prefix=" + root_.Dir(), "alice"}, {});
    ASSERT_EQ(userdel.Wait(60000), 0);
    const Ran checked = Zepuser({"delete", "alice", "--check", "--detailed-exitcodes"});
    EXPECT_EQ(checked.status, 2) << checked.out << checked.err;
    const Ran deleted = Zepuser({"delete", "alice", "--detailed-exitcodes"});
    EXPECT_EQ(deleted.status, 2) << deleted.out << deleted.err;
    EXPECT_EQ(Zepuser({"show", "--json"}).out,
              "{\"changed\": false, \"msg\": \"\", \"mode\": \"account\", \"users\": []}\n");
}

}  // namespace
