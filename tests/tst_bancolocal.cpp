// The local database routines: binding, codes, snapshots, failures, upgrade, the builder.
#include "Funcoes.h"
#include "Principal.h"
#include "ProgramFolder.h"
#include "Schema.h"
#include "TestSupport.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLineEdit>
#include <QProcess>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QtTest>

#include <optional>
#include <sqlite3.h>

namespace {

// The database at banco is refused, read-only or not, with that error and that line; the
// start-up names the cause in its error dialog and, given up, says it ends.
void recusadaNaAbertura(ProgramaTeste &t, const QString &banco, int numero, const QString &linha)
{
    for (const bool readOnly : {true, false}) {
        try {
            LocalDatabase::open(banco, readOnly);
            QFAIL("opened");
        } catch (const OrvError &e) {
            QCOMPARE(e.number(), numero);
            QCOMPARE(e.detail(), linha);
        }
    }
    t.dialogos().answers = {Msg::AnsNo};
    QVERIFY(!Passos_Iniciais());
    QCOMPARE(t.dialogos().asked.size(), 2);
    QVERIFY2(t.dialogos().asked.first().prompt.split(QLatin1Char('\r')).contains(linha),
             qPrintable(t.dialogos().asked.first().prompt));
    QVERIFY(t.dialogos().last().prompt.contains(QStringLiteral("o sistema será encerrado")));
}

// Adds a saved query to the catalog of the test's database.
void criaConsulta(const QString &nome, const QString &sql, const QList<QPair<QString, QString>> &params)
{
    Executa_SQL(QStringLiteral("INSERT INTO Consultas (Nome, Descricao, Instrucao) VALUES (?, '', ?)"), {nome, sql});
    for (int i = 0; i < params.size(); ++i)
        Executa_SQL(QStringLiteral("INSERT INTO ConsultaParametros VALUES (?, ?, ?, ?)"),
                    {nome, i, params[i].first, params[i].second});
}

// Runs statements on the file through a connection of the test's own; the rows of a SELECT
// come back as "a|b|c" lines.
QStringList direto(const QString &banco, const QStringList &instrucoes)
{
    QStringList linhas;
    {
        QSqlDatabase h = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("direto"));
        h.setDatabaseName(banco);
        if (!h.open())
            qFatal("cannot open %s", qPrintable(banco));
        for (const QString &s : instrucoes) {
            QSqlQuery q(h);
            if (!q.exec(s))
                qFatal("%s: %s", qPrintable(s), qPrintable(q.lastError().text()));
            while (q.next()) {
                QStringList campos;
                for (int c = 0; c < q.record().count(); ++c)
                    campos << q.value(c).toString();
                linhas << campos.join(QLatin1Char('|'));
            }
        }
    }
    QSqlDatabase::removeDatabase(QStringLiteral("direto"));
    return linhas;
}

