// The connection to the central database through ODBC, with every value bound at one place.
#include "CentralDatabase.h"

#include "OrvError.h"

#include <QAtomicInt>
#include <QDate>
#include <QDateTime>
#include <QSqlDatabase>
#include <QSqlDriver>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlField>
#include <QSqlRecord>
#include <QSqlResult>
#include <QSet>

#include <sql.h>
#include <sqlext.h>
#include <optional>

namespace {

// Each connection takes the next number for its Qt connection name ("orvcentral-0",
// "orvcentral-1", …), so two open connections never share, close or remove each other's
// registration.
QAtomicInt g_counter;

// The caller picks the number: 3151 for a failed connection, 3146 for a failed statement. The text
// is the caller's label, a colon, then the driver's own message.
OrvError odbcFailure(int number, const QSqlError &e, const QString &what)
{
    // The text names the statement, never the connection string (it holds the password).
    return OrvError(number, QStringLiteral("%1: %2").arg(what, e.text()));
}

// Only text values are rewritten, into UTF-8 bytes; numbers, dates and byte arrays pass through
// unchanged.
QVariant forOdbc(const QVariant &v)
{
    if (v.typeId() == QMetaType::QString) {
        if (v.isNull())
            return v; // a typed null stays NULL
        const QByteArray bytes = v.toString().toUtf8();
        return bytes.isNull() ? QByteArray("") : bytes; // an empty text is '', not NULL
    }
    return v;
}

// What the driver said of a failed connection: MariaDB's client error numbers for a refused
// account and for a server that does not answer, and unixODBC's own messages (native number 0)
// for a driver it cannot load.
CentralConnectError connectFailure(const QSqlError &e)
{
    // The native code is compared as text, and the refused codes are checked before the
    // unreachable ones. For example, "2003" gives Unreachable. A code in neither set falls back to
    // the driver manager's marker in the message, and failing that to Other.
    static const QSet<QString> refused{QStringLiteral("1044"), QStringLiteral("1045"), QStringLiteral("1130"),
                                       QStringLiteral("1251"), QStringLiteral("1698")};
    static const QSet<QString> unreachable{QStringLiteral("2002"), QStringLiteral("2003"), QStringLiteral("2005"),
                                           QStringLiteral("2006"), QStringLiteral("2013")};
    CentralConnectError::Cause cause = CentralConnectError::Other;
    if (refused.contains(e.nativeErrorCode()))
        cause = CentralConnectError::LoginRefused;
    else if (unreachable.contains(e.nativeErrorCode()))
        cause = CentralConnectError::Unreachable;
    else if (e.databaseText().contains(QLatin1String("[Driver Manager]")))
        cause = CentralConnectError::DriverMissing;
    // The description carries "ODBC--connection failed: <driver text>"; the constructor adds the
    // cause line from the cause.
    return CentralConnectError(cause, odbcFailure(3151, e, QStringLiteral("ODBC--connection failed")).description());
}

OrvError readFailure(const char *what)
{
    // A raw ODBC call has no QSqlError to quote, so the message names only the function that
    // failed, e.g. "ODBC--call failed: SQLGetData".
    return OrvError(3146, QStringLiteral("ODBC--call failed: %1").arg(QString::fromLatin1(what)));
}

// The bytes of a character or binary field, read in pieces of any length.
std::optional<QByteArray> readBytes(SQLHSTMT h, SQLUSMALLINT column, SQLSMALLINT cType)
{
    QByteArray out;
    char buf[4096];
    // For character data the driver ends each piece with a NUL, so a full piece holds 4095 bytes
    // of text; binary pieces use all 4096.
    const SQLLEN room = cType == SQL_C_CHAR ? SQLLEN(sizeof buf) - 1 : SQLLEN(sizeof buf);
    for (;;) {
        SQLLEN ind = 0;
        const SQLRETURN r = SQLGetData(h, column, cType, buf, sizeof buf, &ind);
        if (r == SQL_NO_DATA)
            break;
        if (!SQL_SUCCEEDED(r))
            throw readFailure("SQLGetData");
        if (ind == SQL_NULL_DATA)
            return std::nullopt;
        // A 10000-byte text arrives as 4095, then 4095 (the driver now reports 5905 left), then
        // the last 1810 bytes, after which the loop stops.
        if (ind == SQL_NO_TOTAL || ind > room) {
            out.append(buf, room); // a full piece; more follows
            continue;
        }
        // A zero-length value stops here with an empty result, not nullopt, so an empty field
        // stays distinct from NULL.
        out.append(buf, ind);
        break;
    }
    return out;
}

// One field of the current row, of the type Qt's driver gives it. Qt's driver reads text as
// UTF-16 and trusts the length the ODBC driver reports for it; MariaDB's Connector/ODBC
// reports too short a length for some letters ("MÚSICA" arrived as "MÚSIC"), so text is read
// here as UTF-8, whose length it reports right.
QVariant readField(SQLHSTMT h, int index, QMetaType type)
{
    // ODBC numbers columns from 1, Qt's record from 0.
    const SQLUSMALLINT column = SQLUSMALLINT(index + 1);
    SQLLEN ind = 0;
    switch (type.id()) {
    case QMetaType::Bool:
    case QMetaType::Char:
    case QMetaType::SChar:
    case QMetaType::UChar:
    case QMetaType::Short:
    case QMetaType::UShort:
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::Long:
    case QMetaType::ULong:
    case QMetaType::LongLong:
    // Every integer kind is read as a signed 64-bit value and converted to the field's own type. A
    // NULL returns a null variant of that type.
    case QMetaType::ULongLong: {
        SQLBIGINT v = 0;
        if (!SQL_SUCCEEDED(SQLGetData(h, column, SQL_C_SBIGINT, &v, 0, &ind)))
            throw readFailure("SQLGetData");
        if (ind == SQL_NULL_DATA)
            return QVariant(type);
        QVariant out = QVariant::fromValue(qlonglong(v));
        out.convert(type);
        return out;
    }
    case QMetaType::Double:
    case QMetaType::Float: {
        double v = 0;
        if (!SQL_SUCCEEDED(SQLGetData(h, column, SQL_C_DOUBLE, &v, 0, &ind)))
            throw readFailure("SQLGetData");
        if (ind == SQL_NULL_DATA)
            return QVariant(type);
        QVariant out(v);
        out.convert(type);
        return out;
    }
    case QMetaType::QDate: {
        DATE_STRUCT d{};
        if (!SQL_SUCCEEDED(SQLGetData(h, column, SQL_C_DATE, &d, 0, &ind)))
            throw readFailure("SQLGetData");
        return ind == SQL_NULL_DATA ? QVariant(type) : QVariant(QDate(d.year, d.month, d.day));
    }
    case QMetaType::QTime: {
        TIME_STRUCT t{};
        if (!SQL_SUCCEEDED(SQLGetData(h, column, SQL_C_TIME, &t, 0, &ind)))
            throw readFailure("SQLGetData");
        return ind == SQL_NULL_DATA ? QVariant(type) : QVariant(QTime(t.hour, t.minute, t.second));
    }
    case QMetaType::QDateTime: {
        TIMESTAMP_STRUCT t{};
        if (!SQL_SUCCEEDED(SQLGetData(h, column, SQL_C_TIMESTAMP, &t, 0, &ind)))
            throw readFailure("SQLGetData");
        return ind == SQL_NULL_DATA ? QVariant(type)
                                    : QVariant(QDateTime(QDate(t.year, t.month, t.day),
                                                         QTime(t.hour, t.minute, t.second, int(t.fraction / 1000000))));
    }
    case QMetaType::QByteArray: {
        const auto bytes = readBytes(h, column, SQL_C_BINARY);
        return bytes ? QVariant(*bytes) : QVariant(type);
    }
    // Every other type, decimals included, is read as UTF-8 text; a NULL gives a null QString
    // variant.
    default: {
        const auto bytes = readBytes(h, column, SQL_C_CHAR);
        return bytes ? QVariant(QString::fromUtf8(*bytes)) : QVariant(QMetaType::fromType<QString>());
    }
    }
}

} // namespace

