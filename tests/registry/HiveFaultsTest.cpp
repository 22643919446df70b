// The hive keeps its promises under faults: permissions, sizes, idle readers,
// crashes in the middle of writes, and two writers at once.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sqlite3.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <memory>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "OtherConnection.h"
#include "RegTestUtil.h"
#include "TempHive.h"
#include "WriterProcess.h"
#include "registry/RegWriteScope.h"
#include "registry/Registry.h"
#include "registry/WinReg.h"

using namespace regtest;

// The environment of this process, handed to spawned programs, so that they get ZEPADMIN_HIVE as
// it is set at that moment.
extern char** environ;

namespace {

// Runs body in a child process as the user nobody; the child's exit code.
template <class Body>
int AsNobody(Body body) {
    // A child, because a process that gives up root cannot take it back, and the following tests
    // need their rights.
    pid_t pid = fork();
    if (pid == 0) {
        // The group goes first: once the user is no longer root the group cannot be changed. Exit
        // code 99 tells a failed change of user from a result of the body.
        if (setgid(65534) != 0 || setuid(65534) != 0) _exit(99);
        // Ends the child at once, without running the exit handlers or flushing the buffers it
        // inherited from the test program.
        _exit(body());
    }
    int status = 0;
    waitpid(pid, &status, 0);
    // A child killed by a signal gives 100 plus its number, so a segmentation fault, 11, is seen
    // as 111 and not as a result of the body.
    return WIFEXITED(status) ? WEXITSTATUS(status) : 100 + WTERMSIG(status);
}

// A record of the writer program: four values and a subkey with a fifth.
bool RecordIsWhole(const std::string& name) {
    // The four long values end with the record's name, so data of another record is noticed as
    // well as missing data. The subkey counts too: a record whose subkey is not there yet is half
    // a record.
    const std::string key = "R\\" + name;
    for (const char* value : {"A", "B", "C", "D"})
        if (ReadString(key.c_str(), value) != std::string(1000, value[0]) + name) return false;
    return ReadString((key + "\\Environment").c_str(), "E") == name;
}

// No names when R cannot be opened, so a caller that expects records must check their count.
std::vector<std::string> RecordNames() {
    HKEY key = nullptr;
    if (RegOpenKeyExA(HKEY_LOCAL_MACHINE, "R", 0, KEY_READ, &key) != ERROR_SUCCESS) return {};
    std::vector<std::string> names = SubkeyNames(key);
    RegCloseKey(key);
    return names;
}

// The writer program writing count records.
struct Writer : WriterProcess {
    Writer(const std::string& prefix, int count) : WriterProcess({prefix, std::to_string(count)}) {}
};

// Another process sets one value, and is done before this returns.
bool OtherProcessSets(const char* key, const char* name, const char* text) {
    // The casts only fit the type that posix_spawn asks for; it does not change the strings. The
    // null pointer ends the list.
    char* argv[] = {const_cast<char*>(HIVE_WRITER_PATH),
                    const_cast<char*>("set"),
                    const_cast<char*>(key),
                    const_cast<char*>(name),
                    const_cast<char*>(text),
                    nullptr};
    pid_t pid = -1;
    if (posix_spawn(&pid, HIVE_WRITER_PATH, nullptr, nullptr, argv, environ) != 0) return false;
    int status = 0;
    // Waiting for the end makes the order certain: what the other process wrote is committed
    // before the caller's next read.
    waitpid(pid, &status, 0);
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

// Reads through a key that the caller holds open. That is the point for tests of stale data, since
// opening the key afresh could hide it.
std::string QueryText(HKEY key, const char* name) {
    char data[64] = "";
    // One byte less than the zeroed buffer, so the text ends properly even if the stored data has
    // no terminator. Data above 63 bytes does not fit and counts as absent.
    DWORD size = sizeof(data) - 1;
    if (RegQueryValueExA(key, name, nullptr, nullptr, reinterpret_cast<LPBYTE>(data), &size) !=
        ERROR_SUCCESS)
        return "<absent>";
    return data;
}

// Every file of a folder with its bytes.
std::map<std::string, std::string> FolderState(const std::string& dir) {
    // Two such states are equal only if no file was added, removed or changed by a byte. Folders
    // inside are not entered.
    std::map<std::string, std::string> files;
    for (const auto& entry : std::filesystem::directory_iterator(dir)) {
        std::ifstream in(entry.path(), std::ios::binary);
        files[entry.path().filename()] = std::string(std::istreambuf_iterator<char>(in), {});
    }
    return files;
}

// The registry reads its hives read-only for as long as one lives.
struct ReadOnlyHives {
    // Set on the one registry object of the process and reset by the destructor, so an assertion
    // that leaves the test early cannot make later tests read-only.
    ReadOnlyHives() { registry::Registry::Instance().UseReadOnly(true); }
    ~ReadOnlyHives() { registry::Registry::Instance().UseReadOnly(false); }
};

class HiveFaults : public ::testing::Test {
protected:
    // Makes this process let go of the test's hive: the registry opens another one.
    // A child forked afterwards then opens the test's hive afresh, with its own rights.
    void LetGo() {
        away = std::make_unique<TempHive>();
        // Only a lookup makes the registry follow the changed path; its answer does not matter.
        KeyExists("Anything");
        // Points back to the test's hive but opens nothing yet. The next registry call does that,
        // in this process or in a child.
        setenv("ZEPADMIN_HIVE", hive.Path().c_str(), 1);
    }

    TempHive hive;
    std::unique_ptr<TempHive> away;
};

}  // namespace

TEST_F(HiveFaults, AValueTooLargeToStoreIsRefusedBeforeItsDataIsRead) {
    ASSERT_TRUE(CreateKey("K"));
    HKEY key = nullptr;
    ASSERT_EQ(RegOpenKeyExA(HKEY_LOCAL_MACHINE, "K", 0, KEY_WRITE, &key), ERROR_SUCCESS);
    // Two bytes stand against a promised size of nearly 4 GiB; copying that much would run far
    // past the array.
    const BYTE small[2] = {1, 2};
    // The size promises far more than the buffer holds: only a check first keeps this safe.
    EXPECT_EQ(RegSetValueExA(key, "big", 0, REG_BINARY, small, 0xFFFFFFF0u),
              ERROR_INVALID_PARAMETER);
    RegCloseKey(key);
    EXPECT_EQ(ReadRaw("K", "big"), "<absent>");
}

// HKEY_LOCAL_MACHINE stays the same handle while the hive behind it changes, so a listing
// remembered for the handle must be dropped with the old hive. Both hives are asked for subkey 0.
TEST_F(HiveFaults, TheRootListingFollowsTheHive) {
    ASSERT_TRUE(CreateKey("OnlyInFirst"));
    char name[256];
    DWORD length = sizeof(name);
    ASSERT_EQ(
        RegEnumKeyExA(HKEY_LOCAL_MACHINE, 0, name, &length, nullptr, nullptr, nullptr, nullptr),
        ERROR_SUCCESS);
    TempHive second;
    ASSERT_TRUE(CreateKey("OnlyInSecond"));
    // The call replaced the buffer size with the length of the name it returned, so the size must
    // be set again.
    length = sizeof(name);
    ASSERT_EQ(
        RegEnumKeyExA(HKEY_LOCAL_MACHINE, 0, name, &length, nullptr, nullptr, nullptr, nullptr),
        ERROR_SUCCESS);
    EXPECT_STREQ(name, "OnlyInSecond");
}

TEST_F(HiveFaults, AMissingFolderIsMadeOwnerOnlyWhateverTheUmask) {
    const std::string folder = hive.Dir() + "/var/lib/zepadmin";
    // Three levels of folders are missing here, and the loop below checks each of them, not only
    // the innermost.
    setenv("ZEPADMIN_HIVE", (folder + "/hklm.db").c_str(), 1);
    // With no umask the permissions asked for reach the disk unreduced, so folders or files that
    // rely on the umask for their privacy would show.
    mode_t previous = umask(0);
    bool created = CreateKey("K");
    // Restored before the assertion, which would otherwise leave the whole process without a umask
    // when it fails.
    umask(previous);
    ASSERT_TRUE(created);
    for (const std::string& dir : {hive.Dir() + "/var", hive.Dir() + "/var/lib", folder}) {
        struct stat st {};
        ASSERT_EQ(stat(dir.c_str(), &st), 0) << dir;
        EXPECT_EQ(st.st_mode & 0777, 0700u) << dir;
    }
    setenv("ZEPADMIN_HIVE", hive.Path().c_str(), 1);
}

TEST_F(HiveFaults, TheHiveAndItsLogFilesAreOwnerOnly) {
    mode_t previous = umask(0);
    bool written = SetString("K", "V", "secret-ish");
    umask(previous);
    ASSERT_TRUE(written);
    // SQLite keeps recent changes in the log and its index beside the database while it is open,
    // so the log can hold the same values and needs the same protection.
    for (const char* suffix : {"", "-wal", "-shm"}) {
        struct stat st {};
        ASSERT_EQ(stat((hive.Path() + suffix).c_str(), &st), 0) << suffix;
        EXPECT_EQ(st.st_mode & 0777, 0600u) << suffix;
    }
}

TEST_F(HiveFaults, AHiveWithoutTheLogGetsItWhenOpened) {
    ASSERT_TRUE(CreateKey("K"));
    // SQLite changes the journal mode only when no other connection has the database open, so this
    // process must let go first.
    LetGo();
    {
        OtherConnection other(hive.Path());
        ASSERT_EQ(other.One("PRAGMA journal_mode=DELETE"), "delete");
    }
    // The inner connection is closed by now. This lookup reopens the hive, and that turns the
    // write-ahead log on again.
    EXPECT_TRUE(KeyExists("K"));
    OtherConnection other(hive.Path());
    EXPECT_EQ(other.One("PRAGMA journal_mode"), "wal");
}

// A reader that keeps its snapshot stops a checkpoint from finishing, and the log of a
// long-running program would grow without end. The second connection measures this from outside.
TEST_F(HiveFaults, NoReadSnapshotOutlivesTheLastOpenKey) {
    ASSERT_TRUE(SetString("K", "V", "one"));
    OtherConnection other(hive.Path());
    HKEY key = nullptr;
    ASSERT_EQ(RegOpenKeyExA(HKEY_LOCAL_MACHINE, "K", 0, KEY_READ, &key), ERROR_SUCCESS);
    char data[16];
    DWORD size = sizeof(data);
    ASSERT_EQ(RegQueryValueExA(key, "V", nullptr, nullptr, reinterpret_cast<LPBYTE>(data), &size),
              ERROR_SUCCESS);
    EXPECT_FALSE(other.CheckpointCompletes()) << "busy: a snapshot is being shared";
    RegEndReadSnapshot();
    EXPECT_TRUE(other.CheckpointCompletes()) << "ended on request, before the program idles";
    // Takes a new snapshot, so that closing the key has something to end. The size still holds 4
    // from the first call, enough for the same value again.
    ASSERT_EQ(RegQueryValueExA(key, "V", nullptr, nullptr, reinterpret_cast<LPBYTE>(data), &size),
              ERROR_SUCCESS);
    RegCloseKey(key);
    EXPECT_TRUE(other.CheckpointCompletes()) << "and with the last key closed";
}

TEST_F(HiveFaults, AnUnreadableHiveIsAccessDeniedNotDamage) {
    ASSERT_TRUE(CreateKey("K"));
    LetGo();
    // The folder is opened to all, but the hive file stays owner-only, so the refusal comes from
    // the file itself.
    chmod(hive.Dir().c_str(), 0755);
    int code = AsNobody([] {
        HKEY key = nullptr;
        return static_cast<int>(RegOpenKeyExA(HKEY_LOCAL_MACHINE, "K", 0, KEY_READ, &key));
    });
    // The code is 5, small enough to pass through an exit status, which keeps only the lowest 8
    // bits.
    EXPECT_EQ(code, ERROR_ACCESS_DENIED);
}

TEST_F(HiveFaults, AReadOnlyHiveReadsAndRefusesWrites) {
    ASSERT_TRUE(SetString("K", "V", "kept"));
    // Another program keeps the hive open, and with it the log files a reader needs.
    OtherConnection service(hive.Path());
    // SQLite opens a file when it is first used, so this query is what really attaches the
    // connection. It must happen before LetGo, or the last connection to close would remove the
    // log files.
    ASSERT_EQ(service.One("SELECT count(*) FROM keys"), "2") << "the root and K";
    LetGo();
    chmod(hive.Dir().c_str(), 0755);
    // Readable for all, writable for the owner alone: the child can read the value but has no
    // right to store one.
    chmod(hive.Path().c_str(), 0644);
    for (const char* suffix : {"-wal", "-shm"})
        if (std::filesystem::exists(hive.Path() + suffix))
            chmod((hive.Path() + suffix).c_str(), 0644);
    int code = AsNobody([] {
        if (ReadString("K", "V") != "kept") return 1;
        HKEY key = nullptr;
        LONG create = RegCreateKeyExA(HKEY_LOCAL_MACHINE, "New", 0, nullptr, 0, KEY_WRITE, nullptr,
                                      &key, nullptr);
        return create == ERROR_ACCESS_DENIED ? 0 : 2;
    });
    EXPECT_EQ(code, 0) << "1: not readable, 2: a write was not refused as access denied";
}

TEST_F(HiveFaults, AHiveTruncatedUnderTheProgramGivesAnErrorNotACrash) {
    // 200 values of 2000 bytes make about 400 KB, so the cut to 8192 bytes below takes away nearly
    // all of the data.
    for (int i = 0; i < 200; ++i)
        ASSERT_TRUE(SetString(("K\\" + std::to_string(i)).c_str(), "V", std::string(2000, 'x')));
    LetGo();
    // A child, so that a crash on the missing pages ends only the child and can be read from its
    // status.
    pid_t pid = fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
        // Opened (and so read) whole, then cut short under the open connection.
        (void)ReadString("K\\1", "V");
        if (truncate(hive.Path().c_str(), 8192) != 0) _exit(3);
        // The results are dropped on purpose: a read may fail or still find remembered data, as
        // long as the process lives.
        for (int i = 0; i < 200; ++i) (void)ReadString(("K\\" + std::to_string(i)).c_str(), "V");
        (void)SetString("K\\new", "V", "after");
        _exit(0);
    }
    int status = 0;
    waitpid(pid, &status, 0);
    ASSERT_TRUE(WIFEXITED(status)) << "killed by signal " << WTERMSIG(status);
    EXPECT_EQ(WEXITSTATUS(status), 0);
}

