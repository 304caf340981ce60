// The connection to the database file: opened only on a file of ours, known from the file as it
// lies on the disk, after a save cut short is rolled back and an older file upgraded; a blank
// file created; the connection released.
#include "LocalDatabase.h"

#include "FileError.h"
#include "LocalDatabaseInternal.h"
#include "SafeFile.h"
#include "Schema.h"
#include "TempFile.h"

#include <QAtomicInt>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QUrl>

#include <algorithm>
#include <cerrno>
#include <new>
#include <sqlite3.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <cstdlib>
#include <unistd.h>

using namespace LocalDb;

namespace {

QAtomicInt g_connectionCounter;

constexpr int kApplicationId = Schema::applicationId;

// The journal beside the file holds a save cut short (or one running right now): SQLite takes
// a journal for one only when its first byte is not zero. A journal whose header was never
// written (a process killed before it synced the journal) is nothing to roll back. Only a
// regular file is read, opened without waiting (SQLite holds no lock on a journal, so closing a
// descriptor of it drops none).
bool hotJournal(const QString &path)
{
    const int fd = ::open(QFile::encodeName(path + QStringLiteral("-journal")).constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return false;
    struct stat st;
    char first = 0;
    const bool quente = ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && ::pread(fd, &first, 1, 0) == 1 && first != 0;
    ::close(fd);
    return quente;
}

// Something under the journal's name that is no regular file (a named pipe, a folder) would hold
// SQLite for ever when it looks for a save to roll back: the opening is refused, naming it.
void checkJournalName(const QString &path)
{
    const QString journal = path + QStringLiteral("-journal");
    const int e = SafeFile::whyNotRegular(journal);
    if (e != 0 && e != ENOENT)
        throw FileFailure(e, QStringLiteral("Não foi possível abrir a base de dados"), journal, FileError::MissingFile);
}

// A read-only connection cannot roll back what a save cut short left in the file ("attempt to
// write a readonly database" on every read); a read-write one does it at its first read, and a
// save that is still running simply keeps its lock.
void recover(const QString &path)
{
    const QString name = QStringLiteral("orvrecover-%1").arg(g_connectionCounter.fetchAndAddRelaxed(1));
    {
        QSqlDatabase h = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), name);
        h.setDatabaseName(path);
        h.setConnectOptions(QStringLiteral("QSQLITE_BUSY_TIMEOUT=3000"));
        QSqlError failure;
        if (!h.open()) {
            failure = h.lastError();
        } else {
            QSqlQuery q(h);
            if (!q.exec(QStringLiteral("SELECT count(*) FROM sqlite_master")))
                failure = q.lastError();
        }
        h.close();
        if (failure.isValid()) {
            QSqlDatabase::removeDatabase(name);
            throw sqlFailure(failure, QStringLiteral("recover %1").arg(path), path);
        }
    }
    QSqlDatabase::removeDatabase(name);
}

enum class NotOursKind { Foreign, Empty, Damaged };

OrvError notOurs(const QString &path, NotOursKind kind)
{
    const QString file = QDir::toNativeSeparators(path);
    switch (kind) {
    case NotOursKind::Empty:
        return OrvError(LocalDatabase::NotOurs,
                        QStringLiteral("O arquivo %1 está vazio: não é uma base de dados deste sistema.").arg(file));
    case NotOursKind::Damaged:
        return OrvError(LocalDatabase::NotOurs,
                        QStringLiteral("O arquivo %1 está danificado ou não é uma base de dados deste sistema.").arg(file));
    default:
        return OrvError(LocalDatabase::NotOurs,
                        QStringLiteral("O arquivo %1 não é uma base de dados deste sistema.").arg(file));
    }
}

quint32 bigEndian(const QByteArray &b, int at, int size)
{
    quint32 v = 0;
    for (int i = 0; i < size; ++i)
        v = (v << 8) | quint8(b[at + i]);
    return v;
}

// The first 100 bytes of the file as they lie on the disk, read before SQLite sees it.
struct RawHeader {
    qint64 size = 0;
    QByteArray bytes;
    quint32 applicationId() const { return bigEndian(bytes, 68, 4); }
};

