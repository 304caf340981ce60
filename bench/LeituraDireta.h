#pragma once

// The baseline of the benchmarks that open a window on a month of rows: one connection, one
// query, every value of every row read (numbers added up, texts measured).

#include "Medida.h"

#include <QSqlDatabase>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QString>
#include <QVariant>

// Milliseconds of the bare read; *linhas gets the rows read.
inline double Leitura_Direta(const QString &arquivo, const QString &sql, const QVariantList &binds, int *linhas)
{
    int n = 0;
    const double ms = Mede([&] {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("bench"));
        db.setDatabaseName(arquivo);
        db.setConnectOptions(QStringLiteral("QSQLITE_OPEN_READONLY"));
        if (!db.open())
            qFatal("cannot open %s", qPrintable(arquivo));
        QSqlQuery q(db);
        q.setForwardOnly(true);
        q.prepare(sql);
        for (const QVariant &v : binds)
            q.addBindValue(v);
        if (!q.exec())
            qFatal("bare query failed");
        const int colunas = q.record().count();
        qint64 soma = 0;
        while (q.next()) {
            for (int c = 0; c < colunas; ++c) {
                const QVariant v = q.value(c);
                soma += v.typeId() == QMetaType::QString ? v.toString().size() : v.toLongLong();
            }
            ++n;
        }
        if (soma == 0)
            qFatal("nothing read");
        db.close();
    });
    QSqlDatabase::removeDatabase(QStringLiteral("bench"));
    *linhas = n;
    return ms;
}