CentralDatabase::CentralDatabase(QString connection) : m_connection(std::move(connection)) {}

std::unique_ptr<CentralDatabase> CentralDatabase::connect(const QString &connectString, bool readOnly)
{
    // All trailing semicolons are dropped, e.g. "...;Option=3;;" becomes "...;Option=3".
    QString cs = connectString.trimmed();
    while (cs.endsWith(QLatin1Char(';')))
        cs.chop(1);
    const QString name = QStringLiteral("orvcentral-%1").arg(g_counter.fetchAndAddRelaxed(1));
    // The object exists before the connection is registered, so if a throw follows, its destructor
    // closes and removes the registration.
    std::unique_ptr<CentralDatabase> db(new CentralDatabase(name));
    QSqlDatabase h = QSqlDatabase::addDatabase(QStringLiteral("QODBC"), name);
    if (!h.isValid())
        throw CentralConnectError(CentralConnectError::DriverMissing,
                                  QStringLiteral("ODBC--connection failed: the ODBC driver of Qt is missing."));
    h.setDatabaseName(cs);
    if (readOnly)
        h.setConnectOptions(QStringLiteral("SQL_ATTR_ACCESS_MODE=SQL_MODE_READ_ONLY"));
    if (!h.open())
        throw connectFailure(h.lastError());
    return db;
}