// The file is read through SQLite's own file layer, never through a descriptor of ours: on
// Linux, closing any descriptor of a file drops every lock that the process holds on it, and
// another connection of this program may be holding the file's write lock right now. SQLite
// keeps such a descriptor open until the locks of the file go.
class SqliteFile {
public:
    explicit SqliteFile(const QString &path)
        : m_vfs(sqlite3_vfs_find(nullptr)),
          m_name(sqlite3_create_filename(QFile::encodeName(path).constData(), "", "", 0, nullptr)),
          m_file(static_cast<sqlite3_file *>(std::calloc(1, size_t(m_vfs->szOsFile))))
    {
        int flags = 0;
        if (!m_name || !m_file)
            throw std::bad_alloc();
        m_rc = m_vfs->xOpen(m_vfs, m_name, m_file, SQLITE_OPEN_MAIN_DB | SQLITE_OPEN_READONLY, &flags);
    }
    ~SqliteFile()
    {
        if (m_file && m_file->pMethods)
            m_file->pMethods->xClose(m_file);
        std::free(m_file);
        sqlite3_free_filename(m_name);
    }
    SqliteFile(const SqliteFile &) = delete;
    SqliteFile &operator=(const SqliteFile &) = delete;

    bool isOpen() const { return m_rc == SQLITE_OK; }
    sqlite3_int64 size() const
    {
        sqlite3_int64 n = -1;
        return m_file->pMethods->xFileSize(m_file, &n) == SQLITE_OK ? n : -1;
    }
    // Reads up to n bytes from the start; what the file holds of them.
    QByteArray head(int n) const
    {
        QByteArray b(n, '\0');
        const sqlite3_int64 total = size();
        if (total < 0)
            return QByteArray();
        const int lidos = int(std::min<sqlite3_int64>(n, total));
        if (lidos > 0 && m_file->pMethods->xRead(m_file, b.data(), lidos, 0) != SQLITE_OK)
            return QByteArray();
        b.resize(lidos);
        return b;
    }

private:
    sqlite3_vfs *m_vfs;
    sqlite3_filename m_name;
    sqlite3_file *m_file;
    int m_rc = SQLITE_CANTOPEN;
};

// Why a file cannot be read, asked of the system without opening it.
[[noreturn]] void unreadable(const QString &path)
{
    const QByteArray name = QFile::encodeName(path);
    int e = EIO;
    if (::access(name.constData(), R_OK) != 0)
        e = errno;
    throw FileFailure(e, QStringLiteral("Não foi possível ler o arquivo"), path, FileError::MissingFile);
}

// An empty file and another kind of file are refused here, from the first 100 bytes of the file
// as they lie on the disk, read before any connection looks at them.
RawHeader readHeader(const QString &path)
{
    // a folder or a named pipe of that name is said as such, and a pipe never opened
    if (const int e = SafeFile::whyNotRegular(path))
        throw FileFailure(e, QStringLiteral("Não foi possível ler o arquivo"), path, FileError::MissingFile);
    const SqliteFile f(path);
    if (!f.isOpen())
        unreadable(path);
    RawHeader h;
    h.size = f.size();
    if (h.size < 0)
        unreadable(path);
    if (h.size == 0)
        throw notOurs(path, NotOursKind::Empty);
    h.bytes = f.head(100);
    if (h.bytes.size() < 100 || !h.bytes.startsWith(QByteArrayLiteral("SQLite format 3\0")))
        throw notOurs(path, NotOursKind::Foreign);
    return h;
}

// A file cut short is refused (while a journal is to be rolled back, the file may rightly be
// shorter than its header says, so this waits for the rollback).
void checkSize(const QString &path, const RawHeader &h)
{
    quint32 pageSize = bigEndian(h.bytes, 16, 2);
    if (pageSize == 1)
        pageSize = 65536;
    if (pageSize < 512 || (pageSize & (pageSize - 1)) != 0 || h.size % pageSize != 0)
        throw notOurs(path, NotOursKind::Damaged);
    // the page count in the header is valid when its "valid for" number matches the change counter
    const quint32 pages = bigEndian(h.bytes, 28, 4);
    if (bigEndian(h.bytes, 92, 4) == bigEndian(h.bytes, 24, 4) && qint64(pages) * pageSize > h.size)
        throw notOurs(path, NotOursKind::Damaged);
}

