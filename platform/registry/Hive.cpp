#include "registry/Hive.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>
#include <numeric>

#include "registry/WinReg.h"

namespace registry {
namespace {

constexpr const char* kFormat = "zepadmin-hive-1";
// A connection is only ever used by one thread, as the registry above it is: SQLite
// need not lock it for each call.
constexpr int kOneThread = SQLITE_OPEN_NOMUTEX;
constexpr const char* kSchema =
    "PRAGMA journal_mode=WAL;"
    "BEGIN;"
    "CREATE TABLE hive(format TEXT NOT NULL);"
    "INSERT INTO hive VALUES('zepadmin-hive-1');"
    // AUTOINCREMENT: a deleted key's id is never handed out again, so a stale handle
    // can never see a newer key as its own.
    "CREATE TABLE keys(id INTEGER PRIMARY KEY AUTOINCREMENT, parent INTEGER NOT NULL,"
    " name BLOB NOT NULL, fold BLOB NOT NULL, version INTEGER NOT NULL DEFAULT 0,"
    " UNIQUE(parent, fold));"
    "INSERT INTO keys(id, parent, name, fold) VALUES(1, 0, x'', x'');"
    "CREATE TABLE vals(id INTEGER PRIMARY KEY, key INTEGER NOT NULL, name BLOB NOT NULL,"
    " fold BLOB NOT NULL, type INTEGER NOT NULL, data BLOB NOT NULL, UNIQUE(key, fold));"
    "COMMIT;";

// Listing a key's subkeys reads this index alone. Added to hives made before it too.
constexpr const char* kListingIndex =
    "CREATE INDEX IF NOT EXISTS keys_listing ON keys(parent, fold, name)";

bool Exec(sqlite3* db, const char* sql) {
    return sqlite3_exec(db, sql, nullptr, nullptr, nullptr) == SQLITE_OK;
}

// Makes the folders of path that are missing, owner-only whatever the umask: whoever
// may write the folder could swap the hive.
void CreateFolders(const std::filesystem::path& folder) {
    if (folder.empty() || std::filesystem::exists(folder)) return;
    CreateFolders(folder.parent_path());
    if (mkdir(folder.c_str(), 0700) == 0) chmod(folder.c_str(), 0700);
}

// Builds the schema in a private file and links it into place, so that no other
// process ever sees a half-made hive.
LONG CreateHiveFile(const std::string& path) {
    std::string tmp = path + ".new-XXXXXX";
    CreateFolders(std::filesystem::path(path).parent_path());
    int fd = mkstemp(tmp.data());
    if (fd < 0) return ERROR_CANTWRITE;
    // Owner only: the hive holds scrambled passwords, and only the administrator writes it.
    fchmod(fd, 0600);
    close(fd);
    sqlite3* db = nullptr;
    bool built = sqlite3_open_v2(tmp.c_str(), &db, SQLITE_OPEN_READWRITE, nullptr) == SQLITE_OK &&
                 Exec(db, kSchema);
    // Closing folds the log into the file; a close that failed may leave it without tables.
    built = sqlite3_close(db) == SQLITE_OK && built;
    // Another process that made the hive first wins; its hive is then the one opened.
    bool placed = built && (link(tmp.c_str(), path.c_str()) == 0 || errno == EEXIST);
    unlink(tmp.c_str());
    return placed ? ERROR_SUCCESS : ERROR_CANTWRITE;
}

// The first column of a one-row query; whenMissing when there is no row.
LONG StepForInt(SqlStatement& statement, LONG whenMissing, std::int64_t& value) {
    int rc = statement.Step();
    if (rc == SQLITE_ROW) value = statement.Int(0);
    statement.Reset();
    return rc == SQLITE_ROW ? ERROR_SUCCESS : rc == SQLITE_DONE ? whenMissing : ERROR_CANTREAD;
}

// A query of a key joined to what is looked for in it: no row means the key is
// gone, a row with a null first column that the key has no such child or value.
LONG StepLive(SqlStatement& statement) {
    int rc = statement.Step();
    if (rc == SQLITE_DONE) return ERROR_KEY_DELETED;
    if (rc != SQLITE_ROW) return ERROR_CANTREAD;
    return statement.IsNull(0) ? ERROR_FILE_NOT_FOUND : ERROR_SUCCESS;
}

// What a failed read of the file says: that this process may not read it, or that it
// is no sound hive.
LONG ReadFailure(sqlite3* db) {
    switch (sqlite3_errcode(db) & 0xFF) {
        case SQLITE_CANTOPEN:
        case SQLITE_READONLY:
        case SQLITE_PERM:
        case SQLITE_AUTH:
            return ERROR_ACCESS_DENIED;
        case SQLITE_BUSY:
        case SQLITE_LOCKED:
        case SQLITE_IOERR:
            return ERROR_CANTREAD;
        default:
            return ERROR_BADDB;
    }
}

std::uint32_t BigEndian(const unsigned char* bytes, int count) {
    std::uint32_t value = 0;
    for (int i = 0; i < count; ++i) value = value << 8 | bytes[i];
    return value;
}

// The file's own header: an SQLite database, and not shorter than the pages it says it
// holds, which is what a file cut short shows. Reads 100 bytes, not the whole file.
bool HeaderIsSound(const std::string& path, off_t size) {
    unsigned char header[100];
    int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return true;  // the open that follows reports why
    bool read = pread(fd, header, sizeof(header), 0) == static_cast<ssize_t>(sizeof(header));
    close(fd);
    if (!read || std::memcmp(header, "SQLite format 3", 16) != 0) return false;
    std::uint32_t pageSize = BigEndian(header + 16, 2);
    if (pageSize == 1) pageSize = 65536;
    const std::uint32_t pages = BigEndian(header + 28, 4);
    // The page count holds only while the file's change counter matches its mark.
    const bool countValid = BigEndian(header + 24, 4) == BigEndian(header + 92, 4);
    return !countValid ||
           static_cast<std::uint64_t>(pages) * pageSize <= static_cast<std::uint64_t>(size);
}

LONG CheckHive(sqlite3* db) {
    SqlStatement format(db, "SELECT format FROM hive");
    if (!format.Valid()) return ReadFailure(db);
    return format.Step() == SQLITE_ROW && format.Bytes(0) == kFormat ? ERROR_SUCCESS : ERROR_BADDB;
}

bool SameFile(const struct stat& a, const struct stat& b) {
    return a.st_dev == b.st_dev && a.st_ino == b.st_ino && a.st_size == b.st_size &&
           a.st_mtim.tv_sec == b.st_mtim.tv_sec && a.st_mtim.tv_nsec == b.st_mtim.tv_nsec &&
           a.st_ctim.tv_sec == b.st_ctim.tv_sec && a.st_ctim.tv_nsec == b.st_ctim.tv_nsec;
}

bool Exists(const std::string& path) {
    struct stat st {};
    return lstat(path.c_str(), &st) == 0;
}

// Reads the whole file into the in-memory database db, as it stands with no log beside
// it: then every commit is in the file itself. A writer that came and went while it
// was read changed the file's time, and one still there left its log: either way
// ERROR_MORE_DATA, the copy being possibly torn. ERROR_FILE_NOT_FOUND when there is
// no hive.
LONG TakeSnapshot(const std::string& path, sqlite3* db) {
    struct stat before {
    }, after{};
    if (stat(path.c_str(), &before) != 0)
        return errno == ENOENT   ? ERROR_FILE_NOT_FOUND
               : errno == EACCES ? ERROR_ACCESS_DENIED
                                 : ERROR_CANTOPEN;
    if (!S_ISREG(before.st_mode) || before.st_size == 0) return ERROR_BADDB;
    if (!HeaderIsSound(path, before.st_size)) return ERROR_BADDB;
    if (Exists(path + "-wal")) return ERROR_MORE_DATA;
    const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return errno == EACCES ? ERROR_ACCESS_DENIED : ERROR_CANTOPEN;
    const auto size = static_cast<sqlite3_int64>(before.st_size);
    auto* bytes = static_cast<unsigned char*>(sqlite3_malloc64(static_cast<sqlite3_uint64>(size)));
    sqlite3_int64 got = 0;
    while (bytes && got < size) {
        const ssize_t n = pread(fd, bytes + got, static_cast<size_t>(size - got), got);
        if (n <= 0) break;
        got += n;
    }
    const bool unchanged =
        fstat(fd, &after) == 0 && SameFile(before, after) && !Exists(path + "-wal");
    close(fd);
    if (!bytes || got != size || !unchanged) {
        sqlite3_free(bytes);
        return bytes ? ERROR_MORE_DATA : ERROR_CANTREAD;
    }
    // A copy in memory has no log: the header's mark of one would stop SQLite reading it.
    if (size > 19 && bytes[18] == 2 && bytes[19] == 2) bytes[18] = bytes[19] = 1;
    const unsigned flags = SQLITE_DESERIALIZE_FREEONCLOSE | SQLITE_DESERIALIZE_READONLY;
    return sqlite3_deserialize(db, "main", bytes, size, size, flags) == SQLITE_OK ? ERROR_SUCCESS
                                                                                  : ERROR_BADDB;
}
}  // namespace

std::string FoldName(std::string_view name) {
    std::string folded(name);
    for (char& c : folded) c = FoldChar(c);
    return folded;
}

LONG Hive::Open(const std::string& path, std::unique_ptr<Hive>& hive, Mode mode) {
    if (mode == kReadOnly) return OpenReadOnly(path, hive);
    struct stat st {};
    if (stat(path.c_str(), &st) != 0) {
        if (errno == EACCES) return ERROR_ACCESS_DENIED;
        if (errno != ENOENT) return ERROR_CANTOPEN;
        if (LONG code = CreateHiveFile(path); code != ERROR_SUCCESS) return code;
        if (stat(path.c_str(), &st) != 0) return ERROR_CANTOPEN;
    }
    // SQLite would take an empty file for a new database and write into it.
    if (!S_ISREG(st.st_mode) || st.st_size == 0) return ERROR_BADDB;
    if (access(path.c_str(), R_OK) != 0) return ERROR_ACCESS_DENIED;
    if (!HeaderIsSound(path, st.st_size)) return ERROR_BADDB;

    sqlite3* db = nullptr;
    if (sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READWRITE | kOneThread, nullptr) !=
        SQLITE_OK) {
        sqlite3_close(db);
        if (sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READONLY | kOneThread, nullptr) !=
            SQLITE_OK) {
            sqlite3_close(db);
            return ERROR_ACCESS_DENIED;
        }
    }
    // Known once the file has been read; a file this process may not write is read-only
    // whatever SQLite made of it.
    const bool writable = sqlite3_db_readonly(db, "main") == 0 &&
                          faccessat(AT_FDCWD, path.c_str(), W_OK, AT_EACCESS) == 0;
    return Finish(db, writable, path, hive);
}

