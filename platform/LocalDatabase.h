#pragma once

// The local database file: its connection, statements, saved queries, transactions and dynaset.

#include "OrvError.h"
#include "RecordSet.h"

#include <QString>
#include <QStringList>
#include <QVariant>
#include <QVector>
#include <functional>
#include <memory>

class QSqlDatabase;
class QSqlError;
class QSqlQuery;

// One parameter of a saved query, by position.
struct SavedQueryParam {
    QString name;
    QString type; // INTEGER, MONEY, TEXT, DATE, REAL
};

// A saved query as the database file stores it.
struct SavedQuery {
    QString name;
    QString description;
    QString sql; // named placeholders ":Name", one per declared parameter
    QVector<SavedQueryParam> params;
    bool isSelect() const;
};

class Dynaset;

// The local database file, opened read-only or read-write for one piece of work and
// released when this object goes. Every value is bound; failures raise OrvError with the
// old error numbers.
class LocalDatabase {
public:
    // The error number of a file that is not a database of this program, or is empty or
    // damaged; its description names the file. A file of ours that SQLite finds damaged, at
    // any read or save, says so and how to restore it, and takes no save any more in this run.
    static constexpr int NotOurs = 3049;
    // The error numbers of a file that another connection holds, once it was waited for: a save
    // cannot go on (3260, "Não é possível salvar"), or a read cannot (3187, "Não é possível
    // ler").
    static constexpr int Busy = 3260;
    static constexpr int BusyRead = 3187;
    // The error of a file of ours found damaged by a reader of its own (the backup's copy):
    // said as every damaged file is, and no save goes into it any more in this run.
    static OrvError damagedFile(const QString &path);

    // Opens the file (53 when it does not exist; a link that leads to no file, or a loop of
    // links along its name, is named with its cause, FileFailure). Only a file of ours (it
    // carries our application id in its header, or the schema version and saved-query tables of
    // an older build) is used; this is read from the file as it lies on the disk before anything
    // else, and any other file, an empty one included, is left unchanged with the files beside it
    // (NotOurs). A write-ahead log beside the file (an empty file under its name is none, as
    // SQLite takes it), or a journal that is not of a save cut short in this file, is refused the
    // same way, naming it and saying what to do; a link, a folder or a pipe under their names (or
    // under the shared memory's, beside a file in write-ahead-log mode) is named with its cause
    // (FileFailure), and so is a check of the journal that a read or the memory stopped (7).
    // Then a save cut short in this file (a crash left its journal behind) is rolled back, even
    // for a read-only opening, and the file checked (damage is NotOurs, "está danificado"); an
    // older file is brought up to the current schema. A database under a link is the file the
    // link points to, as SQLite takes it, its journal beside that file.
    static std::unique_ptr<LocalDatabase> open(const QString &path, bool readOnly);
    // How long, in ms, a connection waits for a file that another connection holds (SQLite's busy
    // timeout, for the connection's whole life), unless a BusyWait says otherwise.
    static constexpr int busyWait = 3000;
    // While it lives, a connection opened waits at most `ms` for a file that another connection
    // holds, instead of busyWait: a run that
    // tries a step again itself, giving the screen a turn between tries, opens its connections
    // under a short one.
    class BusyWait {
    public:
        explicit BusyWait(int ms);
        ~BusyWait();
        BusyWait(const BusyWait &) = delete;
        BusyWait &operator=(const BusyWait &) = delete;

    private:
        int m_previous;
    };
    // A save cut short left its journal beside the file (SQLite rolls it back at the next
    // read-write opening). A journal whose header is zero holds nothing to roll back.
    static bool unfinishedSave(const QString &path);
    // Creates a blank database (tables and saved queries) at path; the file must not exist.
    // The file appears under its name only when complete, readable by its owner only.
    static void createBlank(const QString &path);

    ~LocalDatabase();
    LocalDatabase(const LocalDatabase &) = delete;
    LocalDatabase &operator=(const LocalDatabase &) = delete;

    bool isReadOnly() const { return m_readOnly; }
    QString path() const { return m_path; }

    // A snapshot of a select text with "?" placeholders, or of a saved query or table named
    // by a bare name.
    RecordSet snapshot(const QString &sqlOrName, const QVariantList &binds = {});
    // Runs an action text; returns the rows it changed.
    int execute(const QString &sql, const QVariantList &binds = {});

