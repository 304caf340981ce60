// The local database routines: binding, codes, snapshots, failures, upgrade, the builder.
#include "Funcoes.h"
#include "ProgramFolder.h"
#include "Schema.h"
#include "TestSupport.h"

#include <QFile>
#include <QLineEdit>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QtTest>

namespace {

// Adds a saved query to the catalog of the test's database.
void criaConsulta(const QString &nome, const QString &sql, const QList<QPair<QString, QString>> &params)
{
    Executa_SQL(QStringLiteral("INSERT INTO Consultas (Nome, Descricao, Instrucao) VALUES (?, '', ?)"), {nome, sql});
    for (int i = 0; i < params.size(); ++i)
        Executa_SQL(QStringLiteral("INSERT INTO ConsultaParametros VALUES (?, ?, ?, ?)"),
                    {nome, i, params[i].first, params[i].second});
}

int erroDe(const std::function<void()> &f)
{
    try {
        f();
    } catch (const OrvError &e) {
        return e.number();
    }
    return 0;
}

} // namespace

class TstBancoLocal : public QObject {
    Q_OBJECT
private slots:
    void binding_data();
    void binding();
    void proximoCodigo();
    void snapshotAfterRelease();
    void readsOfALoadShareOneConnection();
    void actionFailures();
    void dynasetOnOpenDatabase();
    void olderFileIsUpgraded();
    void catalogQueriesRun();
    void builderProgram();
};

void TstBancoLocal::binding_data()
{
    QTest::addColumn<QStringList>("params");
    QTest::addColumn<int>("erro");
    QTest::addColumn<QVariantList>("gravado"); // CodIg, Historico, Valor (cents)

    QTest::newRow("trailing empty elements") << QStringList{"1", "12", "DOMINGO", "5,00", "", "", "", ""} << 0
                                             << QVariantList{12, "DOMINGO", 500};
    QTest::newRow("amount 1.234,56 in cents") << QStringList{"1", "12", "X", "1.234,56"} << 0
                                              << QVariantList{12, "X", 123456};
    QTest::newRow("code 0012 is 12") << QStringList{"1", "0012", "X", "-3"} << 0 << QVariantList{12, "X", -300};
    QTest::newRow("single blank is stored") << QStringList{"1", "12", " ", "0"} << 0 << QVariantList{12, " ", 0};
    QTest::newRow("empty needed parameter") << QStringList{"1", "12", "", "5"} << 3061 << QVariantList{};
    QTest::newRow("surplus parameter") << QStringList{"1", "12", "X", "5", "a"} << 3265 << QVariantList{};
    QTest::newRow("integer that does not convert") << QStringList{"1", "abc", "X", "5"} << 3421 << QVariantList{};
    QTest::newRow("amount that does not convert") << QStringList{"1", "12", "X", "5,0,0"} << 3421 << QVariantList{};
}

void TstBancoLocal::binding()
{
    QFETCH(QStringList, params);
    QFETCH(int, erro);
    QFETCH(QVariantList, gravado);
    ProgramaTeste t;
    criaConsulta(QStringLiteral("ProcTesteIns"),
                 QStringLiteral("INSERT INTO LivroCaixa (Codigo, CodIg, Historico, Valor) VALUES (:Codigo, :CodIg, :Historico, :Valor)"),
                 {{"Codigo", "INTEGER"}, {"CodIg", "INTEGER"}, {"Historico", "TEXT"}, {"Valor", "MONEY"}});
    QCOMPARE(erroDe([&] { Executa_Proc(QStringLiteral("ProcTesteIns"), params); }), erro);
    const RecordSet rs = Abre_Consulta(QStringLiteral("SELECT CodIg, Historico, Valor FROM LivroCaixa"));
    if (erro) {
        QVERIFY(rs.isEmpty());
        return;
    }
    QCOMPARE(rs.recordCount(), 1);
    QCOMPARE(rs.value(0).toInt(), gravado[0].toInt());
    QCOMPARE(rs.value(1).toString(), gravado[1].toString());
    QCOMPARE(rs.value(2).toLongLong(), gravado[2].toLongLong());
    // the same rules for a select query; an unknown name is 3265
    QCOMPARE(erroDe([] { Abre_Proc(QStringLiteral("ProcNaoExiste"), {}); }), 3265);
}