LONG Hive::OpenReadOnly(const std::string& path, std::unique_ptr<Hive>& hive) {
    sqlite3* db = nullptr;
    if (sqlite3_open_v2(":memory:", &db, SQLITE_OPEN_READWRITE | kOneThread, nullptr) !=
        SQLITE_OK) {
        sqlite3_close(db);
        return ERROR_CANTOPEN;
    }
    // A writer that came and went while the file was read is read past by another try.
    LONG code = TakeSnapshot(path, db);
    for (int tries = 1; code == ERROR_MORE_DATA && tries < 3 && !Exists(path + "-wal"); ++tries)
        code = TakeSnapshot(path, db);
    if (code == ERROR_FILE_NOT_FOUND) code = Exec(db, kSchema) ? ERROR_SUCCESS : ERROR_CANTOPEN;
    const bool fromFile = code == ERROR_MORE_DATA;
    if (fromFile) {
        // A writer has the hive open: its log and index exist already, and a read-only
        // connection beside them adds nothing.
        sqlite3_close(db);
        db = nullptr;
        code = sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READONLY | kOneThread, nullptr) ==
                       SQLITE_OK
                   ? ERROR_SUCCESS
                   : ERROR_ACCESS_DENIED;
    }
    if (code != ERROR_SUCCESS) {
        sqlite3_close(db);
        return code;
    }
    std::unique_ptr<Hive> opened;
    code = Finish(db, false, path, opened);
    if (code == ERROR_SUCCESS) {
        // Known by how it was opened: SQLite names a copy in memory too.
        opened->snapshot_ = !fromFile;
        hive = std::move(opened);
    }
    return code;
}

