// The central connection against a MariaDB server of the test's own.
#include "Central.h"
#include "Funcoes.h"
#include "MariaDbServer.h"
#include "Settings.h"
#include "TestSupport.h"

#include <QScopeGuard>
#include <QtTest>

#include <csignal>

class TstCentral : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanup();
    void versaoSistema_data();
    void versaoSistema();
    void messages();
    void unknownHosts();
    void connectString();
    void connectionFailures_data();
    void connectionFailures();
    void campos();
    void servidorMorreComOTeste();
    void instaladorMorreComOTeste();

private:
    std::unique_ptr<MariaDbServer> m_server;
};

void TstCentral::initTestCase()
{
    m_server = std::make_unique<MariaDbServer>();
    QString erro;
    QVERIFY2(m_server->start(&erro), qPrintable(erro));
}

void TstCentral::cleanup()
{
    Define_Tem_Internet({});
    Fecha_Banco_Central();
}

void TstCentral::versaoSistema_data()
{
    QTest::addColumn<QString>("estado");
    QTest::addColumn<QString>("versao");
    QTest::newRow("a row") << "INSERT INTO tblversao (versao) VALUES ('1.0.7'), ('9.9.9');" << "1.0.7";
    QTest::newRow("a null") << "INSERT INTO tblversao (versao) VALUES (NULL);" << "";
    QTest::newRow("no row") << "" << Versao_Programa();
    QTest::newRow("no view") << "DROP VIEW vws_versao;" << Versao_Programa();
}

void TstCentral::versaoSistema()
{
    QFETCH(QString, estado);
    QFETCH(QString, versao);
    ProgramaTeste t;
    m_server->useAsHostA();
    Define_Tem_Internet([] { return true; });
    Param(11) = QStringLiteral("127.0.0.1");
    QString erro;
    QVERIFY2(m_server->root(QStringLiteral("DELETE FROM tblversao; CREATE OR REPLACE VIEW vws_versao AS "
                                           "SELECT versao FROM tblversao ORDER BY id;")
                                + estado,
                            nullptr, &erro),
             qPrintable(erro));
    QCOMPARE(Versao_Sistema(), versao);
    QVERIFY(t.dialogos().asked.isEmpty());
    QVERIFY(!DbCentral);
}

void TstCentral::messages()
{
    ProgramaTeste t;
    m_server->useAsHostA();
    Usuario = QStringLiteral("ANA");
    Define_Tem_Internet([] { return false; });
    QVERIFY(!Testa_Conexao(QStringLiteral("127.0.0.1"), QStringLiteral("S")));
    QCOMPARE(t.dialogos().last().prompt, QStringLiteral("Não há Conexão com a Internet!\rExamine e tente novamente."));
    QCOMPARE(t.dialogos().last().icon, Msg::Exclamation);
    QCOMPARE(t.dialogos().last().title, QStringLiteral("Atenção ANA"));
    QVERIFY(!Testa_Conexao(QStringLiteral("127.0.0.1"), QStringLiteral("N")));
    QCOMPARE(t.dialogos().asked.size(), 1);

    Define_Tem_Internet([] { return true; });
    QVERIFY(Testa_Conexao(QStringLiteral("127.0.0.1"), QStringLiteral("S")));
    // without a parameters row the host is "NADA CONSTA": no such host
    Param(11) = QStringLiteral("NADA CONSTA");
    QVERIFY(!Abre_Banco_Central(true));
    QCOMPARE(t.dialogos().last().prompt, QStringLiteral("Sua Conexão não alcança a base Valcor!\rExamine e tente novamente."));
    QCOMPARE(Versao_Sistema(), Versao_Programa());
    QCOMPARE(t.dialogos().asked.size(), 2); // the version check is silent
    // a host name is only data: no shell, no query sees it
    QVERIFY(!Testa_Conexao(QStringLiteral("127.0.0.1'; drop table x; --"), QStringLiteral("N")));
}