TEST_F(HiveFaults, AReaderNeverMeetsHalfARecord) {
    ASSERT_TRUE(CreateKey("R"));
    // 120 records give the reader many chances to look in between. The loop ends with the empty
    // acknowledgement, which means that the writer has no more to report.
    Writer writer("r", 120);
    int halves = 0, seen = 0;
    // Read while it writes: every record that is there at all is there whole.
    while (!writer.NextAck().empty()) {
        for (const std::string& name : RecordNames()) {
            ++seen;
            // Counted rather than asserted, so that a failure tells how many of the records seen
            // were broken.
            halves += !RecordIsWhole(name);
        }
    }
    EXPECT_EQ(writer.Exit(), 0);
    EXPECT_EQ(halves, 0) << "of " << seen << " records seen";
    EXPECT_EQ(RecordNames().size(), 120u);
}

TEST_F(HiveFaults, AWriterKilledAnywhereLeavesASoundHiveWithEveryAcknowledgedRecord) {
    ASSERT_TRUE(CreateKey("R"));
    // A fixed seed gives the same waits on every run, though the exact place where the kill lands
    // still depends on the machine.
    std::mt19937 random(20261216);
    std::set<std::string> acknowledged;
    for (int round = 0; round < 20; ++round) {
        // The underscore keeps the prefix of round 1 apart from those of rounds 10 to 19 whatever
        // follows it.
        Writer writer("k" + std::to_string(round) + "_", 1000);
        const int before = std::uniform_int_distribution<int>(0, 40)(random);
        // Waits for 0 to 40 acknowledgements, so that kills fall both at the very start and later
        // in the run.
        for (int i = 0; i < before; ++i) acknowledged.insert(writer.NextAck());
        // Then at some moment of the next writes.
        usleep(std::uniform_int_distribution<int>(0, 3000)(random));
        kill(writer.pid, SIGKILL);
        // Acknowledgements sent before the kill may still be waiting to be read. They are promises
        // too, so they are collected before the records are checked.
        for (std::string ack; !(ack = writer.NextAck()).empty();) acknowledged.insert(ack);
    }
    // NextAck gives an empty string once the writer has ended, and that is no record.
    acknowledged.erase("");
    OtherConnection other(hive.Path());
    EXPECT_EQ(other.One("PRAGMA integrity_check"), "ok");
    // Two separate promises: what was acknowledged is there whole, and what is there at all is
    // whole. A record that was written but never acknowledged may be present or absent.
    for (const std::string& name : acknowledged) EXPECT_TRUE(RecordIsWhole(name)) << name;
    for (const std::string& name : RecordNames())
        EXPECT_TRUE(RecordIsWhole(name)) << "half a record: " << name;
}