LONG Hive::Finish(sqlite3* db, bool writable, const std::string& path,
                  std::unique_ptr<Hive>& hive) {
    sqlite3_busy_timeout(db, 5000);
    if (LONG code = CheckHive(db); code != ERROR_SUCCESS) {
        sqlite3_close(db);
        return code;
    }
    if (writable) {
        // The log lets the ZEP service read while we write; a hive made elsewhere may lack it.
        Exec(db, "PRAGMA journal_mode=WAL");
        Exec(db, kListingIndex);
    }
    // A write follows account changes the tools have made durable: it must be durable too.
    Exec(db, "PRAGMA synchronous=FULL");
    // SQLite's own cache is small: what a walk reads again, the registry keeps as rows
    // of its own, and the file's pages stay in the system's cache. A large write keeps
    // its changed pages until it commits, up to 64 MiB, rather than write them twice.
    Exec(db, "PRAGMA cache_size=-2000");
    Exec(db, "PRAGMA cache_spill=16384");
    std::unique_ptr<Hive> opened(new Hive(db, writable, path));
    if (LONG code = opened->Prepare(); code != ERROR_SUCCESS) return code;
    hive = std::move(opened);
    return ERROR_SUCCESS;
}

Hive::Hive(sqlite3* db, bool writable, std::string path)
    : db_(db), writable_(writable), path_(std::move(path)) {
    // SQLite keeps its log index beside the file it really opened: a link resolved, a
    // relative path made whole. Looking beside the given path could watch a stale one.
    if (const char* opened = sqlite3_db_filename(db_, "main"); opened && *opened) path_ = opened;
}