void TstCentral::unknownHosts()
{
    ProgramaTeste t;
    m_server->useAsHostA();
    Define_Tem_Internet([] { return true; });
    // a reachable host spelled with other capitals than host A: no connection, no message
    Settings::setValue(QStringLiteral("central/hostA"), QStringLiteral("localhost"));
    Param(11) = QStringLiteral("LOCALHOST");
    QVERIFY(Testa_Conexao(Param(11), QStringLiteral("N")));
    QVERIFY(!Abre_Banco_Central(true));
    QVERIFY(!Abre_Consulta_Central(QStringLiteral("Select versao from vws_versao")));
    QVERIFY(!DbCentral);
    QVERIFY(t.dialogos().asked.isEmpty());
    // the known host connects, and the snapshot stays readable after the release
    m_server->useAsHostA();
    Param(11) = QStringLiteral("127.0.0.1");
    QVERIFY(m_server->root(QStringLiteral("CREATE OR REPLACE VIEW vws_versao AS SELECT versao FROM tblversao; "
                                          "DELETE FROM tblversao; INSERT INTO tblversao (versao) VALUES ('2.0.1');")));
    auto rs = Abre_Consulta_Central(QStringLiteral("SELECT versao FROM vws_versao WHERE versao = ?"),
                                    {QStringLiteral("2.0.1")});
    QVERIFY(rs);
    QVERIFY(!DbCentral);
    QCOMPARE(rs->recordCount(), 1);
    QCOMPARE(rs->text(QStringLiteral("versao")), QStringLiteral("2.0.1"));
    // a password with the separators of the connection string still connects
    const QString dificil = QStringLiteral("s;e}n{h=a }");
    QVERIFY(m_server->root(QStringLiteral("ALTER USER 'orvlumedra'@'127.0.0.1' IDENTIFIED BY 's;e}n{h=a }', "
                                          "'orvlumedra'@'localhost' IDENTIFIED BY 's;e}n{h=a }';")));
    Settings::setValue(QStringLiteral("central/hostA_password"), dificil);
    try {
        QVERIFY(Abre_Banco_Central(true));
    } catch (const OrvError &e) {
        QFAIL(qPrintable(e.description()));
    }
    Fecha_Banco_Central();
    QVERIFY(m_server->root(QStringLiteral("ALTER USER 'orvlumedra'@'127.0.0.1' IDENTIFIED BY '%1', "
                                          "'orvlumedra'@'localhost' IDENTIFIED BY '%1';")
                               .arg(m_server->password())));
    // a wrong password is the connection error 3151
    Settings::setValue(QStringLiteral("central/hostA_password"), QStringLiteral("errada"));
    try {
        Abre_Banco_Central(true);
        QFAIL("connected with a wrong password");
    } catch (const OrvError &e) {
        QCOMPARE(e.number(), 3151);
        QVERIFY(!e.description().contains(QStringLiteral("errada")));
    }
}

void TstCentral::connectionFailures_data()
{
    QTest::addColumn<QString>("falha");
    QTest::addColumn<int>("causa");
    QTest::newRow("wrong password") << "senha" << int(CentralConnectError::LoginRefused);
    QTest::newRow("database not granted") << "base" << int(CentralConnectError::LoginRefused);
    QTest::newRow("no server at the port") << "porta" << int(CentralConnectError::Unreachable);
    QTest::newRow("no such ODBC driver") << "driver" << int(CentralConnectError::DriverMissing);
}

void TstCentral::connectionFailures()
{
    // A failed connection is 3151 with its cause, as the driver tells it.
    QFETCH(QString, falha);
    QFETCH(int, causa);
    ProgramaTeste t(false);
    HostCentral h{QStringLiteral("127.0.0.1"), m_server->user(), m_server->password(), m_server->database(), m_server->port()};
    if (falha == QLatin1String("senha"))
        h.password = QStringLiteral("errada");
    else if (falha == QLatin1String("base"))
        h.database = QStringLiteral("outra");
    else if (falha == QLatin1String("porta"))
        h.port = Porta_Livre();
    else
        Settings::setValue(QStringLiteral("central/driver"), QStringLiteral("Nenhum Driver"));
    try {
        CentralDatabase::connect(String_Conexao(h), true);
        QFAIL("connected");
    } catch (const CentralConnectError &e) {
        QCOMPARE(e.number(), 3151);
        QCOMPARE(int(e.cause()), causa);
    }
}

