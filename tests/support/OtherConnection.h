#pragma once

#include <sqlite3.h>

#include <string>

// A connection of the test's own to the hive file, as the ZEP service would have.
class OtherConnection {
public:
    explicit OtherConnection(const std::string& path) {
        sqlite3_open_v2(path.c_str(), &db_, SQLITE_OPEN_READWRITE, nullptr);
    }
    ~OtherConnection() { sqlite3_close(db_); }
    // Writes a little, then folds the log into the file: all of it gets through only
    // when no reader holds a snapshot older than the write.
    bool CheckpointCompletes() {
        sqlite3_exec(db_, "UPDATE keys SET version = version + 1 WHERE id = 1", nullptr, nullptr,
                     nullptr);
        int log = 0, done = 0;
        sqlite3_wal_checkpoint_v2(db_, nullptr, SQLITE_CHECKPOINT_PASSIVE, &log, &done);
        return log == done;
    }
    bool Exec(const char* sql) {
        return sqlite3_exec(db_, sql, nullptr, nullptr, nullptr) == SQLITE_OK;
    }
    std::string One(const char* sql) {
        sqlite3_stmt* statement = nullptr;
        std::string text;
        if (sqlite3_prepare_v2(db_, sql, -1, &statement, nullptr) == SQLITE_OK &&
            sqlite3_step(statement) == SQLITE_ROW)
            text = reinterpret_cast<const char*>(sqlite3_column_text(statement, 0));
        sqlite3_finalize(statement);
        return text;
    }

private:
    sqlite3* db_ = nullptr;
};