std::uint64_t Hive::MaxValueSize() const {
    return static_cast<std::uint64_t>(sqlite3_limit(db_, SQLITE_LIMIT_LENGTH, -1));
}

void Hive::EnsureRead() {
    if (writing_ || reading_) return;
    // Taken first: a commit after it shows as a change of it at the next call.
    if (!ReadWalHeader(snapshotHeader_)) snapshotHeader_.fill(0);
    reading_ = Exec(db_, "BEGIN");
    if (reading_) NoteOtherCommits();
}

void Hive::NoteOtherCommits() {
    // What other connections committed since the last look makes everything read
    // before it old.
    std::int64_t version = 0;
    if (StepForInt(dataVersion_.Reset(), ERROR_CANTREAD, version) == ERROR_SUCCESS &&
        version != lastDataVersion_) {
        lastDataVersion_ = version;
        ++generation_;
    }
}

void Hive::Refresh() {
    // A write transaction is current already: nobody else can commit while it stands.
    // A copy taken whole never changes.
    if (writing_ || !reading_ || snapshot_) return;
    // Every commit changes the log's index header (SQLite's documented WAL-index
    // format): while it reads as it did before this snapshot began, nothing was
    // committed since, and the snapshot is current without the cost of a new one.
    WalHeader now;
    if (!ReadWalHeader(now) || now != snapshotHeader_) EndRead();
}