TEST_F(HiveFaults, TwoWritersAtOnceBothGetEverythingIn) {
    ASSERT_TRUE(CreateKey("R"));
    {
        // Both are started before either is waited for, so they compete for the same hive.
        // Different prefixes keep their records apart, and 150 from each must add up to 300.
        Writer first("a", 150), second("b", 150);
        EXPECT_EQ(first.Exit(), 0);
        EXPECT_EQ(second.Exit(), 0);
    }
    std::vector<std::string> names = RecordNames();
    EXPECT_EQ(names.size(), 300u);
    for (const std::string& name : names) EXPECT_TRUE(RecordIsWhole(name)) << name;
}

TEST_F(HiveFaults, EveryCallSeesWhatAnotherProcessCommittedBeforeIt) {
    ASSERT_TRUE(SetString("R\\p", "N", "1"));
    HKEY r = nullptr, p = nullptr;
    ASSERT_EQ(RegOpenKeyExA(HKEY_LOCAL_MACHINE, "R", 0, KEY_READ, &r), ERROR_SUCCESS);
    // These first reads give the registry a chance to remember the listing and the value, which
    // the later ones must not rely on.
    EXPECT_EQ(SubkeyNames(r), std::vector<std::string>{"p"});
    ASSERT_EQ(RegOpenKeyExA(r, "p", 0, KEY_READ, &p), ERROR_SUCCESS);
    EXPECT_EQ(QueryText(p, "N"), "1");
    // Another connection commits, and the next call comes at once after it.
    OtherConnection other(hive.Path());
    // Goes past the registry code, straight into the table. Names and data are stored as blobs,
    // and SQLite never finds text equal to a blob, hence the casts; char(0) adds the terminator of
    // the string.
    ASSERT_TRUE(
        other.Exec("UPDATE vals SET data = CAST('2' || char(0) AS BLOB)"
                   " WHERE name = CAST('N' AS BLOB)"));
    EXPECT_EQ(QueryText(p, "N"), "2");
    ASSERT_TRUE(OtherProcessSets("R\\q", "N", "3"));
    EXPECT_EQ(SubkeyNames(r), (std::vector<std::string>{"p", "q"}));
    RegCloseKey(p);
    RegCloseKey(r);
}