// Every row of every table of the file but the saved-query catalog's, by table: a fingerprint
// of each table's rows in order.
QMap<QString, QByteArray> conteudo(const QString &banco)
{
    QMap<QString, QByteArray> out;
    for (const QString &tabela : direto(banco, {QStringLiteral("SELECT name FROM sqlite_master WHERE type = 'table' AND name NOT IN "
                                                               "('Consultas', 'ConsultaParametros', 'Catalogo')")}))
        out.insert(tabela, QCryptographicHash::hash(direto(banco, {QStringLiteral("SELECT * FROM %1 ORDER BY rowid").arg(tabela)})
                                                        .join(QLatin1Char('\n')).toUtf8(),
                                                    QCryptographicHash::Sha256).toHex());
    return out;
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

// Another process holds the file for its own save (the sqlite3 shell inside BEGIN EXCLUSIVE)
// while this lives.
class Preso {
public:
    explicit Preso(const QString &banco)
    {
        m_outro.start(QStringLiteral("/usr/bin/sqlite3"), {banco});
        if (!m_outro.waitForStarted())
            return;
        m_outro.write("BEGIN EXCLUSIVE;\nSELECT 'preso';\n");
        QByteArray lido;
        while (!lido.contains("preso") && m_outro.waitForReadyRead(60000))
            lido += m_outro.readAllStandardOutput();
        m_ok = lido.contains("preso");
    }
    ~Preso()
    {
        m_outro.write("COMMIT;\n");
        m_outro.closeWriteChannel();
        m_outro.waitForFinished(60000);
    }
    bool ok() const { return m_ok; }

private:
    QProcess m_outro;
    bool m_ok = false;
};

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
    void olderVersionGainsItsIndexes();
    void olderFileOpenedByTwoAtOnce();
    void monthQueriesReadTheMonth();
    void locksOutliveOtherConnections();
    void heldFileIsWaitedForOnce();
    void busyReadAskedOncePerStep();
    void pipesAreNeverOpened();
    void companionNamesAreNamed_data();
    void companionNamesAreNamed();
    void databaseUnderALink();
    void linkThatLeadsToNoFile_data();
    void linkThatLeadsToNoFile();
    void emptyWalIsNone();
    void fileInWalModeKeepsItsLog();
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

// A file of schema version 1, built as that version built it and filled with years of rows,
// gains the month indexes at its first opening (a read-only one, as the start-up's) and keeps
// every row; the checks that tell a file of ours from another, the earlier version's among
// them (the application id, a schema version of 1 or more), still take it as ours.
void TstBancoLocal::olderVersionGainsItsIndexes()
{
    ProgramaTeste t(false);
    const QString banco = t.arquivo(QStringLiteral("OrvLumedra.orv"));
    {
        QFile f(QStringLiteral(ORV_SOURCE_DIR "/tests/fixtures/orvlumedra-v1.sql"));
        QVERIFY(f.open(QIODevice::ReadOnly));
        sqlite3 *db = nullptr;
        QCOMPARE(sqlite3_open(QFile::encodeName(banco).constData(), &db), SQLITE_OK);
        const int rc = sqlite3_exec(db, f.readAll().constData(), nullptr, nullptr, nullptr);
        sqlite3_close(db);
        QCOMPARE(rc, SQLITE_OK);
    }
    QStringList linhas{QStringLiteral("BEGIN")};
    for (int ano = 2023; ano <= 2026; ++ano)
        for (int mes = 1; mes <= 12; ++mes) {
            const QString m = QStringLiteral("%1, %2").arg(ano).arg(mes);
            linhas << QStringLiteral("INSERT INTO LivroCaixa (CodIg, Ano, Mes, Dia, Tipo, Historico, Valor) VALUES "
                                     "(12, %1, 5, 'D', 'ANA RI:00001234 MB', 1000), (12, %1, 5, 'O', 'CULTO', 2500), "
                                     "(12, %1, 9, 'S', 'LUZ CT:101', 700), (7, %1, 9, 'O', 'OUTRA', 1)").arg(m)
                   << QStringLiteral("INSERT INTO LancDeptos (CodIg, Ano, Mes, CodDepto, Dia, Tipo, Historico, Valor) VALUES "
                                     "(12, %1, 4, 3, 'E', 'OFERTA', 300), (12, %1, 5, 3, 'S', 'LANCHE', 100)").arg(m)
                   << QStringLiteral("INSERT INTO TotIgrejas (CodIg, CodCongrega, Ano, Mes, Entradas, Saidas, Aluguel, Agua, Luz, "
                                     "Prebenda) VALUES (12, 30, %1, 10, 20, 0, 0, 0, 0)").arg(m)
                   << QStringLiteral("INSERT INTO Remessas (CodIg, Ano, Mes, Dia, Valor) VALUES (12, %1, 10, 900)").arg(m)
                   << QStringLiteral("INSERT INTO Agenda VALUES (12, %1, 15, 'CULTO DE ENSINO')").arg(m);
        }
    linhas << QStringLiteral("INSERT INTO Dizimos VALUES (1, 12, '00001234', 'ANA', 1)")
           << QStringLiteral("INSERT INTO Parametros (Codigo, Mes, Ano, Tipo, Situacao) VALUES (12, 3, 2026, 'C', 'A')")
           << QStringLiteral("COMMIT");
    direto(banco, linhas);
    QCOMPARE(direto(banco, {QStringLiteral("SELECT name FROM sqlite_master WHERE type = 'index' AND sql IS NOT NULL")}),
             QStringList());
    const QMap<QString, QByteArray> antes = conteudo(banco);

    LocalDatabase::open(banco, true);

    QCOMPARE(conteudo(banco), antes);
    const QString indices = QStringLiteral("SELECT name || ':' || (SELECT group_concat(name, ',') FROM pragma_index_info(m.name)) "
                                           "FROM sqlite_master m WHERE type = 'index' AND sql IS NOT NULL ORDER BY name");
    QCOMPARE(direto(banco, {indices}),
             (QStringList{QStringLiteral("Agenda_Mes:CodIg,Ano,Mes,Dia"), QStringLiteral("LancDeptos_Mes:CodIg,CodDepto,Ano,Mes"),
                          QStringLiteral("LivroCaixa_Mes:CodIg,Ano,Mes,Tipo"), QStringLiteral("Remessas_Mes:CodIg,Ano,Mes"),
                          QStringLiteral("TotIgrejas_Mes:CodIg,Ano,Mes,CodCongrega")}));
    // the indexes of a new file, no more, no less
    const QString nova = t.arquivo(QStringLiteral("nova.orv"));
    LocalDatabase::createBlank(nova);
    QCOMPARE(direto(nova, {indices}), direto(banco, {indices}));
    QCOMPARE(direto(banco, {QStringLiteral("PRAGMA integrity_check"), QStringLiteral("PRAGMA user_version"),
                            QStringLiteral("PRAGMA application_id"), QStringLiteral("SELECT count(*) FROM Consultas")}),
             (QStringList{QStringLiteral("ok"), QString::number(Schema::currentVersion()),
                          QString::number(Schema::applicationId), QString::number(Schema::queries().size())}));
    QCOMPARE(Schema::currentVersion(), 2);
    // the header as any version reads it before opening the file: "ORVL" at 68, the version at 60
    QFile f(banco);
    QVERIFY(f.open(QIODevice::ReadOnly));
    const QByteArray cabecalho = f.read(100);
    QCOMPARE(cabecalho.mid(68, 4), QByteArray("ORVL"));
    QCOMPARE(cabecalho.mid(60, 4), QByteArray("\0\0\0\2", 4));
    f.close();

    // the month's rows through the saved queries
    QCOMPARE(Abre_Proc(QStringLiteral("ProcPesqLivroCaixa"), {QStringLiteral("12"), QStringLiteral("2025"), QStringLiteral("7")})
                 .recordCount(),
             3);
    QCOMPARE(Abre_Proc(QStringLiteral("ProcPesqUltMesDepto"), {QStringLiteral("12"), QStringLiteral("2026"),
                                                               QStringLiteral("1"), QStringLiteral("4")})
                 .text(QStringLiteral("Mes")),
             QStringLiteral("12"));

    // A later version's file (a later release's numbers and catalog, an index of its own) opens
    // here as this file opens in the earlier version: its number and its indexes stay, and it
    // gets this catalog.
    direto(banco, {QStringLiteral("PRAGMA user_version = 3"), QStringLiteral("UPDATE Catalogo SET Assinatura = 'posterior'"),
                   QStringLiteral("CREATE INDEX Dizimos_Nome ON Dizimos (Nome)")});
    LocalDatabase::open(banco, true);
    QCOMPARE(direto(banco, {QStringLiteral("PRAGMA user_version"), QStringLiteral("SELECT count(*) FROM sqlite_master WHERE type = 'index' AND sql IS NOT NULL"),
                            QStringLiteral("SELECT Assinatura = '%1' FROM Catalogo").arg(Schema::catalogSignature())}),
             (QStringList{QStringLiteral("3"), QStringLiteral("6"), QStringLiteral("1")}));
    QCOMPARE(conteudo(banco).value(QStringLiteral("LivroCaixa")), antes.value(QStringLiteral("LivroCaixa")));
}

// Two instances opening an older file at the same moment: one upgrades it, the other waits for
// that and finds it up to date; neither fails, and the file is whole.
void TstBancoLocal::olderFileOpenedByTwoAtOnce()
{
    ProgramaTeste t(false);
    QFile f(QStringLiteral(ORV_SOURCE_DIR "/tests/fixtures/orvlumedra-v1.sql"));
    QVERIFY(f.open(QIODevice::ReadOnly));
    const QByteArray v1 = f.readAll();
    for (int rodada = 0; rodada < 16; ++rodada) {
        // a file of version 1, or one of this version whose catalog is older
        const QString banco = t.arquivo(QStringLiteral("velha-%1.orv").arg(rodada));
        if (rodada % 2 == 0) {
            sqlite3 *db = nullptr;
            QCOMPARE(sqlite3_open(QFile::encodeName(banco).constData(), &db), SQLITE_OK);
            const int rc = sqlite3_exec(db, v1.constData(), nullptr, nullptr, nullptr);
            sqlite3_close(db);
            QCOMPARE(rc, SQLITE_OK);
        } else {
            LocalDatabase::createBlank(banco);
            direto(banco, {QStringLiteral("UPDATE Catalogo SET Assinatura = 'anterior'")});
        }
        QList<QProcess *> abrindo;
        for (int i = 0; i < 4; ++i) {
            auto *p = new QProcess(this);
            p->start(QStringLiteral(ORV_CRIABASE), {banco});
            abrindo << p;
        }
        QStringList falhas;
        for (QProcess *p : abrindo) {
            if (!p->waitForFinished(120000) || p->exitCode() != 0)
                falhas << QString::fromUtf8(p->readAllStandardError());
            delete p;
        }
        QVERIFY2(falhas.isEmpty(), qPrintable(falhas.join(QLatin1Char('\n'))));
        QCOMPARE(direto(banco, {QStringLiteral("PRAGMA integrity_check"), QStringLiteral("PRAGMA user_version"),
                                QStringLiteral("SELECT Assinatura = '%1' FROM Catalogo").arg(Schema::catalogSignature())}),
                 (QStringList{QStringLiteral("ok"), QString::number(Schema::currentVersion()), QStringLiteral("1")}));
    }
}

// Every saved query of a month (or of a year) reads its rows through an index: the registers
// grow with the years, and none is scanned whole (Parametros holds one row). A department's
// latest month before the working one is found walking its months down from the latest, in the
// index's order, never sorting them all.
void TstBancoLocal::monthQueriesReadTheMonth()
{
    ProgramaTeste t;
    int vistas = 0;
    {
        QSqlDatabase h = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("plano"));
        h.setDatabaseName(t.arquivo(QStringLiteral("OrvLumedra.orv")));
        QVERIFY(h.open());
        static const QRegularExpression leitura(QStringLiteral("^(SCAN|SEARCH) (\\w+)"));
        for (const SavedQuery &c : Schema::queries()) {
            if (std::none_of(c.params.cbegin(), c.params.cend(), [](const auto &p) { return p.name == QLatin1String("Ano"); }))
                continue;
            QSqlQuery q(h);
            QVERIFY2(q.prepare(QStringLiteral("EXPLAIN QUERY PLAN ") + c.sql), qPrintable(c.name));
            for (const auto &p : c.params)
                q.bindValue(QLatin1Char(':') + p.name, 1);
            QVERIFY2(q.exec(), qPrintable(c.name));
            QStringList plano;
            while (q.next())
                plano << q.value(3).toString();
            for (const QString &passo : plano) {
                const auto m = leitura.match(passo);
                // a search of an index, never a scan (of the table, or of a whole index)
                if (m.hasMatch() && m.captured(2) != QLatin1String("Parametros"))
                    QVERIFY2(m.captured(1) == QLatin1String("SEARCH") && passo.contains(QLatin1String(" USING ")),
                             qPrintable(c.name + QStringLiteral(": ") + plano.join(QStringLiteral("; "))));
            }
            if (c.name == QLatin1String("ProcPesqUltMesDepto"))
                QVERIFY2(!plano.join(QLatin1Char(' ')).contains(QLatin1String("TEMP B-TREE")), qPrintable(plano.join(QStringLiteral("; "))));
            ++vistas;
        }
    }
    QSqlDatabase::removeDatabase(QStringLiteral("plano"));
    QVERIFY(vistas >= 20);
}

