// Transactions on the database file: begun deferred or holding the write lock, committed, rolled
// back unless committed. Every write transaction writes page 1 first.
#include "LocalDatabaseInternal.h"

#include "Schema.h"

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
    if (!m_readOnly)
        writeHeader();
}

// SQLite writes pages of a save into the file before its commit when its cache is full, and a
// save that had not written page 1 by then would leave a journal without it, which cannot be
// told from another file's. Page 1 written first, as it stands, is always in the journal.
void LocalDatabase::writeHeader()
{
    QSqlDatabase h = handle();
    try {
        Schema::rewriteHeader(h);
    } catch (...) {
        rollback();
        throw;
    }
    m_headerWritten = true;
}

void LocalDatabase::beginWith(const QString &statement)
{
    refuseIfDamaged();
    QSqlQuery q(handle());
    if (!q.exec(statement))
        throw sqlFailure(q.lastError(), QStringLiteral("begin"), m_path, m_readOnly);
    m_inTransaction = true;
    m_headerWritten = false;
}

void LocalDatabase::commit()
{
    refuseIfDamaged();
    QSqlQuery q(handle());
    if (!q.exec(QStringLiteral("COMMIT")))
        throw sqlFailure(q.lastError(), QStringLiteral("commit"), m_path, m_readOnly);
    m_inTransaction = false;
    m_headerWritten = false;
}

void LocalDatabase::rollback()
{
    QSqlQuery(handle()).exec(QStringLiteral("ROLLBACK"));
    m_inTransaction = false;
    m_headerWritten = false;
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
