// The export of the month to the central system and the list of transmitted months.
#include "Kit.h"
#include "Caixa.h"
#include "Central.h"
#include "Envio.h"
#include "ExpTarvex.h"
#include "Exportacao.h"
#include "Funcoes.h"
#include "Lancamento.h"
#include "MariaDbServer.h"
#include "Settings.h"
#include "TestSupport.h"
#include "Transmissao.h"
#include "Transmit.h"

#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QComboBox>
#include <QTimer>
#include <QtTest>

namespace {

const char *const kColunas =
    "mes,ano,valor,membro,funcionario,frequentador,data,hora,numero,chequebanco,chequenumero,chequeagencia,chequevalor,"
    "chequedata,nomeportador,setor,congregacao,mesreferencia,celula,caixa,contacredito,conta,caixacredito,tipo,fornecedor,"
    "departamento,formapagto,culto,tipoorigem,horario,protocolo,historico,transacao,impcheck,datadevolucao,semana,grupoconta,"
    "outros,nomeoutro,codlote,centrocusto,comprovante,tipoplanilha,vlr1,forma1,vlr2,forma2,vlr3,forma3,anexo,parcela,"
    "codparcela,competencia,datapgto,fiscalsn,ard,usuario";

} // namespace

class TstExportacao : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanup();
    void validationReasons_data();
    void validationReasons();
    void progressTexts();
    void goldenRows();
    void amountWiderThanItsColumn();
    void refusals();
    void accountWithoutNumber();
    void validationWithoutTheCentral_data();
    void validationWithoutTheCentral();
    void cancelling();
    void retryReconnects();
    void overwriteAndFailure();
    void validationFollowsTheMonth();
    void transmittedMonths();
    void transmittedMonthLines_data();
    void transmittedMonthLines();
    void checksWithoutAWindow();
    void transmittedMonthsDuringASend();
    void monthChangedDuringASend();
    void monthMovedWhileOpen_data();
    void monthMovedWhileOpen();
    void monthNotRead_data();
    void monthNotRead();

private:
    void semeiaCentral();
    void lanca(int codigo, const QString &tipo, int dia, const QString &historico, qint64 centavos, int mes = 3);
    QStringList linhasCentrais(const QString &where = QString());
    // Whether another connection to the central server locks the month's rows at once: empty
    // when it does, else what the server answered.
    QString bloqueioDoMes();
    std::unique_ptr<ProgramaTeste> m_t;
    std::unique_ptr<MariaDbServer> m_server;
};

void TstExportacao::initTestCase()
{
    m_server = std::make_unique<MariaDbServer>();
    QString erro;
    QVERIFY2(m_server->start(&erro), qPrintable(erro));
}

void TstExportacao::init()
{
    m_t = std::make_unique<ProgramaTeste>(true, QDateTime(QDate(2024, 4, 2), QTime(14, 5, 9)));
    m_server->useAsHostA();
    Define_Tem_Internet([] { return true; });
    Define_Pausas(false);
    m_t->gravaParametros(12, QStringLiteral("C"), 3, 2024);
    Param(1) = QStringLiteral("0012");
    Param(9) = QStringLiteral("3");
    Param(10) = QStringLiteral("2024");
    Param(11) = QStringLiteral("127.0.0.1");
    Usuario = QStringLiteral("MARIA");
    semeiaCentral();
}

void TstExportacao::cleanup()
{
    Define_Tem_Internet({});
    Define_Pausas(true);
    m_t.reset();
}

void TstExportacao::semeiaCentral()
{
    QString erro;
    QVERIFY2(m_server->root(QStringLiteral(
                                "DROP TRIGGER IF EXISTS falha_k; DELETE FROM tbllanc; DELETE FROM tblversao; "
                                "DELETE FROM tblcongregacoes; DELETE FROM tblcaixas; DELETE FROM tblresumomes; DELETE FROM tblcontas; "
                                "INSERT INTO tblversao (versao) VALUES ('%1'); "
                                "INSERT INTO tblcongregacoes VALUES (12, 'VILA NOVA', 7), (13, 'SEDE', 7), (20, 'SEM SETOR', NULL); "
                                "INSERT INTO tblcaixas VALUES (15, 'CAIXA SETOR 7 INT', 13), (16, 'CAIXA MISSOES', 12); "
                                "INSERT INTO tblcontas VALUES (501, '4101', 'ENERGIA', 'D'), (502, NULL, 'AGUA', 'D');")
                                .arg(Versao_Programa()),
                            nullptr, &erro),
             qPrintable(erro));
}

void TstExportacao::lanca(int codigo, const QString &tipo, int dia, const QString &historico, qint64 centavos, int mes)
{
    Executa_SQL(QStringLiteral("INSERT INTO LivroCaixa VALUES (?, 12, 2024, ?, ?, ?, ?, ?)"),
                {codigo, mes, dia, tipo, historico, centavos});
}

QStringList TstExportacao::linhasCentrais(const QString &where)
{
    QString saida;
    m_server->root(QStringLiteral("SELECT %1 FROM tbllanc %2 ORDER BY id;").arg(QString::fromLatin1(kColunas), where), &saida);
    return saida.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
}

QString TstExportacao::bloqueioDoMes()
{
    QString erro;
    return m_server->root(QStringLiteral("SET SESSION innodb_lock_wait_timeout = 1; SELECT id FROM tbllanc WHERE "
                                         "congregacao = 12 AND mes = 3 AND ano = 2024 FOR UPDATE NOWAIT;"),
                          nullptr, &erro)
        ? QString()
        : erro;
}

void TstExportacao::validationReasons_data()
{
    QTest::addColumn<QString>("linha");
    QTest::addColumn<int>("ultimo");
    QTest::addColumn<QStringList>("motivos");
    QTest::addColumn<bool>("bloqueia");
    QTest::addColumn<QStringList>("semNumero"); // accounts the central system holds without their number
    const QString dizimo = QStringLiteral("D 05 MB MARIA DA SILVA RI:00001234                       150,00       ----");
    QTest::newRow("valid tithe") << dizimo << 31 << QStringList() << false << QStringList();
    QTest::newRow("day 31 in a 30-day month")
        << QStringLiteral("O 31 CULTO                                                  10,00       ----") << 30
        << QStringList{" (Dia Inválido)"} << true << QStringList();
    QTest::newRow("29 February 2023") << QStringLiteral("O 29 CULTO                                                  10,00       ----")
                                      << 28 << QStringList{" (Dia Inválido)"} << true << QStringList();
    QTest::newRow("29 February 2024") << QStringLiteral("O 29 CULTO                                                  10,00       ----")
                                      << 29 << QStringList() << false << QStringList();
    QTest::newRow("apostrophe and no RI")
        << QStringLiteral("D 05 CG JOANA D'ARC                                         10,00       ----") << 31
        << QStringList{" (Retire o Apóstrofo)", " (RI Ausente. Cadastre-o)"} << true << QStringList();
    QTest::newRow("bad day hides the apostrophe")
        << QStringLiteral("O 32 D'ARC                                                  10,00       ----") << 31
        << QStringList{" (Dia Inválido)"} << true << QStringList();
    QTest::newRow("RI zeros listed, not blocking")
        << QStringLiteral("D 05 CG JOAO RI:00000000                                    10,00       ----") << 31
        << QStringList{" (RI Zerado. Cadastre-o)"} << false << QStringList();
    QTest::newRow("dot in the RI") << QStringLiteral("D 05 MB JOAO RI:1234.567                                    10,00       ----")
                                   << 31 << QStringList{" (Retire os Pontos do RI)"} << true << QStringList();
    QTest::newRow("expense without CT:")
        << QStringLiteral("S 05 MATERIAL DE LIMPEZA                                      ----      10,00") << 31
        << QStringList{" (Saída sem Nº da Conta)"} << true << QStringList{"502"};
    const QString agua = Linha_Registro(QStringLiteral("S"), 5, QStringLiteral("AGUA CT:000502"), Money::fromCents(500));
    QTest::newRow("account without its number") << agua << 31
                                                << QStringList{" (A conta 502 não tem número reduzido no Tarvex. Fale com o pessoal "
                                                               "da Controladoria ou troque a conta da saída no Livro Caixa)"} << true
                                                << QStringList{"501", "502"};
    QTest::newRow("account with its number") << agua << 31 << QStringList() << false << QStringList{"501"};
}