void TstBancoLocal::proximoCodigo()
{
    ProgramaTeste t;
    criaConsulta(QStringLiteral("ProcProximoTeste"), QStringLiteral("SELECT MAX(Codigo) + 1 AS Proximo FROM Ofertas"), {});
    criaConsulta(QStringLiteral("ProcProximoVazio"), QStringLiteral("SELECT 5 AS Proximo FROM Ofertas WHERE 0"), {});
    QLineEdit box;
    box.setText(QStringLiteral("x"));
    QVERIFY(Proximo_Codigo(&box, QStringLiteral("ProcProximoTeste"))); // null on an empty table
    QCOMPARE(box.text(), QStringLiteral("1"));
    box.setText(QStringLiteral("x"));
    QVERIFY(Proximo_Codigo(&box, QStringLiteral("ProcProximoVazio"))); // no row
    QCOMPARE(box.text(), QStringLiteral("1"));
    Executa_SQL(QStringLiteral("INSERT INTO Ofertas VALUES (41, 12, 'A')"));
    QVERIFY(Proximo_Codigo(&box, QStringLiteral("ProcProximoTeste")));
    QCOMPARE(box.text(), QStringLiteral("42"));

    // a failing look-up answered No leaves the box as it was
    t.dialogos().answers = {Msg::AnsNo};
    box.setText(QStringLiteral("keep"));
    QVERIFY(!Proximo_Codigo(&box, QStringLiteral("ProcProximoNaoExiste")));
    QCOMPARE(box.text(), QStringLiteral("keep"));
    QCOMPARE(t.dialogos().asked.size(), 1);
}

void TstBancoLocal::snapshotAfterRelease()
{
    ProgramaTeste t;
    Executa_SQL(QStringLiteral("INSERT INTO Ofertas VALUES (1, 12, 'A'), (2, 12, NULL)"));
    RecordSet rs = Abre_Consulta(QStringLiteral("SELECT Codigo, Descricao FROM Ofertas WHERE CodIg = ? ORDER BY Codigo"), {12});
    QVERIFY(!DbLocal);
    QFile::remove(t.arquivo(QStringLiteral("OrvLumedra.orv"))); // the file is gone, the rows are not
    QCOMPARE(rs.recordCount(), 2);
    QCOMPARE(rs.text(QStringLiteral("descricao")), QStringLiteral("A"));
    rs.moveNext();
    QVERIFY(rs.isNull(QStringLiteral("Descricao")));
    QCOMPARE(rs.text(QStringLiteral("Descricao")), QString());
    rs.moveNext();
    QVERIFY(rs.eof());
    QCOMPARE(erroDe([&] { rs.value(QStringLiteral("Codigo")); }), 3021);
    // opening a missing file is error 53
    QCOMPARE(erroDe([] { Abre_Consulta(QStringLiteral("SELECT 1")); }), 53);
}

void TstBancoLocal::readsOfALoadShareOneConnection()
{
    ProgramaTeste t;
    criaConsulta(QStringLiteral("ProcOfertasTeste"), QStringLiteral("SELECT Descricao FROM Ofertas WHERE CodIg = :CodIg ORDER BY Codigo"),
                 {{"CodIg", "INTEGER"}});
    Executa_SQL(QStringLiteral("INSERT INTO Ofertas VALUES (1, 12, 'A')"));
    const qsizetype antes = QSqlDatabase::connectionNames().size();
    const auto descricoes = [] {
        QStringList d;
        Percorre_Proc(QStringLiteral("ProcOfertasTeste"), {QStringLiteral("12")},
                      [&](const QSqlQuery &q) { d << q.value(0).toString(); });
        return d;
    };
    {
        const LeituraUnica leitura;
        QCOMPARE(QSqlDatabase::connectionNames().size(), antes); // opened at the first read
        QCOMPARE(Abre_Consulta(QStringLiteral("SELECT COUNT(*) AS N FROM Ofertas")).integer(QStringLiteral("N")), 1);
        QCOMPARE(QSqlDatabase::connectionNames().size(), antes + 1);
        // a save in between goes through its own connection, and the next read sees it
        Executa_SQL(QStringLiteral("INSERT INTO Ofertas VALUES (2, 12, 'B')"));
        QCOMPARE(descricoes(), (QStringList{QStringLiteral("A"), QStringLiteral("B")}));
        {
            const LeituraUnica dentro;
            QCOMPARE(Abre_Proc(QStringLiteral("ProcOfertasTeste"), {QStringLiteral("12")}).recordCount(), 2);
        }
        QCOMPARE(QSqlDatabase::connectionNames().size(), antes + 1);
        // a failed read leaves the connection usable
        QCOMPARE(erroDe([] { Abre_Consulta(QStringLiteral("SELECT * FROM NaoExiste")); }), 3078);
        QCOMPARE(descricoes().size(), 2);
    }
    QCOMPARE(QSqlDatabase::connectionNames().size(), antes);
    QCOMPARE(descricoes().size(), 2);
}

