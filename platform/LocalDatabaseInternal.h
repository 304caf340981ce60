#pragma once

// What the local database's files share and its callers never see: the damaged files of this
// run, SQLite's result code of a failure, the file read through SQLite's own file layer, the
// files beside the database, the names a statement may use bare, and the built-in catalog of
// saved queries.

#include "LocalDatabase.h"

#include <QByteArray>
#include <QHash>
#include <QSqlError>

#include <sqlite3.h>

namespace LocalDb {

// The damaged files (LocalDatabaseErrors.cpp).
bool reportedDamage(const QString &path);
OrvError damaged(const QString &path);
int resultCode(const QSqlError &error);

// A failure of a statement on the file; `reading` when the work was a read (a read-only
// connection), which a busy file tells in words of its own.
inline OrvError sqlFailure(const QSqlError &error, const QString &what, const QString &path, bool reading = false)
{
    return sqliteFailure(error, what, path, reading);
}

// The database file read through SQLite's own file layer, never through a descriptor of ours: on
// Linux, closing any descriptor of a file drops every lock that the process holds on it, and
// another connection of this program may be holding the file's write lock right now. SQLite
// keeps such a descriptor open until the locks of the file go (LocalDatabase.cpp).
class SqliteFile {
public:
    explicit SqliteFile(const QString &path);
    ~SqliteFile();
    SqliteFile(const SqliteFile &) = delete;
    SqliteFile &operator=(const SqliteFile &) = delete;

    bool isOpen() const { return m_rc == SQLITE_OK; }
    sqlite3_int64 size() const;
    // Reads up to n bytes from the start; what the file holds of them.
    QByteArray head(int n) const;
    // n bytes at `at` into `into`: SQLite's result code (SQLITE_IOERR_SHORT_READ, the rest
    // zeros, where the file holds fewer).
    int read(void *into, int n, sqlite3_int64 at) const;
    // A shared lock, as every reader of SQLite takes one: while it lives no save writes into the
    // file and no journal is rolled back into it. False when a save is writing into the file now
    // (or rolling a journal back). The lock goes with the object.
    bool lockShared();
    // A connection (of this process or another) holds the file for a save: the journal beside
    // it is being written by that save, not left behind by one cut short.
    bool saveUnderWay() const;

private:
    sqlite3_vfs *m_vfs;
    sqlite3_filename m_name;
    sqlite3_file *m_file;
    int m_rc = SQLITE_CANTOPEN;
    bool m_locked = false;
};

// The files beside the database (LocalDatabaseCompanions.cpp). `base` is the name SQLite works on
// for `path` (companionBase); the messages name `path` as the program knows it.
QString companionBase(const QString &path);
// A database name that is a link the system cannot follow (to no file, or a loop of links), or
// whose folder is a loop of links, is said as such, not as a missing file.
void checkLinkLeadsToAFile(const QString &path);
// The journal beside the file holds a save cut short (or one running right now).
bool hotJournal(const QString &base);
// A write-ahead log stands beside the file (an empty file under its name is none, as SQLite
// takes it).
bool walBeside(const QString &base);
// Only regular files under the names of the journal and the write-ahead log (and, beside a file
// in write-ahead-log mode, of its shared memory); header: the file's first 100 bytes.
void checkCompanionNames(const QString &path, const QString &base, const QByteArray &header);
// No write-ahead log beside a file in rollback mode (header: its first 100 bytes).
void refuseWal(const QString &path, const QString &base, const QByteArray &header);
// The journal of a save cut short is this file's own, when it can be rolled back now; a check
// that a read or the memory stopped is said with its cause (FileFailure, 7), every file as it was.
void checkJournalIsThisFiles(const QString &path, const QString &base);

// A table or saved query named bare (LocalDatabaseSql.cpp).
bool isBareName(const QString &text);

// The built-in catalog by name (LocalDatabaseSaved.cpp).
const QHash<QString, SavedQuery> &catalogoEmbutido();

} // namespace LocalDb