// Closing any descriptor of a file drops every lock that the process holds on it: a connection
// opened and released while another holds a write transaction must not let another process in.
void TstBancoLocal::locksOutliveOtherConnections()
{
    ProgramaTeste t;
    const QString banco = t.arquivo(QStringLiteral("OrvLumedra.orv"));
    {
        const BancoLocal escrita = Abre_Conexao(false);
        Transaction tr(*escrita, Transaction::Write);
        escrita->execute(QStringLiteral("INSERT INTO Ofertas VALUES (1, 12, 'DESTE PROGRAMA')"));
        // what any other window does meanwhile: a read, and a connection for writing given up
        QCOMPARE(Abre_Consulta(QStringLiteral("SELECT count(*) AS n FROM Ofertas")).integer(QStringLiteral("n")), 0);
        Abre_Conexao(false).reset();
        Abre_Conexao(true).reset();
        // another process's write is refused while the transaction is open
        QProcess outro;
        outro.start(QStringLiteral("/usr/bin/sqlite3"), {banco, QStringLiteral("INSERT INTO Ofertas VALUES (2, 12, 'DO OUTRO');")});
        QVERIFY(outro.waitForFinished(60000));
        QVERIFY2(outro.exitCode() != 0, "the other process wrote into a file held for writing");
        QVERIFY2(outro.readAllStandardError().contains("locked"), "the other process was not told that the file is locked");
        tr.commit();
    }
    QCOMPARE(direto(banco, {QStringLiteral("PRAGMA integrity_check")}), QStringList{QStringLiteral("ok")});
    QCOMPARE(direto(banco, {QStringLiteral("SELECT Codigo, Descricao FROM Ofertas ORDER BY Codigo")}),
             QStringList{QStringLiteral("1|DESTE PROGRAMA")});
    // once the transaction ended, the other process writes
    QProcess outro;
    outro.start(QStringLiteral("/usr/bin/sqlite3"), {banco, QStringLiteral("INSERT INTO Ofertas VALUES (2, 12, 'DO OUTRO');")});
    QVERIFY(outro.waitForFinished(60000));
    QCOMPARE(outro.exitCode(), 0);
    QCOMPARE(direto(banco, {QStringLiteral("SELECT Codigo, Descricao FROM Ofertas ORDER BY Codigo")}),
             (QStringList{QStringLiteral("1|DESTE PROGRAMA"), QStringLiteral("2|DO OUTRO")}));
}

