#include "LocalDatabase.h"

#include "OrvError.h"
#include "Schema.h"
#include "VbText.h"

#include <QAtomicInt>
#include <QDateTime>
#include <QFile>
#include <QHash>
#include <QRegularExpression>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>

namespace {

QAtomicInt g_connectionCounter;

// Words the SQLite failure in the numbers the old database engine used.
OrvError sqlFailure(const QSqlError &error, const QString &what)
{
    const QString msg = error.databaseText().isEmpty() ? error.text() : error.databaseText();
    const QString lower = msg.toLower();
    int number = 3000;
    if (lower.contains(QStringLiteral("unique constraint")) || lower.contains(QStringLiteral("primary key")))
        number = 3022;
    else if (lower.contains(QStringLiteral("not null constraint")))
        number = 3315;
    else if (lower.contains(QStringLiteral("foreign key")))
        number = 3201;
    else if (lower.contains(QStringLiteral("no such table")))
        number = 3078;
    else if (lower.contains(QStringLiteral("no such column")))
        number = 3061;
    else if (lower.contains(QStringLiteral("cannot store")) || lower.contains(QStringLiteral("datatype mismatch")))
        number = 3421;
    else if (lower.contains(QStringLiteral("locked")) || lower.contains(QStringLiteral("busy")))
        number = 3260;
    else if (lower.contains(QStringLiteral("readonly")) || lower.contains(QStringLiteral("read-only")))
        number = 3027;
    else if (lower.contains(QStringLiteral("syntax error")) || lower.contains(QStringLiteral("incomplete input")))
        number = 3075;
    else if (lower.contains(QStringLiteral("unable to open")))
        number = 3051;
    return OrvError(number, QStringLiteral("%1: %2").arg(what, msg));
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
            throw sqlFailure(h.lastError(), QStringLiteral("open %1").arg(path));
    }
    // The schema version and the catalog's fingerprint in one read (an older file may have no
    // Catalogo table yet: it is then brought up to date).
    int version = 0;
    bool stale = true;
    {
        QSqlQuery q(db->handle());
        if (q.exec(QStringLiteral("SELECT (SELECT user_version FROM pragma_user_version), "
                                  "(SELECT Assinatura FROM Catalogo LIMIT 1)"))
            && q.next()) {
            version = q.value(0).toInt();
            stale = version < Schema::currentVersion() || q.value(1).toString() != Schema::catalogSignature();
        } else {
            q.finish();
            version = db->schemaVersion();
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

void LocalDatabase::createBlank(const QString &path)
{
    if (QFile::exists(path))
        throw OrvError(58, QStringLiteral("File already exists: %1").arg(path));
    {
        QFile f(path);
        if (!f.open(QIODevice::WriteOnly))
            throw OrvError(75, QStringLiteral("Cannot create %1").arg(path));
        f.close();
        f.setPermissions(QFile::ReadOwner | QFile::WriteOwner);
    }
    try {
        open(path, false); // an empty file is brought to the current schema
    } catch (...) {
        QFile::remove(path);
        throw;
    }
}

LocalDatabase::~LocalDatabase()
{
    {
        QSqlDatabase h = QSqlDatabase::database(m_connection, false);
        if (m_inTransaction)
            h.rollback();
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
        throw sqlFailure(q.lastError(), QStringLiteral("schema version"));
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
        throw sqlFailure(q.lastError(), QStringLiteral("read"));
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
                throw sqlFailure(q.lastError(), name);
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
        throw sqlFailure(q.lastError(), sqlOrName);
    for (const QVariant &v : binds)
        q.addBindValue(v);
    if (!q.exec())
        throw sqlFailure(q.lastError(), sqlOrName);
    return runSelect(q);
}

int LocalDatabase::execute(const QString &sql, const QVariantList &binds)
{
    QSqlQuery q(handle());
    if (!q.prepare(sql))
        throw sqlFailure(q.lastError(), sql);
    for (const QVariant &v : binds)
        q.addBindValue(v);
    if (!q.exec())
        throw sqlFailure(q.lastError(), sql);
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
        throw sqlFailure(q.lastError(), name);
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
        throw sqlFailure(p.lastError(), name);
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

int LocalDatabase::executeSaved(const QString &name, const QStringList &params)
{
    const SavedQuery query = savedQuery(name);
    const BoundQuery b = bindSaved(query, params);
    if (query.isSelect())
        throw OrvError(3065, QStringLiteral("Cannot execute a select query (%1).").arg(name));
    return execute(b.sql, b.values);
}

void LocalDatabase::begin()
{
    QSqlDatabase h = handle();
    if (!h.transaction())
        throw sqlFailure(h.lastError(), QStringLiteral("begin"));
    m_inTransaction = true;
}

void LocalDatabase::commit()
{
    QSqlDatabase h = handle();
    if (!h.commit())
        throw sqlFailure(h.lastError(), QStringLiteral("commit"));
    m_inTransaction = false;
}

void LocalDatabase::rollback()
{
    QSqlDatabase h = handle();
    h.rollback();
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