void TstExportacao::validationReasons()
{
    QFETCH(QString, linha);
    QFETCH(int, ultimo);
    QFETCH(QStringList, motivos);
    QFETCH(bool, bloqueia);
    QFETCH(QStringList, semNumero);
    bool b = false;
    const QStringList got = Irregularidades(linha, ultimo, &b, semNumero);
    QCOMPARE(got.size(), motivos.size());
    for (int i = 0; i < got.size(); ++i)
        QCOMPARE(got[i], linha.left(50) + motivos[i]);
    QCOMPARE(b, bloqueia);
}

void TstExportacao::progressTexts()
{
    QCOMPARE(Kit::Marcas(0), 0);
    QCOMPARE(Kit::Marcas(1), 73);
    QCOMPARE(Kit::Percentual(0), QStringLiteral("%"));
    QCOMPARE(Kit::Percentual(0.5), QStringLiteral("50%"));
    QCOMPARE(Contador_Registros(12, 240), QStringLiteral("12/240 Registro(s)"));
    QCOMPARE(Contador_Registros(1, 1234), QStringLiteral("1/1.234 Registro(s)"));
}

void TstExportacao::goldenRows()
{
    // offering first in the list, a tithe with RI, one with 00000000, an expense with a known
    // account and one with an account the central system does not hold
    lanca(1, QStringLiteral("O"), 5, QStringLiteral("DOMINGO - CULTO"), 15000);
    lanca(2, QStringLiteral("D"), 6, QStringLiteral("MARIA DA SILVA RI:00001234 MB"), 123456);
    lanca(3, QStringLiteral("D"), 7, QStringLiteral("JOSÉ D\\ÁVILA \"ZÉ\" RI:00000000 CG"), 5000);
    lanca(4, QStringLiteral("S"), 8, QStringLiteral("ENERGIA ELÉTRICA CT:501"), 9990);
    lanca(5, QStringLiteral("S"), 9, QStringLiteral("DESPESA AVULSA CT:999"), 100);
    ExpTarvex w;
    w.carrega();
    QCOMPARE(w.LstLivroCx->count(), 5);
    QCOMPARE(w.TxtSaldo->text(), QStringLiteral("1.333,66"));
    w.CmdValida_Click();
    QVERIFY(w.Validado);
    w.CmdExcel_Click();
    QCOMPARE(m_t->dialogos().last().prompt, QStringLiteral("Operação Concluida"));
    QCOMPARE(w.LblMensagem->text(), QStringLiteral("Dados Enviados ao Tarvex com Sucesso."));
    QVERIFY(Mes_Transmitido());

    const QStringList rows = linhasCentrais();
    QCOMPARE(rows.size(), 5);
    const QString comum = QStringLiteral("NULL\tNULL\tNULL\tNULL\tNULL\tNULL\t7\t12\t032024\t0\t15\t\t");
    const QString fim = QStringLiteral("\t0\t0\t\t\t0.00\t0\t0.00\t0\t0.00\t0\t\t\t0\t032024\t");
    QCOMPARE(rows[0], QStringLiteral("3\t2024\t150.00\t0\t0\t0\t2024-03-05\t14:05:09\t1\t") + comum
                          + QStringLiteral("3102\t0\tC\t0\t0\t1\t0\t\t2024-04-02 14:05:09\tQXL\tOFERTAS NORMAIS\t\t\tNULL\t0\t0\t\tNULL")
                          + fim + QStringLiteral("2024-03-05\tNULL\tNULL\t489"));
    QCOMPARE(rows[1], QStringLiteral("3\t2024\t1234.56\t1234\t0\t0\t2024-03-06\t14:05:09\t2\t") + comum
                          + QStringLiteral("3101\t0\tC\t0\t0\t1\t0\t1\t2024-04-02 14:05:09\tQXL\tDÍZIMO MB MARIA DA SILVA "
                                           "RI:00001234\t\t\tNULL\t0\t0\t\t")
                          + fim + QStringLiteral("2024-03-06\tNULL\tNULL\t489"));
    // the name with a backslash, accents and quotes arrives exactly as stored
    QCOMPARE(rows[2], QStringLiteral("3\t2024\t50.00\t0\t0\t0\t2024-03-07\t14:05:09\t3\t") + comum
                          + QStringLiteral("3101\t0\tC\t0\t0\t1\t0\t3\t2024-04-02 14:05:09\tQXL\tDÍZIMO CG JOSÉ D\\\\ÁVILA \"ZÉ\" "
                                           "RI:00000000\t\t\tNULL\t0\t0\tJOSÉ D\\\\ÁVILA \"ZÉ\"\tJOSÉ D\\\\ÁVILA \"ZÉ\"")
                          + fim + QStringLiteral("2024-03-07\tNULL\tNULL\t489"));
    QCOMPARE(rows[3], QStringLiteral("3\t2024\t99.90\t0\t0\t0\t2024-03-08\t14:05:09\t4\t") + comum
                          + QStringLiteral("4101\t0\tD\t0\t0\t1\t0\t\t2024-04-02 14:05:09\tQXL\tENERGIA ELÉTRICA CT:501\t1\t\tNULL\t0\t0\t\tNULL")
                          + fim + QStringLiteral("2024-03-08\tNULL\tNULL\t489"));
    QVERIFY(rows[4].contains(QStringLiteral("\t4710\t0\tD\t")));
}

