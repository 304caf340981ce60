// The support-table refresh against a MariaDB server of the test's own and a temporary local
// database.
#include "Atualizacoes.h"
#include "Central.h"
#include "Descricoes.h"
#include "Funcoes.h"
#include "LivroCaixa.h"
#include "MariaDbServer.h"
#include "ProgramFolder.h"
#include "Refresh.h"
#include "Settings.h"
#include "TestSupport.h"
#include "Transmissao.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QListWidget>
#include <QRadioButton>
#include <QLabel>
#include <QPointer>
#include <QProcess>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QPushButton>
#include <QtTest>

#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <unistd.h>

namespace {

// The central system of the tests: congregation 12 in sector 10 of region 100.
const char *const kCentral = R"SQL(
DELETE FROM tblsetores; DELETE FROM tblcongregacoes; DELETE FROM tblcongremessas; DELETE FROM tblcontas;
DELETE FROM tblcargos; DELETE FROM tbldepartamentos; DELETE FROM tblmembros;
INSERT INTO tblsetores (codigo, nome, codregional) VALUES (10, 'SETOR 10', 100), (11, 'SETOR 11', 100), (20, 'SETOR 20', 200);
INSERT INTO tblcongregacoes (codigo, nome, setor) VALUES
  (12, 'Central', 10), (13, 'Vila São José da Boa Esperança do Norte', 10), (14, 'Jardim', 10),
  (15, 'Morro', 11), (16, 'Longe', 20);
INSERT INTO tblcongremessas (Codigo, setor, congregacao, CodDesconto) VALUES
  (1, 10, 13, 2), (2, 10, 13, 4), (3, 11, 13, 6), (4, 10, 14, 0), (5, 20, 16, 1);
INSERT INTO tblcontas (codseq, reduzido, Descricao, tipo) VALUES
  (501, '3.1.1', 'Energia elétrica', 'D'), (502, '3.1.2', 'Água', 'D'), (401, '1.1', 'Dízimos', 'C');
INSERT INTO tblcargos (codigo, descricao, descricaocompleta) VALUES
  (1, 'Pastor', 'PR'), (5, 'Membro', 'MB'), (32767, 'Limite', 'XX'), (40000, 'Acima', 'YY');
INSERT INTO tbldepartamentos (descricao) VALUES ('MÚSICA'), ('música'), ('Jovens'), ('---'), ('D''Água Viva'), ('Ação Social');
INSERT INTO tblmembros (matricula, nome, cargo, congregacao) VALUES
  ('00001234', 'João da Silva', 5, 12), ('00005678', 'Maria Souza', 1, 12), ('00009999', 'Outro', 5, 13);
)SQL";

// What the run shows and asks, recorded.
struct PainelTeste : PainelAtualizacao {
    QSet<int> marcados;
    QList<int> iniciados;
    QMap<int, TextoProgresso> ultimo; // the display each item left
    TextoProgresso mostrado;
    std::function<bool()> cancela;

    void mostraProgresso(const TextoProgresso &t) override { mostrado = t; }
    bool marcado(int item) const override { return marcados.contains(item); }
    void inicioItem(int item) override { iniciados << item; }
    void fimItem(int item) override { ultimo[item] = mostrado; }
    bool cancelaAtivo() const override { return cancela && cancela(); }
};

// The rows of a local select, one text per row, fields joined by "|".
QStringList linhas(const QString &sql)
{
    RecordSet rs = Abre_Consulta(sql);
    QStringList out;
    for (const auto &r : rs.rows()) {
        QStringList campos;
        for (const QVariant &v : r)
            campos << v.toString();
        out << campos.join(QLatin1Char('|'));
    }
    return out;
}

QStringList tudo()
{
    QStringList out;
    for (const char *t : {"TipoCalculo", "Departamentos", "Cargos", "Igrejas", "Ofertas", "Saidas", "Dizimos"})
        out << QString::fromLatin1(t) + QStringLiteral(": ") + linhas(QStringLiteral("SELECT * FROM %1 ORDER BY 1, 2").arg(QString::fromLatin1(t))).join(QStringLiteral("; "));
    return out;
}

// Another program (sqlite3) reads the table in a transaction that holds the file for `segundos`,
// then ends; true once its read has begun.
bool leituraDeOutroPrograma(QProcess &outro, const char *tabela, int segundos)
{
    outro.start(QStringLiteral("/usr/bin/sqlite3"), {Caminho_Banco()});
    if (!outro.waitForStarted())
        return false;
    outro.write(QStringLiteral("BEGIN;\nSELECT 'lendo', count(*) FROM %1;\n.system sleep %2\nCOMMIT;\n")
                    .arg(QString::fromLatin1(tabela))
                    .arg(segundos)
                    .toUtf8());
    outro.closeWriteChannel();
    while (!outro.readAllStandardOutput().contains("lendo"))
        if (!outro.waitForReadyRead(60000))
            return false;
    return true;
}

const QString kConcluido = QStringLiteral("Processo Concluido.\rExamine seus Dados.");
const QString kCancelado = QStringLiteral("Operação Cancelada pelo Usuário");

} // namespace

class TstAtualizacoes : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanup();
    void progresso_data();
    void progresso();
    void ordemDosItens_data();
    void ordemDosItens();
    void semConexao_data();
    void semConexao();
    void cancelaNoItem4();
    void erroNoItem();
    void loginRecusado();
    void segundaVezNaoMuda();
    void departamentos();
    void cargos();
    void igrejas_data();
    void igrejas();
    void ofertas();
    void saidas_data();
    void saidas();
    void dizimistas();
    void janela();
    void novaInstalacao();
    void outraJanelaNoMeio();
    void outraInstanciaGravando();
    void arquivoPresoNaoPrendeATela();
    void janelaLeDuranteOCommit();
    void leituraLongaNoCommit_data();
    void leituraLongaNoCommit();

