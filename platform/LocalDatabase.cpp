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
#include <QSqlDriver>
#include <QSqlError>
#include <QSqlQuery>
#include <QUrl>

#include <algorithm>
#include <cerrno>
#include <new>
#include <sqlite3.h>
#include <dlfcn.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <cstdlib>
#include <unistd.h>

using namespace LocalDb;

namespace {

QAtomicInt g_connectionCounter;

constexpr int kApplicationId = Schema::applicationId;

// How long a connection waits for a file that another connection holds (SQLite's busy timeout),
// in ms: LocalDatabase::busyWait, or what the innermost LocalDatabase::BusyWait says.
int g_busyTimeout = LocalDatabase::busyWait;

QString busyTimeoutOption()
{
    return QStringLiteral("QSQLITE_BUSY_TIMEOUT=%1").arg(g_busyTimeout);
}

// The header read and the journal's check go through SQLite's file layer in the library linked
// into this program. They keep the locks of Qt's driver only when the driver works through that
// same library: one list of the files a process holds locked, one descriptor kept open while
// their locks live. Checked at the first opening of the run: the library that the driver's plugin
// reaches (its own, or the one it was linked with) must give this library's file layer.
void checkDriverLibrary()
{
    static const bool same = [] {
        const QString name = QStringLiteral("orvcheck-%1").arg(g_connectionCounter.fetchAndAddRelaxed(1));
        bool ok = false;
        {
            const QSqlDatabase h = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), name);
            Dl_info info{};
            if (h.isValid() && h.driver() && ::dladdr(h.driver()->metaObject(), &info) != 0 && info.dli_fname) {
                if (void *plugin = ::dlopen(info.dli_fname, RTLD_LAZY | RTLD_NOLOAD)) {
                    using VfsFind = sqlite3_vfs *(*)(const char *);
                    const auto theirs = reinterpret_cast<VfsFind>(::dlsym(plugin, "sqlite3_vfs_find"));
                    ok = theirs && theirs(nullptr) == sqlite3_vfs_find(nullptr);
                    ::dlclose(plugin);
                }
            }
        }
        QSqlDatabase::removeDatabase(name);
        return ok;
    }();
    if (!same)
        throw OrvError(3011, QStringLiteral("The QSQLITE driver does not use the SQLite library of the program."),
                       QStringLiteral("O módulo de base de dados do Qt (QSQLITE) não usa a biblioteca SQLite deste "
                                      "programa: a base de dados não é aberta, para que as travas que a protegem entre os "
                                      "programas que a usam não se percam. Reinstale o programa e as bibliotecas do sistema."));
}