TEST_F(HiveFaults, AHiveReachedThroughALinkSeesOtherCommitsDespiteAStaleLogIndexBesideIt) {
    ASSERT_TRUE(SetString("R\\p", "N", "1"));
    // The link's own "-shm" is an old copy of the real one: it never changes again.
    const std::string link = hive.Dir() + "/linked.db";
    ASSERT_EQ(symlink(hive.Path().c_str(), link.c_str()), 0);
    // Copied while the hive is open, since the index file goes away with the last connection.
    std::filesystem::copy_file(hive.Path() + "-shm", link + "-shm");
    LetGo();
    // Set after LetGo, which would otherwise point the variable back to the real path. The other
    // process inherits the link as well.
    setenv("ZEPADMIN_HIVE", link.c_str(), 1);
    HKEY p = nullptr;
    ASSERT_EQ(RegOpenKeyExA(HKEY_LOCAL_MACHINE, "R\\p", 0, KEY_READ, &p), ERROR_SUCCESS);
    EXPECT_EQ(QueryText(p, "N"), "1");
    ASSERT_TRUE(OtherProcessSets("R\\p", "N", "2"));
    // A registry that watched the copied index beside the link for changes would never see one and
    // would still answer 1.
    EXPECT_EQ(QueryText(p, "N"), "2");
    RegCloseKey(p);
}