private:
    // A program folder with congregation 12 of kind `tipo`, pointed at the test server.
    std::unique_ptr<ProgramaTeste> programa(const QString &tipo = QStringLiteral("S"));
    Atualizador::Fim executa(PainelTeste &painel);
    std::unique_ptr<MariaDbServer> m_server;
};

void TstAtualizacoes::initTestCase()
{
    m_server = std::make_unique<MariaDbServer>();
    QString erro;
    QVERIFY2(m_server->start(&erro), qPrintable(erro));
}

void TstAtualizacoes::init()
{
    QString erro;
    QVERIFY2(m_server->root(QString::fromUtf8(kCentral), nullptr, &erro), qPrintable(erro));
    Atualizador::pausaInicio = 0;
    Atualizador::pausaPasso = 0;
}

void TstAtualizacoes::cleanup()
{
    Define_Tem_Internet({});
    Fecha_Banco_Central();
}

std::unique_ptr<ProgramaTeste> TstAtualizacoes::programa(const QString &tipo)
{
    auto t = std::make_unique<ProgramaTeste>();
    m_server->useAsHostA();
    Define_Tem_Internet([] { return true; });
    Param(1) = QStringLiteral("0012");
    Param(8) = tipo;
    Param(11) = QStringLiteral("127.0.0.1");
    Usuario = QStringLiteral("ANA");
    return t;
}

Atualizador::Fim TstAtualizacoes::executa(PainelTeste &painel)
{
    Atualizador a(painel);
    return a.executa();
}

void TstAtualizacoes::progresso_data()
{
    QTest::addColumn<double>("atual");
    QTest::addColumn<double>("total");
    QTest::addColumn<QString>("registros");
    QTest::addColumn<int>("marcas");
    QTest::addColumn<QString>("andamento");
    QTest::newRow("third of six") << 3.0 << 6.0 << "3/6 Registro(s)" << 18 << "50%"; // 17.5 to the even 18
    QTest::newRow("a half to the even 2") << 1.0 << 14.0 << "1/14 Registro(s)" << 2 << "7%";
    QTest::newRow("a half to the even 8") << 3.0 << 14.0 << "3/14 Registro(s)" << 8 << "21%";
    QTest::newRow("thousands") << 1234.0 << 10000.0 << "1.234/10.000 Registro(s)" << 4 << "12%";
    QTest::newRow("below half a per cent") << 1.0 << 300.0 << "1/300 Registro(s)" << 0 << "%";
    QTest::newRow("the last row") << 6.0 << 6.0 << "6/6 Registro(s)" << 35 << "100%";
}

void TstAtualizacoes::progresso()
{
    QFETCH(double, atual);
    QFETCH(double, total);
    QFETCH(QString, registros);
    QFETCH(int, marcas);
    QFETCH(QString, andamento);
    const TextoProgresso t = Texto_Progresso(atual, total);
    QCOMPARE(t.registros, registros);
    QCOMPARE(t.barra, QString(marcas, QLatin1Char('=')));
    QCOMPARE(t.andamento, andamento);
}

void TstAtualizacoes::ordemDosItens_data()
{
    QTest::addColumn<QList<int>>("marcados");
    QTest::addColumn<QList<int>>("iniciados");
    QTest::newRow("nothing ticked") << QList<int>{} << QList<int>{6, 8};
    QTest::newRow("some") << QList<int>{7, 2} << QList<int>{2, 6, 7, 8};
    QTest::newRow("all") << QList<int>{1, 2, 3, 4, 5, 7} << QList<int>{1, 2, 3, 4, 5, 6, 7, 8};
}

void TstAtualizacoes::ordemDosItens()
{
    QFETCH(QList<int>, marcados);
    QFETCH(QList<int>, iniciados);
    auto t = programa();
    QVERIFY(!Tem_Tabela());
    PainelTeste painel;
    painel.marcados = QSet<int>(marcados.begin(), marcados.end());
    QCOMPARE(executa(painel), Atualizador::Fim::Concluida);
    QCOMPARE(painel.iniciados, iniciados);
    QCOMPARE(t->dialogos().asked.size(), 1);
    QCOMPARE(t->dialogos().last().prompt, kConcluido);
    QCOMPARE(t->dialogos().last().icon, Msg::Information);
    QCOMPARE(t->dialogos().last().title, QStringLiteral("Atenção ANA"));
    // the register of transmitted months exists now, and item 8 leaves the display reset
    QVERIFY(Tem_Tabela());
    QCOMPARE(painel.ultimo[8].registros, QStringLiteral("0 Registro(s)"));
    QVERIFY(!DbLocal);
    QVERIFY(!DbCentral);
}

void TstAtualizacoes::semConexao_data()
{
    QTest::addColumn<bool>("online");
    QTest::addColumn<QString>("host");
    QTest::addColumn<QString>("mensagem");
    QTest::newRow("offline") << false << "127.0.0.1" << "Não há Conexão com a Internet!\rExamine e tente novamente.";
    QTest::newRow("no such host") << true << "NADA CONSTA" << "Sua Conexão não alcança a base Valcor!\rExamine e tente novamente.";
}

void TstAtualizacoes::semConexao()
{
    QFETCH(bool, online);
    QFETCH(QString, host);
    QFETCH(QString, mensagem);
    auto t = programa();
    Define_Tem_Internet([online] { return online; });
    Param(11) = host;
    PainelTeste painel;
    painel.marcados = {1, 2, 3, 4, 5, 7};
    QCOMPARE(executa(painel), Atualizador::Fim::SemConexao);
    QVERIFY(painel.iniciados.isEmpty());
    QCOMPARE(t->dialogos().asked.size(), 1);
    QCOMPARE(t->dialogos().last().prompt, mensagem);
    QVERIFY(linhas(QStringLiteral("SELECT * FROM Saidas")).isEmpty());
    QVERIFY(!Tem_Tabela());
    QVERIFY(!DbLocal);
}