void TstExportacao::amountWiderThanItsColumn()
{
    // An offering of 1.234.567,89 stored by another tool: the list shows ten columns of it
    // ("1.234.567,"), while the totals and the central row take it whole, to the cent.
    lanca(1, QStringLiteral("O"), 5, QStringLiteral("CULTO"), 123456789);
    lanca(2, QStringLiteral("S"), 6, QStringLiteral("ENERGIA ELÉTRICA CT:501"), 10000);
    ExpTarvex w;
    w.carrega();
    QCOMPARE(w.LstLivroCx->count(), 2);
    QCOMPARE(w.TxtEntradas->text(), QStringLiteral("1.234.567,89"));
    QCOMPARE(w.TxtSaidas->text(), QStringLiteral("100,00"));
    QCOMPARE(w.TxtSaldo->text(), QStringLiteral("1.234.467,89"));
    w.CmdValida_Click();
    QVERIFY(w.Validado);
    // corrected after the validation to an amount whose line shows the same ten columns: the
    // month is to be validated again
    Executa_SQL(QStringLiteral("UPDATE LivroCaixa SET Valor = 123456750 WHERE Codigo = 1"));
    w.CmdExcel_Click();
    QVERIFY(m_t->dialogos().last().prompt.startsWith(QStringLiteral("A Validação dos Dados não foi concluida.")));
    QVERIFY(linhasCentrais().isEmpty());
    w.CmdValida_Click();
    QVERIFY(w.Validado);
    QCOMPARE(w.TxtEntradas->text(), QStringLiteral("1.234.567,50"));
    QCOMPARE(w.TxtSaldo->text(), QStringLiteral("1.234.467,50"));
    w.CmdExcel_Click();
    QCOMPARE(m_t->dialogos().last().prompt, QStringLiteral("Operação Concluida"));
    const QStringList rows = linhasCentrais();
    QCOMPARE(rows.size(), 2);
    QVERIFY2(rows[0].startsWith(QStringLiteral("3\t2024\t1234567.50\t0\t0\t0\t2024-03-05\t")), qPrintable(rows[0]));
    QVERIFY2(rows[1].startsWith(QStringLiteral("3\t2024\t100.00\t0\t0\t0\t2024-03-06\t")), qPrintable(rows[1]));
    QVERIFY(Mes_Transmitido());
}

void TstExportacao::refusals()
{
    lanca(1, QStringLiteral("O"), 5, QStringLiteral("CULTO"), 1000);
    ExpTarvex w;
    w.carrega();
    w.CmdExcel_Click(); // not validated
    QCOMPARE(m_t->dialogos().last().prompt,
             QStringLiteral("A Validação dos Dados não foi concluida.\r\nClique em 'Validar' e Corrija Dados Irregulares."));
    w.CmdValida_Click();
    auto enviaDe = [&](ExpTarvex &janela, const QString &status) {
        QVERIFY(!janela.Envia_Dados_Tarvex(QStringLiteral("tbllanc")));
        QCOMPARE(janela.LblMensagem->text(), status);
        QVERIFY(linhasCentrais().isEmpty());
    };
    auto envia = [&](const QString &status) { enviaDe(w, status); };
    m_server->root(QStringLiteral("UPDATE tblversao SET versao = '9.9.9';"));
    envia(QStringLiteral("Baixe a nova Versão 9.9.9 pela tela 'Sobre o Sistema'"));
    m_server->root(QStringLiteral("UPDATE tblversao SET versao = '%1';").arg(Versao_Programa()));
    // a window opened on a congregation the central system does not know, or on one without a
    // sector
    for (const char *codigo : {"0099", "0020"}) {
        Param(1) = QString::fromLatin1(codigo);
        ExpTarvex outra;
        outra.carrega();
        enviaDe(outra, QStringLiteral("Setor Inválido. Verifique."));
    }
    Param(1) = QStringLiteral("0012");
    // no internal box: No stops; Yes fills the list to pick from
    m_server->root(QStringLiteral("UPDATE tblcaixas SET Descricao = 'CAIXA SETOR 7' WHERE Codigo = 15;"));
    m_t->dialogos().answers = {Msg::AnsNo};
    envia(QStringLiteral("Infelizmente seus dados não foram enviados ao Tarvex."));
    QCOMPARE(m_t->dialogos().last().defaultButton, Msg::AnsNo);
    m_t->dialogos().answers = {Msg::AnsYes};
    QVERIFY(!w.Envia_Dados_Tarvex(QStringLiteral("tbllanc")));
    QCOMPARE(m_t->dialogos().last().prompt, QStringLiteral("Pronto. Selecione o Caixa correto e repita a Operação"));
    QCOMPARE(w.CboCaixa->count(), 2);
    w.CboCaixa->setCurrentIndex(w.CboCaixa->findData(16));
    // the picked box's month is closed
    m_server->root(QStringLiteral("INSERT INTO tblresumomes (mes, ano, codigocentral, fechado) VALUES (3, 2024, 16, '1');"));
    QVERIFY(!w.Envia_Dados_Tarvex(QStringLiteral("tbllanc")));
    QCOMPARE(m_t->dialogos().last().prompt,
             QStringLiteral("O seu caixa de Nº 16 está fechado.\r\nNão é possível transmitir o fechamento.\r\nFale com o pessoal da Controladoria."));
    QVERIFY(w.CboCaixa->isHidden());
    m_server->root(QStringLiteral("DELETE FROM tblresumomes;"));
    // earlier rows answered No: central rows and register unchanged
    m_server->root(QStringLiteral("INSERT INTO tbllanc (congregacao, mes, ano, protocolo, historico) VALUES (12, 3, 2024, 'QXL', 'ANTES');"));
    Registra_Transmissao();
    m_t->dialogos().answers = {Msg::AnsNo};
    QVERIFY(!w.Envia_Dados_Tarvex(QStringLiteral("tbllanc")));
    QCOMPARE(m_t->dialogos().last().prompt, QStringLiteral("Existem Dados Anteriores da Congregação. Deseja sobrepor?"));
    QCOMPARE(w.LblMensagem->text(), QString());
    QCOMPARE(linhasCentrais().size(), 1);
    QVERIFY(Mes_Transmitido());
}

