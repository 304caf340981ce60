// How the database file's failures are said: SQLite's result codes in the old error numbers,
// and the files that reported damage in this run, which take no save any more.
#include "LocalDatabaseInternal.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QSqlError>

#include <optional>
#include <sqlite3.h>
#include <sys/stat.h>

using namespace LocalDb;

namespace {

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

} // namespace

namespace LocalDb {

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

} // namespace LocalDb

OrvError LocalDatabase::damagedFile(const QString &path)
{
    markDamaged(path);
    return damaged(path);
}

OrvError sqliteFailure(const QSqlError &error, const QString &what, const QString &path, bool reading)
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
        if (reading) {
            number = LocalDatabase::BusyRead;
            detail = QStringLiteral("A base de dados %1 está ocupada com outra gravação, e os dados não puderam ser lidos. "
                                    "Tente de novo em instantes.")
                         .arg(QDir::toNativeSeparators(path));
        } else {
            number = LocalDatabase::Busy;
            detail = QStringLiteral("A base de dados %1 está ocupada com outra gravação. Tente de novo em instantes.")
                         .arg(QDir::toNativeSeparators(path));
        }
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

void LocalDatabase::refuseIfDamaged() const
{
    if (!m_readOnly && reportedDamage(m_path))
        throw damaged(m_path);
}