CentralDatabase::~CentralDatabase()
{
    // Qt's removeDatabase expects no query or handle still using the connection: the prepared
    // queries go first, and the handle lives in an inner block that ends before the removal.
    m_prepared.clear();
    {
        QSqlDatabase h = QSqlDatabase::database(m_connection, false);
        // A transaction still open when the object is destroyed is rolled back, not committed.
        if (m_inTransaction)
            h.rollback();
        h.close();
    }
    QSqlDatabase::removeDatabase(m_connection);
}

RecordSet CentralDatabase::snapshot(const QString &sql, const QVariantList &binds)
{
    QSqlQuery q(QSqlDatabase::database(m_connection, false));
    q.setForwardOnly(true);
    if (binds.isEmpty()) {
        // nothing to bind: one round trip instead of a prepare and an execute
        if (!q.exec(sql))
            throw odbcFailure(3146, q.lastError(), QStringLiteral("ODBC--call failed"));
    } else {
        if (!q.prepare(sql))
            throw odbcFailure(3146, q.lastError(), QStringLiteral("ODBC--call failed"));
        for (const QVariant &v : binds)
            q.addBindValue(forOdbc(v));
        if (!q.exec())
            throw odbcFailure(3146, q.lastError(), QStringLiteral("ODBC--call failed"));
    }
    QStringList fields;
    const QSqlRecord rec = q.record();
    for (int i = 0; i < rec.count(); ++i)
        fields << rec.fieldName(i);
    QVector<QMetaType> types;
    for (int i = 0; i < rec.count(); ++i)
        types << rec.field(i).metaType();
    // The raw statement handle is taken so that readField can call SQLGetData on the row q.next()
    // positioned; Qt's own values of that row are not used. A handle of the wrong size or a null
    // one raises 3146.
    const QVariant handle = q.result()->handle();
    // Qt's ODBC driver hands its statement handle out as a void pointer
    if (!handle.isValid() || handle.metaType().sizeOf() != int(sizeof(SQLHANDLE)) || !handle.constData())
        throw OrvError(3146, QStringLiteral("ODBC--call failed: no statement handle"));
    const SQLHSTMT h = *static_cast<const SQLHANDLE *>(handle.constData());
    QVector<QVector<QVariant>> rows;
    while (q.next()) {
        QVector<QVariant> row(fields.size());
        // Each field of a row is read once, in ascending column order, as SQLGetData requires by
        // default.
        for (int i = 0; i < fields.size(); ++i)
            row[i] = readField(h, i, types[i]);
        rows.append(std::move(row));
    }
    // An error during next() ends the loop just as the end of the data does, so it is told apart
    // here.
    if (q.lastError().isValid())
        throw odbcFailure(3146, q.lastError(), QStringLiteral("ODBC--call failed"));
    return RecordSet(std::move(fields), std::move(rows));
}