void TstExportacao::accountWithoutNumber()
{
    lanca(1, QStringLiteral("O"), 5, QStringLiteral("CULTO"), 10000);
    lanca(2, QStringLiteral("S"), 6, QStringLiteral("AGUA CT:502"), 500);
    lanca(3, QStringLiteral("S"), 7, QStringLiteral("ENERGIA CT:501"), 700);
    m_server->root(QStringLiteral("INSERT INTO tbllanc (congregacao, mes, ano, protocolo, historico) VALUES (12, 3, 2024, 'QXL', 'ANTES');"));
    Registra_Transmissao();
    ExpTarvex w;
    w.carrega();
    // the validation lists the expense whose account the central system holds without its
    // number, as the send would refuse it
    w.CmdValida_Click();
    QVERIFY(!w.Validado);
    QCOMPARE(w.LstIrregulares->count(), 1);
    QCOMPARE(w.LstIrregulares->item(0)->text(),
             w.LstLivroCx->item(1)->text().left(50) + QStringLiteral(" (A conta 502 não tem número reduzido no Tarvex. Fale com o pessoal da Controladoria ou "
                                            "troque a conta da saída no Livro Caixa)"));
    // without the central system the validation cannot tell, and says so
    Define_Tem_Internet([] { return false; });
    m_t->dialogos().asked.clear();
    w.CmdValida_Click();
    Define_Tem_Internet([] { return true; });
    QVERIFY(w.Validado);
    QCOMPARE(w.LstIrregulares->count(), 1);
    QCOMPARE(w.LstIrregulares->item(0)->text(), QStringLiteral("Contas das Saídas não conferidas no Tarvex (sem internet)"));
    QCOMPARE(m_t->dialogos().asked.size(), 1);
    QCOMPARE(m_t->dialogos().last().prompt, QStringLiteral("Verificação de Dados Concluida"));

    // the account loses its number after the validation: the send refuses it before the
    // question of the earlier rows and before anything changed
    m_server->root(QStringLiteral("UPDATE tblcontas SET reduzido = '4102' WHERE codseq = 502;"));
    w.CmdValida_Click();
    QVERIFY(w.Validado);
    m_server->root(QStringLiteral("UPDATE tblcontas SET reduzido = NULL WHERE codseq = 502;"));
    m_t->dialogos().asked.clear();
    w.CmdExcel_Click();
    QCOMPARE(m_t->dialogos().asked.size(), 2);
    QCOMPARE(m_t->dialogos().asked[0].prompt,
             QStringLiteral("A conta 502 não tem número reduzido no Tarvex.\r\nNenhum dado foi enviado. Fale com o pessoal da "
                            "Controladoria."));
    QCOMPARE(m_t->dialogos().last().prompt, QStringLiteral("Operação ainda Não Concluida"));
    const QStringList rows = linhasCentrais();
    QCOMPARE(rows.size(), 1); // the earlier row is still there, nothing new
    QVERIFY(rows[0].contains(QStringLiteral("ANTES")));
    QVERIFY(Mes_Transmitido()); // the month keeps its mark
    QCOMPARE(w.LblMensagem->text(), QString());
}

void TstExportacao::validationWithoutTheCentral_data()
{
    QTest::addColumn<QString>("falha");
    QTest::addColumn<QString>("motivo");
    QTest::newRow("wrong password") << "senha" << "acesso recusado";
    QTest::newRow("no server at the port") << "porta" << "servidor inacessível";
    QTest::newRow("no ODBC driver") << "driver" << "conector ausente";
    QTest::newRow("host not configured") << "host" << "servidor não configurado";
    QTest::newRow("no network") << "internet" << "sem internet";
}

void TstExportacao::validationWithoutTheCentral()
{
    // The central system cannot give the accounts: the pass skips that one check, says why on
    // one line, and runs to its end with the lines' own findings.
    QFETCH(QString, falha);
    QFETCH(QString, motivo);
    lanca(1, QStringLiteral("O"), 5, QStringLiteral("CULTO"), 10000);
    lanca(2, QStringLiteral("D"), 6, QStringLiteral("JOSE RI:00000000 PR"), 5000);
    lanca(3, QStringLiteral("S"), 7, QStringLiteral("AGUA CT:502"), 500);
    ExpTarvex w;
    w.carrega();
    const QString driver = Settings::text(QStringLiteral("central/driver"));
    if (falha == QLatin1String("senha")) {
        Settings::setValue(QStringLiteral("central/hostA_password"), QStringLiteral("errada"));
    } else if (falha == QLatin1String("porta")) {
        Settings::setValue(QStringLiteral("central/hostA_port"), Porta_Livre());
    } else if (falha == QLatin1String("driver")) {
        Settings::setValue(QStringLiteral("central/driver"), QStringLiteral("Nenhum Driver"));
    } else if (falha == QLatin1String("host")) {
        // the server answers at the port of host A, but the name chosen is not host A's
        Settings::setValue(QStringLiteral("central/hostA"), QStringLiteral("LOCALHOST"));
        Param(11) = QStringLiteral("localhost");
    } else {
        Define_Tem_Internet([] { return false; });
    }
    m_t->dialogos().answers = {Msg::AnsNo}; // an error dialog would be given up
    w.CmdValida_Click();
    QStringList irregulares;
    for (int i = 0; i < w.LstIrregulares->count(); ++i)
        irregulares << w.LstIrregulares->item(i)->text();
    QCOMPARE(irregulares, (QStringList{QStringLiteral("Contas das Saídas não conferidas no Tarvex (") + motivo + QLatin1Char(')'),
                                       w.LstLivroCx->item(1)->text().left(50) + QStringLiteral(" (RI Zerado. Cadastre-o)")}));
    QVERIFY(w.Validado);
    QCOMPARE(m_t->dialogos().asked.size(), 1);
    QCOMPARE(m_t->dialogos().last().prompt, QStringLiteral("Verificação de Dados Concluida"));

    // the central system answers again: the send refuses the account without its number
    m_server->useAsHostA();
    Settings::setValue(QStringLiteral("central/driver"), driver);
    Param(11) = QStringLiteral("127.0.0.1");
    Define_Tem_Internet([] { return true; });
    m_t->dialogos().asked.clear();
    m_t->dialogos().answers.clear();
    w.CmdExcel_Click();
    QCOMPARE(m_t->dialogos().asked.size(), 2);
    QVERIFY(m_t->dialogos().asked[0].prompt.startsWith(QStringLiteral("A conta 502 não tem número reduzido no Tarvex.")));
    QCOMPARE(m_t->dialogos().last().prompt, QStringLiteral("Operação ainda Não Concluida"));
    QVERIFY(linhasCentrais().isEmpty());
}

