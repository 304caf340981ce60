// The local database's tables, upgrades and saved-query catalog, from the built-in resources.
#include "Schema.h"

#include "LocalDatabase.h"

#include "OrvError.h"

#include <QCryptographicHash>
#include <QFile>
#include <QRegularExpression>
#include <QSqlError>
#include <QSqlQuery>

// The catalog is built into the static library; its resources must be registered by hand.
static void initDatabaseResources()
{
    // The static local's initializer runs Q_INIT_RESOURCE just once per process, however many
    // times resources are read.
    static const bool done = [] {
        Q_INIT_RESOURCE(database);
        return true;
    }();
    Q_UNUSED(done);
}

namespace {

// Each call reads ":/orv/<name>" again as UTF-8. A resource that cannot be opened raises 53.
QString resourceText(const QString &name)
{
    initDatabaseResources();
    QFile f(QStringLiteral(":/orv/") + name);
    if (!f.open(QIODevice::ReadOnly))
        throw OrvError(53, QStringLiteral("Missing built-in resource %1").arg(name));
    return QString::fromUtf8(f.readAll());
}

// Binds are positional, in list order. A failed prepare or exec throws through sqliteFailure, and
// the message carries the statement text.
void run(QSqlDatabase &db, const QString &sql, const QVariantList &binds = {})
{
    QSqlQuery q(db);
    if (!q.prepare(sql))
        throw sqliteFailure(q.lastError(), QStringLiteral("Schema statement failed: %1").arg(sql), db.databaseName());
    for (const QVariant &v : binds)
        q.addBindValue(v);
    if (!q.exec())
        throw sqliteFailure(q.lastError(), QStringLiteral("Schema statement failed: %1").arg(sql), db.databaseName());
}

// Statements end only at a line whose trimmed text ends in ";", so a ";" in the middle of a line
// does not split. Comment lines are dropped only between statements. For example, "-- a\nCREATE
// TABLE t(x);\nINSERT…;" gives two statements, each without its ";". Text left over with no
// closing ";" still becomes a last statement.
QStringList splitStatements(const QString &text)
{
    QStringList out;
    QString current;
    for (const QString &line : text.split(QLatin1Char('\n'))) {
        const QString t = line.trimmed();
        if (t.startsWith(QStringLiteral("--")) && current.trimmed().isEmpty())
            continue;
        current += line + QLatin1Char('\n');
        if (t.endsWith(QLatin1Char(';'))) {
            QString s = current.trimmed();
            // The trailing ";" is removed after trimming, so spaces before it are trimmed too.
            s.chop(1);
            out << s.trimmed();
            current.clear();
        }
    }
    if (!current.trimmed().isEmpty())
        out << current.trimmed();
    return out;
}

} // namespace

int Schema::currentVersion()
{
    // The version is found once, at the first "-- schema-version: N" in schema.sql. A file without
    // that marker counts as version 1.
    static const int v = [] {
        static const QRegularExpression re(QStringLiteral("--\\s*schema-version:\\s*(\\d+)"));
        const auto m = re.match(resourceText(QStringLiteral("schema.sql")));
        return m.hasMatch() ? m.captured(1).toInt() : 1;
    }();
    return v;
}

QStringList Schema::tableStatements()
{
    const QString text = resourceText(QStringLiteral("schema.sql"));
    // Everything up to the first migration block holds the tables of a new file.
    static const QRegularExpression block(QStringLiteral("^-- migration:"), QRegularExpression::MultilineOption);
    // A new file's tables are everything before the first line that starts with "-- migration:".
    // With no such line, the whole text is used.
    const int cut = int(text.indexOf(block));
    return splitStatements(cut < 0 ? text : text.left(cut));
}

QStringList Schema::migrationsTo(int version)
{
    const QString text = resourceText(QStringLiteral("schema.sql"));
    // The marker must fill its whole line, apart from trailing space. So version 1 matches "--
    // migration: 1" but not "-- migration: 12". The block runs to the next migration line, or to
    // the end of the text. A version with no block gives an empty list.
    const QRegularExpression marker(QStringLiteral("^-- migration: %1\\s*$").arg(version),
                                    QRegularExpression::MultilineOption);
    static const QRegularExpression next(QStringLiteral("^-- migration:"), QRegularExpression::MultilineOption);
    const auto m = marker.match(text);
    if (!m.hasMatch())
        return {};
    const int start = int(m.capturedEnd());
    const int end = int(text.indexOf(next, start));
    return splitStatements(text.mid(start, end < 0 ? -1 : end - start));
}