TEST_F(HiveFaults, AReadInsideAWriteScopeIsCurrentSoNoUpdateIsLost) {
    ASSERT_TRUE(SetString("R\\p", "N", "1"));
    HKEY r = nullptr, p = nullptr;
    ASSERT_EQ(RegOpenKeyExA(HKEY_LOCAL_MACHINE, "R", 0, KEY_READ | KEY_WRITE, &r), ERROR_SUCCESS);
    EXPECT_EQ(SubkeyNames(r), std::vector<std::string>{"p"});
    ASSERT_EQ(RegOpenKeyExA(r, "p", 0, KEY_READ | KEY_WRITE, &p), ERROR_SUCCESS);
    // Reads value and listing before the other process changes both, so that stale copies would
    // exist if the registry kept any.
    EXPECT_EQ(QueryText(p, "N"), "1");
    ASSERT_TRUE(OtherProcessSets("R\\p", "N", "2"));
    ASSERT_TRUE(OtherProcessSets("R\\q", "N", "3"));
    // A read-modify-write: what it reads is the other's value, not the one cached.
    ASSERT_EQ(RegBeginWriteScope(), ERROR_SUCCESS);
    // Beginning the scope takes the write lock, so from here on no other process can change what
    // is read. Working from the old 1 would end in 1+1 and lose the other's update.
    const std::string read = QueryText(p, "N");
    EXPECT_EQ(read, "2");
    EXPECT_EQ(SubkeyNames(r), (std::vector<std::string>{"p", "q"}));
    const std::string updated = read + "+1";
    EXPECT_EQ(RegSetValueExA(p, "N", 0, REG_SZ, reinterpret_cast<const BYTE*>(updated.c_str()),
                             static_cast<DWORD>(updated.size() + 1)),
              ERROR_SUCCESS);
    ASSERT_EQ(RegEndWriteScope(), ERROR_SUCCESS);
    RegCloseKey(p);
    RegCloseKey(r);
    EXPECT_EQ(ReadString("R\\p", "N"), "2+1");
}