void TstCentral::connectString()
{
    ProgramaTeste t(false);
    HostCentral h{QStringLiteral("bd.exemplo"), QStringLiteral("u"), QStringLiteral("p"), QStringLiteral("d"), 49010};
    QCOMPARE(String_Conexao(h), QStringLiteral("Driver={MySQL ODBC 5.1 Driver};Server={bd.exemplo};User={u};Password={p};"
                                               "Database={d};Port=49010;Option=3;"));
    h.password = QStringLiteral("a;b}c");
    QVERIFY(String_Conexao(h).contains(QStringLiteral(";Password={a;b}}c};")));
    QCOMPARE(Host_Conhecido(QStringLiteral("bd.tarvex.org.br"))->port, 49010);
    QCOMPARE(Host_Conhecido(QStringLiteral("bd2.tarvex.org.br"))->port, 3306);
    QVERIFY(!Host_Conhecido(QStringLiteral("BD.TARVEX.ORG.BR")));
}

void TstCentral::campos()
{
    // every field of a snapshot whole and of its type: letters whose length the ODBC driver
    // misreports ("MÚSICA" came as "MÚSIC"), a text longer than one read, nulls, numbers, dates
    ProgramaTeste t;
    m_server->useAsHostA();
    Define_Tem_Internet([] { return true; });
    Param(11) = QStringLiteral("127.0.0.1");
    const QString longo(5000, QChar(0x00DA));
    // the letters come from the data: the statements themselves stay plain ASCII, as the
    // program's are (the driver now and then misreads a statement text that has letters)
    QString erro;
    QVERIFY2(m_server->root(QStringLiteral("CREATE OR REPLACE TABLE tarvex.letras (a VARCHAR(20), b VARCHAR(20), c TEXT) "
                                           "CHARACTER SET utf8mb4; INSERT INTO tarvex.letras VALUES "
                                           "('MÚSICA', 'ÚÚÚÚÚÚ', REPEAT('Ú', 5000));"),
                            nullptr, &erro),
             qPrintable(erro));
    auto rs = Abre_Consulta_Central(
        QStringLiteral("SELECT a, b, c, CAST(NULL AS CHAR) AS d, "
                       "CAST(NULL AS SIGNED) AS e, 42 AS f, CAST(1234.56 AS DECIMAL(14,2)) AS g, DATE '2026-03-10' AS h "
                       "FROM letras"));
    QVERIFY(rs);
    QCOMPARE(rs->text(QStringLiteral("a")), QStringLiteral("MÚSICA"));
    QCOMPARE(rs->text(QStringLiteral("b")), QStringLiteral("ÚÚÚÚÚÚ"));
    QCOMPARE(rs->text(QStringLiteral("c")), longo);
    QVERIFY(rs->isNull(QStringLiteral("d")));
    QVERIFY(rs->isNull(QStringLiteral("e")));
    QCOMPARE(rs->value(QStringLiteral("f")).toLongLong(), 42);
    QCOMPARE(rs->value(QStringLiteral("g")).toDouble(), 1234.56);
    QCOMPARE(rs->value(QStringLiteral("h")).toDate(), QDate(2026, 3, 10));
    // a bound text comes back whole
    auto bound = Abre_Consulta_Central(QStringLiteral("SELECT ? AS i"), {QStringLiteral("JÚLIO")});
    QVERIFY(bound);
    QCOMPARE(bound->text(QStringLiteral("i")), QStringLiteral("JÚLIO"));
}