bool Hive::ReadWalHeader(WalHeader& header) {
    if (snapshot_) return false;
    // Looked at once per call of the API: mapped, so that the look costs no system call.
    // SQLite keeps the file as it is while this connection is open.
    if (!shmMap_) {
        if (shmFd_.fd < 0) shmFd_.fd = open((path_ + "-shm").c_str(), O_RDONLY | O_CLOEXEC);
        if (shmFd_.fd < 0) return false;
        struct stat st {};
        if (fstat(shmFd_.fd, &st) != 0 || st.st_size < static_cast<off_t>(header.size()))
            return false;
        void* map = mmap(nullptr, header.size(), PROT_READ, MAP_SHARED, shmFd_.fd, 0);
        if (map == MAP_FAILED) return false;
        shmMap_ = map;
    }
    std::memcpy(header.data(), shmMap_, header.size());
    return true;
}

void Hive::EndRead() {
    if (reading_) Exec(db_, "COMMIT");
    reading_ = false;
}

Hive::~Hive() {
    if (shmMap_) munmap(shmMap_, sizeof(WalHeader));
    EndRead();
    // A scope still open did not finish: none of it is kept. Closes once the statement
    // members, destroyed after this body, are finalized.
    if (writing_) Rollback();
    sqlite3_close_v2(db_);
}

LONG Hive::Prepare() {
    findChild_ = SqlStatement(db_, "SELECT id FROM keys WHERE parent=?1 AND fold=?2");
    findLiveChild_ = SqlStatement(db_,
                                  "SELECT c.id FROM keys p LEFT JOIN keys c"
                                  " ON c.parent = p.id AND c.fold = ?2 WHERE p.id = ?1");
    queryLiveValue_ =
        SqlStatement(db_,
                     "SELECT v.id, v.name, v.type, v.data FROM keys k LEFT JOIN vals v"
                     " ON v.key = k.id AND v.fold = ?2 WHERE k.id = ?1");
    version_ = SqlStatement(db_, "SELECT version FROM keys WHERE id=?1");
    // In the order they were made, which is their ids' order: sorted here, as SQLite would
    // sort them in a temporary tree made and freed for each key.
    values_ = SqlStatement(db_, "SELECT id, name, type, data FROM vals WHERE key=?1");
    insertKey_ = SqlStatement(db_, "INSERT INTO keys(parent, name, fold) VALUES(?1, ?2, ?3)");
    upsertValue_ = SqlStatement(db_,
                                "INSERT INTO vals(key, name, fold, type, data)"
                                " VALUES(?1, ?2, ?3, ?4, ?5) ON CONFLICT(key, fold)"
                                " DO UPDATE SET type=excluded.type, data=excluded.data");
    deleteValue_ = SqlStatement(db_, "DELETE FROM vals WHERE key=?1 AND fold=?2");
    hasSubkeys_ = SqlStatement(db_, "SELECT 1 FROM keys WHERE parent=?1 LIMIT 1");
    deleteValues_ = SqlStatement(db_, "DELETE FROM vals WHERE key=?1");
    deleteKey_ = SqlStatement(db_, "DELETE FROM keys WHERE id=?1");
    parentOf_ = SqlStatement(db_, "SELECT parent FROM keys WHERE id=?1");
    bump_ = SqlStatement(db_, "UPDATE keys SET version=version+1 WHERE id=?1");
    dataVersion_ = SqlStatement(db_, "PRAGMA data_version");
    // A change within a scope is one of these each: prepared once, not parsed each time.
    savepoint_ = SqlStatement(db_, "SAVEPOINT change");
    release_ = SqlStatement(db_, "RELEASE change");
    rollbackToSavepoint_ = SqlStatement(db_, "ROLLBACK TO change");
    childIds_ = SqlStatement(db_, "SELECT name, id FROM keys WHERE parent=?1 ORDER BY fold");
    // The same order as the listing of the subkeys, so that rows and subkeys line up.
    valueOfChildren_ = SqlStatement(db_,
                                    "SELECT v.id, v.type, v.data FROM keys k"
                                    " LEFT JOIN vals v ON v.key = k.id AND v.fold = ?2"
                                    " WHERE k.parent = ?1 ORDER BY k.fold");
    for (const SqlStatement* s :
         {&findChild_, &findLiveChild_, &queryLiveValue_, &version_, &values_, &insertKey_,
          &upsertValue_, &deleteValue_, &hasSubkeys_, &deleteValues_, &deleteKey_, &parentOf_,
          &bump_, &dataVersion_, &childIds_, &valueOfChildren_, &savepoint_, &release_,
          &rollbackToSavepoint_})
        if (!s->Valid()) return ERROR_BADDB;
    return ERROR_SUCCESS;
}