void TstAtualizacoes::cancelaNoItem4()
{
    auto t = programa();
    PainelTeste painel;
    painel.marcados = {1, 2, 3, 4, 5, 7};
    Atualizador a(painel);
    // the cancel button takes the focus after the first congregation was written
    painel.cancela = [&a] { return a.item() == 4 && a.registro() >= 1; };
    // while the message waits, the rows written are stored and the file is free for another
    // instance's save
    QStringList enquantoAvisa;
    t->dialogos().onAsk = [&](const Msg::Request &) {
        enquantoAvisa = linhas(QStringLiteral("SELECT CodCongrega FROM Igrejas"));
        QSqlDatabase h = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("outra"));
        h.setDatabaseName(Caminho_Banco());
        if (h.open() && QSqlQuery(h).exec(QStringLiteral("BEGIN IMMEDIATE")) && QSqlQuery(h).exec(QStringLiteral("ROLLBACK")))
            enquantoAvisa << QStringLiteral("livre");
        h.close();
    };
    QCOMPARE(a.executa(), Atualizador::Fim::Cancelada);
    QSqlDatabase::removeDatabase(QStringLiteral("outra"));
    QCOMPARE(enquantoAvisa, (QStringList{QStringLiteral("13"), QStringLiteral("livre")}));
    QCOMPARE(painel.iniciados, (QList<int>{1, 2, 3, 4}));
    QCOMPARE(t->dialogos().asked.size(), 1);
    QCOMPARE(t->dialogos().last().prompt, kCancelado);
    QCOMPARE(t->dialogos().last().icon, Msg::Information);
    QCOMPARE(linhas(QStringLiteral("SELECT CodCongrega FROM Igrejas")), QStringList{QStringLiteral("13")});
    QVERIFY(linhas(QStringLiteral("SELECT * FROM Ofertas")).isEmpty());
    QVERIFY(!Tem_Tabela());
    QVERIFY(!DbLocal);
    QVERIFY(!DbCentral);
}

void TstAtualizacoes::erroNoItem()
{
    auto t = programa();
    PainelTeste painel;
    painel.marcados = {3, 5};
    QVERIFY(m_server->root(QStringLiteral("RENAME TABLE tblcargos TO tblcargos_fora;")));
    // No: the run ends there
    t->dialogos().answers = {Msg::AnsNo};
    QCOMPARE(executa(painel), Atualizador::Fim::Interrompida);
    QCOMPARE(painel.iniciados, QList<int>{3});
    QCOMPARE(t->dialogos().asked.size(), 1);
    QVERIFY(t->dialogos().last().title.startsWith(QStringLiteral("<<< Ocorrência de Erro 3146")));
    QVERIFY(!DbLocal);

    // Yes after the table is back: the item runs again from its start and the run goes on
    t->dialogos().asked.clear();
    painel.iniciados.clear();
    t->dialogos().answers = {Msg::AnsYes};
    t->dialogos().onAsk = [this](const Msg::Request &r) {
        if (r.title.startsWith(QStringLiteral("<<<")))
            m_server->root(QStringLiteral("RENAME TABLE tblcargos_fora TO tblcargos;"));
    };
    QCOMPARE(executa(painel), Atualizador::Fim::Concluida);
    QCOMPARE(painel.iniciados, (QList<int>{3, 3, 5, 6, 8}));
    QCOMPARE(t->dialogos().last().prompt, kConcluido);
    QCOMPARE(linhas(QStringLiteral("SELECT Codigo FROM Cargos ORDER BY Codigo")), (QStringList{"1", "5"}));
}

void TstAtualizacoes::loginRecusado()
{
    // The central refuses the account: the dialog says so and what to check, never the
    // connector's remedy (even with the connector's file at hand), and Yes tries again.
    auto t = programa();
    QFile conector(t->arquivo(QStringLiteral("Orv-Connector-532.msi")));
    QVERIFY(conector.open(QIODevice::WriteOnly));
    conector.close();
    const QString senha = Settings::text(QStringLiteral("central/hostA_password"));
    Settings::setValue(QStringLiteral("central/hostA_password"), QStringLiteral("errada"));
    PainelTeste painel;
    painel.marcados = {3};
    t->dialogos().answers = {Msg::AnsYes};
    t->dialogos().onAsk = [&](const Msg::Request &r) {
        if (r.title.startsWith(QStringLiteral("<<<")))
            Settings::setValue(QStringLiteral("central/hostA_password"), senha);
    };
    QCOMPARE(executa(painel), Atualizador::Fim::Concluida);
    QVERIFY(t->dialogos().asked.size() >= 2);
    const Msg::Request erro = t->dialogos().asked.first();
    QCOMPARE(erro.title, QStringLiteral("<<< Ocorrência de Erro 3151 >>>"));
    QCOMPARE(erro.prompt, QStringLiteral("A conexão com a base de dados não foi estabelecida.\r"
                                         "O servidor central recusou o usuário ou a senha da conta (acesso recusado).\r"
                                         "Confira o usuário e a senha da conta do servidor central no arquivo OrvLumedra.conf.\r"
                                         "Contacte área de Zuvururu.\rContinua Tentando ?"));
    QCOMPARE(t->dialogos().last().prompt, kConcluido);
    QCOMPARE(painel.iniciados, (QList<int>{3, 3, 6, 8}));
    QCOMPARE(linhas(QStringLiteral("SELECT Codigo FROM Cargos ORDER BY Codigo")), (QStringList{"1", "5"}));
}

