// Saved queries called by name: found in the built-in catalog (or, for a file whose catalog
// differs, in the file), bound and run.
#include "LocalDatabaseInternal.h"

#include "Schema.h"

#include <QHash>
#include <QSqlQuery>

using namespace LocalDb;

namespace LocalDb {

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

} // namespace LocalDb

namespace {

// The parameters of a read are the values that earlier reads gave: when a read met the damage of
// the file, the next one finds its parameter empty. On a file that reported damage in this run a
// parameter missing is that damage, and said as it is (never "Podem existir campos em branco").
BoundQuery bind(const SavedQuery &query, const QStringList &params, const QString &path)
{
    try {
        return bindSaved(query, params);
    } catch (const OrvError &e) {
        if (e.number() == 3061 && reportedDamage(path))
            throw damaged(path);
        throw;
    }
}

} // namespace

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
        throw sqlFailure(q.lastError(), name, m_path, m_readOnly);
    if (!q.next()) {
        // a read that failed is no query missing
        if (q.lastError().isValid())
            throw sqlFailure(q.lastError(), name, m_path, m_readOnly);
        throw OrvError(3265, QStringLiteral("Item not found in this collection: %1").arg(name));
    }
    SavedQuery out;
    out.name = q.value(0).toString();
    out.description = q.value(1).toString();
    out.sql = q.value(2).toString();
    QSqlQuery p(handle());
    p.prepare(QStringLiteral("SELECT Nome, Tipo FROM ConsultaParametros WHERE Consulta = ? ORDER BY Posicao"));
    p.addBindValue(name);
    if (!p.exec())
        throw sqlFailure(p.lastError(), name, m_path, m_readOnly);
    while (p.next())
        out.params.append({p.value(0).toString(), p.value(1).toString()});
    // a read cut short by a failure would leave parameters out
    if (p.lastError().isValid())
        throw sqlFailure(p.lastError(), name, m_path, m_readOnly);
    return out;
}

RecordSet LocalDatabase::openSaved(const QString &name, const QStringList &params)
{
    const SavedQuery query = savedQuery(name);
    const BoundQuery b = bind(query, params, m_path);
    if (!query.isSelect())
        throw OrvError(3219, QStringLiteral("%1 is not a select query.").arg(name));
    return snapshot(b.sql, b.values);
}

int LocalDatabase::scanSaved(const QString &name, const QStringList &params,
                             const std::function<void(const QSqlQuery &)> &row)
{
    const SavedQuery query = savedQuery(name);
    const BoundQuery b = bind(query, params, m_path);
    if (!query.isSelect())
        throw OrvError(3219, QStringLiteral("%1 is not a select query.").arg(name));
    QSqlQuery q(handle());
    q.setForwardOnly(true);
    if (!q.prepare(b.sql))
        throw sqlFailure(q.lastError(), b.sql, m_path, m_readOnly);
    for (const QVariant &v : b.values)
        q.addBindValue(v);
    if (!q.exec())
        throw sqlFailure(q.lastError(), b.sql, m_path, m_readOnly);
    int n = 0;
    while (q.next()) {
        row(q);
        ++n;
    }
    if (q.lastError().isValid())
        throw sqlFailure(q.lastError(), QStringLiteral("read"), m_path, m_readOnly);
    return n;
}

int LocalDatabase::executeSaved(const QString &name, const QStringList &params)
{
    const SavedQuery query = savedQuery(name);
    const BoundQuery b = bind(query, params, m_path);
    if (query.isSelect())
        throw OrvError(3065, QStringLiteral("Cannot execute a select query (%1).").arg(name));
    return execute(b.sql, b.values);
}