LONG Hive::FindChild(std::int64_t parent, std::string_view name, std::int64_t& id) {
    EnsureRead();
    findChild_.Reset().Bind(1, parent).Bind(2, FoldName(name));
    return StepForInt(findChild_, ERROR_FILE_NOT_FOUND, id);
}

LONG Hive::FindLiveChild(std::int64_t parent, std::string_view name, std::int64_t& id) {
    EnsureRead();
    findLiveChild_.Reset().Bind(1, parent).Bind(2, FoldName(name));
    LONG code = StepLive(findLiveChild_);
    if (code == ERROR_SUCCESS) id = findLiveChild_.Int(0);
    findLiveChild_.Reset();
    return code;
}

LONG Hive::QueryLiveValue(std::int64_t id, std::string_view name, ValueRow& row) {
    EnsureRead();
    queryLiveValue_.Reset().Bind(1, id).Bind(2, FoldName(name));
    LONG code = StepLive(queryLiveValue_);
    if (code == ERROR_SUCCESS)
        row = {queryLiveValue_.Bytes(1), static_cast<DWORD>(queryLiveValue_.Int(2)),
               queryLiveValue_.Bytes(3)};
    queryLiveValue_.Reset();
    return code;
}

LONG Hive::Version(std::int64_t id, std::int64_t& version) {
    EnsureRead();
    version_.Reset().Bind(1, id);
    return StepForInt(version_, ERROR_KEY_DELETED, version);
}

LONG Hive::Values(std::int64_t id, std::vector<ValueRow>& rows) {
    EnsureRead();
    rows.clear();
    std::vector<std::int64_t> ids;
    values_.Reset().Bind(1, id);
    int rc;
    while ((rc = values_.Step()) == SQLITE_ROW) {
        ids.push_back(values_.Int(0));
        rows.push_back({values_.Bytes(1), static_cast<DWORD>(values_.Int(2)), values_.Bytes(3)});
    }
    if (rc != SQLITE_DONE) return ERROR_CANTREAD;
    // Mostly in order already, when they were made in the order of their names: then
    // nothing moves.
    if (!std::is_sorted(ids.begin(), ids.end())) {
        std::vector<size_t> order(ids.size());
        std::iota(order.begin(), order.end(), 0);
        std::sort(order.begin(), order.end(), [&](size_t a, size_t b) { return ids[a] < ids[b]; });
        std::vector<ValueRow> sorted;
        sorted.reserve(rows.size());
        for (size_t at : order) sorted.push_back(std::move(rows[at]));
        rows = std::move(sorted);
    }
    return ERROR_SUCCESS;
}

LONG Hive::Begin() {
    if (!writable_) return ERROR_ACCESS_DENIED;
    EndRead();
    writing_ = Exec(db_, "BEGIN IMMEDIATE");
    if (!writing_) return ERROR_CANTWRITE;
    // The transaction reads the newest commit: what was cached from before one of
    // another process must not be served inside it.
    NoteOtherCommits();
    return ERROR_SUCCESS;
}