TEST_F(HiveFaults, AScopeThatCouldNotBeginWritesNothingOfWhatIsWrittenInIt) {
    WriterProcess holder({"hold", "5.6"});
    // Continues only when the other process really has the lock; otherwise the scope could begin
    // before it.
    ASSERT_EQ(holder.NextLine(), "held");
    EXPECT_NE(RegBeginWriteScope(), ERROR_SUCCESS) << "the busy timeout is shorter than the hold";
    // Each would otherwise wait for the lock on its own and commit apart.
    EXPECT_FALSE(SetString("S", "A", "1"));
    EXPECT_FALSE(SetString("S", "B", "2"));
    // The end is called even though the beginning failed: it closes the failed scope and reports
    // the failure once more.
    EXPECT_NE(RegEndWriteScope(), ERROR_SUCCESS);
    EXPECT_EQ(holder.Exit(), 0);
    // Checked after the holder has gone, so a write that was merely delayed by the lock would be
    // seen.
    EXPECT_FALSE(KeyExists("S"));
    // The failed scope is over: the next one writes.
    ASSERT_EQ(RegBeginWriteScope(), ERROR_SUCCESS);
    EXPECT_TRUE(SetString("S", "A", "1"));
    EXPECT_EQ(RegEndWriteScope(), ERROR_SUCCESS);
    EXPECT_EQ(ReadString("S", "A"), "1");
}

TEST_F(HiveFaults, AScopeGivenUpInsideAnotherTakesTheWholeBack) {
    ASSERT_EQ(RegBeginWriteScope(), ERROR_SUCCESS);
    EXPECT_TRUE(SetString("S", "A", "1"));
    {
        RegWriteScope inner;
        ASSERT_EQ(inner.Begun(), ERROR_SUCCESS);
        EXPECT_TRUE(SetString("S", "B", "2"));
        // The inner scope shares its transaction with the outer one, so giving it up dooms both
        // and reports an error.
        EXPECT_NE(inner.Cancel(), ERROR_SUCCESS);  // cannot speak for the outer scope's A
    }
    // The outer scope is still open but already lost, so writes in it are refused rather than
    // stored apart from A and B.
    EXPECT_FALSE(SetString("S", "C", "3"));
    // The caller of the outer scope learns only here that nothing was kept, so the result of the
    // end must not be ignored.
    EXPECT_EQ(RegEndWriteScope(), ERROR_CANTWRITE);
    EXPECT_FALSE(KeyExists("S"));
    EXPECT_TRUE(SetString("S", "D", "4")) << "no scope is left open";
}

