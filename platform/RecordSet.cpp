// The static result of a read, kept in memory.
#include "RecordSet.h"

#include "OrvError.h"
#include "VbText.h"

// Linear scan with a case-insensitive compare: when two fields share a name, the first one wins,
// and an absent name gives -1.
int RecordSet::indexOf(const QString &name) const
{
    for (int i = 0; i < m_fields.size(); ++i)
        if (m_fields[i].compare(name, Qt::CaseInsensitive) == 0)
            return i;
    return -1;
}

QVariant RecordSet::value(const QString &name) const
{
    const int i = indexOf(name);
    if (i < 0)
        throw OrvError(3265, QStringLiteral("Item not found in this collection: %1").arg(name));
    return value(i);
}

// The cursor is checked before the index, so a read past the last row raises 3021 even when the
// index is also bad. A position equal to the row count is eof.
QVariant RecordSet::value(int index) const
{
    if (m_pos < 0 || m_pos >= m_rows.size())
        throw OrvError(3021, QStringLiteral("No current record."));
    if (index < 0 || index >= m_fields.size())
        throw OrvError(3265, QStringLiteral("Item not found in this collection."));
    return m_rows[m_pos][index];
}

QString RecordSet::text(const QString &name) const
{
    const QVariant v = value(name);
    if (v.isNull())
        return QString();
    // A double goes through Vb::numberText, not through QVariant's own conversion. Every other
    // type uses toString.
    if (v.typeId() == QMetaType::Double)
        return Vb::numberText(v.toDouble());
    return v.toString();
}