void TstExportacao::cancelling()
{
    for (int i = 1; i <= 3; ++i)
        lanca(i, QStringLiteral("O"), i, QStringLiteral("CULTO %1").arg(i), 1000 * i);
    m_server->root(QStringLiteral("INSERT INTO tbllanc (congregacao, mes, ano, protocolo, historico) VALUES (12, 3, 2024, 'QXL', 'ANTES');"));
    ExpTarvex w;
    w.carrega();
    w.show();
    QApplication::setActiveWindow(&w);
    auto cancela = [&] { QTimer::singleShot(0, &w, [&] { w.CmdCancela->setFocus(); }); };

    // the validation stopped by "Cancelar": not validated, nothing left on the status line
    cancela();
    w.CmdValida_Click();
    QCOMPARE(m_t->dialogos().last().prompt, QStringLiteral("Operação Cancelada pelo Usuário"));
    QVERIFY(!w.Validado);
    QCOMPARE(w.LblMensagem->text(), QString());
    w.CmdExcel_Click();
    QVERIFY(m_t->dialogos().last().prompt.startsWith(QStringLiteral("A Validação dos Dados não foi concluida.")));

    // the send stopped by "Cancelar" after its first row: the central month as it was, the month
    // not marked, and no "Enviando ..." left behind; while the treasurer reads that it was
    // cancelled, the month's rows on the central server are free again (another connection
    // locks them at once)
    w.CmdValida_Click();
    QVERIFY(w.Validado);
    Registra_Transmissao();
    m_t->dialogos().asked.clear();
    m_t->dialogos().answers = {Msg::AnsYes};
    QString bloqueio = QStringLiteral("a mensagem não veio");
    m_t->dialogos().onAsk = [&](const Msg::Request &r) {
        if (r.prompt == QStringLiteral("Operação Cancelada pelo Usuário"))
            bloqueio = bloqueioDoMes();
    };
    cancela();
    w.CmdExcel_Click();
    m_t->dialogos().onAsk = {};
    QVERIFY2(bloqueio.isEmpty(), qPrintable(bloqueio));
    QCOMPARE(m_t->dialogos().asked.size(), 3);
    QCOMPARE(m_t->dialogos().asked[1].prompt, QStringLiteral("Operação Cancelada pelo Usuário"));
    QCOMPARE(m_t->dialogos().last().prompt, QStringLiteral("Operação ainda Não Concluida"));
    QCOMPARE(w.LblMensagem->text(), QString());
    const QStringList rows = linhasCentrais();
    QCOMPARE(rows.size(), 1);
    QVERIFY(rows[0].contains(QStringLiteral("ANTES")));
    QVERIFY(!Mes_Transmitido());
}

void TstExportacao::retryReconnects()
{
    // The central server goes away in the middle of the send and comes back: "Sim" opens a new
    // connection and sends the month again from its beginning.
    for (int i = 1; i <= 3; ++i)
        lanca(i, QStringLiteral("O"), i, QStringLiteral("CULTO %1").arg(i), 1000 * i);
    ExpTarvex w;
    w.carrega();
    w.CmdValida_Click();
    QVERIFY(m_server->root(QStringLiteral("DELIMITER //\nCREATE TRIGGER falha_k BEFORE INSERT ON tbllanc FOR EACH ROW "
                                          "IF NEW.numero = 2 THEN SIGNAL SQLSTATE '45000' SET MESSAGE_TEXT = 'falha'; END IF//\n"
                                          "DELIMITER ;\n")));
    int reinicios = 0;
    m_t->dialogos().onAsk = [&](const Msg::Request &r) {
        if (r.title == QStringLiteral("<<< Ocorrência de Erro 3146 >>>") && reinicios++ == 0) {
            QVERIFY(m_server->root(QStringLiteral("DROP TRIGGER falha_k;")));
            QString erro;
            QVERIFY2(m_server->restart(&erro), qPrintable(erro));
        }
    };
    m_t->dialogos().answers = {Msg::AnsYes, Msg::AnsNo};
    w.CmdExcel_Click();
    m_t->dialogos().onAsk = {};
    QCOMPARE(reinicios, 1);
    QCOMPARE(m_t->dialogos().last().prompt, QStringLiteral("Operação Concluida"));
    QCOMPARE(w.LblMensagem->text(), QStringLiteral("Dados Enviados ao Tarvex com Sucesso."));
    const QStringList rows = linhasCentrais();
    QCOMPARE(rows.size(), 3);
    QVERIFY(rows[0].startsWith(QStringLiteral("3\t2024\t10.00\t")));
    QVERIFY(rows[2].startsWith(QStringLiteral("3\t2024\t30.00\t")));
    QVERIFY(Mes_Transmitido());
}

void TstExportacao::overwriteAndFailure()
{
    for (int i = 1; i <= 4; ++i)
        lanca(i, QStringLiteral("O"), i, QStringLiteral("CULTO %1").arg(i), 1000 * i);
    ExpTarvex w;
    w.carrega();
    w.CmdValida_Click();
    w.CmdExcel_Click();
    QCOMPARE(linhasCentrais().size(), 4);
    QVERIFY(Mes_Transmitido());
    // a second send answered Yes replaces the month
    m_t->dialogos().answers = {Msg::AnsYes};
    w.CmdExcel_Click();
    QCOMPARE(m_t->dialogos().last().prompt, QStringLiteral("Operação Concluida"));
    QCOMPARE(linhasCentrais().size(), 4);
    // a failure on the third row, answered No: the central system keeps the month as it was
    // and the month is no longer marked as sent; while the error dialog waits, the send's
    // transaction is over and the month's rows are free
    QVERIFY(m_server->root(QStringLiteral("DELIMITER //\nCREATE TRIGGER falha_k BEFORE INSERT ON tbllanc FOR EACH ROW "
                                          "IF NEW.numero = 3 THEN SIGNAL SQLSTATE '45000' SET MESSAGE_TEXT = 'falha'; END IF//\n"
                                          "DELIMITER ;\n")));
    m_t->dialogos().answers = {Msg::AnsYes, Msg::AnsNo};
    QString bloqueio = QStringLiteral("o erro não veio");
    m_t->dialogos().onAsk = [&](const Msg::Request &r) {
        if (r.title == QStringLiteral("<<< Ocorrência de Erro 3146 >>>"))
            bloqueio = bloqueioDoMes();
    };
    w.CmdExcel_Click();
    m_t->dialogos().onAsk = {};
    QVERIFY2(bloqueio.isEmpty(), qPrintable(bloqueio));
    QCOMPARE(m_t->dialogos().last().prompt, QStringLiteral("Operação ainda Não Concluida"));
    QCOMPARE(m_t->dialogos().asked[m_t->dialogos().asked.size() - 2].title, QStringLiteral("<<< Ocorrência de Erro 3146 >>>"));
    QCOMPARE(linhasCentrais().size(), 4);
    QVERIFY(!Mes_Transmitido());
    QCOMPARE(w.LblMensagem->text(), QString());
}

void TstExportacao::validationFollowsTheMonth()
{
    lanca(1, QStringLiteral("O"), 5, QStringLiteral("CULTO"), 1000);
    lanca(3, QStringLiteral("O"), 7, QStringLiteral("CULTO"), 1000);
    ExpTarvex w;
    w.carrega();
    // clicking "Validar" in a shown window: the focus the disabled button gives away must not
    // land on "Cancelar" and stop the pass
    w.show();
    QApplication::setActiveWindow(&w);
    w.CmdValida->setFocus();
    QTest::mouseClick(w.CmdValida, Qt::LeftButton);
    QVERIFY(w.Validado);
    QCOMPARE(m_t->dialogos().last().prompt, QStringLiteral("Verificação de Dados Concluida"));
    Executa_SQL(QStringLiteral("DELETE FROM LivroCaixa WHERE Codigo = 3"));
    w.CmdValida_Click();
    QVERIFY(w.Validado);
    // an entry saved after the validation: the export asks for a new one
    lanca(2, QStringLiteral("O"), 6, QStringLiteral("CULTO"), 2000);
    w.CmdExcel_Click();
    QVERIFY(!w.Validado);
    QVERIFY(m_t->dialogos().last().prompt.startsWith(QStringLiteral("A Validação dos Dados não foi concluida.")));
    QVERIFY(linhasCentrais().isEmpty());
    w.CmdValida_Click(); // the pass reloads the month
    QCOMPARE(w.LstLivroCx->count(), 2);
    w.CmdExcel_Click();
    QCOMPARE(linhasCentrais().size(), 2);
}

