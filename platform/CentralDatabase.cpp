#include "CentralDatabase.h"

#include "OrvError.h"

#include <QAtomicInt>
#include <QDate>
#include <QDateTime>
#include <QSqlDatabase>
#include <QSqlDriver>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>

namespace {

QAtomicInt g_counter;

OrvError odbcFailure(int number, const QSqlError &e, const QString &what)
{
    // The text names the statement, never the connection string (it holds the password).
    return OrvError(number, QStringLiteral("%1: %2").arg(what, e.text()));
}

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

} // namespace

CentralDatabase::CentralDatabase(QString connection) : m_connection(std::move(connection)) {}

std::unique_ptr<CentralDatabase> CentralDatabase::connect(const QString &connectString, bool readOnly)
{
    QString cs = connectString.trimmed();
    while (cs.endsWith(QLatin1Char(';')))
        cs.chop(1);
    const QString name = QStringLiteral("orvcentral-%1").arg(g_counter.fetchAndAddRelaxed(1));
    std::unique_ptr<CentralDatabase> db(new CentralDatabase(name));
    QSqlDatabase h = QSqlDatabase::addDatabase(QStringLiteral("QODBC"), name);
    if (!h.isValid())
        throw OrvError(3151, QStringLiteral("ODBC--connection failed: the ODBC driver of Qt is missing."));
    h.setDatabaseName(cs);
    if (readOnly)
        h.setConnectOptions(QStringLiteral("SQL_ATTR_ACCESS_MODE=SQL_MODE_READ_ONLY"));
    if (!h.open())
        throw odbcFailure(3151, h.lastError(), QStringLiteral("ODBC--connection failed"));
    return db;
}

CentralDatabase::~CentralDatabase()
{
    m_prepared.clear();
    {
        QSqlDatabase h = QSqlDatabase::database(m_connection, false);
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
    QVector<QVector<QVariant>> rows;
    while (q.next()) {
        QVector<QVariant> row(fields.size());
        for (int i = 0; i < fields.size(); ++i)
            row[i] = q.value(i);
        rows.append(std::move(row));
    }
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
    auto &q = m_prepared[sql];
    if (!q) {
        q = std::make_unique<QSqlQuery>(QSqlDatabase::database(m_connection, false));
        if (!q->prepare(sql)) {
            const QSqlError e = q->lastError();
            m_prepared.erase(sql);
            throw odbcFailure(3146, e, QStringLiteral("ODBC--call failed"));
        }
    }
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
    h.rollback();
    m_inTransaction = false;
}
