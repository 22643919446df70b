// zepreg as an administrator runs it: the installed command, a database moved out to
// a regedit file and into another machine's.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sqlite3.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "ChildProcess.h"
#include "RegTestUtil.h"
#include "TempAccountRoot.h"
#include "TempHive.h"
#include "registry/WinReg.h"

using namespace regtest;

namespace {

// Without the root key, as the registry functions called here take it separately; the command's
// own arguments start with HKLM instead.
const std::string kUsers = "Software\\Quillmar\\ZEP\\2.0\\USERS";

struct Outcome {
    int status;
    std::string out, err;
};

std::string Slurp(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream content;
    content << in.rdbuf();
    return content.str();
}

// Runs the command to its end with both outputs in files under scratch. They are cut to nothing on
// each call, so an Outcome holds the words of one run, and scratch must exist beforehand.
Outcome Zepreg(const std::vector<std::string>& args, const std::string& hive,
               const std::string& scratch) {
    std::vector<std::string> argv = {ZEPREG_PATH};
    argv.insert(argv.end(), args.begin(), args.end());
    const std::string outPath = scratch + "/out", errPath = scratch + "/err";
    const int out = open(outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    const int err = open(errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    std::vector<std::string> environment = {"ZEPADMIN_HIVE=" + hive};
    // These are handed on only if set, so that the command uses the same account root and
    // sanitizer options as the test. An unset name is left out rather than passed as empty.
    for (const char* name : {"VRNKSEC_ROOT", "ASAN_OPTIONS", "UBSAN_OPTIONS", "LSAN_OPTIONS"})
        if (const char* value = getenv(name))
            environment.push_back(std::string(name) + "=" + value);
    ChildProcess child(argv, environment, out, err);
    close(out);
    close(err);
    // The files are read after the wait, when the command has finished writing.
    const int status = child.Wait(120000);
    return {status, Slurp(outPath), Slurp(errPath)};
}

std::vector<std::string> Listing(const std::string& folder) {
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(folder))
        names.push_back(entry.path().filename());
    // A directory is iterated in no set order; sorting makes two listings comparable. The listing
    // does not go into subfolders.
    std::sort(names.begin(), names.end());
    return names;
}

// As a hive made before the index of listings was: one more thing a look must not add.
bool DropListingIndex(const std::string& hive) {
    sqlite3* db = nullptr;
    const bool dropped =
        sqlite3_open_v2(hive.c_str(), &db, SQLITE_OPEN_READWRITE, nullptr) == SQLITE_OK &&
        sqlite3_exec(db, "DROP INDEX keys_listing", nullptr, nullptr, nullptr) == SQLITE_OK;
    // The close is the left operand, so it runs even when opening or dropping failed: sqlite may
    // hand out a handle on a failed open too, and closing a null one does nothing.
    return sqlite3_close(db) == SQLITE_OK && dropped;
}

// Many users, so that the import is one to wait for.
void SeedUsers(int count) {
    // All the users are written inside a single write scope instead of one for each value.
    ASSERT_EQ(RegBeginWriteScope(), ERROR_SUCCESS);
    for (int i = 0; i < count; ++i) {
        const std::string user = kUsers + "\\user" + std::to_string(i);
        ASSERT_TRUE(SetString(user.c_str(), "HOMEDIR", "/home/user" + std::to_string(i)));
        // The letter outside ASCII shows whether text survives the way through the exported file
        // and back.
        ASSERT_TRUE(SetString(user.c_str(), "FULLNAME", "Üser " + std::to_string(i)));
    }
    ASSERT_EQ(RegEndWriteScope(), ERROR_SUCCESS);
}

}  // namespace

TEST(ZepRegScenarios, ALargeDatabaseMovesToAnotherMachineWithProgressAndNothingLost) {
    TempAccountRoot root;
    TempHive source;
    SeedUsers(25000);
    ASSERT_TRUE(SetString("Software\\Quillmar\\ZEP\\2.0\\Environment", "ZEPNTREGPASSWORD", "Y"));
    // The picture is taken while the source is the only hive; the one at the end is compared with
    // it.
    const std::string picture = Dump("Software\\Quillmar\\ZEP");
    RegEndReadSnapshot();
    const std::string file = source.Dir() + "/zep.reg";

    Outcome exported =
        Zepreg({"export", "HKLM\\SOFTWARE\\Quillmar\\ZEP", file}, source.Path(), source.Dir());
    ASSERT_EQ(exported.status, 0) << exported.err;
    EXPECT_EQ(exported.out, "The operation completed successfully.\n");

    TempHive target;
    Outcome imported = Zepreg({"import", file}, target.Path(), target.Dir());
    ASSERT_EQ(imported.status, 0) << imported.err;
    EXPECT_EQ(imported.out, "The operation completed successfully.\n");
    // Not a terminal: a line for each tenth of the file, the last at 100%.
    size_t lines = 0;
    // Moving one character past each hit keeps find from returning the same one again. Ten tenths
    // are expected, and the bounds below allow one line more or less.
    for (size_t at = 0; (at = imported.err.find("% of the file)\n", at)) != std::string::npos; ++at)
        ++lines;
    EXPECT_GE(lines, 9u) << imported.err;
    EXPECT_LE(lines, 11u) << imported.err;
    // Each of the 25000 users makes three steps, a key and two values, so 75000. The keys ZEP,
    // 2.0, USERS and Environment and the value ZEPNTREGPASSWORD make the other five.
    EXPECT_NE(imported.err.find("zepreg: imported 75005 steps (100% of the file)\n"),
              std::string::npos)
        << imported.err;
    // A carriage return would redraw a line in place, which is of use on a terminal but not in a
    // file.
    EXPECT_EQ(imported.err.find('\r'), std::string::npos);
    EXPECT_EQ(Dump("Software\\Quillmar\\ZEP"), picture);
}

TEST(ZepRegScenarios, AHostileFileLeavesTheDatabaseAsItWas) {
    TempAccountRoot root;
    TempHive hive;
    ASSERT_TRUE(SetString((kUsers + "\\jdoe").c_str(), "FULLNAME", "John Doe"));
    const std::string picture = Dump("Software\\Quillmar\\ZEP");
    // Ends the reading that Dump began, before another process works on the same hive.
    RegEndReadSnapshot();
    const std::string file = hive.Dir() + "/bad.reg";
    // REGEDIT4 that deletes the user and sets a value, then breaks off in the middle of a
    // text.
    std::ofstream(file, std::ios::binary)
        << "REGEDIT4\r\n\r\n[-HKEY_LOCAL_MACHINE\\SOFTWARE\\Quillmar\\ZEP\\2.0\\USERS\\jdoe]\r\n"
           "\r\n[HKEY_LOCAL_MACHINE\\SOFTWARE\\Quillmar\\ZEP\\2.0]\r\n\"X\"=hex:01\r\n"
           "\"Y\"=\"unfinished";
    Outcome run = Zepreg({"import", file}, hive.Path(), hive.Dir());
    EXPECT_EQ(run.status, 1);
    // The file's lines, blank ones included: 1 the header, 3 the deletion of jdoe, 5 the key 2.0,
    // 6 the value X, 7 the broken Y. The deletion and X are well formed and come first, so the
    // picture below matches only if neither of them stays.
    EXPECT_EQ(run.err,
              "zepreg: " + file + ": line 7: a text has no closing quote; nothing was imported\n");
    EXPECT_EQ(Dump("Software\\Quillmar\\ZEP"), picture);
}

// A look at a machine's database writes nothing: not a byte of the hive, no log or
// index beside it, and no hive where there was none.
TEST(ZepRegScenarios, QueryAndExportLeaveTheDatabasesFolderAsItWas) {
    TempHive hive;
    // Outputs and exports go into this subfolder, which counts as one unchanging name in the
    // listing of the hive's folder.
    const std::string scratch = hive.Dir() + "/scratch";
    ASSERT_EQ(mkdir(scratch.c_str(), 0700), 0);
    const std::string zep = "HKLM\\SOFTWARE\\Quillmar\\ZEP";
    const std::string user = zep + "\\2.0\\USERS\\jdoe";
    // The hive is filled by a process that ends before the folder is looked at, so no connection
    // of the test's own is open on it.
    ASSERT_EQ(Zepreg({"add", user, "/v", "HOMEDIR", "/d", "/home/jdoe", "/f"}, hive.Path(), scratch)
                  .status,
              0);
    ASSERT_TRUE(DropListingIndex(hive.Path()));
    // Names and bytes are taken after the index is dropped, since dropping it writes to the hive.
    // The names also show that no sqlite log is left beside it.
    const std::vector<std::string> folder = Listing(hive.Dir());
    ASSERT_EQ(folder, (std::vector<std::string>{"hklm.db", "scratch"}));
    const std::string bytes = Slurp(hive.Path());

    Outcome query = Zepreg({"query", zep, "/s"}, hive.Path(), scratch);
    EXPECT_EQ(query.status, 0) << query.err;
    EXPECT_NE(query.out.find("    HOMEDIR    REG_SZ    /home/jdoe\n"), std::string::npos)
        << query.out;
    Outcome exported = Zepreg({"export", user, scratch + "/jdoe.reg"}, hive.Path(), scratch);
    EXPECT_EQ(exported.status, 0) << exported.err;
    // FF FE is the byte order mark of UTF-16, low byte first.
    EXPECT_EQ(Slurp(scratch + "/jdoe.reg").substr(0, 2), "\xFF\xFE");
    EXPECT_EQ(Listing(hive.Dir()), folder);
    // Equal bytes also mean that neither query nor export put the dropped index back.
    EXPECT_EQ(Slurp(hive.Path()), bytes);

    // The folder none does not exist either. It would lie in the hive's folder, so creating it
    // would show in the listing below.
    const std::string none = hive.Dir() + "/none/hklm.db";
    Outcome nothing = Zepreg({"query", zep}, none, scratch);
    EXPECT_EQ(nothing.status, 1);
    EXPECT_NE(nothing.err.find(": not found"), std::string::npos) << nothing.err;
    Outcome noExport = Zepreg({"export", zep, scratch + "/none.reg"}, none, scratch);
    EXPECT_EQ(noExport.status, 1);
    EXPECT_NE(noExport.err.find(": not found"), std::string::npos) << noExport.err;
    EXPECT_EQ(Listing(hive.Dir()), folder);
    // A failed export leaves no file behind, not even an empty one.
    EXPECT_FALSE(std::filesystem::exists(scratch + "/none.reg"));
}