int CentralDatabase::execute(const QString &sql, const QVariantList &binds)
{
    QSqlQuery q(QSqlDatabase::database(m_connection, false));
    if (!q.prepare(sql))
        throw odbcFailure(3146, q.lastError(), QStringLiteral("ODBC--call failed"));
    for (const QVariant &v : binds)
        q.addBindValue(forOdbc(v));
    if (!q.exec())
        throw odbcFailure(3146, q.lastError(), QStringLiteral("ODBC--call failed"));
    return q.numRowsAffected();
}

int CentralDatabase::executePrepared(const QString &sql, const QVariantList &binds)
{
    // The first call with a given text creates an empty entry. A failed prepare erases it, so the
    // next call prepares again rather than reusing a broken query.
    auto &q = m_prepared[sql];
    if (!q) {
        q = std::make_unique<QSqlQuery>(QSqlDatabase::database(m_connection, false));
        if (!q->prepare(sql)) {
            // The error is copied first because erasing the entry destroys the query that holds
            // it.
            const QSqlError e = q->lastError();
            m_prepared.erase(sql);
            throw odbcFailure(3146, e, QStringLiteral("ODBC--call failed"));
        }
    }
    // Values bind by position and replace, at each position, the values of the previous call.
    for (int i = 0; i < binds.size(); ++i)
        q->bindValue(i, forOdbc(binds[i]));
    if (!q->exec())
        throw odbcFailure(3146, q->lastError(), QStringLiteral("ODBC--call failed"));
    return q->numRowsAffected();
}

void CentralDatabase::begin()
{
    QSqlDatabase h = QSqlDatabase::database(m_connection, false);
    if (!h.transaction())
        throw odbcFailure(3146, h.lastError(), QStringLiteral("ODBC--call failed"));
    // The flag is set only after the transaction has really begun.
    m_inTransaction = true;
}

void CentralDatabase::commit()
{
    QSqlDatabase h = QSqlDatabase::database(m_connection, false);
    if (!h.commit())
        throw odbcFailure(3146, h.lastError(), QStringLiteral("ODBC--call failed"));
    m_inTransaction = false;
}

void CentralDatabase::rollback()
{
    QSqlDatabase h = QSqlDatabase::database(m_connection, false);
    // The result is not checked: the flag clears anyway, so the destructor does not roll back a
    // second time.
    h.rollback();
    m_inTransaction = false;
}

QString CentralConnectError::causeWord(Cause cause)
{
    switch (cause) {
    case LoginRefused: return QStringLiteral("acesso recusado");
    case Unreachable: return QStringLiteral("servidor inacessível");
    case DriverMissing: return QStringLiteral("conector ausente");
    case Other: break;
    }
    // Other, and any value outside the enum, gets the general word.
    return QStringLiteral("falha na conexão");
}

QString CentralConnectError::checkLine(Cause cause)
{
    switch (cause) {
    case LoginRefused:
        return QStringLiteral("Confira o usuário e a senha da conta do servidor central no arquivo OrvLumedra.conf.");
    case Unreachable:
        return QStringLiteral("Confira o endereço e a porta do servidor central no arquivo OrvLumedra.conf, se o servidor "
                              "está ligado e a rede deste computador.");
    case DriverMissing:
    case Other: break;
    }
    // A missing driver and an unknown cause get no check line.
    return QString();
}

QString CentralConnectError::causeLine(Cause cause)
{
    QString line;
    switch (cause) {
    case LoginRefused: line = QStringLiteral("O servidor central recusou o usuário ou a senha da conta"); break;
    case Unreachable: line = QStringLiteral("O servidor central não respondeu"); break;
    case DriverMissing: line = QStringLiteral("O conector ODBC da base central não está instalado"); break;
    case Other: return QString();
    }
    // For example, Unreachable gives "O servidor central não respondeu (servidor inacessível).";
    // Other has returned empty above.
    return line + QStringLiteral(" (") + causeWord(cause) + QStringLiteral(").");
}
