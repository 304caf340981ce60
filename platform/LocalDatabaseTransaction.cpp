// Transactions on the database file: begun deferred or holding the write lock, committed, rolled
// back unless committed.
#include "LocalDatabaseInternal.h"

#include <QSqlQuery>

using namespace LocalDb;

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
        throw sqlFailure(q.lastError(), QStringLiteral("begin"), m_path, m_readOnly);
    m_inTransaction = true;
}

void LocalDatabase::commit()
{
    refuseIfDamaged();
    QSqlQuery q(handle());
    if (!q.exec(QStringLiteral("COMMIT")))
        throw sqlFailure(q.lastError(), QStringLiteral("commit"), m_path, m_readOnly);
    m_inTransaction = false;
}

void LocalDatabase::rollback()
{
    QSqlQuery(handle()).exec(QStringLiteral("ROLLBACK"));
    m_inTransaction = false;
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