// This is a line-by-line state machine. Each "-- query:" line opens a new entry. Its "--" lines
// that follow are header: "params:" lines or description text. Blank header lines are skipped. The
// first other line starts the SQL, which stops at a line ending in ";". Lines after that, and any
// before the first query, are ignored.
QVector<SavedQuery> Schema::parseQueries(const QString &text)
{
    QVector<SavedQuery> out;
    SavedQuery *cur = nullptr;
    bool inHeader = false;
    bool ended = false; // the SQL of a query ends at the line that ends in ";"
    static const QRegularExpression paramRe(QStringLiteral("^\\s*(\\w+)\\s+(\\w+)\\s*$"));
    for (const QString &line : text.split(QLatin1Char('\n'))) {
        const QString t = line.trimmed();
        if (t.startsWith(QStringLiteral("-- query:"))) {
            out.append(SavedQuery{});
            cur = &out.last();
            // Nine is the length of "-- query:".
            cur->name = t.mid(9).trimmed();
            inHeader = true;
            ended = false;
            continue;
        }
        if (!cur || ended)
            continue;
        if (inHeader && t.startsWith(QStringLiteral("--"))) {
            const QString body = t.mid(2).trimmed();
            if (body.startsWith(QStringLiteral("params:"))) {
                // Seven is the length of "params:". "none" means no parameters. Each
                // comma-separated entry must be exactly two words, and the type is uppercased, so
                // "codigo integer" gives {codigo, INTEGER}. An empty list splits into one empty
                // entry, which does not match and raises 3000.
                const QString list = body.mid(7).trimmed();
                if (list != QStringLiteral("none")) {
                    for (const QString &p : list.split(QLatin1Char(','))) {
                        const auto m = paramRe.match(p);
                        if (!m.hasMatch())
                            throw OrvError(3000, QStringLiteral("Bad parameter '%1' in %2").arg(p, cur->name));
                        cur->params.append({m.captured(1), m.captured(2).toUpper()});
                    }
                }
            } else {
                if (!cur->description.isEmpty())
                    cur->description += QLatin1Char(' ');
                cur->description += body;
            }
            continue;
        }
        if (inHeader && t.isEmpty())
            continue;
        inHeader = false;
        cur->sql += line + QLatin1Char('\n');
        if (t.endsWith(QLatin1Char(';')))
            ended = true;
    }
    // This cleanup is the same as splitStatements: trim, drop one trailing ";", and trim again.
    for (SavedQuery &q : out) {
        q.sql = q.sql.trimmed();
        if (q.sql.endsWith(QLatin1Char(';')))
            q.sql.chop(1);
        q.sql = q.sql.trimmed();
    }
    return out;
}

QVector<SavedQuery> Schema::queries()
{
    // The catalog is parsed once per process. A parse error raises on the first call.
    static const QVector<SavedQuery> q = parseQueries(resourceText(QStringLiteral("queries.sql")));
    return q;
}

QString Schema::catalogSignature()
{
    // The SHA-1 is taken over the exact UTF-8 text of queries.sql, computed once. Any edit to that
    // file, even whitespace, changes the signature and makes every file's catalog count as out of
    // date.
    static const QString sig = QString::fromLatin1(
        QCryptographicHash::hash(resourceText(QStringLiteral("queries.sql")).toUtf8(), QCryptographicHash::Sha1).toHex());
    return sig;
}

bool Schema::catalogUpToDate(QSqlDatabase &db)
{
    QSqlQuery q(db);
    // If the table is missing or empty, the answer is false, which makes upgrade rewrite the
    // catalog. Only the first row is compared.
    if (!q.exec(QStringLiteral("SELECT Assinatura FROM Catalogo")) || !q.next())
        return false;
    return q.value(0).toString() == catalogSignature();
}