std::uint64_t Hive::Generation() {
    EnsureRead();
    return generation_;
}

LONG Hive::ChildIds(std::int64_t parent, KeyListing& children) {
    EnsureRead();
    children = KeyListing();
    childIds_.Reset().Bind(1, parent);
    int rc;
    while ((rc = childIds_.Step()) == SQLITE_ROW) children.Add(childIds_.View(0), childIds_.Int(1));
    return rc == SQLITE_DONE ? ERROR_SUCCESS : ERROR_CANTREAD;
}

LONG Hive::ValueOfChildren(std::int64_t parent, std::string_view name, std::size_t rows,
                           ValueColumn& column) {
    EnsureRead();
    column = ValueColumn();
    column.Reserve(rows);
    valueOfChildren_.Reset().Bind(1, parent).Bind(2, FoldName(name));
    int rc;
    while ((rc = valueOfChildren_.Step()) == SQLITE_ROW) {
        if (valueOfChildren_.IsNull(0))
            column.AddAbsent();
        else
            column.Add(static_cast<DWORD>(valueOfChildren_.Int(1)), valueOfChildren_.View(2));
    }
    return rc == SQLITE_DONE ? ERROR_SUCCESS : ERROR_CANTREAD;
}

LONG Hive::Commit() {
    // Whatever was read before a write may be old now, committed or not.
    ++generation_;
    bool committed = Exec(db_, "COMMIT");
    if (!committed) Exec(db_, "ROLLBACK");
    writing_ = false;
    return committed ? ERROR_SUCCESS : ERROR_CANTWRITE;
}

void Hive::Rollback() {
    ++generation_;
    Exec(db_, "ROLLBACK");
    writing_ = false;
}

LONG Hive::Bump(std::int64_t id) {
    return bump_.Reset().Bind(1, id).Step() == SQLITE_DONE ? ERROR_SUCCESS : ERROR_CANTWRITE;
}

LONG Hive::Write(const std::function<LONG()>& change) {
    if (scopeDepth_ > 0) {
        // Written on its own, it would be committed apart from the rest of the scope.
        if (scopeError_ != ERROR_SUCCESS) return scopeError_;
        if (!writing_) return ERROR_CANTWRITE;
        // One savepoint, so that a failed change takes back only itself.
        if (savepoint_.Reset().Step() != SQLITE_DONE) return ERROR_CANTWRITE;
        LONG code = change();
        ++generation_;
        if (code != ERROR_SUCCESS) rollbackToSavepoint_.Reset().Step();
        release_.Reset().Step();
        return code;
    }
    if (LONG code = Begin(); code != ERROR_SUCCESS) return code;
    if (LONG code = change(); code != ERROR_SUCCESS) {
        Rollback();
        return code;
    }
    return Commit();
}

LONG Hive::BeginScope() {
    if (scopeDepth_++ > 0) {
        if (scopeError_ != ERROR_SUCCESS) return scopeError_;
        return writing_ ? ERROR_SUCCESS : ERROR_CANTWRITE;
    }
    scopeError_ = Begin();
    return scopeError_;
}

LONG Hive::EndScope() {
    if (scopeDepth_ == 0) return ERROR_INVALID_PARAMETER;
    if (--scopeDepth_ > 0) return scopeError_;
    LONG failed = scopeError_ != ERROR_SUCCESS ? scopeError_
                  : writing_                   ? ERROR_SUCCESS
                                               : ERROR_CANTWRITE;
    scopeError_ = ERROR_SUCCESS;
    if (failed == ERROR_SUCCESS) return Commit();
    if (writing_) Rollback();
    return failed;
}