// What the identifying read found: the schema version, the application id, the number of
// objects and whether the two saved-query tables are there.
struct Identity {
    int version = 0;
    int applicationId = 0;
    int objects = 0;
    int catalogTables = 0;
    bool olderOfOurs() const { return applicationId == 0 && version >= 1 && catalogTables == 2; }
    bool empty() const { return applicationId == 0 && objects == 0 && version == 0; }
};

bool readIdentity(const QSqlDatabase &h, Identity *out, QSqlError *error)
{
    QSqlQuery q(h);
    if (!q.exec(QStringLiteral("SELECT user_version, application_id, "
                               "(SELECT count(*) FROM sqlite_master), "
                               "(SELECT count(*) FROM sqlite_master WHERE type = 'table' AND name IN "
                               "('Consultas', 'ConsultaParametros')) "
                               "FROM pragma_user_version, pragma_application_id"))
        || !q.next()) {
        *error = q.lastError();
        return false;
    }
    *out = Identity{q.value(0).toInt(), q.value(1).toInt(), q.value(2).toInt(), q.value(3).toInt()};
    return true;
}

// A file without our application id may still be one of an older build (its schema version
// and its saved-query tables). It is looked at through an immutable connection, which takes no
// lock, rolls back no journal and neither reads nor creates a "-wal" or "-shm": a file that is
// not ours, and the files beside it, stay byte for byte as they were.
void recogniseOlder(const QString &path, const RawHeader &header)
{
    if (header.applicationId() != 0)
        throw notOurs(path, NotOursKind::Foreign);
    const bool sideFiles = hotJournal(path) || QFileInfo::exists(path + QStringLiteral("-wal"));
    if (!sideFiles)
        checkSize(path, header);
    const QString name = QStringLiteral("orvlook-%1").arg(g_connectionCounter.fetchAndAddRelaxed(1));
    Identity id;
    QSqlError failure;
    bool read = false;
    {
        QSqlDatabase h = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), name);
        h.setDatabaseName(QUrl::fromLocalFile(path).toString(QUrl::FullyEncoded) + QStringLiteral("?mode=ro&immutable=1"));
        h.setConnectOptions(QStringLiteral("QSQLITE_OPEN_URI;QSQLITE_OPEN_READONLY"));
        if (h.open())
            read = readIdentity(h, &id, &failure);
        else
            failure = h.lastError();
        h.close();
    }
    QSqlDatabase::removeDatabase(name);
    if (!read) {
        const int code = resultCode(failure) & 0xff;
        if (code == SQLITE_CORRUPT || code == SQLITE_NOTADB)
            throw notOurs(path, NotOursKind::Damaged);
        throw sqlFailure(failure, QStringLiteral("open %1").arg(path), QString());
    }
    if (id.olderOfOurs())
        return;
    throw notOurs(path, id.empty() && !sideFiles ? NotOursKind::Empty : NotOursKind::Foreign);
}

} // namespace

LocalDatabase::LocalDatabase(QString connectionName, QString path, bool readOnly)
    : m_connection(std::move(connectionName)), m_path(std::move(path)), m_readOnly(readOnly)
{
}

