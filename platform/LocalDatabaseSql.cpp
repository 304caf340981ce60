// Statements on the open database file: snapshots of a select text, a saved query or a table, and
// action statements.
#include "LocalDatabaseInternal.h"

#include <QRegularExpression>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QSqlResult>

using namespace LocalDb;

namespace LocalDb {

// True when the trimmed text is one identifier: a letter or underscore, then letters, digits or
// underscores. "Contas" and " _x1 " are bare; "SELECT 1", "a.b" and "" are not. snapshot takes
// bare text as the name of a saved query or table.
bool isBareName(const QString &text)
{
    static const QRegularExpression re(QStringLiteral("^[A-Za-z_][A-Za-z0-9_]*$"));
    return re.match(text.trimmed()).hasMatch();
}

} // namespace LocalDb

namespace {

// Whether a prepared statement may write into the file (SQLite's own answer; a setting such as
// "PRAGMA cache_size" does not).
bool writes(const QSqlQuery &q)
{
    const QVariant h = q.result() ? q.result()->handle() : QVariant();
    if (h.isValid() && qstrcmp(h.typeName(), "sqlite3_stmt*") == 0)
        if (auto *statement = *static_cast<sqlite3_stmt *const *>(h.constData()))
            return !sqlite3_stmt_readonly(statement);
    // A statement whose driver handle is not SQLite's, or is null, counts as one that writes, so
    // execute still writes page 1 before it.
    return true;
}

} // namespace

int LocalDatabase::schemaVersion()
{
    QSqlQuery q(handle());
    if (!q.exec(QStringLiteral("PRAGMA user_version")) || !q.next())
        throw sqlFailure(q.lastError(), QStringLiteral("schema version"), m_path, m_readOnly);
    return q.value(0).toInt();
}

bool LocalDatabase::tableExists(const QString &name)
{
    // The match ignores case (COLLATE NOCASE), so "contas" finds a table "Contas".
    return !snapshot(QStringLiteral("SELECT name FROM sqlite_master WHERE type = 'table' AND name = ? COLLATE NOCASE"),
                     {name})
                .isEmpty();
}

// Field names come from the record before the first step, and each row holds one value per field.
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
    // A step that fails partway through the rows is thrown, not returned as a shorter result.
    if (q.lastError().isValid())
        throw sqlFailure(q.lastError(), QStringLiteral("read"), m_path, m_readOnly);
    return RecordSet(std::move(fields), std::move(rows));
}

RecordSet LocalDatabase::snapshot(const QString &sqlOrName, const QVariantList &binds)
{
    // A bare name is looked up in a fixed order: the built-in catalog (when the file's catalog is
    // current), then the file's Consultas table, then its tables. Only then is it 3078. A name
    // that is both a saved query and a table runs the query.
    if (isBareName(sqlOrName)) {
        const QString name = sqlOrName.trimmed();
        if (m_catalogoAtual && catalogoEmbutido().contains(name))
            return openSaved(name, {});
        RecordSet found = [&] {
            QSqlQuery q(handle());
            q.prepare(QStringLiteral("SELECT Nome FROM Consultas WHERE Nome = ?"));
            q.addBindValue(name);
            if (!q.exec())
                throw sqlFailure(q.lastError(), name, m_path, m_readOnly);
            return runSelect(q);
        }();
        if (!found.isEmpty())
            return openSaved(name, {});
        if (!tableExists(name))
            throw OrvError(3078, QStringLiteral("The database engine cannot find the input table or query '%1'.").arg(name));
        // The quoted text is no longer bare, so this call takes the statement path below. The name
        // holds only identifier characters, so quoting it is enough.
        return snapshot(QStringLiteral("SELECT * FROM \"%1\"").arg(name));
    }
    QSqlQuery q(handle());
    q.setForwardOnly(true);
    if (!q.prepare(sqlOrName))
        throw sqlFailure(q.lastError(), sqlOrName, m_path, m_readOnly);
    for (const QVariant &v : binds)
        q.addBindValue(v);
    if (!q.exec())
        throw sqlFailure(q.lastError(), sqlOrName, m_path, m_readOnly);
    return runSelect(q);
}

int LocalDatabase::execute(const QString &sql, const QVariantList &binds)
{
    refuseIfDamaged();
    QSqlQuery q(handle());
    if (!q.prepare(sql))
        throw sqlFailure(q.lastError(), sql, m_path, m_readOnly);
    for (const QVariant &v : binds)
        q.addBindValue(v);
    // Page 1 is written only on a writable connection, only once per transaction, and only before
    // a statement SQLite says may write.
    if (!m_readOnly && !m_headerWritten && writes(q)) {
        // page 1 first: a statement outside a transaction is a write transaction of its own, and
        // in a deferred transaction the first write makes it one
        if (!m_inTransaction) {
            // Outside a transaction the statement runs in a write Transaction. If exec throws, the
            // Transaction's destructor rolls it back.
            Transaction t(*this, Transaction::Write);
            if (!q.exec())
                throw sqlFailure(q.lastError(), sql, m_path, m_readOnly);
            // The count is read before finish() releases the statement, and the commit follows.
            const int n = q.numRowsAffected();
            q.finish();
            t.commit();
            return n;
        }
        // Inside an open transaction, page 1 is written before this statement's first write.
        // writeHeader rolls the whole transaction back if that fails.
        writeHeader();
    }
    if (!q.exec())
        throw sqlFailure(q.lastError(), sql, m_path, m_readOnly);
    return q.numRowsAffected();
}