// A file that another process holds is waited for once (SQLite's busy wait), then the save is
// told that the database is busy; the opening does not wait a second time before that.
void TstBancoLocal::heldFileIsWaitedForOnce()
{
    ProgramaTeste t;
    const QString banco = t.arquivo(QStringLiteral("OrvLumedra.orv"));
    QProcess outro;
    outro.start(QStringLiteral("/usr/bin/sqlite3"), {banco});
    QVERIFY(outro.waitForStarted());
    outro.write("BEGIN EXCLUSIVE;\nSELECT 'preso';\n");
    while (!outro.readAllStandardOutput().contains("preso"))
        QVERIFY(outro.waitForReadyRead(60000));
    // one busy wait, as every connection of the program waits
    QElapsedTimer relogio;
    relogio.start();
    {
        QSqlDatabase h = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("espera"));
        h.setDatabaseName(banco);
        h.setConnectOptions(QStringLiteral("QSQLITE_BUSY_TIMEOUT=3000"));
        QVERIFY(h.open());
        QVERIFY(!QSqlQuery(h).exec(QStringLiteral("SELECT count(*) FROM sqlite_master")));
    }
    QSqlDatabase::removeDatabase(QStringLiteral("espera"));
    const qint64 umaEspera = relogio.restart();
    QCOMPARE(erroDe([] { Executa_SQL(QStringLiteral("INSERT INTO Ofertas VALUES (1, 12, 'A')")); }), 3260);
    const qint64 gravacao = relogio.elapsed();
    QVERIFY2(gravacao < umaEspera * 3 / 2, qPrintable(QStringLiteral("%1 ms against %2 ms").arg(gravacao).arg(umaEspera)));
    outro.write("COMMIT;\n");
    outro.closeWriteChannel();
    QVERIFY(outro.waitForFinished(60000));
    Executa_SQL(QStringLiteral("INSERT INTO Ofertas VALUES (1, 12, 'A')"));
    QCOMPARE(Abre_Consulta(QStringLiteral("SELECT count(*) AS n FROM Ofertas")).integer(QStringLiteral("n")), 1);
}

