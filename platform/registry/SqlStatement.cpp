/*
 * Keeps one SQLite statement compiled so that it can be run again and again with new values. A use
 * goes Reset, the binds, then Step, with columns read while Step gives SQLITE_ROW. Reset and the
 * binds return the statement itself, so a use can be written as one chain. That chain has no place
 * to check a bind, so a failure waits in bindError_ until Step returns it.
 */
#include "registry/SqlStatement.h"

#include <utility>

namespace registry {

SqlStatement::SqlStatement(sqlite3* db, const char* sql) {
    // When the prepare fails stmt_ stays null, which is what Valid tests.
    if (sqlite3_prepare_v3(db, sql, -1, SQLITE_PREPARE_PERSISTENT, &stmt_, nullptr) != SQLITE_OK)
        stmt_ = nullptr;
}

SqlStatement::~SqlStatement() {
    sqlite3_finalize(stmt_);
}

SqlStatement::SqlStatement(SqlStatement&& other) noexcept
    : stmt_(std::exchange(other.stmt_, nullptr)) {}

SqlStatement& SqlStatement::operator=(SqlStatement&& other) noexcept {
    if (this != &other) {
        // The statement held so far is finalized first, or it would leak; the self check keeps an
        // assignment to itself from finalizing the one it keeps.
        sqlite3_finalize(stmt_);
        stmt_ = std::exchange(other.stmt_, nullptr);
    }
    return *this;
}

SqlStatement& SqlStatement::Reset() {
    sqlite3_reset(stmt_);
    // sqlite3_reset keeps the old bindings; cleared, a parameter not bound again is NULL.
    sqlite3_clear_bindings(stmt_);
    bindError_ = SQLITE_OK;
    return *this;
}

SqlStatement& SqlStatement::Bind(int index, std::int64_t value) {
    // Only a failure is stored, so a later bind that succeeds cannot hide it.
    if (int rc = sqlite3_bind_int64(stmt_, index, value); rc != SQLITE_OK) bindError_ = rc;
    return *this;
}

SqlStatement& SqlStatement::Bind(int index, std::string_view bytes) {
    // Names and data are bytes, not text: a blob keeps every byte and compares bytewise.
    const char* data = bytes.data() ? bytes.data() : "";  // a null pointer would bind NULL
    if (int rc = sqlite3_bind_blob64(stmt_, index, data, bytes.size(), SQLITE_TRANSIENT);
        rc != SQLITE_OK)
        bindError_ = rc;
    return *this;
}

SqlStatement& SqlStatement::BindBorrowed(int index, std::string_view bytes) {
    const char* data = bytes.data() ? bytes.data() : "";
    if (int rc = sqlite3_bind_blob64(stmt_, index, data, bytes.size(), SQLITE_STATIC);
        rc != SQLITE_OK)
        bindError_ = rc;
    return *this;
}

int SqlStatement::Step() {
    if (bindError_ != SQLITE_OK) return bindError_;
    return sqlite3_step(stmt_);
}

std::int64_t SqlStatement::Int(int column) const {
    return sqlite3_column_int64(stmt_, column);
}

std::string SqlStatement::Bytes(int column) const {
    return std::string(View(column));
}

std::string_view SqlStatement::View(int column) const {
    const void* data = sqlite3_column_blob(stmt_, column);
    // SQLite gives a null pointer for an empty blob as for NULL, so both become an empty view;
    // IsNull tells them apart.
    int size = sqlite3_column_bytes(stmt_, column);
    return data ? std::string_view(static_cast<const char*>(data), static_cast<size_t>(size))
                : std::string_view();
}

}  // namespace registry