void TstAtualizacoes::segundaVezNaoMuda()
{
    auto t = programa(QStringLiteral("R"));
    PainelTeste painel;
    painel.marcados = {1, 2, 3, 4, 5, 7};
    QCOMPARE(executa(painel), Atualizador::Fim::Concluida);
    const QStringList primeira = tudo();
    QCOMPARE(linhas(QStringLiteral("SELECT * FROM TipoCalculo ORDER BY Tipo")),
             (QStringList{"1|Cálculo 01", "2|Cálculo 02", "3|Cálculo 03", "4|Cálculo 04", "5|Cálculo 05", "6|Cálculo 06"}));
    // what the cash book lists after one refresh of a new installation
    const RecordSet dizimos = Abre_Proc(QStringLiteral("ProcPesqDizimos"), {QStringLiteral("0012")});
    QCOMPARE(dizimos.recordCount(), 2);
    QCOMPARE(dizimos.text(QStringLiteral("Abreviado")), QStringLiteral("MB"));
    QCOMPARE(dizimos.text(QStringLiteral("Nome")), QStringLiteral("JOÃO DA SILVA"));
    QCOMPARE(Abre_Proc(QStringLiteral("ProcPesqSaidas"), {QStringLiteral("0012")}).recordCount(), 2);
    QCOMPARE(Abre_Proc(QStringLiteral("ProcPesqOfertas"), {QStringLiteral("0012")}).recordCount(), 8);
    QCOMPARE(Abre_Consulta(QStringLiteral("ProcPesqCargos")).recordCount(), 2);

    QCOMPARE(executa(painel), Atualizador::Fim::Concluida);
    QCOMPARE(tudo(), primeira);
}

void TstAtualizacoes::departamentos()
{
    auto t = programa();
    Executa_SQL(QStringLiteral("INSERT INTO Departamentos (Codigo, CodIg, Descricao) VALUES (4, 99, 'Música')"));
    PainelTeste painel;
    painel.marcados = {2};
    QCOMPARE(executa(painel), Atualizador::Fim::Concluida);
    // "MÚSICA" and "música" are the department already present under congregation 99
    QCOMPARE(linhas(QStringLiteral("SELECT * FROM Departamentos ORDER BY Codigo")),
             (QStringList{"4|99|Música", "5|12|JOVENS", "6|12|D'ÁGUA VIVA", "7|12|AÇÃO SOCIAL"}));
    QCOMPARE(painel.ultimo[2].registros, QStringLiteral("5/5 Registro(s)"));
}

void TstAtualizacoes::cargos()
{
    auto t = programa();
    Executa_SQL(QStringLiteral("INSERT INTO Cargos (Codigo, Descricao, Abreviado) VALUES (5, 'ANTIGO', 'ZZ')"));
    PainelTeste painel;
    painel.marcados = {3};
    QCOMPARE(executa(painel), Atualizador::Fim::Concluida);
    // 32767 and above are left out, but counted in the progress
    QCOMPARE(linhas(QStringLiteral("SELECT * FROM Cargos ORDER BY Codigo")), (QStringList{"1|PASTOR|PR", "5|MEMBRO|MB"}));
    QCOMPARE(painel.ultimo[3].registros, QStringLiteral("4/4 Registro(s)"));
}

void TstAtualizacoes::igrejas_data()
{
    QTest::addColumn<QString>("tipo");
    QTest::addColumn<QStringList>("esperado");
    // 13: the newest record of its own sector (2, rule 4) wins over an older one and over a
    // newer one of another sector; 14: CodDesconto 0; 15: no record at all
    QTest::newRow("sector") << "S" << QStringList{"13|VILA SÃO JOSÉ DA BOA ESPERANÇA|4", "14|JARDIM|3"};
    QTest::newRow("region") << "R" << QStringList{"13|VILA SÃO JOSÉ DA BOA ESPERANÇA|4", "14|JARDIM|3", "15|MORRO|3"};
    QTest::newRow("congregation") << "C" << QStringList{"13|DADO À MÃO|1"};
}

void TstAtualizacoes::igrejas()
{
    QFETCH(QString, tipo);
    QFETCH(QStringList, esperado);
    auto t = programa(tipo);
    // a rule chosen by hand gives way to the central one
    Executa_SQL(QStringLiteral("INSERT INTO Igrejas (CodIg, CodCongrega, Nome, Calculo) VALUES (12, 13, 'DADO À MÃO', 1)"));
    PainelTeste painel;
    painel.marcados = {4};
    QCOMPARE(executa(painel), Atualizador::Fim::Concluida);
    QCOMPARE(linhas(QStringLiteral("SELECT CodCongrega, Nome, Calculo FROM Igrejas WHERE CodIg = 12 ORDER BY CodCongrega")),
             esperado);
    QCOMPARE(painel.ultimo[4].andamento, QStringLiteral("100%"));
}

void TstAtualizacoes::ofertas()
{
    auto t = programa();
    PainelTeste painel;
    painel.marcados = {5};
    QCOMPARE(executa(painel), Atualizador::Fim::Concluida);
    const QStringList todas = linhas(QStringLiteral("SELECT * FROM Ofertas ORDER BY Codigo"));
    QCOMPARE(todas.size(), 8);
    QCOMPARE(todas.first(), QStringLiteral("1|12|DOMINGO - CULTO COM A FAMÍLIA"));
    QCOMPARE(todas[3], QStringLiteral("4|12|TERÇA-FEIRA - CULTO DE ENSINO E DOUTRINA"));
    QCOMPARE(todas.last(), QStringLiteral("8|12|SÁBADO - CEIA DO SENHOR"));

    // one row of any congregation: nothing is added
    Executa_SQL(QStringLiteral("DELETE FROM Ofertas"));
    Executa_SQL(QStringLiteral("INSERT INTO Ofertas (Codigo, CodIg, Descricao) VALUES (30, 99, 'OUTRA')"));
    QCOMPARE(executa(painel), Atualizador::Fim::Concluida);
    QCOMPARE(linhas(QStringLiteral("SELECT * FROM Ofertas")), QStringList{QStringLiteral("30|99|OUTRA")});
    QCOMPARE(painel.ultimo[5].registros, QStringLiteral("8/8 Registro(s)"));
}