// A read of a file that another process holds says so in words of a read, after one wait. The
// reads of one load step are one step for the treasurer: after a No to the first, the others give
// up at once, without waiting and without asking; the next step asks again.
void TstBancoLocal::busyReadAskedOncePerStep()
{
    ProgramaTeste t;
    const QString banco = t.arquivo(QStringLiteral("OrvLumedra.orv"));
    {
        const Preso preso(banco);
        QVERIFY(preso.ok());
        t.dialogos().answers = {Msg::AnsNo, Msg::AnsNo, Msg::AnsNo};
        QElapsedTimer relogio;
        relogio.start();
        {
            const LeituraUnica leitura;
            QVERIFY(!Tenta([] { Abre_Consulta(QStringLiteral("SELECT count(*) AS n FROM Ofertas")); }));
            QVERIFY(!Tenta([] { Abre_Proc(QStringLiteral("ProcPesqParametros"), {}); }));
            QVERIFY(!Tenta([] { Percorre_Proc(QStringLiteral("ProcPesqParametros"), {}, [](const QSqlQuery &) {}); }));
        }
        // one wait of 3 s, not three
        QVERIFY2(relogio.elapsed() < 6000, qPrintable(QString::number(relogio.elapsed())));
        QCOMPARE(t.dialogos().asked.size(), 1);
        QCOMPARE(t.dialogos().last().title, QStringLiteral("<<< Ocorrência de Erro 3187 >>>"));
        QCOMPARE(t.dialogos().last().prompt,
                 QStringLiteral("Não é possível ler; atualmente bloqueado por um outro usuário.\r"
                                "A base de dados %1 está ocupada com outra gravação, e os dados não puderam ser lidos. "
                                "Tente de novo em instantes.\rContacte área de Zuvururu.\rContinua Tentando ?")
                     .arg(banco));
        QCOMPARE(Num_Erro, 3187.0);
        // the next step is asked on its own
        t.dialogos().answers = {Msg::AnsNo};
        QVERIFY(!Tenta([] { Abre_Consulta(QStringLiteral("SELECT count(*) AS n FROM Ofertas")); }));
        QCOMPARE(t.dialogos().asked.size(), 2);
    }
    // once the other process let the file go, the reads of a step read
    const LeituraUnica leitura;
    QCOMPARE(Abre_Consulta(QStringLiteral("SELECT count(*) AS n FROM Ofertas")).integer(QStringLiteral("n")), 0);
    QVERIFY(Abre_Proc(QStringLiteral("ProcPesqParametros"), {}).isEmpty());
}