// A read-only connection cannot roll back what a save cut short left in the file ("attempt to
// write a readonly database" on every read); a read-write one does it at its first read, and a
// save that is still running simply keeps its lock. What the rollback left is checked then (a
// journal cut short by another tool leaves a file half rolled back): damage is said as at any
// other opening.
void recover(const QString &path, bool reading)
{
    const QString name = QStringLiteral("orvrecover-%1").arg(g_connectionCounter.fetchAndAddRelaxed(1));
    QSqlError failure;
    bool sound = true;
    {
        QSqlDatabase h = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), name);
        h.setDatabaseName(path);
        h.setConnectOptions(busyTimeoutOption());
        if (!h.open()) {
            failure = h.lastError();
        } else {
            QSqlQuery q(h);
            if (!q.exec(QStringLiteral("SELECT count(*) FROM sqlite_master")))
                failure = q.lastError();
            else if (!q.exec(QStringLiteral("PRAGMA integrity_check(1)")) || !q.next())
                failure = q.lastError();
            else
                sound = q.value(0).toString() == QLatin1String("ok");
        }
        h.close();
    }
    QSqlDatabase::removeDatabase(name);
    if (failure.isValid())
        throw sqlFailure(failure, QStringLiteral("recover %1").arg(path), path, reading);
    if (!sound)
        throw LocalDatabase::damagedFile(path);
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
RawHeader readHeader(const QString &path, const QString &base)
{
    // a folder or a named pipe of that name is said as such, and a pipe never opened
    if (const int e = SafeFile::whyNotRegular(path))
        throw FileFailure(e, QStringLiteral("Não foi possível ler o arquivo"), path, FileError::MissingFile);
    const SqliteFile f(base);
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
void recogniseOlder(const QString &path, const QString &base, const RawHeader &header)
{
    if (header.applicationId() != 0)
        throw notOurs(path, NotOursKind::Foreign);
    const bool sideFiles = hotJournal(base) || walBeside(base);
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

// A save cut short is rolled back only when its journal is this file's own.
void rollBackCutSave(const QString &path, const QString &base, bool reading)
{
    checkJournalIsThisFiles(path, base);
    recover(path, reading);
}

} // namespace

namespace LocalDb {

SqliteFile::SqliteFile(const QString &path)
    : m_vfs(sqlite3_vfs_find(nullptr)),
      m_name(sqlite3_create_filename(QFile::encodeName(path).constData(), "", "", 0, nullptr)),
      m_file(static_cast<sqlite3_file *>(std::calloc(1, size_t(m_vfs->szOsFile))))
{
    int flags = 0;
    if (!m_name || !m_file) {
        std::free(m_file);
        sqlite3_free_filename(m_name);
        throw std::bad_alloc();
    }
    m_rc = m_vfs->xOpen(m_vfs, m_name, m_file, SQLITE_OPEN_MAIN_DB | SQLITE_OPEN_READONLY, &flags);
}

SqliteFile::~SqliteFile()
{
    if (m_file && m_file->pMethods) {
        if (m_locked)
            m_file->pMethods->xUnlock(m_file, SQLITE_LOCK_NONE);
        m_file->pMethods->xClose(m_file);
    }
    std::free(m_file);
    sqlite3_free_filename(m_name);
}

sqlite3_int64 SqliteFile::size() const
{
    sqlite3_int64 n = -1;
    return m_file->pMethods->xFileSize(m_file, &n) == SQLITE_OK ? n : -1;
}

QByteArray SqliteFile::head(int n) const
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

int SqliteFile::read(void *into, int n, sqlite3_int64 at) const
{
    return m_file->pMethods->xRead(m_file, into, n, at);
}

bool SqliteFile::lockShared()
{
    if (!m_locked && isOpen())
        m_locked = m_file->pMethods->xLock(m_file, SQLITE_LOCK_SHARED) == SQLITE_OK;
    return m_locked;
}

bool SqliteFile::saveUnderWay() const
{
    int reserved = 0;
    return m_file->pMethods->xCheckReservedLock(m_file, &reserved) != SQLITE_OK || reserved != 0;
}

} // namespace LocalDb

LocalDatabase::BusyWait::BusyWait(int ms) : m_previous(g_busyTimeout)
{
    g_busyTimeout = ms;
}

LocalDatabase::BusyWait::~BusyWait()
{
    g_busyTimeout = m_previous;
}

LocalDatabase::LocalDatabase(QString connectionName, QString path, bool readOnly)
    : m_connection(std::move(connectionName)), m_path(std::move(path)), m_readOnly(readOnly)
{
}

std::unique_ptr<LocalDatabase> LocalDatabase::open(const QString &path, bool readOnly)
{
    checkDriverLibrary();
    if (!QFile::exists(path)) {
        checkLinkLeadsToAFile(path);
        throw OrvError(53, QStringLiteral("File not found: %1").arg(path));
    }
    // Whose file it is comes first, from the file as it lies on the disk: nothing of a file that
    // is not ours is rolled back, upgraded or written beside it. Then the files beside it: no
    // write-ahead log, and a save cut short rolled back only from its own journal.
    const QString base = companionBase(path);
    const RawHeader header = readHeader(path, base);
    checkCompanionNames(path, base, header.bytes);
    if (header.applicationId() != quint32(kApplicationId))
        recogniseOlder(path, base, header);
    refuseWal(path, base, header.bytes);
    if (!readOnly && reportedDamage(path))
        throw damaged(path);
    if (hotJournal(base)) {
        rollBackCutSave(path, base, readOnly);
        checkSize(path, readHeader(path, base));
    } else {
        checkSize(path, header);
    }
    const QString name = QStringLiteral("orvlocal-%1").arg(g_connectionCounter.fetchAndAddRelaxed(1));
    std::unique_ptr<LocalDatabase> db(new LocalDatabase(name, path, readOnly));
    {
        QSqlDatabase h = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), name);
        h.setDatabaseName(path);
        QString options = busyTimeoutOption();
        if (readOnly)
            options += QStringLiteral(";QSQLITE_OPEN_READONLY");
        h.setConnectOptions(options);
        if (!h.open())
            throw sqlFailure(h.lastError(), QStringLiteral("open %1").arg(path), path, readOnly);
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
                throw sqlFailure(first, QStringLiteral("open %1").arg(path), path, readOnly);
            if (readOnly && first.isValid() && (resultCode(first) & 0xff) == SQLITE_READONLY && hotJournal(base)) {
                // a save was cut short after this file was opened: roll it back and start again
                db.reset();
                rollBackCutSave(path, base, true);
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
    return hotJournal(companionBase(path));
}

int LocalDatabase::identify(const QSqlError &firstRead)
{
    Identity id;
    QSqlError failure;
    if (!readIdentity(handle(), &id, &failure))
        throw sqlFailure(failure.isValid() ? failure : firstRead, QStringLiteral("open %1").arg(m_path), m_path, m_readOnly);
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
