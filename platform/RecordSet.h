#pragma once

// The static result of a read, kept in memory.

#include "Money.h"

#include <QString>
#include <QStringList>
#include <QVariant>
#include <QVector>

// A static, read-only result: every row is read into memory when it is opened, so it stays
// readable after the database file has been released.
class RecordSet {
public:
    RecordSet() = default;
    RecordSet(QStringList fields, QVector<QVector<QVariant>> rows)
        : m_fields(std::move(fields)), m_rows(std::move(rows)) {}

    bool eof() const { return m_pos >= m_rows.size(); }
    bool bof() const { return m_pos < 0 || m_rows.isEmpty(); }
    bool isEmpty() const { return m_rows.isEmpty(); }
    int recordCount() const { return int(m_rows.size()); }
    int position() const { return m_pos; }
    void moveNext() { if (m_pos < m_rows.size()) ++m_pos; }
    void moveFirst() { m_pos = 0; }
    void moveLast() { m_pos = m_rows.isEmpty() ? 0 : int(m_rows.size()) - 1; }

    const QStringList &fields() const { return m_fields; }
    bool hasField(const QString &name) const { return indexOf(name) >= 0; }

    // The field of the current row; a null field gives a null QVariant. A name the result
    // does not carry, or a read past the last row, raises the old errors (3265, 3021).
    QVariant value(const QString &name) const;
    QVariant value(int index) const;
    bool isNull(const QString &name) const { return value(name).isNull(); }
    // The field as text: the empty text followed by its value (a null gives "").
    QString text(const QString &name) const;
    // A field that holds whole cents.
    Money money(const QString &name) const { return Money::fromCents(value(name).toLongLong()); }
    qint64 integer(const QString &name) const { return value(name).toLongLong(); }

    const QVector<QVector<QVariant>> &rows() const { return m_rows; }

private:
    int indexOf(const QString &name) const;

    QStringList m_fields;
    QVector<QVector<QVariant>> m_rows;
    int m_pos = 0;
};