// A named pipe under the database's name, or under its journal's, is refused naming it, and
// never opened: opening one waits for a writer for ever.
void TstBancoLocal::pipesAreNeverOpened()
{
    ProgramaTeste t;
    const QString banco = t.arquivo(QStringLiteral("OrvLumedra.orv"));
    for (const QString &nome : {banco + QStringLiteral("-journal"), banco}) {
        if (nome == banco)
            QVERIFY(QFile::remove(banco));
        const PipeNomeado pipe(nome);
        QVERIFY(pipe.ok());
        try {
            LocalDatabase::open(banco, true);
            QFAIL("opened");
        } catch (const OrvError &e) {
            QCOMPARE(e.number(), 75);
            QVERIFY2(e.detail().contains(nome + QStringLiteral(": não é um arquivo comum")), qPrintable(e.detail()));
        }
        QCOMPARE(pipe.aberturas(), 0);
    }
}

// What stands under the names of the journal and the write-ahead log beside the database, and of
// the shared memory beside a file that another program put in write-ahead-log mode, when it is no
// regular file, is named with the database and its cause, by every opening and by the start-up;
// it stays as it is, and a pipe is never opened.
void TstBancoLocal::companionNamesAreNamed_data()
{
    QTest::addColumn<QString>("lado");
    QTest::addColumn<QString>("tipo");
    QTest::addColumn<QString>("causa");
    QTest::newRow("pasta no diário") << "-journal" << "pasta" << "é uma pasta";
    QTest::newRow("pasta no wal") << "-wal" << "pasta" << "é uma pasta";
    QTest::newRow("link no diário") << "-journal" << "link" << "é um link simbólico";
    QTest::newRow("link quebrado no wal") << "-wal" << "quebrado" << "é um link simbólico";
    QTest::newRow("link no shm") << "-shm" << "link" << "é um link simbólico";
    QTest::newRow("pipe no shm") << "-shm" << "pipe" << "não é um arquivo comum";
}