// A test killed outright (kill -9, a time limit) takes its server with it, and the next test
// removes the folders it left.
void TstCentral::servidorMorreComOTeste()
{
    QProcess filho;
    const QStringList linha = Inicia_Orfao(filho, "ORV_SERVIDOR_ORFAO", 180000);
    QCOMPARE(linha.size(), 3);
    const qint64 servidor = linha[0].toLongLong();
    QVERIFY(servidor > 0 && !Processo_Terminou(servidor));
    const QStringList pastas = linha.mid(1);

    ::kill(pid_t(filho.processId()), SIGKILL);
    QVERIFY(filho.waitForFinished());
    QTRY_VERIFY_WITH_TIMEOUT(Processo_Terminou(servidor), 10000);
    // (another test starting meanwhile may already have removed them)
    // (or is removing them now: then this one leaves them to it)
    PastaDeTeste seguinte(QStringLiteral("teste"));
    for (const QString &p : pastas)
        QTRY_VERIFY2_WITH_TIMEOUT(!QDir(p).exists(), qPrintable(p), 30000);
    QVERIFY(QDir(m_server->folder()).exists()); // a living test's folder stays
}

namespace {

// The processes whose command line names the folder.
QList<qint64> processosDa(const QString &pasta)
{
    QList<qint64> pids;
    const QByteArray nome = QFile::encodeName(pasta);
    for (const QString &p : QDir(QStringLiteral("/proc")).entryList(QDir::Dirs)) {
        bool numero = false;
        const qint64 pid = p.toLongLong(&numero);
        QFile linha(QStringLiteral("/proc/%1/cmdline").arg(p));
        if (numero && !Processo_Terminou(pid) && linha.open(QIODevice::ReadOnly) && linha.readAll().contains(nome))
            pids << pid;
    }
    return pids;
}

} // namespace

// A test killed while its server's installer runs: the installer's shells and its bootstrap
// server end with it, and write nothing more into the folder.
void TstCentral::instaladorMorreComOTeste()
{
    QProcess filho;
    const QStringList linha = Inicia_Orfao(filho, "ORV_INSTALADOR_ORFAO", 60000);
    QCOMPARE(linha.size(), 1);
    const QString pasta = linha[0];
    // the bootstrap server is at work; stopped there, it ends only if someone ends it
    const auto inicializando = [&] {
        for (qint64 pid : processosDa(pasta)) {
            QFile f(QStringLiteral("/proc/%1/cmdline").arg(pid));
            if (f.open(QIODevice::ReadOnly) && f.readAll().contains("--bootstrap"))
                return pid;
        }
        return qint64(0);
    };
    QTRY_VERIFY_WITH_TIMEOUT(inicializando() > 0, 60000);
    const auto limpa = qScopeGuard([&] {
        for (qint64 pid : processosDa(pasta))
            ::kill(pid_t(pid), SIGKILL);
    });
    ::kill(pid_t(inicializando()), SIGSTOP);
    ::kill(pid_t(filho.processId()), SIGKILL);
    QVERIFY(filho.waitForFinished());
    QTRY_VERIFY_WITH_TIMEOUT(processosDa(pasta).isEmpty(), 10000);
}

int main(int argc, char **argv)
{
    // the test that instaladorMorreComOTeste kills: its server's installer at work
    if (qEnvironmentVariableIsSet("ORV_INSTALADOR_ORFAO")) {
        QCoreApplication app(argc, argv);
        auto *servidor = new MariaDbServer; // lives until the process is killed
        printf("%s\n", qPrintable(servidor->folder()));
        fflush(stdout);
        servidor->start();
        for (;;)
            pause();
    }
    // the test that servidorMorreComOTeste kills: its server started, it waits
    if (qEnvironmentVariableIsSet("ORV_SERVIDOR_ORFAO"))
        return Orfao_Vivo(argc, argv, [](QString *pasta, QString *erro) {
            auto *servidor = new MariaDbServer; // lives until the process is killed
            *pasta = servidor->folder();
            return servidor->start(erro) ? servidor->pid() : 0;
        });
    QApplication app(argc, argv);
    TstCentral teste;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&teste, argc, argv);
}
#include "tst_central.moc"