LONG Hive::CancelScope() {
    // Only the outermost scope may take back everything: an inner one cannot speak for
    // the writes of the scopes around it.
    if (scopeDepth_ != 1) return ERROR_INVALID_PARAMETER;
    scopeDepth_ = 0;
    scopeError_ = ERROR_SUCCESS;
    if (writing_) Rollback();
    return ERROR_SUCCESS;
}

LONG Hive::AbandonScope() {
    if (scopeDepth_ == 0) return ERROR_INVALID_PARAMETER;
    if (--scopeDepth_ > 0) {
        // The scopes around it cannot commit what it left half done.
        if (scopeError_ == ERROR_SUCCESS) scopeError_ = ERROR_CANTWRITE;
        return ERROR_SUCCESS;
    }
    scopeError_ = ERROR_SUCCESS;
    if (writing_) Rollback();
    return ERROR_SUCCESS;
}

LONG Hive::CreatePath(std::int64_t parent, const std::vector<std::string>& parts, std::int64_t& id,
                      bool& created) {
    created = false;
    return Write([&]() -> LONG {
        std::int64_t version = 0;
        if (LONG code = Version(parent, version); code != ERROR_SUCCESS) return code;
        id = parent;
        for (const std::string& part : parts) {
            LONG code = FindChild(id, part, id);
            if (code == ERROR_SUCCESS) continue;
            if (code != ERROR_FILE_NOT_FOUND) return code;
            std::int64_t above = id;
            if (insertKey_.Reset().Bind(1, above).Bind(2, part).Bind(3, FoldName(part)).Step() !=
                    SQLITE_DONE ||
                Bump(above) != ERROR_SUCCESS)
                return ERROR_CANTWRITE;
            id = sqlite3_last_insert_rowid(db_);
            created = true;
        }
        return ERROR_SUCCESS;
    });
}

LONG Hive::SetValue(std::int64_t id, std::string_view name, DWORD type, std::string_view data) {
    return Write([&]() -> LONG {
        std::int64_t version = 0;
        if (LONG code = Version(id, version); code != ERROR_SUCCESS) return code;
        const std::string fold = FoldName(name);
        upsertValue_.Reset().Bind(1, id).Bind(2, name).Bind(3, fold).Bind(4, type);
        const bool stored = upsertValue_.BindBorrowed(5, data).Step() == SQLITE_DONE;
        upsertValue_.Reset();
        return stored && Bump(id) == ERROR_SUCCESS ? ERROR_SUCCESS : ERROR_CANTWRITE;
    });
}

LONG Hive::DeleteValue(std::int64_t id, std::string_view name) {
    return Write([&]() -> LONG {
        std::int64_t version = 0;
        if (LONG code = Version(id, version); code != ERROR_SUCCESS) return code;
        if (deleteValue_.Reset().Bind(1, id).Bind(2, FoldName(name)).Step() != SQLITE_DONE)
            return ERROR_CANTWRITE;
        if (sqlite3_changes(db_) == 0) return ERROR_FILE_NOT_FOUND;
        return Bump(id);
    });
}

LONG Hive::DeleteKey(std::int64_t id) {
    if (id == kRootId) return ERROR_ACCESS_DENIED;
    return Write([&]() -> LONG {
        std::int64_t parent = 0, child = 0;
        parentOf_.Reset().Bind(1, id);
        if (LONG code = StepForInt(parentOf_, ERROR_KEY_DELETED, parent); code != ERROR_SUCCESS)
            return code;
        hasSubkeys_.Reset().Bind(1, id);
        if (StepForInt(hasSubkeys_, ERROR_FILE_NOT_FOUND, child) == ERROR_SUCCESS)
            return ERROR_ACCESS_DENIED;
        if (deleteValues_.Reset().Bind(1, id).Step() != SQLITE_DONE ||
            deleteKey_.Reset().Bind(1, id).Step() != SQLITE_DONE)
            return ERROR_CANTWRITE;
        return Bump(parent);
    });
}

}  // namespace registry