void TstExportacao::transmittedMonths()
{
    QCOMPARE(Linha_Mes_Transmitido(3, 2024, Money::fromCents(0), Money::fromCents(0), 0),
             QStringLiteral("03/2024 D A D O S  N Ã O  T R A N S M I T I D O S"));
    m_server->root(QStringLiteral(
        "INSERT INTO tbllanc (congregacao, mes, ano, protocolo, tipo, valor) VALUES "
        "(12, 1, 2024, 'QXL', 'C', 100.50), (12, 1, 2024, 'QXL', 'C', 20.00), (12, 1, 2024, 'QXL', 'D', 10.25), "
        "(12, 2, 2024, 'QXL', 'D', 1500.00), (12, 4, 2024, 'ABC', 'C', 99.00), (13, 5, 2024, 'QXL', 'C', 1.00), (12, 6, 2024, 'QXL', 'C', 1234567.89);"));
    Transmit w;
    w.carrega();
    w.TxtAnoI->setText(QStringLiteral("2000"));
    w.CmdConsulta_Click();
    QCOMPARE(m_t->dialogos().last().prompt, QStringLiteral("Informe Ano Inicial e Ano Final Corretamente"));
    w.TxtAnoI->setText(QStringLiteral("2024"));
    w.TxtAnoF->setText(QStringLiteral("2024"));
    w.CmdConsulta_Click();
    QCOMPARE(m_t->dialogos().last().prompt, QStringLiteral("Rotina concluida"));
    QCOMPARE(w.LstLivroCx->count(), 12);
    QCOMPARE(w.LstLivroCx->item(0)->text(), QStringLiteral("01/2024       120,50       10,25      110,25    3"));
    QCOMPARE(w.LstLivroCx->item(1)->text(), QStringLiteral("02/2024         0,00    1.500,00   -1.500,00    1"));
    QCOMPARE(w.LstLivroCx->item(3)->text(), QStringLiteral("04/2024 D A D O S  N Ã O  T R A N S M I T I D O S"));
    QCOMPARE(w.LstLivroCx->item(4)->text(), QStringLiteral("05/2024 D A D O S  N Ã O  T R A N S M I T I D O S"));
    QCOMPARE(w.LstLivroCx->item(5)->text(), QStringLiteral("06/2024 1.234.567,89        0,00 1.234.567,89   1"));
    QCOMPARE(w.LblRegs->text(), QStringLiteral("12 Registro(s)"));
    // the column captions stand apart, in the order of the columns
    int antes = -1;
    for (const char *texto : {"Mês / Ano", "Entradas R$", "Saídas R$", "Saldo R$", "Registros"}) {
        QLabel *cab = nullptr;
        for (QLabel *l : w.findChildren<QLabel *>())
            if (l->text() == QString::fromUtf8(texto))
                cab = l;
        QVERIFY2(cab, texto);
        const int inicio = cab->x(), fim = inicio + cab->fontMetrics().horizontalAdvance(cab->text());
        QVERIFY2(inicio >= antes + 4, texto);
        antes = fim;
    }
}

void TstExportacao::transmittedMonthLines_data()
{
    // Columns 1-8 the month, then figures ending at columns 20, 32, 44 and 49.
    QTest::addColumn<int>("mes");
    QTest::addColumn<qint64>("entradas");
    QTest::addColumn<qint64>("saidas");
    QTest::addColumn<qint64>("registros");
    QTest::addColumn<QString>("linha");
    QTest::newRow("figures that fit") << 1 << qint64(12050) << qint64(1025) << qint64(3)
                                      << "01/2024       120,50       10,25      110,25    3";
    QTest::newRow("widest figures that fit") << 7 << qint64(0) << qint64(99999999) << qint64(9999)
                                             << "07/2024         0,00  999.999,99 -999.999,99 9999";
    // the expense fills its column and would touch the income: one blank after it, and the
    // balance, wider than its column, after the expense
    QTest::newRow("expense of a million") << 5 << qint64(0) << qint64(123456789) << qint64(1)
                                          << "05/2024         0,00 1.234.567,89 -1.234.567,89 1";
    QTest::newRow("balance of a million") << 6 << qint64(123456789) << qint64(0) << qint64(1)
                                          << "06/2024 1.234.567,89        0,00 1.234.567,89   1";
    // the income wider than its column: the expense keeps its place, there is room for it
    QTest::newRow("income of ten million") << 9 << qint64(1234567890) << qint64(0) << qint64(2)
                                           << "09/2024 12.345.678,90       0,00 12.345.678,90  2";
    QTest::newRow("each pushes the next") << 11 << qint64(0) << qint64(1000000000) << qint64(40)
                                          << "11/2024         0,00 10.000.000,00 -10.000.000,00 40";
    QTest::newRow("a count of five digits") << 10 << qint64(1000) << qint64(0) << qint64(12345)
                                            << "10/2024        10,00        0,00       10,00 12345";
}

void TstExportacao::transmittedMonthLines()
{
    QFETCH(int, mes);
    QFETCH(qint64, entradas);
    QFETCH(qint64, saidas);
    QFETCH(qint64, registros);
    QFETCH(QString, linha);
    QCOMPARE(Linha_Mes_Transmitido(mes, 2024, Money::fromCents(entradas), Money::fromCents(saidas), registros), linha);
}

void TstExportacao::checksWithoutAWindow()
{
    // The checks before a send run on a panel of the test's own: the status lines in their
    // order, and what they found.
    struct Painel : PainelEnvio {
        QStringList mensagens;
        void mensagem(const QString &t) override { mensagens << t; }
        void limpaMensagem() override { mensagens << QStringLiteral("(limpa)"); }
        std::optional<qint64> caixaEscolhido() override { return std::nullopt; }
        void carregaCaixas(const QString &) override {}
        void linhaAtual(int) override {}
        void progresso(int, int) override {}
        bool cancelado() const override { return false; }
    } painel;
    const QStringList linhas{Linha_Registro(QStringLiteral("S"), 6, QStringLiteral("ENERGIA CT:501"), Money::fromCents(500)),
                             Linha_Registro(QStringLiteral("S"), 7, QStringLiteral("OUTRA CT:999"), Money::fromCents(700))};
    const auto plano = Confere_Envio(painel, PeriodoJanela::Le(), linhas);
    QVERIFY(plano);
    QCOMPARE(painel.mensagens,
             (QStringList{QStringLiteral("Validando Sistema com Versão 1.0.%1. Aguarde...").arg(Revisao()),
                          QStringLiteral("Validando Igreja / Setor. Aguarde..."), QStringLiteral("Validando Caixa. Aguarde..."),
                          QStringLiteral("Verificando se o caixa está aberto. Aguarde..."),
                          QStringLiteral("Verificando dados lançados para a congregação. Aguarde...")}));
    QCOMPARE(plano->ctx.setor, 7);
    QCOMPARE(plano->ctx.caixa, 15);
    QCOMPARE(plano->ctx.congregacao, 12);
    QCOMPARE(plano->ctx.mes, 3);
    QCOMPARE(plano->ctx.ano, 2024);
    QCOMPARE(plano->contas.value(QStringLiteral("501")), 4101);
    QCOMPARE(plano->contas.value(QStringLiteral("999")), 4710);
    QVERIFY(!plano->sobrepor);
    QVERIFY(m_t->dialogos().asked.isEmpty());
}