void TstBancoLocal::actionFailures()
{
    ProgramaTeste t;
    Executa_SQL(QStringLiteral("DELETE FROM Ofertas WHERE Codigo = 99")); // no row: silent
    QCOMPARE(erroDe([] { Executa_SQL(QStringLiteral("DELETE FROM NaoExiste")); }), 3078);
    QCOMPARE(erroDe([] { Executa_SQL(QStringLiteral("DELET Ofertas")); }), 3075);
    // a statement that fails on one row changes nothing at all
    Executa_SQL(QStringLiteral("INSERT INTO Ofertas VALUES (2, 12, 'B')"));
    QCOMPARE(erroDe([] { Executa_SQL(QStringLiteral("INSERT INTO Ofertas VALUES (1, 12, 'A'), (2, 12, 'DUP'), (3, 12, 'C')")); }),
             3022);
    QCOMPARE(Abre_Consulta(QStringLiteral("SELECT * FROM Ofertas")).recordCount(), 1);
    QVERIFY(!DbLocal);
}

void TstBancoLocal::dynasetOnOpenDatabase()
{
    ProgramaTeste t;
    Executa_SQL(QStringLiteral("INSERT INTO Dizimos VALUES (1, 12, '00001234', 'ANA', 3)"));
    Abre_Banco(false);
    {
        Transaction tr(*DbLocal);
        Dynaset ds = DbLocal->dynaset(QStringLiteral("Dizimos"), QStringLiteral("RI = ?"), {QStringLiteral("00001234")});
        QVERIFY(!ds.eof());
        ds.edit();
        ds.setField(QStringLiteral("Nome"), QStringLiteral("ANA MARIA"));
        ds.update();
        Dynaset novo = DbLocal->dynaset(QStringLiteral("Dizimos"), QStringLiteral("RI = ?"), {QStringLiteral("00009999")});
        QVERIFY(novo.eof());
        const RecordSet prox = DbLocal->snapshot(QStringLiteral("SELECT MAX(Codigo) + 1 AS Proximo FROM Dizimos"));
        novo.addNew();
        novo.setField(QStringLiteral("Codigo"), prox.value(QStringLiteral("Proximo")));
        novo.setField(QStringLiteral("CodIg"), 12);
        novo.setField(QStringLiteral("RI"), QStringLiteral("00009999"));
        novo.setField(QStringLiteral("Nome"), QStringLiteral("JOSE"));
        novo.update();
        tr.commit();
    }
    Fecha_Banco();
    const RecordSet rs = Abre_Consulta(QStringLiteral("SELECT Codigo, Nome FROM Dizimos ORDER BY Codigo"));
    QCOMPARE(rs.recordCount(), 2);
    QCOMPARE(rs.text(QStringLiteral("Nome")), QStringLiteral("ANA MARIA"));

    // without commit the guard rolls back
    Abre_Banco(false);
    {
        Transaction tr(*DbLocal);
        DbLocal->execute(QStringLiteral("DELETE FROM Dizimos"));
    }
    Fecha_Banco();
    QCOMPARE(Abre_Consulta(QStringLiteral("SELECT * FROM Dizimos")).recordCount(), 2);
}

