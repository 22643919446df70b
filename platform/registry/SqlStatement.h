#pragma once

#include <sqlite3.h>

#include <cstdint>
#include <string>
#include <string_view>

namespace registry {

// One prepared statement, reset on every use, finalized with its owner.
class SqlStatement {
public:
    SqlStatement() = default;
    SqlStatement(sqlite3* db, const char* sql);
    ~SqlStatement();
    SqlStatement(const SqlStatement&) = delete;
    SqlStatement& operator=(const SqlStatement&) = delete;
    SqlStatement(SqlStatement&& other) noexcept;
    SqlStatement& operator=(SqlStatement&& other) noexcept;

    bool Valid() const { return stmt_ != nullptr; }
    SqlStatement& Reset();
    SqlStatement& Bind(int index, std::int64_t value);
    SqlStatement& Bind(int index, std::string_view bytes);
    // Bound without a copy, for large data: the bytes must outlive the step, and the
    // next Reset lets go of them.
    SqlStatement& BindBorrowed(int index, std::string_view bytes);
    // SQLITE_ROW, SQLITE_DONE or an error code; a bind that failed since the last
    // reset fails the step with its code, and nothing runs.
    int Step();
    std::int64_t Int(int column) const;
    bool IsNull(int column) const { return sqlite3_column_type(stmt_, column) == SQLITE_NULL; }
    std::string Bytes(int column) const;
    // The column's bytes where SQLite holds them: good until the next step or reset.
    std::string_view View(int column) const;

private:
    sqlite3_stmt* stmt_ = nullptr;
    int bindError_ = SQLITE_OK;
};

}  // namespace registry