void TstExportacao::transmittedMonthsDuringASend()
{
    // The transmitted months are asked for while the send gives the screen a turn inside its
    // central transaction: the list comes on connections of its own and sees none of the
    // uncommitted month, and the send goes on on its own connection and commits all of it.
    for (int i = 1; i <= 6; ++i)
        lanca(i, QStringLiteral("O"), i, QStringLiteral("CULTO %1").arg(i), 1000 * i);
    m_server->root(QStringLiteral("INSERT INTO tbllanc (congregacao, mes, ano, protocolo, tipo, valor) VALUES (12, 1, 2024, 'QXL', 'C', 5.00);"));
    ExpTarvex w;
    w.carrega();
    w.CmdValida_Click();
    QVERIFY(w.Validado);
    m_t->dialogos().asked.clear();
    QStringList meses;
    QTimer vigia;
    vigia.setInterval(0);
    connect(&vigia, &QTimer::timeout, this, [&] {
        if (!meses.isEmpty() || w.LstLivroCx->currentRow() < 3)
            return;
        Transmit t;
        t.carrega();
        t.TxtAnoI->setText(QStringLiteral("2024"));
        t.TxtAnoF->setText(QStringLiteral("2024"));
        t.CmdConsulta_Click();
        for (int i = 0; i < t.LstLivroCx->count(); ++i)
            meses << t.LstLivroCx->item(i)->text();
    });
    vigia.start();
    w.CmdExcel_Click();
    vigia.stop();
    QCOMPARE(meses.size(), 12);
    QCOMPARE(meses[0], Linha_Mes_Transmitido(1, 2024, Money::fromCents(500), Money(), 1));
    QCOMPARE(meses[2], QStringLiteral("03/2024 D A D O S  N Ã O  T R A N S M I T I D O S"));
    QCOMPARE(m_t->dialogos().asked.size(), 2);
    QCOMPARE(m_t->dialogos().asked[0].prompt, QStringLiteral("Rotina concluida"));
    QCOMPARE(m_t->dialogos().last().prompt, QStringLiteral("Operação Concluida"));
    QCOMPARE(linhasCentrais(QStringLiteral("WHERE mes = 3")).size(), 6);
    QVERIFY(Mes_Transmitido());
}

void TstExportacao::monthChangedDuringASend()
{
    // Three offerings validated and sent; while the send gives the screen a turn, a fourth
    // entry is saved as the cash book saves it (the entry, then the month's mark removed). The
    // central rows of the send stay, the month is not marked, and the user is told why.
    for (int i = 1; i <= 3; ++i)
        lanca(i, QStringLiteral("O"), i, QStringLiteral("CULTO %1").arg(i), 1000 * i);
    ExpTarvex w;
    w.carrega();
    w.CmdValida_Click();
    QVERIFY(w.Validado);
    m_t->dialogos().asked.clear();
    bool gravou = false;
    QTimer vigia;
    vigia.setInterval(0);
    connect(&vigia, &QTimer::timeout, this, [&] {
        if (gravou || w.LstLivroCx->currentRow() < 1)
            return;
        gravou = true;
        Grava_Lancamento({QStringLiteral("12"), QStringLiteral("2024"), QStringLiteral("3"), QStringLiteral("4"),
                          QStringLiteral("O"), QStringLiteral("CULTO 4"), QStringLiteral("40,00")});
    });
    vigia.start();
    w.CmdExcel_Click();
    vigia.stop();
    QVERIFY(gravou);
    QCOMPARE(m_t->dialogos().asked.size(), 2);
    QCOMPARE(m_t->dialogos().asked[0].prompt,
             QStringLiteral("O Livro Caixa do mês foi alterado durante o envio ao Tarvex.\r\nO mês não foi marcado como "
                            "transmitido.\r\nClique em 'Validar' e repita a exportação."));
    QCOMPARE(m_t->dialogos().asked[0].icon, Msg::Exclamation);
    QCOMPARE(m_t->dialogos().last().prompt, QStringLiteral("Operação ainda Não Concluida"));
    QCOMPARE(w.LblMensagem->text(), QString());
    QCOMPARE(linhasCentrais().size(), 3);
    QVERIFY(!Mes_Transmitido());

    // the month as it is now: validated and sent again, it replaces the central rows and is marked
    w.CmdExcel_Click();
    QVERIFY(m_t->dialogos().last().prompt.startsWith(QStringLiteral("A Validação dos Dados não foi concluida.")));
    w.CmdValida_Click();
    m_t->dialogos().answers = {Msg::AnsYes};
    w.CmdExcel_Click();
    QCOMPARE(m_t->dialogos().last().prompt, QStringLiteral("Operação Concluida"));
    QCOMPARE(linhasCentrais().size(), 4);
    QVERIFY(Mes_Transmitido());
}

void TstExportacao::monthMovedWhileOpen_data()
{
    QTest::addColumn<int>("aberto");   // the month the window opens on
    QTest::addColumn<int>("movido");   // the working month once the window is open
    QTest::addColumn<QString>("codigo"); // the congregation once the window is open
    QTest::addColumn<QString>("caixa");
    QTest::addColumn<QString>("saldo");
    QTest::addColumn<QStringList>("central"); // congregacao, mes, then valor, data, mesreferencia, historico
    // November: an offering of 10,00 on the 5th and 7,00 of energy on the 30th; December: an
    // offering of 50,00 on the 31st, a day November does not have
    QTest::newRow("november, moved to december")
        << 11 << 12 << "0012" << "NOVEMBRO / 2024" << "3,00"
        << QStringList{"12\t12\tANTES", "12\t11\t10.00 2024-11-05 112024 OFERTAS NORMAIS",
                       "12\t11\t7.00 2024-11-30 112024 ENERGIA CT:501"};
    QTest::newRow("december, moved to november of another congregation")
        << 12 << 11 << "0013" << "DEZEMBRO / 2024" << "50,00"
        << QStringList{"12\t11\tANTES", "12\t12\t50.00 2024-12-31 122024 OFERTAS NORMAIS"};
}

