// The dynaset: the rows of one table, for editing the current row or adding one.
#include "LocalDatabaseInternal.h"

using namespace LocalDb;

// Each row carries its rowid as orv_rowid, so update() can name the row it edits; the where text
// is appended as given, and only its values travel as binds.
Dynaset LocalDatabase::dynaset(const QString &table, const QString &where, const QVariantList &binds)
{
    // The table name goes between double quotes unescaped, so any name isBareName refuses is
    // rejected first.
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
    // Names match without regard to case, so setting a field twice keeps one entry with the last
    // value, and no column is named twice in the statement.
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
        // With no field set, an added row takes every column's default.
        const QString sql = cols.isEmpty()
            ? QStringLiteral("INSERT INTO \"%1\" DEFAULT VALUES").arg(m_table)
            : QStringLiteral("INSERT INTO \"%1\" (%2) VALUES (%3)").arg(m_table, cols.join(QLatin1Char(',')), marks.join(QLatin1Char(',')));
        m_db->execute(sql, values);
    } else if (!cols.isEmpty()) {
        QStringList sets;
        for (const QString &c : cols)
            sets << c + QStringLiteral(" = ?");
        // The rowid is bound last, matching the final placeholder after the SET list.
        values << m_rows.value(QStringLiteral("orv_rowid"));
        const int n = m_db->execute(QStringLiteral("UPDATE \"%1\" SET %2 WHERE rowid = ?").arg(m_table, sets.join(QLatin1Char(','))), values);
        // Exactly one row must change; on a throw here the mode and pending fields stay, so
        // cancelUpdate() or another update() can follow.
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