    // Saved queries called by name with positional text parameters (see bindSaved).
    RecordSet openSaved(const QString &name, const QStringList &params);
    int executeSaved(const QString &name, const QStringList &params);
    // A saved select query read row by row, without keeping the rows (a long read that is
    // folded into something smaller as it goes); returns the rows read.
    int scanSaved(const QString &name, const QStringList &params, const std::function<void(const QSqlQuery &)> &row);
    SavedQuery savedQuery(const QString &name);

    // An updatable view of the rows of one table for add/edit/update.
    Dynaset dynaset(const QString &table, const QString &where = QString(), const QVariantList &binds = {});

    bool tableExists(const QString &name);
    int schemaVersion();

    // A transaction that takes the write lock at its first write. Every write transaction
    // writes page 1 first (the header as it stands), and so does a statement that writes outside
    // a transaction, which runs as one of its own: a save cut short leaves page 1 in its journal.
    void begin();
    // A transaction that holds the file's write lock from its start (waiting, as a save does,
    // while another connection saves): no other connection saves between what it reads and its
    // commit.
    void beginWrite();
    void commit();
    void rollback();
    bool inTransaction() const { return m_inTransaction; }

    QSqlDatabase handle() const;

private:
    LocalDatabase(QString connectionName, QString path, bool readOnly);
    RecordSet runSelect(QSqlQuery &query);
    void beginWith(const QString &statement);
    // Page 1 first: the transaction's first write (Schema::rewriteHeader).
    void writeHeader();
    // No save goes into a file that reported damage in this run (NotOurs, "está danificado").
    void refuseIfDamaged() const;
    // The schema version of a file of ours; NotOurs for any other file.
    int identify(const class QSqlError &firstRead);

    QString m_connection;
    QString m_path;
    bool m_readOnly;
    bool m_inTransaction = false;
    bool m_headerWritten = false; // the transaction open wrote page 1
    bool m_catalogoAtual = false; // the file's catalog is the built-in one
};

// Rolls back unless committed.
class Transaction {
public:
    enum Lock { Deferred, Write }; // Write: see beginWrite
    explicit Transaction(LocalDatabase &db, Lock lock = Deferred) : m_db(db)
    {
        if (lock == Write)
            m_db.beginWrite();
        else
            m_db.begin();
    }
    ~Transaction();
    void commit();

private:
    LocalDatabase &m_db;
    bool m_done = false;
};

// The rows of one table, for editing the current row or adding one.
class Dynaset {
public:
    bool eof() const { return m_rows.eof(); }
    int recordCount() const { return m_rows.recordCount(); }
    void moveNext() { m_rows.moveNext(); }
    void moveFirst() { m_rows.moveFirst(); }
    QVariant field(const QString &name) const { return m_rows.value(name); }

    void edit();
    void addNew();
    void setField(const QString &name, const QVariant &value);
    void update();
    void cancelUpdate();

private:
    friend class LocalDatabase;
    Dynaset(LocalDatabase &db, QString table, RecordSet rows) : m_db(&db), m_table(std::move(table)), m_rows(std::move(rows)) {}

    enum class Mode { None, Edit, Add };
    LocalDatabase *m_db;
    QString m_table;
    RecordSet m_rows;
    Mode m_mode = Mode::None;
    QVector<QPair<QString, QVariant>> m_pending;
};

// Words a SQLite failure on the file at path, by its result code, in the numbers the old
// database engine used (3022, 3260 busy, 61 disk full, 3027 read-only, ...). A busy file is
// said in words of a read (3187) when `reading`. A damaged file (NotOurs, "está danificado") is
// remembered: no save goes into it any more in this run.
OrvError sqliteFailure(const QSqlError &error, const QString &what, const QString &path, bool reading = false);

// Binding of the positional text parameters of a saved query: an empty text leaves its
// parameter unbound (3061 when the query needs it); a non-empty text past the declared
// parameters is 3265; a text is converted by the declared type (3421 when it does not
// convert). Returns the SQL with "?" placeholders and the values in their order.
struct BoundQuery {
    QString sql;
    QVariantList values;
};
BoundQuery bindSaved(const SavedQuery &query, const QStringList &params);

// Converts one pt-BR text to the declared type; false when it does not convert.
bool convertParam(const QString &text, const QString &type, QVariant *out);