void TstAtualizacoes::saidas_data()
{
    QTest::addColumn<QString>("caso");
    QTest::addColumn<QStringList>("esperado");
    const QStringList antiga{QStringLiteral("1|99|VELHA")};
    QTest::newRow("replaced") << "" << QStringList{"501|12|ENERGIA ELÉTRICA", "502|12|ÁGUA"};
    QTest::newRow("central gone") << "sem conexão" << antiga;
    QTest::newRow("cancelled midway") << "cancela" << antiga;
}

void TstAtualizacoes::saidas()
{
    QFETCH(QString, caso);
    QFETCH(QStringList, esperado);
    auto t = programa();
    Executa_SQL(QStringLiteral("INSERT INTO Saidas (Codigo, CodIg, Descricao) VALUES (1, 99, 'VELHA')"));
    PainelTeste painel;
    Atualizador a(painel);
    if (caso == QStringLiteral("sem conexão")) {
        // reachable for the run's own test, gone when the item asks for the accounts
        auto vezes = std::make_shared<int>(0);
        Define_Tem_Internet([vezes] { return ++*vezes == 1; });
    } else if (caso == QStringLiteral("cancela")) {
        painel.cancela = [&a] { return a.item() == 6 && a.registro() >= 1; };
    }
    a.executa();
    QCOMPARE(linhas(QStringLiteral("SELECT * FROM Saidas ORDER BY Codigo")), esperado);
}

void TstAtualizacoes::dizimistas()
{
    auto t = programa();
    Executa_SQL(QStringLiteral("INSERT INTO Dizimos (Codigo, CodIg, RI, Nome, Cargo) VALUES "
                               "(1, 99, '00001234', 'JOAO VELHO', 1), (7, 12, '00000001', 'FIEL LOCAL', 5)"));
    PainelTeste painel;
    painel.marcados = {7};
    QCOMPARE(executa(painel), Atualizador::Fim::Concluida);
    // the RI found under congregation 99 moves here with the central name and office; a new
    // member takes the next free code; the member of congregation 13 is not this one's
    QCOMPARE(linhas(QStringLiteral("SELECT * FROM Dizimos ORDER BY Codigo")),
             (QStringList{"1|12|00001234|JOÃO DA SILVA|5", "7|12|00000001|FIEL LOCAL|5", "8|12|00005678|MARIA SOUZA|1"}));
}

void TstAtualizacoes::janela()
{
    auto t = programa();
    QPointer<Atualizacoes> w = new Atualizacoes;
    w->carrega();
    w->show();
    QVERIFY(QTest::qWaitForWindowExposed(w));
    QCOMPARE(w->windowTitle(), QStringLiteral(" Atualização das Bases de Apoio"));
    QVERIFY(!w->ChkAtualiza[9]->isVisible());
    QCOMPARE(w->LblRegAnd->text(), QStringLiteral("0 Registro(s)"));
    w->ChkAtualiza[7]->setChecked(true);

    // while item 7 runs: the start button is disabled and a close waits; then a click on the
    // cancel button stops the run
    bool visto = false;
    QTimer vigia;
    vigia.setInterval(0);
    connect(&vigia, &QTimer::timeout, this, [&] {
        if (visto || !w || !w->ChkAtualiza[7]->styleSheet().contains(QStringLiteral("bold")))
            return;
        visto = true;
        QVERIFY(!w->CmdAtualiza->isEnabled());
        w->close();
        QVERIFY(w->isVisible());
        QTest::mouseClick(w->CmdCancela, Qt::LeftButton);
    });
    vigia.start();
    Atualizador::pausaPasso = 1; // room for the timer between rows
    QTest::mouseClick(w->CmdAtualiza, Qt::LeftButton);
    vigia.stop();
    QVERIFY(visto);
    QCOMPARE(t->dialogos().last().prompt, kCancelado);
    QVERIFY(linhas(QStringLiteral("SELECT * FROM Dizimos")).size() >= 1);
    QVERIFY(!Tem_Tabela()); // item 8 did not run
    // the close asked during the run happened at its end
    QTRY_VERIFY(!w);
}

void TstAtualizacoes::novaInstalacao()
{
    // a blank database, one refresh, then a tithe and an expense picked from the cash book's lists
    auto t = programa(QStringLiteral("C"));
    t->gravaParametros(12, QStringLiteral("C"), 3, 2026);
    Param(9) = QStringLiteral("3");
    Param(10) = QStringLiteral("2026");
    PainelTeste painel;
    painel.marcados = {1, 2, 3, 4, 5, 7};
    QCOMPARE(executa(painel), Atualizador::Fim::Concluida);

    LivroCaixa w;
    w.carrega();
    auto *historico = w.findChild<QComboBox *>(QStringLiteral("CboHistorico"));
    auto *dia = w.findChild<QLineEdit *>(QStringLiteral("TxtDia"));
    auto *valor = w.findChild<QLineEdit *>(QStringLiteral("TxtValor"));
    auto lanca = [&](const char *opcao, const QString &item, const QString &d, const QString &v) {
        w.findChild<QRadioButton *>(QString::fromLatin1(opcao))->click();
        const int i = historico->findText(item);
        QVERIFY2(i >= 0, qPrintable(item));
        historico->setCurrentIndex(i);
        w.CboHistorico_Click();
        dia->setText(d);
        valor->setText(v);
        w.CmdEnvia_Click();
    };
    lanca("OptDizimos", QStringLiteral("JOÃO DA SILVA RI:00001234 MB"), QStringLiteral("5"), QStringLiteral("100,00"));
    lanca("OptSaidas", QStringLiteral("ENERGIA ELÉTRICA CT:501"), QStringLiteral("6"), QStringLiteral("50,00"));
    lanca("OptOfertas", QStringLiteral("DOMINGO - CULTO COM A FAMÍLIA"), QStringLiteral("7"), QStringLiteral("30,00"));
    const QStringList gravados = linhas(QStringLiteral("SELECT Tipo, Dia, Historico, Valor FROM LivroCaixa ORDER BY Dia"));
    QCOMPARE(gravados.size(), 3);
    QVERIFY(gravados[0].startsWith(QStringLiteral("D|5|JOÃO DA SILVA RI:00001234 MB")));
    QVERIFY(gravados[1].startsWith(QStringLiteral("S|6|ENERGIA ELÉTRICA CT:501")));
    QVERIFY(gravados[2].startsWith(QStringLiteral("O|7|DOMINGO - CULTO COM A FAMÍLIA")));
}

