// The limit for the program's start: the plainest Qt program that shows the same list.
// It opens the hive, reads the users' names in one query, takes each full name from the
// record (PLAIN_FULL_NAMES=record), from NSS one name at a time (PLAIN_FULL_NAMES=nss, as
// on a host whose accounts come from a directory) or from the account root's passwd
// file, fills a QListView and shows it. It says "shown" and then "waiting" on standard error as the
// program's own log does, so that one timer serves both.
#include <pwd.h>
#include <sqlite3.h>

#include <QAbstractEventDispatcher>
#include <QApplication>
#include <QListView>
#include <QStringListModel>
#include <QTimer>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>
#include <unordered_map>

namespace {

const char* const kUsersPath[] = {"SOFTWARE", "QUILLMAR", "ZEP", "2.0", "USERS"};

sqlite3_int64 UsersKey(sqlite3* db) {
    sqlite3_stmt* find = nullptr;
    sqlite3_prepare_v2(db, "SELECT id FROM keys WHERE parent=?1 AND fold=?2", -1, &find, nullptr);
    sqlite3_int64 id = 1;
    for (const char* name : kUsersPath) {
        sqlite3_reset(find);
        sqlite3_bind_int64(find, 1, id);
        sqlite3_bind_blob(find, 2, name, static_cast<int>(std::strlen(name)), SQLITE_STATIC);
        id = sqlite3_step(find) == SQLITE_ROW ? sqlite3_column_int64(find, 0) : -1;
    }
    sqlite3_finalize(find);
    return id;
}

size_t FieldStart(const std::string& line, int field) {
    size_t at = 0;
    for (int i = 0; i < field && at != std::string::npos; ++i) {
        at = line.find(':', at);
        if (at != std::string::npos) ++at;
    }
    return at;
}

// The passwd file read whole and split by hand: fgetpwent seeks on every line.
std::unordered_map<std::string, std::string> AccountNames(const std::string& passwdPath) {
    std::unordered_map<std::string, std::string> names;
    std::ifstream file(passwdPath);
    std::string line;
    while (std::getline(file, line)) {
        const size_t name = line.find(':');
        const size_t gecos = FieldStart(line, 4);
        if (name == std::string::npos || gecos == std::string::npos) continue;
        names.emplace(line.substr(0, name), line.substr(gecos, line.find(':', gecos) - gecos));
    }
    return names;
}

QString Entry(const char* name, const std::string& fullName) {
    return fullName.empty()
               ? QString::fromUtf8(name)
               : QString::fromUtf8(name) + " (" + QString::fromStdString(fullName) + ")";
}

enum class FullNames { Record, Nss, PasswdFile };

QStringList ReadList(const char* hive, FullNames source, const std::string& passwdPath) {
    QStringList list;
    sqlite3* db = nullptr;
    if (sqlite3_open_v2(hive, &db, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK) return list;
    std::unordered_map<std::string, std::string> accounts;
    if (source == FullNames::PasswdFile) accounts = AccountNames(passwdPath);
    sqlite3_stmt* rows = nullptr;
    sqlite3_prepare_v2(db,
                       "SELECT k.name, v.data FROM keys k LEFT JOIN vals v ON v.key=k.id AND "
                       "v.fold=CAST('FULLNAME' AS BLOB) WHERE k.parent=?1 ORDER BY k.fold",
                       -1, &rows, nullptr);
    sqlite3_bind_int64(rows, 1, UsersKey(db));
    while (sqlite3_step(rows) == SQLITE_ROW) {
        const char* name = reinterpret_cast<const char*>(sqlite3_column_text(rows, 0));
        std::string fullName;
        if (source == FullNames::Record) {
            const char* data = static_cast<const char*>(sqlite3_column_blob(rows, 1));
            if (data) fullName.assign(data, strnlen(data, sqlite3_column_bytes(rows, 1)));
        } else if (source == FullNames::Nss) {
            // The comment field's first part, as the program lists it.
            const passwd* account = getpwnam(name);
            if (account && account->pw_gecos)
                fullName.assign(account->pw_gecos, std::strcspn(account->pw_gecos, ","));
        } else if (auto found = accounts.find(name); found != accounts.end()) {
            fullName = found->second;
        }
        list << Entry(name, fullName);
    }
    sqlite3_finalize(rows);
    sqlite3_close(db);
    return list;
}

}  // namespace

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    const char* hive = std::getenv("ZEPADMIN_HIVE");
    const char* root = std::getenv("VRNKSEC_ROOT");
    const std::string source =
        std::getenv("PLAIN_FULL_NAMES") ? std::getenv("PLAIN_FULL_NAMES") : "";
    if (!hive) return 2;
    const FullNames from = source == "record" ? FullNames::Record
                           : source == "nss"  ? FullNames::Nss
                                              : FullNames::PasswdFile;
    QStringListModel model(ReadList(hive, from, std::string(root ? root : "") + "/etc/passwd"));
    QListView view;
    view.setUniformItemSizes(true);
    view.setModel(&model);
    view.show();
    std::fputs("shown\n", stderr);
    static bool settled = false;
    QTimer::singleShot(0, [] { settled = true; });
    QObject::connect(QAbstractEventDispatcher::instance(), &QAbstractEventDispatcher::aboutToBlock,
                     [] {
                         if (!settled) return;
                         settled = false;
                         std::fputs("waiting\n", stderr);
                     });
    return app.exec();
}
