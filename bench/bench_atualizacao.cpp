// The refresh of the tithers (item 7 of the support-table refresh) of 10,000 central members
// into a local database that already holds 5,000 of them, pauses set to zero, against one
// bare SQLite transaction inserting 10,000 rows of the same shape into the same file. Prints
// the ratio of the two times, each the best of several runs made alternately in this one run.
// Needs mariadb-install-db and mariadbd (a server of its own on 127.0.0.1).

#include "Central.h"
#include "DialogService.h"
#include "Funcoes.h"
#include "LocalDatabase.h"
#include "MariaDbServer.h"
#include "Medida.h"
#include "ProgramFolder.h"
#include "Refresh.h"

#include <QCoreApplication>
#include <QFile>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <cstdio>

namespace {

constexpr int kMembros = 10000;
constexpr int kPresentes = 5000;
constexpr int kRodadas = 5;

QString ri(int i)
{
    return QStringLiteral("%1").arg(i + 1, 8, 10, QLatin1Char('0'));
}

// Members 1 to 10,000 of congregation 12 in the central system.
QString membrosCentrais()
{
    QString sql = QStringLiteral("DELETE FROM tblmembros;\n");
    for (int i = 0; i < kMembros; i += 1000) {
        QStringList valores;
        for (int j = i; j < i + 1000; ++j)
            valores << QStringLiteral("('%1', 'Membro Número %2 da Congregação', %3, 12)").arg(ri(j)).arg(j + 1).arg(j % 8 + 1);
        sql += QStringLiteral("INSERT INTO tblmembros (matricula, nome, cargo, congregacao) VALUES ") + valores.join(QLatin1Char(','))
            + QStringLiteral(";\n");
    }
    return sql;
}

// The first 5,000 members, already known locally under another congregation and old names.
void presentesLocais(const QString &arquivo)
{
    auto db = LocalDatabase::open(arquivo, false);
    Transaction t(*db);
    for (int i = 0; i < kPresentes; ++i)
        db->execute(QStringLiteral("INSERT INTO Dizimos (Codigo, CodIg, RI, Nome, Cargo) VALUES (?, 99, ?, ?, 1)"),
                    {i + 1, ri(i), QStringLiteral("NOME ANTIGO %1").arg(i + 1)});
    t.commit();
}

void copia(const QString &de, const QString &para)
{
    QFile::remove(para);
    if (!QFile::copy(de, para))
        qFatal("cannot copy the database");
}

// Item 7 through the refresh, as the window runs it.
double refresh(const QString &modelo, const QString &arquivo)
{
    copia(modelo, arquivo);
    PainelAtualizacao painel;
    Atualizador a(painel);
    const double ms = Mede([&] { a.Atualiza_Dados(7); });
    const RecordSet rs = Abre_Consulta(QStringLiteral("SELECT COUNT(*) AS n, SUM(CodIg = 12) AS aqui FROM Dizimos"));
    if (rs.integer(QStringLiteral("n")) != kMembros || rs.integer(QStringLiteral("aqui")) != kMembros)
        qFatal("the refresh did not leave 10,000 tithers of congregation 12");
    return ms;
}

// One bare SQLite transaction inserting 10,000 rows of the same shape.
double nua(const QString &modelo, const QString &arquivo)
{
    copia(modelo, arquivo);
    double ms = 0;
    {
        QSqlDatabase h = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("nua"));
        h.setDatabaseName(arquivo);
        if (!h.open())
            qFatal("cannot open the database");
        ms = Mede([&] {
            h.transaction();
            QSqlQuery q(h);
            q.prepare(QStringLiteral("INSERT INTO Dizimos (Codigo, CodIg, RI, Nome, Cargo) VALUES (?, ?, ?, ?, ?)"));
            for (int i = 0; i < kMembros; ++i) {
                q.bindValue(0, kPresentes + 1 + i);
                q.bindValue(1, 12);
                q.bindValue(2, QStringLiteral("9%1").arg(i, 7, 10, QLatin1Char('0')));
                q.bindValue(3, QStringLiteral("MEMBRO NÚMERO %1 DA CONGREGAÇÃO").arg(i + 1));
                q.bindValue(4, i % 8 + 1);
                if (!q.exec())
                    qFatal("%s", qPrintable(q.lastError().text()));
            }
            h.commit();
        });
        h.close();
    }
    QSqlDatabase::removeDatabase(QStringLiteral("nua"));
    return ms;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    QTemporaryDir pasta;
    ProgramFolder::setPath(pasta.path());
    Msg::setService(std::make_shared<Msg::ScriptedService>());

    MariaDbServer servidor;
    QString erro;
    if (!servidor.start(&erro))
        qFatal("MariaDB: %s", qPrintable(erro));
    if (!servidor.root(membrosCentrais(), nullptr, &erro))
        qFatal("MariaDB: %s", qPrintable(erro));
    servidor.useAsHostA();
    Define_Tem_Internet([] { return true; });
    Param(1) = QStringLiteral("0012");
    Param(11) = QStringLiteral("127.0.0.1");
    Atualizador::pausaInicio = 0;
    Atualizador::pausaPasso = 0;

    const QString modelo = pasta.filePath(QStringLiteral("modelo.orv"));
    LocalDatabase::createBlank(modelo);
    presentesLocais(modelo);
    const QString arquivo = Caminho_Banco();

    const Melhores m = Alterna(kRodadas, [&] { return refresh(modelo, arquivo); }, [&] { return nua(modelo, arquivo); });
    std::printf("refresh of %d members (%d present): %.1f ms\n", kMembros, kPresentes, m.nosso);
    std::printf("bare SQLite transaction of %d rows: %.1f ms\n", kMembros, m.base);
    Imprime_Razao("", m.razao(), 5);
    return 0;
}