void TstBancoLocal::olderFileIsUpgraded()
{
    ProgramaTeste t;
    Executa_SQL(QStringLiteral("INSERT INTO Ofertas VALUES (1, 12, 'DOMINGO')"));
    {
        // an older file: an earlier version number and a catalog without the current queries
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("velho"));
        db.setDatabaseName(t.arquivo(QStringLiteral("OrvLumedra.orv")));
        QVERIFY(db.open());
        QSqlQuery q(db);
        QVERIFY(q.exec(QStringLiteral("DELETE FROM Consultas")));
        QVERIFY(q.exec(QStringLiteral("PRAGMA user_version = %1").arg(Schema::currentVersion() - 1)));
        db.close();
    }
    QSqlDatabase::removeDatabase(QStringLiteral("velho"));
    // a read-only call brings it up to date
    QVERIFY(Abre_Consulta(QStringLiteral("ProcPesqParametros")).isEmpty());
    Abre_Banco(true);
    QCOMPARE(DbLocal->schemaVersion(), Schema::currentVersion());
    Fecha_Banco();
    QCOMPARE(Abre_Consulta(QStringLiteral("SELECT Descricao FROM Ofertas")).text(QStringLiteral("Descricao")),
             QStringLiteral("DOMINGO"));

    // a file of the current version whose catalog differs receives the built-in one
    Executa_SQL(QStringLiteral("DELETE FROM Consultas WHERE Nome = 'ProcPesqParametros'"));
    Executa_SQL(QStringLiteral("UPDATE Catalogo SET Assinatura = 'old'"));
    QVERIFY(Abre_Consulta(QStringLiteral("ProcPesqParametros")).isEmpty());
}

void TstBancoLocal::catalogQueriesRun()
{
    // every saved query of the catalog runs on a blank file with values of its declared types
    ProgramaTeste t;
    Abre_Banco(false);
    Transaction tr(*DbLocal); // rolled back at the end
    const auto queries = Schema::queries();
    QVERIFY(!queries.isEmpty());
    for (const SavedQuery &q : queries) {
        QStringList params;
        for (const auto &p : q.params)
            params << (p.type == QStringLiteral("TEXT") ? QStringLiteral("X")
                       : p.type == QStringLiteral("DATE") ? QStringLiteral("01/02/2026")
                                                          : QStringLiteral("1"));
        try {
            if (q.isSelect())
                DbLocal->openSaved(q.name, params);
            else
                DbLocal->executeSaved(q.name, params);
        } catch (const OrvError &e) {
            QFAIL(qPrintable(QStringLiteral("%1: %2 %3").arg(q.name).arg(e.number()).arg(e.description())));
        }
    }
    QVERIFY(!DbLocal->tableExists(QStringLiteral("Transmissao")));
}

void TstBancoLocal::builderProgram()
{
    ProgramaTeste t(false);
    const QString path = t.arquivo(QStringLiteral("OrvLumedra.orv"));
    int code = -1;
    executa(QStringLiteral(ORV_CRIABASE), {path}, &code);
    QCOMPARE(code, 0);
    QCOMPARE(QFile::permissions(path) & (QFile::ReadGroup | QFile::ReadOther | QFile::WriteGroup | QFile::WriteOther),
             QFile::Permissions());
    Executa_SQL(QStringLiteral("INSERT INTO Ofertas VALUES (1, 12, 'A')"));
    executa(QStringLiteral(ORV_CRIABASE), {path}, &code); // a second run keeps the data
    QCOMPARE(code, 0);
    QCOMPARE(Abre_Consulta(QStringLiteral("SELECT * FROM Ofertas")).recordCount(), 1);
    // every table with its fields in order
    const RecordSet cols = Abre_Consulta(QStringLiteral("SELECT group_concat(name, ',') AS c FROM pragma_table_info('Recibos')"));
    QCOMPARE(cols.text(QStringLiteral("c")),
             QStringLiteral("Codigo,CodIg,eu,CPF,Congrega,Despesa1,Despesa2,Despesa3,Despesa4,Valor1,Valor2,Valor3,Valor4,Ano,Mes,Dia"));
}

QTEST_MAIN(TstBancoLocal)
#include "tst_bancolocal.moc"
