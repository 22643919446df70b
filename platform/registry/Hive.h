#pragma once

#include <sqlite3.h>
#include <unistd.h>

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include "registry/KeyListing.h"
#include "registry/SqlStatement.h"
#include "registry/ValueColumn.h"
#include "registry/WinTypes.h"

namespace registry {

struct ValueRow {
    std::string name;
    DWORD type = 0;
    std::string data;
};

// HKEY_LOCAL_MACHINE as one SQLite file. Keys and values are addressed by key id;
// every call that writes is one transaction. Returns registry error codes.
class Hive {
public:
    static constexpr std::int64_t kRootId = 1;

    enum Mode { kReadWrite, kReadOnly };
    // Opens the hive at path, creating it when the file does not exist. A file that
    // exists and is not a sound hive is reported and left exactly as it is. Read-only,
    // nothing is written to the file or beside it, and a missing file is an empty hive.
    static LONG Open(const std::string& path, std::unique_ptr<Hive>& hive, Mode mode = kReadWrite);
    ~Hive();
    Hive(const Hive&) = delete;
    Hive& operator=(const Hive&) = delete;

    LONG FindChild(std::int64_t parent, std::string_view name, std::int64_t& id);
    // As FindChild, and ERROR_KEY_DELETED when the parent itself is gone: one query.
    LONG FindLiveChild(std::int64_t parent, std::string_view name, std::int64_t& id);
    // The value, or ERROR_KEY_DELETED when the key is gone: one query.
    LONG QueryLiveValue(std::int64_t id, std::string_view name, ValueRow& row);
    // The key's change counter; ERROR_KEY_DELETED once the key is gone.
    LONG Version(std::int64_t id, std::int64_t& version);
    // Each subkey's name and id, in enumeration order: one query for a whole level.
    LONG ChildIds(std::int64_t parent, KeyListing& children);
    // One value of every subkey of parent, in enumeration order, a row for each subkey
    // (absent where it has none): one query. rows is how many are expected.
    LONG ValueOfChildren(std::int64_t parent, std::string_view name, std::size_t rows,
                         ValueColumn& column);
    // Changes whenever anything read before may be old: a write of this process, or a
    // commit of another seen by a new snapshot. What was read at one generation holds
    // for as long as the generation stands.
    std::uint64_t Generation();
    LONG Values(std::int64_t id, std::vector<ValueRow>& rows);

    // Writes between BeginScope and EndScope commit together: no reader and no crash
    // sees some of them without the others. Scopes nest.
    LONG BeginScope();
    LONG EndScope();
    // Ends the outermost scope and takes back every write made in it.
    LONG CancelScope();
    // Ends a scope whose work did not finish: the outermost one takes everything back.
    LONG AbandonScope();
    // Ends a read snapshot shared between calls, so that it is not held while idle.
    void EndRead();
    // At the start of every call of the registry API: what it reads includes every
    // commit another process finished before it.
    void Refresh();
    // The largest value the file can hold.
    std::uint64_t MaxValueSize() const;

    LONG CreatePath(std::int64_t parent, const std::vector<std::string>& parts, std::int64_t& id,
                    bool& created);
    LONG SetValue(std::int64_t id, std::string_view name, DWORD type, std::string_view data);
    LONG DeleteValue(std::int64_t id, std::string_view name);
    LONG DeleteKey(std::int64_t id);

private:
    Hive(sqlite3* db, bool writable, std::string path);
    static LONG OpenReadOnly(const std::string& path, std::unique_ptr<Hive>& hive);
    static LONG Finish(sqlite3* db, bool writable, const std::string& path,
                       std::unique_ptr<Hive>& hive);
    LONG Prepare();
    // The queries of one call share one snapshot.
    void EnsureRead();
    void NoteOtherCommits();
    // The first 48 bytes of the log's index: the header every commit rewrites.
    using WalHeader = std::array<char, 48>;
    bool ReadWalHeader(WalHeader& header);
    LONG Bump(std::int64_t id);
    // Runs a change in one write transaction: committed when it succeeds, else undone.
    LONG Write(const std::function<LONG()>& change);
    LONG Begin();
    LONG Commit();
    void Rollback();

    sqlite3* db_;
    bool writable_;
    bool reading_ = false;
    bool writing_ = false;
    int scopeDepth_ = 0;
    // Why the open scope can no longer commit: it did not begin, or a scope inside it
    // was given up; 0 while it can. Every write in it is refused with this.
    LONG scopeError_ = 0;
    // Read from a copy taken whole, not from the file: no log index to watch.
    bool snapshot_ = false;
    std::uint64_t generation_ = 1;
    std::int64_t lastDataVersion_ = -1;
    std::string path_;
    // Closed only after the connection, which the statements below keep open until they
    // go: closing any descriptor of the file drops the locks SQLite holds on it, and
    // another process could then reset the file under the connection.
    struct OwnedFd {
        int fd = -1;
        ~OwnedFd() {
            if (fd >= 0) ::close(fd);
        }
    } shmFd_;
    void* shmMap_ = nullptr;
    WalHeader snapshotHeader_{};
    SqlStatement findChild_, findLiveChild_, queryLiveValue_, version_, values_, insertKey_,
        upsertValue_, deleteValue_, hasSubkeys_, deleteValues_, deleteKey_, parentOf_, bump_,
        dataVersion_, childIds_, valueOfChildren_, savepoint_, release_, rollbackToSavepoint_;
};

// Upper-cases ASCII letters only, the way the hive compares names.
// Names are compared as the registry compares them: ASCII letters without regard to
// case, every other byte as it is. The one rule for every comparison of names.
constexpr char FoldChar(char c) {
    return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c;
}
std::string FoldName(std::string_view name);

}  // namespace registry