void Schema::rewriteHeader(QSqlDatabase &db)
{
    QSqlQuery q(db);
    // The version is read and written back unchanged. This makes the write modify the header page
    // first, inside the open transaction.
    if (!q.exec(QStringLiteral("PRAGMA user_version")) || !q.next())
        throw sqliteFailure(q.lastError(), QStringLiteral("header"), db.databaseName());
    const int version = q.value(0).toInt();
    // finish() releases the read statement before the same query object runs the write.
    q.finish();
    if (!q.exec(QStringLiteral("PRAGMA user_version = %1").arg(version)))
        throw sqliteFailure(q.lastError(), QStringLiteral("header"), db.databaseName());
}

void Schema::upgrade(QSqlDatabase &db, int from)
{
    const int to = currentVersion();
    // The write lock from the start: a second instance opening the same older file waits here
    // for the first one's upgrade, then finds the file up to date.
    run(db, QStringLiteral("BEGIN IMMEDIATE"));
    try {
        // A positive from is read again from the file under the write lock, since another instance
        // may have upgraded it meanwhile. A from of zero or less means a new file: its tables are
        // made from scratch.
        if (from > 0) {
            QSqlQuery q(db);
            if (q.exec(QStringLiteral("PRAGMA user_version")) && q.next())
                from = q.value(0).toInt();
            q.finish();
            // If the file is current and its catalog matches, the commit writes nothing.
            if (from >= to && catalogUpToDate(db)) {
                run(db, QStringLiteral("COMMIT"));
                return;
            }
        }
        rewriteHeader(db);
        // Migrations run one version at a time, in order: from 2 to 4 runs the blocks for 3 and
        // then 4. When from is above to, none run.
        if (from <= 0) {
            for (const QString &s : tableStatements())
                run(db, s);
        } else {
            for (int v = from + 1; v <= to; ++v)
                for (const QString &s : migrationsTo(v))
                    run(db, s);
        }
        // The query tables are made if absent. Then both are emptied and refilled from the
        // built-in catalog, parameters before queries.
        run(db, QStringLiteral("CREATE TABLE IF NOT EXISTS Consultas (Nome TEXT PRIMARY KEY, Descricao TEXT, "
                               "Instrucao TEXT NOT NULL) STRICT"));
        run(db, QStringLiteral("CREATE TABLE IF NOT EXISTS ConsultaParametros (Consulta TEXT NOT NULL, "
                               "Posicao INTEGER NOT NULL, Nome TEXT NOT NULL, Tipo TEXT NOT NULL, "
                               "PRIMARY KEY (Consulta, Posicao)) STRICT"));
        run(db, QStringLiteral("DELETE FROM ConsultaParametros"));
        run(db, QStringLiteral("DELETE FROM Consultas"));
        for (const SavedQuery &q : queries()) {
            run(db, QStringLiteral("INSERT INTO Consultas (Nome, Descricao, Instrucao) VALUES (?, ?, ?)"),
                {q.name, q.description, q.sql});
            // Posicao is the parameter's place in the "params:" list, starting at 0.
            for (int i = 0; i < q.params.size(); ++i)
                run(db, QStringLiteral("INSERT INTO ConsultaParametros (Consulta, Posicao, Nome, Tipo) VALUES (?, ?, ?, ?)"),
                    {q.name, i, q.params[i].name, q.params[i].type});
        }
        run(db, QStringLiteral("CREATE TABLE IF NOT EXISTS Catalogo (Assinatura TEXT) STRICT"));
        run(db, QStringLiteral("DELETE FROM Catalogo"));
        run(db, QStringLiteral("INSERT INTO Catalogo (Assinatura) VALUES (?)"), {catalogSignature()});
        // qMax keeps a file's higher version rather than lowering it to the program's own.
        run(db, QStringLiteral("PRAGMA user_version = %1").arg(qMax(from, to)));
        run(db, QStringLiteral("PRAGMA application_id = %1").arg(applicationId));
        run(db, QStringLiteral("COMMIT"));
    } catch (...) {
        // Any failure rolls back. The rollback's own result is ignored, and the original exception
        // is thrown again.
        QSqlQuery(db).exec(QStringLiteral("ROLLBACK"));
        throw;
    }
}