void TstAtualizacoes::outraJanelaNoMeio()
{
    // While item 7 holds its write transaction and gives the screen a turn, the treasurer opens
    // the cash book and the descriptions window and saves an offering.
    auto t = programa(QStringLiteral("C"));
    t->gravaParametros(12, QStringLiteral("C"), 3, 2026);
    Param(9) = QStringLiteral("3");
    Param(10) = QStringLiteral("2026");
    Executa_SQL(QStringLiteral("INSERT INTO Ofertas VALUES (1, 12, 'DOMINGO - CULTO DA FAMILIA')"));
    QString membros;
    for (int i = 1; i <= 40; ++i)
        membros += QStringLiteral("%1('%2', 'MEMBRO %3', 5, 12)").arg(i > 1 ? QStringLiteral(", ") : QString()).arg(10000 + i, 8, 10, QLatin1Char('0')).arg(i);
    QVERIFY(m_server->root(QStringLiteral("INSERT INTO tblmembros (matricula, nome, cargo, congregacao) VALUES ") + membros + QLatin1Char(';')));
    t->dialogos().answers = {Msg::AnsNo}; // "Continua Tentando ?" of the save

    PainelTeste painel;
    painel.marcados = {7};
    Atualizador a(painel);
    bool visto = false;
    int livroCaixa = -1;
    QStringList ofertas;
    QTimer vigia;
    vigia.setInterval(0);
    connect(&vigia, &QTimer::timeout, this, [&] {
        if (visto || a.item() != 7 || a.registro() < 10)
            return;
        visto = true;
        LivroCaixa livro;
        livro.carrega(); // reads the file while the item's transaction is open
        livroCaixa = livro.findChild<QComboBox *>(QStringLiteral("CboHistorico"))->count();
        Descricoes d;
        d.carrega();
        d.findChild<QRadioButton *>(QStringLiteral("OptOfertas"))->setChecked(true);
        d.Seta_Label();
        auto *lista = d.findChild<QListWidget *>(QStringLiteral("LstDescricao"));
        for (int i = 0; i < lista->count(); ++i)
            ofertas << lista->item(i)->text();
        d.findChild<QLineEdit *>(QStringLiteral("TxtDescricao"))->setText(QStringLiteral("SEXTA - CULTO JOVEM"));
        d.CmdEnvia_Click();
    });
    vigia.start();
    Atualizador::pausaPasso = 1; // room for the timer between rows
    QCOMPARE(a.executa(), Atualizador::Fim::Concluida);
    vigia.stop();
    QVERIFY(visto);

    // the reads worked: the cash book's list and the offerings
    QVERIFY(livroCaixa >= 1);
    QCOMPARE(ofertas, QStringList{QStringLiteral("DOMINGO - CULTO DA FAMILIA")});
    // the save met the item's lock: the common error dialog, then "Processo Concluido."
    QCOMPARE(t->dialogos().asked.size(), 2);
    QVERIFY(t->dialogos().asked[0].title.startsWith(QStringLiteral("<<< Ocorrência de Erro ")));
    QCOMPARE(Num_Erro, 3260.0);
    QVERIFY(t->dialogos().asked[0].prompt.contains(QStringLiteral("está ocupada")));
    QCOMPARE(t->dialogos().last().prompt, kConcluido);
    QCOMPARE(linhas(QStringLiteral("SELECT COUNT(*) FROM Ofertas")), QStringList{QStringLiteral("1")});
    // the item committed whole: every member once
    QCOMPARE(linhas(QStringLiteral("SELECT COUNT(*), COUNT(DISTINCT RI) FROM Dizimos")), QStringList{QStringLiteral("42|42")});

    // after the run the same save goes through
    t->dialogos().asked.clear();
    Descricoes d;
    d.carrega();
    d.findChild<QRadioButton *>(QStringLiteral("OptOfertas"))->setChecked(true);
    d.Seta_Label();
    d.findChild<QLineEdit *>(QStringLiteral("TxtDescricao"))->setText(QStringLiteral("SEXTA - CULTO JOVEM"));
    d.CmdEnvia_Click();
    QVERIFY(t->dialogos().asked.isEmpty());
    QCOMPARE(linhas(QStringLiteral("SELECT COUNT(*) FROM Ofertas")), QStringList{QStringLiteral("2")});
}

