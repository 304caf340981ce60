#include "LocalDatabase.h"

#include "FileError.h"
#include "OrvError.h"
#include "Schema.h"
#include "VbText.h"

#include <QAtomicInt>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QRegularExpression>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QUrl>

#include <cerrno>
#include <optional>
#include <sqlite3.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <cstdlib>
#include <unistd.h>

namespace {

QAtomicInt g_connectionCounter;

// The files that reported damage in this run, by path, with the file's identity then: no
// save goes into such a file any more (a file put in its place, a restored copy, is another
// file).
struct FileId {
    dev_t dev = 0;
    ino_t ino = 0;
    bool operator==(const FileId &o) const { return dev == o.dev && ino == o.ino; }
};

std::optional<FileId> fileId(const QString &path)
{
    struct stat st;
    if (::stat(QFile::encodeName(path).constData(), &st) != 0)
        return std::nullopt;
    return FileId{st.st_dev, st.st_ino};
}

QHash<QString, FileId> &damagedFiles()
{
    static QHash<QString, FileId> files;
    return files;
}

QString fileKey(const QString &path)
{
    return QFileInfo(path).absoluteFilePath();
}

void markDamaged(const QString &path)
{
    if (path.isEmpty())
        return;
    if (const auto id = fileId(path))
        damagedFiles().insert(fileKey(path), *id);
}

bool reportedDamage(const QString &path)
{
    if (damagedFiles().isEmpty())
        return false;
    const auto it = damagedFiles().constFind(fileKey(path));
    return it != damagedFiles().cend() && fileId(path) == *it;
}

OrvError damaged(const QString &path)
{
    return OrvError(LocalDatabase::NotOurs,
                    QStringLiteral("O arquivo %1 está danificado. Restaure o arquivo da pasta de backup mais recente "
                                   "e abra o sistema de novo.")
                        .arg(QDir::toNativeSeparators(path)));
}

// SQLite's result code of a failure (extended codes carry the primary one in their low byte);
// -1 when the failure did not come from SQLite.
int resultCode(const QSqlError &error)
{
    bool ok = false;
    const int code = error.nativeErrorCode().toInt(&ok);
    return ok ? code : -1;
}

} // namespace

OrvError LocalDatabase::damagedFile(const QString &path)
{
    markDamaged(path);
    return damaged(path);
}

OrvError sqliteFailure(const QSqlError &error, const QString &what, const QString &path)
{
    const QString msg = error.databaseText().isEmpty() ? error.text() : error.databaseText();
    const QString description = QStringLiteral("%1: %2").arg(what, msg);
    const int code = resultCode(error);
    int number = 3000;
    QString detail;
    switch (code & 0xff) {
    case SQLITE_CORRUPT:
    case SQLITE_NOTADB:
        markDamaged(path);
        return damaged(path);
    case SQLITE_FULL:
        number = 61;
        break;
    case SQLITE_READONLY:
        number = 3027;
        break;
    case SQLITE_BUSY:
    case SQLITE_LOCKED:
        number = 3260;
        detail = QStringLiteral("A base de dados %1 está ocupada com outra gravação. Tente de novo em instantes.")
                     .arg(QDir::toNativeSeparators(path));
        break;
    case SQLITE_CONSTRAINT:
        switch (code) {
        case SQLITE_CONSTRAINT_PRIMARYKEY:
        case SQLITE_CONSTRAINT_UNIQUE:
            number = 3022;
            break;
        case SQLITE_CONSTRAINT_NOTNULL:
            number = 3315;
            break;
        case SQLITE_CONSTRAINT_FOREIGNKEY:
            number = 3201;
            break;
        case SQLITE_CONSTRAINT_DATATYPE:
            number = 3421;
            break;
        default:
            break;
        }
        break;
    case SQLITE_MISMATCH:
        number = 3421;
        break;
    case SQLITE_CANTOPEN:
        number = 3051;
        break;
    case SQLITE_IOERR:
        number = 57;
        break;
    case SQLITE_PERM:
        number = 70;
        break;
    case SQLITE_ERROR: {
        // the generic code: the statement itself is at fault, and only its text says how
        const QString lower = msg.toLower();
        if (lower.contains(QStringLiteral("no such table")))
            number = 3078;
        else if (lower.contains(QStringLiteral("no such column")))
            number = 3061;
        else if (lower.contains(QStringLiteral("syntax error")) || lower.contains(QStringLiteral("incomplete input")))
            number = 3075;
        break;
    }
    default:
        break;
    }
    return OrvError(number, description, detail);
}