void TstBancoLocal::companionNamesAreNamed()
{
    QFETCH(QString, lado);
    QFETCH(QString, tipo);
    QFETCH(QString, causa);
    ProgramaTeste t;
    const QString banco = t.arquivo(QStringLiteral("OrvLumedra.orv"));
    if (lado == QLatin1String("-shm"))
        QCOMPARE(direto(banco, {QStringLiteral("PRAGMA journal_mode = WAL")}), QStringList{QStringLiteral("wal")});
    const QString nome = banco + lado;
    std::optional<PipeNomeado> pipe;
    if (tipo == QLatin1String("pasta")) {
        QVERIFY(QDir().mkdir(nome));
    } else if (tipo == QLatin1String("pipe")) {
        pipe.emplace(nome);
        QVERIFY(pipe->ok());
    } else {
        const QString alvo = t.arquivo(QStringLiteral("alvo"));
        if (tipo == QLatin1String("link")) {
            QFile f(alvo);
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write(QByteArray(4096, '\0'));
        }
        QVERIFY(QFile::link(alvo, nome));
    }
    const QString linha = QStringLiteral("Não foi possível abrir a base de dados %1 por causa de %2: %3.").arg(banco, nome, causa);
    recusadaNaAbertura(t, banco, 75, linha);
    if (QTest::currentTestFailed())
        return;
    QCOMPARE(QFileInfo(nome).isSymLink(), tipo == QLatin1String("link") || tipo == QLatin1String("quebrado"));
    QVERIFY(tipo != QLatin1String("pasta") || QFileInfo(nome).isDir());
    QVERIFY(!pipe || pipe->aberturas() == 0);
}

// The database under a link (OrvLumedra.orv -> copia.orv, in the same folder) is the file the link
// points to, as SQLite takes it: it opens, reads and saves through the link, and a save cut short
// in it (its journal beside that file, under its name) is rolled back.
void TstBancoLocal::databaseUnderALink()
{
    ProgramaTeste t;
    const QString banco = t.arquivo(QStringLiteral("OrvLumedra.orv"));
    const QString copia = t.arquivo(QStringLiteral("copia.orv"));
    Executa_SQL(QStringLiteral("INSERT INTO Ofertas VALUES (1, 12, 'A')"));
    QVERIFY(QFile::rename(banco, copia));
    QVERIFY(QFile::link(QStringLiteral("copia.orv"), banco));
    const auto conta = [] { return Abre_Consulta(QStringLiteral("SELECT count(*) AS n FROM Ofertas")).integer(QStringLiteral("n")); };
    QCOMPARE(conta(), 1);
    Executa_SQL(QStringLiteral("INSERT INTO Ofertas VALUES (2, 12, 'B')"));
    QCOMPARE(conta(), 2);
    QVERIFY(Gravacao_Interrompida(copia, QStringLiteral("INSERT INTO Ofertas VALUES ((SELECT max(Codigo) + 1 FROM Ofertas), 12, ?)")));
    QVERIFY(LocalDatabase::unfinishedSave(banco));
    QCOMPARE(conta(), 2);
    QVERIFY(!LocalDatabase::unfinishedSave(banco));
    QVERIFY(QFileInfo(banco).isSymLink());
    QCOMPARE(direto(copia, {QStringLiteral("PRAGMA integrity_check")}), QStringList{QStringLiteral("ok")});
}

// The database's name is a link the system cannot follow, or that leads to a name longer than
// SQLite takes: every opening and the start-up say so, naming the database and the cause (not a
// missing file, nor a loop where there is none), and the link stays.
void TstBancoLocal::linkThatLeadsToNoFile_data()
{
    QTest::addColumn<QString>("tipo");
    QTest::addColumn<int>("numero");
    QTest::addColumn<QString>("causa");
    QTest::newRow("link quebrado") << "quebrado" << 53 << "é um link para um arquivo que não existe";
    QTest::newRow("laço de links") << "laco" << 75 << "um laço de links, ou links demais no caminho";
    QTest::newRow("pasta em laço de links") << "pastalaco" << 75 << "um laço de links, ou links demais no caminho";
    QTest::newRow("alvo de nome longo") << "longo" << 75 << "o nome é longo demais";
}