// Another instance of the program saves cash-book lines one after the other, as fast as it
// can, while the refresh runs twenty times. The refresh's items wait for those saves and go on
// (an item's transaction holds the file's write lock from its start, so it never fails midway,
// and a try for the lock that the other's next save beat is made again): every run ends whole
// with no error told, and its tables hold what the central system has. A save of the other
// instance that meets an item's write lock waits, or is told that the database is busy and
// tried again (the treasurer's Yes): every line it saved is there, each once, none lost.
void TstAtualizacoes::outraInstanciaGravando()
{
    auto t = programa();
    QProcess outra;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("ORV_GRAVA_CAIXA"), t->pasta());
    outra.setProcessEnvironment(env);
    outra.start(QCoreApplication::applicationFilePath(), {});
    QVERIFY(outra.waitForStarted());
    QVERIFY(outra.waitForReadyRead(30000));
    QCOMPARE(outra.readLine().trimmed(), QByteArray("pronta"));
    QStringList erros;
    t->dialogos().onAsk = [&](const Msg::Request &r) {
        if (r.title.startsWith(QStringLiteral("<<<")))
            erros << r.title + QLatin1Char(' ') + r.prompt;
    };
    QList<Atualizador::Fim> fins;
    for (int i = 0; i < 20 && outra.state() == QProcess::Running; ++i) {
        t->dialogos().answers = {Msg::AnsNo};
        PainelTeste painel;
        painel.marcados = {2, 3};
        fins << executa(painel);
    }
    // the other instance ends its saves when its input ends, and says how many it stored
    outra.closeWriteChannel();
    QVERIFY(outra.waitForFinished(60000));
    const QByteArray fim = outra.readAllStandardOutput().trimmed();
    QCOMPARE(outra.exitStatus(), QProcess::NormalExit);
    QVERIFY2(outra.exitCode() == 0, outra.readAllStandardError().constData());
    const QList<QByteArray> contas = fim.split(' ');
    QVERIFY2(contas.size() == 4 && contas[0] == "gravadas", fim.constData());
    const qint64 gravadas = contas[1].toLongLong();
    QVERIFY(gravadas > 0);
    QVERIFY2(erros.isEmpty(), qPrintable(erros.join(QLatin1Char('\n'))));
    QCOMPARE(fins, QList<Atualizador::Fim>(20, Atualizador::Fim::Concluida));
    QCOMPARE(linhas(QStringLiteral("SELECT count(*), min(Codigo), max(Codigo) FROM LivroCaixa WHERE Codigo >= 1000")),
             QStringList{QStringLiteral("%1|1000|%2").arg(gravadas).arg(999 + gravadas)});
    QCOMPARE(linhas(QStringLiteral("SELECT * FROM Departamentos ORDER BY Codigo")),
             (QStringList{"1|12|MÚSICA", "2|12|JOVENS", "3|12|D'ÁGUA VIVA", "4|12|AÇÃO SOCIAL"}));
    QCOMPARE(linhas(QStringLiteral("SELECT * FROM Cargos ORDER BY Codigo")), (QStringList{"1|PASTOR|PR", "5|MEMBRO|MB"}));
    QVERIFY(Tem_Tabela());
}

// While another program holds the file, an item's step tries again with the screen answering
// between tries (never a whole SQLite wait of 3 s without an event), and the cancel button stops
// the run as soon as it is pressed.
void TstAtualizacoes::arquivoPresoNaoPrendeATela()
{
    auto t = programa();
    QProcess outro;
    outro.start(QStringLiteral("/usr/bin/sqlite3"), {Caminho_Banco()});
    QVERIFY(outro.waitForStarted());
    outro.write("BEGIN EXCLUSIVE;\nSELECT 'preso';\n");
    while (!outro.readAllStandardOutput().contains("preso"))
        QVERIFY(outro.waitForReadyRead(60000));

    PainelTeste painel;
    painel.marcados = {1};
    bool cancela = false;
    painel.cancela = [&] { return cancela; };
    QElapsedTimer relogio;
    qint64 ultimo = 0, maiorIntervalo = 0;
    QTimer tique;
    tique.setInterval(20);
    connect(&tique, &QTimer::timeout, this, [&] {
        maiorIntervalo = std::max(maiorIntervalo, relogio.elapsed() - ultimo);
        ultimo = relogio.elapsed();
        cancela = cancela || relogio.elapsed() >= 1000; // the button pressed after a second
    });
    relogio.start();
    tique.start();
    const Atualizador::Fim fim = executa(painel);
    const qint64 total = relogio.elapsed();
    tique.stop();
    outro.write("COMMIT;\n");
    outro.closeWriteChannel();
    QVERIFY(outro.waitForFinished(60000));

    QCOMPARE(fim, Atualizador::Fim::Cancelada);
    QVERIFY2(maiorIntervalo < 1000, qPrintable(QStringLiteral("%1 ms without an event").arg(maiorIntervalo)));
    QVERIFY2(total < 2500, qPrintable(QStringLiteral("cancelled after %1 ms").arg(total)));
    QCOMPARE(painel.iniciados, QList<int>{1});
    QCOMPARE(t->dialogos().asked.size(), 1);
    QCOMPARE(t->dialogos().last().prompt, kCancelado);
    QVERIFY(linhas(QStringLiteral("SELECT * FROM TipoCalculo")).isEmpty());
}