TEST_F(HiveFaults, AScopeThatEndsWithoutEndTakesItsWritesBack) {
    {
        // Never ended, so the destructor takes the write back when the block is left. An early
        // return from inside a scope therefore stores nothing.
        RegWriteScope scope;
        ASSERT_EQ(scope.Begun(), ERROR_SUCCESS);
        EXPECT_TRUE(SetString("S", "A", "1"));
    }
    EXPECT_FALSE(KeyExists("S"));
    // A process that ends inside one: nothing of it is in the file.
    ASSERT_TRUE(CreateKey("R"));
    WriterProcess writer({"leave", "x"});
    // Read before the exit is awaited: it shows that the process had made its writes when it left
    // the scope open.
    EXPECT_EQ(writer.NextLine(), "written");
    EXPECT_EQ(writer.Exit(), 0);
    EXPECT_TRUE(RecordNames().empty());
}

TEST_F(HiveFaults, AHiveReadReadOnlyKeepsEveryByteAndGainsNoFile) {
    ASSERT_TRUE(SetString("K", "V", "1"));
    LetGo();
    // Taken after LetGo, when the log has been folded into the one database file, so the state
    // does not depend on an open connection.
    const auto before = FolderState(hive.Dir());
    ASSERT_EQ(before.size(), 1u) << "the log is folded in when the last connection closes";
    {
        ReadOnlyHives readOnly;
        EXPECT_EQ(ReadString("K", "V"), "1");
        EXPECT_FALSE(SetString("K", "V", "2"));
        EXPECT_FALSE(CreateKey("New"));
        HKEY key = nullptr;
        EXPECT_EQ(RegCreateKeyExA(HKEY_LOCAL_MACHINE, "Other", 0, nullptr, 0, KEY_WRITE, nullptr,
                                  &key, nullptr),
                  ERROR_ACCESS_DENIED);
        // Compared while the hive is still open read-only: log or index files made for the reading
        // would show here and might be gone after closing.
        EXPECT_EQ(FolderState(hive.Dir()), before);
    }
    EXPECT_EQ(ReadString("K", "V"), "1");
}

TEST_F(HiveFaults, AMissingHiveReadReadOnlyIsEmptyAndIsNotMade) {
    // Neither the folder nor the file in it exists. An ordinary write would create both, as the
    // test of the missing folders shows.
    const std::string folder = hive.Dir() + "/not-yet";
    setenv("ZEPADMIN_HIVE", (folder + "/hklm.db").c_str(), 1);
    {
        ReadOnlyHives readOnly;
        HKEY key = nullptr;
        // A missing hive is treated as an empty one, so callers see the usual answer for an absent
        // key and need no case of their own.
        EXPECT_EQ(RegOpenKeyExA(HKEY_LOCAL_MACHINE, "SOFTWARE", 0, KEY_READ, &key),
                  ERROR_FILE_NOT_FOUND);
        EXPECT_TRUE(SubkeyNames(HKEY_LOCAL_MACHINE).empty());
        EXPECT_FALSE(SetString("K", "V", "1"));
    }
    EXPECT_FALSE(std::filesystem::exists(folder));
    setenv("ZEPADMIN_HIVE", hive.Path().c_str(), 1);
}

TEST_F(HiveFaults, AHiveReadReadOnlyBesideAWriterSeesItsCommits) {
    ASSERT_TRUE(SetString("K", "V", "1"));
    LetGo();
    // Stays open to the end of the test, so the commit of the other process is not folded into the
    // database when that process closes.
    OtherConnection writer(hive.Path());
    ASSERT_TRUE(writer.Exec("PRAGMA journal_mode=WAL"));
    ASSERT_EQ(writer.One("SELECT count(*) FROM keys"), "2");
    ASSERT_TRUE(OtherProcessSets("K", "V", "2"));
    ReadOnlyHives readOnly;
    // The new value may lie in the log alone. A reader that took the database file as unchanging
    // and passed over the log would still find 1.
    EXPECT_EQ(ReadString("K", "V"), "2");
}