namespace {

OrvError sqlFailure(const QSqlError &error, const QString &what, const QString &path)
{
    return sqliteFailure(error, what, path);
}

// Replaces the named placeholders ":Name" outside quoted text by "?" and lists the names in
// the order they occur.
QString positionalSql(const QString &sql, QStringList *names)
{
    QString out;
    out.reserve(sql.size());
    QChar quote;
    for (int i = 0; i < sql.size(); ++i) {
        const QChar c = sql[i];
        if (!quote.isNull()) {
            out += c;
            if (c == quote)
                quote = QChar();
            continue;
        }
        if (c == QLatin1Char('\'') || c == QLatin1Char('"')) {
            quote = c;
            out += c;
            continue;
        }
        if (c == QLatin1Char('[')) {
            quote = QLatin1Char(']');
            out += c;
            continue;
        }
        if (c == QLatin1Char(':') && i + 1 < sql.size() && (sql[i + 1].isLetter() || sql[i + 1] == QLatin1Char('_'))) {
            int j = i + 1;
            while (j < sql.size() && (sql[j].isLetterOrNumber() || sql[j] == QLatin1Char('_')))
                ++j;
            names->append(sql.mid(i + 1, j - i - 1));
            out += QLatin1Char('?');
            i = j - 1;
            continue;
        }
        out += c;
    }
    return out;
}

bool isBareName(const QString &text)
{
    static const QRegularExpression re(QStringLiteral("^[A-Za-z_][A-Za-z0-9_]*$"));
    return re.match(text.trimmed()).hasMatch();
}

// The built-in catalog by name: a file whose catalog carries the built-in fingerprint holds
// exactly these queries, so they need not be read from it on every call.
const QHash<QString, SavedQuery> &catalogoEmbutido()
{
    static const QHash<QString, SavedQuery> c = [] {
        QHash<QString, SavedQuery> h;
        for (const SavedQuery &q : Schema::queries())
            h.insert(q.name, q);
        return h;
    }();
    return c;
}


constexpr int kApplicationId = Schema::applicationId;

// The journal beside the file holds a save cut short (or one running right now): SQLite takes
// a journal for one only when its first byte is not zero. A journal whose header was never
// written (a process killed before it synced the journal) is nothing to roll back.
bool hotJournal(const QString &path)
{
    QFile j(path + QStringLiteral("-journal"));
    if (!j.open(QIODevice::ReadOnly))
        return false;
    char first = 0;
    return j.read(&first, 1) == 1 && first != 0;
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

// An empty file and another kind of file are refused here, without being opened.
RawHeader readHeader(const QString &path)
{
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        const int e = errno;
        throw FileFailure(e, QStringLiteral("Não foi possível ler o arquivo"), path, FileError::MissingFile);
    }
    struct Close {
        int fd;
        ~Close() { ::close(fd); }
    } closer{fd};
    RawHeader h;
    struct stat st;
    if (::fstat(fd, &st) != 0) {
        const int e = errno;
        throw FileFailure(e, QStringLiteral("Não foi possível ler o arquivo"), path, FileError::MissingFile);
    }
    h.size = st.st_size;
    if (h.size == 0)
        throw notOurs(path, NotOursKind::Empty);
    h.bytes.resize(100);
    const ssize_t n = ::pread(fd, h.bytes.data(), 100, 0);
    if (n < 0) {
        const int e = errno;
        throw FileFailure(e, QStringLiteral("Não foi possível ler o arquivo"), path, FileError::MissingFile);
    }
    h.bytes.resize(qsizetype(n));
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

bool SavedQuery::isSelect() const
{
    const QString head = sql.trimmed().left(6).toUpper();
    return head == QStringLiteral("SELECT") || head.startsWith(QStringLiteral("WITH"));
}

bool convertParam(const QString &text, const QString &type, QVariant *out)
{
    if (type == QStringLiteral("TEXT")) {
        *out = text;
        return true;
    }
    if (type == QStringLiteral("INTEGER")) {
        bool ok = false;
        const double v = Vb::toDouble(text, &ok);
        if (!ok || v > 9.2e18 || v < -9.2e18)
            return false;
        *out = qlonglong(Vb::roundEven(v));
        return true;
    }
    if (type == QStringLiteral("MONEY")) {
        if (!Vb::isNumeric(text))
            return false;
        const auto m = Money::parse(text);
        if (!m)
            return false;
        *out = qlonglong(m->cents());
        return true;
    }
    if (type == QStringLiteral("REAL")) {
        bool ok = false;
        const double v = Vb::toDouble(text, &ok);
        if (!ok)
            return false;
        *out = v;
        return true;
    }
    if (type == QStringLiteral("DATE")) {
        const QString t = text.trimmed();
        for (const char *fmt : {"dd/MM/yyyy HH:mm:ss", "d/M/yyyy H:mm:ss", "dd/MM/yyyy HH:mm", "d/M/yyyy H:mm"}) {
            const QDateTime dt = QDateTime::fromString(t, QString::fromLatin1(fmt));
            if (dt.isValid()) {
                *out = dt.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
                return true;
            }
        }
        for (const char *fmt : {"dd/MM/yyyy", "d/M/yyyy"}) {
            const QDate d = QDate::fromString(t, QString::fromLatin1(fmt));
            if (d.isValid()) {
                *out = d.toString(QStringLiteral("yyyy-MM-dd 00:00:00"));
                return true;
            }
        }
        return false;
    }
    return false;
}

BoundQuery bindSaved(const SavedQuery &query, const QStringList &params)
{
    QVector<QVariant> bound(query.params.size());
    QVector<bool> isBound(query.params.size(), false);
    for (int i = 0; i < params.size(); ++i) {
        if (params[i].isEmpty())
            continue;
        if (i >= query.params.size())
            throw OrvError(3265, QStringLiteral("%1 has no parameter in position %2").arg(query.name).arg(i));
        QVariant v;
        if (!convertParam(params[i], query.params[i].type, &v))
            throw OrvError(3421, QStringLiteral("%1: '%2' is not a value of type %3 for %4")
                                     .arg(query.name, params[i], query.params[i].type, query.params[i].name));
        bound[i] = v;
        isBound[i] = true;
    }
    QStringList names;
    BoundQuery out;
    out.sql = positionalSql(query.sql, &names);
    int missing = 0;
    for (const QString &n : names) {
        int pos = -1;
        for (int i = 0; i < query.params.size(); ++i)
            if (query.params[i].name.compare(n, Qt::CaseInsensitive) == 0) {
                pos = i;
                break;
            }
        if (pos < 0)
            throw OrvError(3061, QStringLiteral("%1 uses an undeclared parameter %2").arg(query.name, n));
        if (!isBound[pos])
            ++missing;
        out.values.append(bound[pos]);
    }
    if (missing > 0)
        throw OrvError(3061, QStringLiteral("Too few parameters in %1.").arg(query.name));
    return out;
}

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
    // Built under a temporary name in the same folder and linked in under its own name only when
    // complete (never over a file that appeared meanwhile).
    const QFileInfo info(path);
    QByteArray temp = QFile::encodeName(QDir(info.absolutePath()).filePath(QLatin1Char('.') + info.fileName() + QStringLiteral(".XXXXXX")));
    const int fd = ::mkstemp(temp.data()); // mode 0600
    if (fd < 0) {
        const int e = errno;
        throw FileFailure(e, QStringLiteral("Não foi possível criar a base de dados"), path, FileError::MissingFolder);
    }
    ::close(fd);
    const QString tempPath = QFile::decodeName(temp);
    struct Remove {
        QByteArray file;
        ~Remove()
        {
            ::unlink(file.constData());
            ::unlink((file + "-journal").constData());
        }
    } remove{temp};
    {
        const QString name = QStringLiteral("orvlocal-%1").arg(g_connectionCounter.fetchAndAddRelaxed(1));
        std::unique_ptr<LocalDatabase> db(new LocalDatabase(name, tempPath, false));
        QSqlDatabase h = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), name);
        h.setDatabaseName(tempPath);
        if (!h.open())
            throw sqlFailure(h.lastError(), QStringLiteral("create %1").arg(path), tempPath);
        Schema::upgrade(h, 0);
    }
    if (::link(temp.constData(), QFile::encodeName(path).constData()) != 0) {
        const int e = errno;
        throw FileFailure(e, QStringLiteral("Não foi possível criar a base de dados"), path, FileError::MissingFolder);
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

int LocalDatabase::schemaVersion()
{
    QSqlQuery q(handle());
    if (!q.exec(QStringLiteral("PRAGMA user_version")) || !q.next())
        throw sqlFailure(q.lastError(), QStringLiteral("schema version"), m_path);
    return q.value(0).toInt();
}

bool LocalDatabase::tableExists(const QString &name)
{
    return !snapshot(QStringLiteral("SELECT name FROM sqlite_master WHERE type = 'table' AND name = ? COLLATE NOCASE"),
                     {name})
                .isEmpty();
}

RecordSet LocalDatabase::runSelect(QSqlQuery &q)
{
    QStringList fields;
    const QSqlRecord rec = q.record();
    for (int i = 0; i < rec.count(); ++i)
        fields << rec.fieldName(i);
    QVector<QVector<QVariant>> rows;
    while (q.next()) {
        QVector<QVariant> row(fields.size());
        for (int i = 0; i < fields.size(); ++i)
            row[i] = q.value(i);
        rows.append(std::move(row));
    }
    if (q.lastError().isValid())
        throw sqlFailure(q.lastError(), QStringLiteral("read"), m_path);
    return RecordSet(std::move(fields), std::move(rows));
}

RecordSet LocalDatabase::snapshot(const QString &sqlOrName, const QVariantList &binds)
{
    if (isBareName(sqlOrName)) {
        const QString name = sqlOrName.trimmed();
        if (m_catalogoAtual && catalogoEmbutido().contains(name))
            return openSaved(name, {});
        RecordSet found = [&] {
            QSqlQuery q(handle());
            q.prepare(QStringLiteral("SELECT Nome FROM Consultas WHERE Nome = ?"));
            q.addBindValue(name);
            if (!q.exec())
                throw sqlFailure(q.lastError(), name, m_path);
            return runSelect(q);
        }();
        if (!found.isEmpty())
            return openSaved(name, {});
        if (!tableExists(name))
            throw OrvError(3078, QStringLiteral("The database engine cannot find the input table or query '%1'.").arg(name));
        return snapshot(QStringLiteral("SELECT * FROM \"%1\"").arg(name));
    }
    QSqlQuery q(handle());
    q.setForwardOnly(true);
    if (!q.prepare(sqlOrName))
        throw sqlFailure(q.lastError(), sqlOrName, m_path);
    for (const QVariant &v : binds)
        q.addBindValue(v);
    if (!q.exec())
        throw sqlFailure(q.lastError(), sqlOrName, m_path);
    return runSelect(q);
}

int LocalDatabase::execute(const QString &sql, const QVariantList &binds)
{
    refuseIfDamaged();
    QSqlQuery q(handle());
    if (!q.prepare(sql))
        throw sqlFailure(q.lastError(), sql, m_path);
    for (const QVariant &v : binds)
        q.addBindValue(v);
    if (!q.exec())
        throw sqlFailure(q.lastError(), sql, m_path);
    return q.numRowsAffected();
}

SavedQuery LocalDatabase::savedQuery(const QString &name)
{
    if (m_catalogoAtual) {
        const auto it = catalogoEmbutido().constFind(name);
        if (it != catalogoEmbutido().cend())
            return *it;
    }
    QSqlQuery q(handle());
    q.prepare(QStringLiteral("SELECT Nome, Descricao, Instrucao FROM Consultas WHERE Nome = ?"));
    q.addBindValue(name);
    if (!q.exec())
        throw sqlFailure(q.lastError(), name, m_path);
    if (!q.next())
        throw OrvError(3265, QStringLiteral("Item not found in this collection: %1").arg(name));
    SavedQuery out;
    out.name = q.value(0).toString();
    out.description = q.value(1).toString();
    out.sql = q.value(2).toString();
    QSqlQuery p(handle());
    p.prepare(QStringLiteral("SELECT Nome, Tipo FROM ConsultaParametros WHERE Consulta = ? ORDER BY Posicao"));
    p.addBindValue(name);
    if (!p.exec())
        throw sqlFailure(p.lastError(), name, m_path);
    while (p.next())
        out.params.append({p.value(0).toString(), p.value(1).toString()});
    return out;
}

RecordSet LocalDatabase::openSaved(const QString &name, const QStringList &params)
{
    const SavedQuery query = savedQuery(name);
    const BoundQuery b = bindSaved(query, params);
    if (!query.isSelect())
        throw OrvError(3219, QStringLiteral("%1 is not a select query.").arg(name));
    return snapshot(b.sql, b.values);
}

int LocalDatabase::scanSaved(const QString &name, const QStringList &params,
                             const std::function<void(const QSqlQuery &)> &row)
{
    const SavedQuery query = savedQuery(name);
    const BoundQuery b = bindSaved(query, params);
    if (!query.isSelect())
        throw OrvError(3219, QStringLiteral("%1 is not a select query.").arg(name));
    QSqlQuery q(handle());
    q.setForwardOnly(true);
    if (!q.prepare(b.sql))
        throw sqlFailure(q.lastError(), b.sql, m_path);
    for (const QVariant &v : b.values)
        q.addBindValue(v);
    if (!q.exec())
        throw sqlFailure(q.lastError(), b.sql, m_path);
    int n = 0;
    while (q.next()) {
        row(q);
        ++n;
    }
    if (q.lastError().isValid())
        throw sqlFailure(q.lastError(), QStringLiteral("read"), m_path);
    return n;
}

int LocalDatabase::executeSaved(const QString &name, const QStringList &params)
{
    const SavedQuery query = savedQuery(name);
    const BoundQuery b = bindSaved(query, params);
    if (query.isSelect())
        throw OrvError(3065, QStringLiteral("Cannot execute a select query (%1).").arg(name));
    return execute(b.sql, b.values);
}

// The transaction statements run as statements of their own: SQLite's result code of a failed
// commit (busy, disk full, damaged) then reaches the error as it does for any other statement.
void LocalDatabase::begin()
{
    beginWith(QStringLiteral("BEGIN"));
}

void LocalDatabase::beginWrite()
{
    beginWith(QStringLiteral("BEGIN IMMEDIATE"));
}

void LocalDatabase::beginWith(const QString &statement)
{
    refuseIfDamaged();
    QSqlQuery q(handle());
    if (!q.exec(statement))
        throw sqlFailure(q.lastError(), QStringLiteral("begin"), m_path);
    m_inTransaction = true;
}

void LocalDatabase::commit()
{
    refuseIfDamaged();
    QSqlQuery q(handle());
    if (!q.exec(QStringLiteral("COMMIT")))
        throw sqlFailure(q.lastError(), QStringLiteral("commit"), m_path);
    m_inTransaction = false;
}

void LocalDatabase::rollback()
{
    QSqlQuery(handle()).exec(QStringLiteral("ROLLBACK"));
    m_inTransaction = false;
}

void LocalDatabase::refuseIfDamaged() const
{
    if (!m_readOnly && reportedDamage(m_path))
        throw damaged(m_path);
}

Transaction::~Transaction()
{
    if (!m_done && m_db.inTransaction())
        m_db.rollback();
}

void Transaction::commit()
{
    m_db.commit();
    m_done = true;
}

Dynaset LocalDatabase::dynaset(const QString &table, const QString &where, const QVariantList &binds)
{
    if (!isBareName(table))
        throw OrvError(3078, QStringLiteral("Bad table name %1").arg(table));
    QString sql = QStringLiteral("SELECT rowid AS orv_rowid, * FROM \"%1\"").arg(table);
    if (!where.trimmed().isEmpty())
        sql += QStringLiteral(" WHERE ") + where;
    return Dynaset(*this, table, snapshot(sql, binds));
}

void Dynaset::edit()
{
    if (m_rows.eof())
        throw OrvError(3021, QStringLiteral("No current record."));
    m_mode = Mode::Edit;
    m_pending.clear();
}

void Dynaset::addNew()
{
    m_mode = Mode::Add;
    m_pending.clear();
}

void Dynaset::setField(const QString &name, const QVariant &value)
{
    if (m_mode == Mode::None)
        throw OrvError(3020, QStringLiteral("Update or CancelUpdate without AddNew or Edit."));
    if (!isBareName(name))
        throw OrvError(3265, QStringLiteral("Item not found in this collection: %1").arg(name));
    for (auto &p : m_pending)
        if (p.first.compare(name, Qt::CaseInsensitive) == 0) {
            p.second = value;
            return;
        }
    m_pending.append({name, value});
}

void Dynaset::update()
{
    if (m_mode == Mode::None)
        throw OrvError(3020, QStringLiteral("Update or CancelUpdate without AddNew or Edit."));
    QStringList cols;
    QVariantList values;
    for (const auto &p : m_pending) {
        cols << QStringLiteral("\"%1\"").arg(p.first);
        values << p.second;
    }
    if (m_mode == Mode::Add) {
        QStringList marks;
        for (int i = 0; i < cols.size(); ++i)
            marks << QStringLiteral("?");
        const QString sql = cols.isEmpty()
            ? QStringLiteral("INSERT INTO \"%1\" DEFAULT VALUES").arg(m_table)
            : QStringLiteral("INSERT INTO \"%1\" (%2) VALUES (%3)").arg(m_table, cols.join(QLatin1Char(',')), marks.join(QLatin1Char(',')));
        m_db->execute(sql, values);
    } else if (!cols.isEmpty()) {
        QStringList sets;
        for (const QString &c : cols)
            sets << c + QStringLiteral(" = ?");
        values << m_rows.value(QStringLiteral("orv_rowid"));
        const int n = m_db->execute(QStringLiteral("UPDATE \"%1\" SET %2 WHERE rowid = ?").arg(m_table, sets.join(QLatin1Char(','))), values);
        if (n != 1)
            throw OrvError(3197, QStringLiteral("The row changed or was removed while it was edited."));
    }
    m_mode = Mode::None;
    m_pending.clear();
}

void Dynaset::cancelUpdate()
{
    m_mode = Mode::None;
    m_pending.clear();
}