std::unique_ptr<LocalDatabase> LocalDatabase::open(const QString &path, bool readOnly)
{
    if (!QFile::exists(path))
        throw OrvError(53, QStringLiteral("File not found: %1").arg(path));
    // Whose file it is comes first, from the file as it lies on the disk: nothing of a file that
    // is not ours is rolled back, upgraded or written beside it.
    const RawHeader header = readHeader(path);
    checkJournalName(path);
    if (header.applicationId() != quint32(kApplicationId))
        recogniseOlder(path, header);
    if (!readOnly && reportedDamage(path))
        throw damaged(path);
    if (hotJournal(path)) {
        recover(path);
        checkSize(path, readHeader(path));
    } else {
        checkSize(path, header);
    }
    const QString name = QStringLiteral("orvlocal-%1").arg(g_connectionCounter.fetchAndAddRelaxed(1));
    std::unique_ptr<LocalDatabase> db(new LocalDatabase(name, path, readOnly));
    {
        QSqlDatabase h = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), name);
        h.setDatabaseName(path);
        QString options = QStringLiteral("QSQLITE_BUSY_TIMEOUT=3000");
        if (readOnly)
            options += QStringLiteral(";QSQLITE_OPEN_READONLY");
        h.setConnectOptions(options);
        if (!h.open())
            throw sqlFailure(h.lastError(), QStringLiteral("open %1").arg(path), path);
    }
    // Whose file it is, its schema version and the catalog's fingerprint, in one read for a
    // current file of ours.
    int version = 0;
    bool stale = true;
    {
        QSqlQuery q(db->handle());
        if (q.exec(QStringLiteral("SELECT user_version, application_id, (SELECT Assinatura FROM Catalogo LIMIT 1) "
                                  "FROM pragma_user_version, pragma_application_id"))
            && q.next() && q.value(1).toInt() == kApplicationId) {
            version = q.value(0).toInt();
            stale = version < Schema::currentVersion() || q.value(2).toString() != Schema::catalogSignature();
        } else {
            const QSqlError first = q.lastError();
            q.finish();
            // A file held by another connection was waited for once already: say so now.
            const int code = resultCode(first) & 0xff;
            if (code == SQLITE_BUSY || code == SQLITE_LOCKED)
                throw sqlFailure(first, QStringLiteral("open %1").arg(path), path);
            if (readOnly && first.isValid() && (resultCode(first) & 0xff) == SQLITE_READONLY && hotJournal(path)) {
                // a save was cut short after this file was opened: roll it back and start again
                db.reset();
                recover(path);
                return open(path, true);
            }
            version = db->identify(first);
        }
    }
    db->m_catalogoAtual = !stale;
    if (stale) {
        if (readOnly) {
            db.reset();
            open(path, false); // upgrades and releases
            return open(path, true);
        }
        QSqlDatabase h = db->handle();
        Schema::upgrade(h, version);
        db->m_catalogoAtual = true;
    }
    return db;
}

bool LocalDatabase::unfinishedSave(const QString &path)
{
    return hotJournal(path);
}

int LocalDatabase::identify(const QSqlError &firstRead)
{
    Identity id;
    QSqlError failure;
    if (!readIdentity(handle(), &id, &failure))
        throw sqlFailure(failure.isValid() ? failure : firstRead, QStringLiteral("open %1").arg(m_path), m_path);
    if (id.applicationId == kApplicationId && id.version >= 1)
        return id.version;
    if (id.empty())
        throw notOurs(m_path, NotOursKind::Empty);
    if (id.olderOfOurs())
        return id.version;
    throw notOurs(m_path, NotOursKind::Foreign);
}

void LocalDatabase::createBlank(const QString &path)
{
    if (QFile::exists(path))
        throw FileFailure(EEXIST, QStringLiteral("Não foi possível criar a base de dados"), path, FileError::MissingFolder);
    // Built under a hidden temporary name in the same folder (removed at the end, with its
    // journal) and linked in under its own name only when complete (never over a file that
    // appeared meanwhile).
    const TempFile temp(path);
    if (!temp.isOpen())
        throw FileFailure(temp.error(), QStringLiteral("Não foi possível criar a base de dados"), path, FileError::MissingFolder);
    const QString tempPath = temp.path();
    {
        const QString name = QStringLiteral("orvlocal-%1").arg(g_connectionCounter.fetchAndAddRelaxed(1));
        std::unique_ptr<LocalDatabase> db(new LocalDatabase(name, tempPath, false));
        QSqlDatabase h = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), name);
        h.setDatabaseName(tempPath);
        if (!h.open())
            throw sqlFailure(h.lastError(), QStringLiteral("create %1").arg(path), tempPath);
        Schema::upgrade(h, 0);
    }
    // The file's bytes reach the disk before it has its name, and the name after.
    if (::fsync(temp.fd()) != 0 || ::link(temp.nativePath().constData(), QFile::encodeName(path).constData()) != 0) {
        const int e = errno;
        throw FileFailure(e, QStringLiteral("Não foi possível criar a base de dados"), path, FileError::MissingFolder);
    }
    const int pasta = ::open(QFile::encodeName(QFileInfo(path).absolutePath()).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (pasta >= 0) {
        ::fsync(pasta);
        ::close(pasta);
    }
}

LocalDatabase::~LocalDatabase()
{
    {
        QSqlDatabase h = QSqlDatabase::database(m_connection, false);
        if (m_inTransaction)
            QSqlQuery(h).exec(QStringLiteral("ROLLBACK"));
        h.close();
    }
    QSqlDatabase::removeDatabase(m_connection);
}

QSqlDatabase LocalDatabase::handle() const
{
    return QSqlDatabase::database(m_connection, false);
}