// The window opened on one month while the parameters window of this instance moves the
// working month (and the congregation): the month box, the validation, the send's checks, the
// central rows replaced, the month marked and the check that its lines were the lines sent are
// all of the month the window opened on.
void TstExportacao::monthMovedWhileOpen()
{
    QFETCH(int, aberto);
    QFETCH(int, movido);
    QFETCH(QString, codigo);
    QFETCH(QString, caixa);
    QFETCH(QString, saldo);
    QFETCH(QStringList, central);
    lanca(1, QStringLiteral("O"), 5, QStringLiteral("CULTO"), 1000, 11);
    lanca(2, QStringLiteral("S"), 30, QStringLiteral("ENERGIA CT:501"), 700, 11);
    lanca(3, QStringLiteral("O"), 31, QStringLiteral("NATAL"), 5000, 12);
    // both months were sent before; the box of the month moved to is closed
    m_server->root(QStringLiteral("INSERT INTO tbllanc (congregacao, mes, ano, protocolo, historico) VALUES "
                                  "(12, 11, 2024, 'QXL', 'ANTES'), (12, 12, 2024, 'QXL', 'ANTES'); "
                                  "INSERT INTO tblresumomes (mes, ano, codigocentral, fechado) VALUES (%1, 2024, 15, '1');")
                       .arg(movido));
    m_t->gravaParametros(12, QStringLiteral("C"), aberto, 2024);
    Param(9) = QString::number(aberto);
    Executa_SQL(QString::fromLatin1(Criacao_Transmissao));
    Executa_SQL(QStringLiteral("INSERT INTO Transmissao VALUES (?, 2024, '2024-04-01 10:00:00', 'ANA')"), {movido});

    ExpTarvex w;
    w.carrega();
    m_t->gravaParametros(codigo.toInt(), QStringLiteral("C"), movido, 2024);
    Param(1) = codigo;
    Param(9) = QString::number(movido);

    QCOMPARE(w.CboMesAno->currentText(), caixa);
    w.CmdValida_Click();
    QVERIFY(w.Validado);
    QCOMPARE(w.TxtSaldo->text(), saldo);
    QCOMPARE(w.LstIrregulares->count(), 0);
    m_t->dialogos().asked.clear();
    m_t->dialogos().answers = {Msg::AnsYes};
    w.CmdExcel_Click();
    QCOMPARE(m_t->dialogos().asked.size(), 2);
    QCOMPARE(m_t->dialogos().asked[0].prompt, QStringLiteral("Existem Dados Anteriores da Congregação. Deseja sobrepor?"));
    QCOMPARE(m_t->dialogos().last().prompt, QStringLiteral("Operação Concluida"));

    QString linhas;
    m_server->root(QStringLiteral("SELECT congregacao, mes, IF(historico = 'ANTES', 'ANTES', CONCAT_WS(' ', valor, data, "
                                  "mesreferencia, historico)) FROM tbllanc ORDER BY id;"),
                   &linhas);
    QCOMPARE(linhas.split(QLatin1Char('\n'), Qt::SkipEmptyParts), central);
    // the month sent is marked, the other keeps its mark
    QStringList marcados;
    const RecordSet rs = Abre_Consulta(QStringLiteral("SELECT Mes, Ano FROM Transmissao ORDER BY Mes"));
    for (const auto &r : rs.rows())
        marcados << r.value(0).toString() + QLatin1Char('/') + r.value(1).toString();
    QCOMPARE(marcados, (QStringList{"11/2024", "12/2024"}));
}

void TstExportacao::monthNotRead_data()
{
    QTest::addColumn<QString>("passo"); // where another program holds the file
    QTest::addColumn<QStringList>("depois"); // what is said after the error's question
    QTest::newRow("opening") << QStringLiteral("abertura") << QStringList();
    QTest::newRow("validation") << QStringLiteral("validacao") << QStringList();
    QTest::newRow("export button") << QStringLiteral("exportacao") << QStringList();
    // the send's look at the month's mark, in the central transaction: the month is not sent
    QTest::newRow("send") << QStringLiteral("envio") << QStringList{QStringLiteral("Operação ainda Não Concluida")};
}

// A read of the local file given up (the common dialog answered Não) is never taken for a month
// without lines, for a month changed since its validation or for a month without its mark:
// the window closes at its opening, and otherwise nothing is validated, sent or marked, and
// nothing is said about the month.
void TstExportacao::monthNotRead()
{
    QFETCH(QString, passo);
    QFETCH(QStringList, depois);
    lanca(1, QStringLiteral("O"), 5, QStringLiteral("CULTO"), 10000);
    lanca(2, QStringLiteral("D"), 6, QStringLiteral("JOSE RI:00001234 PR"), 5000);
    m_server->root(QStringLiteral("INSERT INTO tbllanc (congregacao, mes, ano, protocolo, historico) VALUES (12, 3, 2024, 'QXL', 'ANTES');"));
    Registra_Transmissao();
    const QStringList central = linhasCentrais();
    const QString banco = m_t->arquivo(QStringLiteral("OrvLumedra.orv"));

    ExpTarvex w;
    std::unique_ptr<BaseOcupada> outra;
    auto segura = [&] {
        outra = std::make_unique<BaseOcupada>(banco);
        QVERIFY(outra->ok());
    };
    if (passo != QLatin1String("abertura")) {
        w.carrega();
        w.CmdValida_Click();
        QVERIFY(w.Validado);
    }
    m_t->dialogos().asked.clear();
    if (passo == QLatin1String("envio")) {
        m_t->dialogos().answers = {Msg::AnsYes, Msg::AnsNo};
        m_t->dialogos().onAsk = [&](const Msg::Request &r) {
            if (r.prompt.startsWith(QStringLiteral("Existem Dados Anteriores")))
                segura();
        };
    } else {
        segura();
        m_t->dialogos().answers = {Msg::AnsNo, Msg::AnsNo, Msg::AnsNo};
    }
    if (passo == QLatin1String("abertura"))
        w.carrega();
    else if (passo == QLatin1String("validacao"))
        w.CmdValida_Click();
    else
        w.CmdExcel_Click();
    m_t->dialogos().onAsk = nullptr;
    m_t->dialogos().answers.clear();
    outra.reset();

    QStringList pedidos;
    for (const Msg::Request &r : m_t->dialogos().asked)
        pedidos << (r.title.startsWith(QStringLiteral("<<<")) ? r.title : r.prompt);
    const int erro = passo == QLatin1String("envio") ? 1 : 0;
    QCOMPARE(pedidos.mid(erro), QStringList{QStringLiteral("<<< Ocorrência de Erro 3187 >>>")} + depois);
    QCOMPARE(w.fechada(), passo == QLatin1String("abertura"));
    if (passo == QLatin1String("validacao"))
        QVERIFY(!w.Validado);
    if (passo != QLatin1String("abertura")) {
        QCOMPARE(w.LstLivroCx->count(), 2);
        QVERIFY(!w.LblMensagem->text().endsWith(QStringLiteral("Aguarde...")));
    }
    QCOMPARE(linhasCentrais(), central);
    QVERIFY(Mes_Transmitido());
}

QTEST_MAIN(TstExportacao)
#include "tst_exportacao.moc"