void TstBancoLocal::linkThatLeadsToNoFile()
{
    QFETCH(QString, tipo);
    QFETCH(int, numero);
    QFETCH(QString, causa);
    ProgramaTeste t;
    QString banco = t.arquivo(QStringLiteral("OrvLumedra.orv"));
    QString link = banco;
    if (tipo == QLatin1String("pastalaco")) {
        // the program folder is a link to itself: laco -> laco
        link = t.arquivo(QStringLiteral("laco"));
        QVERIFY(QFile::link(QStringLiteral("laco"), link));
        ProgramFolder::setPath(link);
        banco = Caminho_Banco();
    } else if (tipo == QLatin1String("longo")) {
        // a name of more than 512 bytes, which the system takes and SQLite does not
        QString pasta = t.pasta();
        for (int i = 0; i < 3; ++i)
            pasta += QLatin1Char('/') + QString(200, QChar(QLatin1Char('a' + i)));
        QVERIFY(QDir().mkpath(pasta));
        const QString alvo = pasta + QStringLiteral("/OrvLumedra.orv");
        QVERIFY(QFile::rename(banco, alvo));
        QVERIFY(QFile::link(alvo, banco));
        QVERIFY(QFile::exists(banco));
    } else {
        QVERIFY(QFile::remove(banco));
        if (tipo == QLatin1String("quebrado")) {
            QVERIFY(QFile::link(QStringLiteral("sumiu.orv"), banco));
        } else {
            QVERIFY(QFile::link(QStringLiteral("outro.orv"), banco));
            QVERIFY(QFile::link(QStringLiteral("OrvLumedra.orv"), t.arquivo(QStringLiteral("outro.orv"))));
        }
    }
    const QString linha = QStringLiteral("Não foi possível ler o arquivo %1: %2.").arg(banco, causa);
    recusadaNaAbertura(t, banco, numero, linha);
    if (QTest::currentTestFailed())
        return;
    QVERIFY(QFileInfo(link).isSymLink());
}

// An empty file under the name of the write-ahead log is no log, as SQLite takes it: the file
// opens, reads and saves in its own mode, and the empty file stays as it was.
void TstBancoLocal::emptyWalIsNone()
{
    ProgramaTeste t;
    const QString banco = t.arquivo(QStringLiteral("OrvLumedra.orv"));
    const QString wal = banco + QStringLiteral("-wal");
    {
        QFile f(wal);
        QVERIFY(f.open(QIODevice::WriteOnly));
    }
    QCOMPARE(Abre_Consulta(QStringLiteral("SELECT count(*) AS n FROM Ofertas")).integer(QStringLiteral("n")), 0);
    Executa_SQL(QStringLiteral("INSERT INTO Ofertas VALUES (1, 12, 'A')"));
    QCOMPARE(Abre_Consulta(QStringLiteral("SELECT count(*) AS n FROM Ofertas")).integer(QStringLiteral("n")), 1);
    QCOMPARE(Abre_Consulta(QStringLiteral("PRAGMA journal_mode")).text(QStringLiteral("journal_mode")), QStringLiteral("delete"));
    QVERIFY(Passos_Iniciais());
    QVERIFY(t.dialogos().asked.isEmpty());
    QCOMPARE(QFileInfo(wal).size(), 0);
    QVERIFY(!QFileInfo::exists(banco + QStringLiteral("-shm")));
}

// A file of ours that another program put in write-ahead-log mode works in that mode: the log
// that SQLite keeps beside it while a connection reads it is its own, and a second connection
// opens meanwhile.
void TstBancoLocal::fileInWalModeKeepsItsLog()
{
    ProgramaTeste t;
    const QString banco = t.arquivo(QStringLiteral("OrvLumedra.orv"));
    QCOMPARE(direto(banco, {QStringLiteral("PRAGMA journal_mode = WAL")}), QStringList{QStringLiteral("wal")});
    const BancoLocal leitura = Abre_Conexao(true);
    QCOMPARE(leitura->snapshot(QStringLiteral("SELECT count(*) AS n FROM Ofertas")).integer(QStringLiteral("n")), 0);
    QVERIFY(QFileInfo::exists(banco + QStringLiteral("-wal")));
    Executa_SQL(QStringLiteral("INSERT INTO Ofertas VALUES (1, 12, 'A')"));
    QCOMPARE(Abre_Consulta(QStringLiteral("SELECT count(*) AS n FROM Ofertas")).integer(QStringLiteral("n")), 1);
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