// Another instance reads the file when an item commits. The commit waits for that read holding
// SQLite's pending lock, which lets no new read start, this instance's included: a window opened
// in a turn of the screen given meanwhile would wait for it, and the run under it could not let
// it go (every Sim of the question in vain). The run gives the screen no turn while its commit
// waits: the window, opened in the next turn, reads with no question, and the item's rows are
// there.
void TstAtualizacoes::janelaLeDuranteOCommit()
{
    auto t = programa();
    Executa_SQL(QStringLiteral("INSERT INTO Ofertas VALUES (1, 12, 'DOMINGO - CULTO DA FAMILIA')"));
    // the other instance's read holds the file for a second
    QProcess outra;
    QVERIFY(leituraDeOutroPrograma(outra, "Ofertas", 1));

    PainelTeste painel;
    painel.marcados = {1};
    Atualizador a(painel);
    // the window is opened in a turn of the screen a moment after item 1 started: once it wrote
    // its rows, when its commit is already waiting for the other's read
    QElapsedTimer escrito;
    QStringList ofertas;
    bool aberta = false;
    QTimer vigia;
    vigia.setInterval(0);
    connect(&vigia, &QTimer::timeout, this, [&] {
        if (aberta)
            return;
        if (!escrito.isValid()) {
            if (a.item() == 1)
                escrito.start();
            return;
        }
        if (escrito.elapsed() < 150)
            return;
        aberta = true;
        Descricoes d;
        d.carrega();
        d.findChild<QRadioButton *>(QStringLiteral("OptOfertas"))->setChecked(true);
        d.Seta_Label();
        auto *lista = d.findChild<QListWidget *>(QStringLiteral("LstDescricao"));
        for (int i = 0; i < lista->count(); ++i)
            ofertas << lista->item(i)->text();
    });
    vigia.start();
    QCOMPARE(a.executa(), Atualizador::Fim::Concluida);
    vigia.stop();
    QVERIFY(outra.state() == QProcess::NotRunning || outra.waitForFinished(60000));

    QVERIFY(aberta);
    QCOMPARE(ofertas, QStringList{QStringLiteral("DOMINGO - CULTO DA FAMILIA")});
    QCOMPARE(t->dialogos().asked.size(), 1);
    QCOMPARE(t->dialogos().last().prompt, kConcluido);
    QCOMPARE(linhas(QStringLiteral("SELECT count(*) FROM TipoCalculo")), QStringList{QStringLiteral("6")});
}

// Another program holds a read of the file for ten seconds while item 1 commits. The commit is
// not tried again for all that time without a turn of the screen: while the read still holds the
// file, the common dialog says that the database is busy and asks "Continua Tentando ?". Não
// rolls the item back (the table as it was before the item) and ends the run; Sim, answered
// once the read let go, commits the item and the run goes on.
void TstAtualizacoes::leituraLongaNoCommit_data()
{
    QTest::addColumn<bool>("continua");
    QTest::newRow("Não") << false;
    QTest::newRow("Sim depois da leitura") << true;
}

void TstAtualizacoes::leituraLongaNoCommit()
{
    QFETCH(bool, continua);
    auto t = programa();
    Executa_SQL(QStringLiteral("INSERT INTO TipoCalculo VALUES (1, 'ANTIGO')"));
    QProcess outro;
    QVERIFY(leituraDeOutroPrograma(outro, "TipoCalculo", 10));

    bool lendoAoPerguntar = false;
    t->dialogos().answers = {continua ? Msg::AnsYes : Msg::AnsNo};
    t->dialogos().onAsk = [&](const Msg::Request &r) {
        if (!r.title.startsWith(QStringLiteral("<<<")))
            return;
        lendoAoPerguntar = outro.state() == QProcess::Running;
        if (continua)
            outro.waitForFinished(60000); // the treasurer answers Sim once the read ended
    };
    PainelTeste painel;
    painel.marcados = {1};
    const Atualizador::Fim fim = executa(painel);
    if (outro.state() != QProcess::NotRunning) {
        outro.kill();
        outro.waitForFinished(60000);
    }

    QVERIFY(!t->dialogos().asked.isEmpty());
    const Msg::Request pergunta = t->dialogos().asked[0];
    QCOMPARE(pergunta.title, QStringLiteral("<<< Ocorrência de Erro 3260 >>>"));
    QVERIFY(pergunta.prompt.contains(QStringLiteral("ocupada")));
    QVERIFY(pergunta.prompt.endsWith(QStringLiteral("Continua Tentando ?")));
    QVERIFY(lendoAoPerguntar);
    if (continua) {
        QCOMPARE(fim, Atualizador::Fim::Concluida);
        QCOMPARE(t->dialogos().asked.size(), 2);
        QCOMPARE(t->dialogos().last().prompt, kConcluido);
        QCOMPARE(linhas(QStringLiteral("SELECT * FROM TipoCalculo ORDER BY Tipo")),
                 (QStringList{"1|Cálculo 01", "2|Cálculo 02", "3|Cálculo 03", "4|Cálculo 04", "5|Cálculo 05", "6|Cálculo 06"}));
    } else {
        QCOMPARE(fim, Atualizador::Fim::Interrompida);
        QCOMPARE(t->dialogos().asked.size(), 1);
        QCOMPARE(painel.iniciados, QList<int>{1});
        QCOMPARE(linhas(QStringLiteral("SELECT * FROM TipoCalculo")), QStringList{QStringLiteral("1|ANTIGO")});
    }
    QVERIFY(!DbLocal);
}

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    // the other instance of outraInstanciaGravando: cash-book saves, one after the other, until
    // its input ends; a save told that the database is busy is tried again, as the treasurer's
    // Yes does. At its end it says how many lines it stored and how often it was told.
    if (const QString pasta = qEnvironmentVariable("ORV_GRAVA_CAIXA"); !pasta.isEmpty()) {
        ProgramaTeste t(false);
        ProgramFolder::setPath(pasta);
        ::fcntl(STDIN_FILENO, F_SETFL, ::fcntl(STDIN_FILENO, F_GETFL) | O_NONBLOCK);
        printf("pronta\n");
        fflush(stdout);
        qint64 codigo = 1000;
        int ocupada = 0;
        char c;
        while (::read(STDIN_FILENO, &c, 1) < 0 && (errno == EAGAIN || errno == EINTR)) {
            try {
                Executa_SQL(QStringLiteral("INSERT INTO LivroCaixa VALUES (?, 12, 2026, 3, 5, 'O', 'OFERTA', 100)"), {codigo});
                ++codigo;
            } catch (const OrvError &e) {
                if (e.number() != 3260) {
                    fprintf(stderr, "erro %d %s\n", e.number(), qPrintable(e.detail()));
                    return 1;
                }
                ++ocupada;
            }
        }
        printf("gravadas %lld ocupada %d\n", codigo - 1000, ocupada);
        return 0;
    }
    TstAtualizacoes teste;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&teste, argc, argv);
}
#include "tst_atualizacoes.moc"
