// The monthly closing: the remittance base, the closing window's lines, totals and print
// checks, and the printed closing (recorder and one PDF).
#include "Fechamento.h"
#include "Funcoes.h"
#include "ImpLivroCx.h"
#include "Impressoras.h"
#include "JanelasLedger.h"
#include "Lancamento.h"
#include "Principal.h"
#include "PrintJob.h"
#include "QtPrinterBackend.h"
#include "TestSupport.h"

#include <QComboBox>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QDir>
#include <QListWidget>
#include <QPushButton>
#include <QRegularExpression>
#include <QtTest>

using Item = RecorderBackend::Item;

namespace {

// Turns an amount written the way the program shows it (dot for thousands, comma for cents, e.g.
// "1.234,56") into Money. Every call in this file passes such a literal, and the parsed value is
// used without checking it.
Money R(const char *texto)
{
    return *Money::parse(QString::fromUtf8(texto));
}

// Param of congregation 0012, March 2026, and its parameters row.
void preparaMes(ProgramaTeste &t, const QString &tipo = QStringLiteral("S"))
{
    // Stores the parameters row for congregation 12, March 2026. The Param slots are then set in
    // memory, so the windows and the printout read them without Carrega_Parametros. Param(1)
    // "0012" reappears in the header as "0012-CENTRAL" and at the start of the control number
    // "001203202601" (code, month 03, year 2026, page 01).
    t.gravaParametros(12, tipo, 3, 2026);
    Param(1) = QStringLiteral("0012");
    Param(3) = QStringLiteral("SETOR 1");
    Param(4) = QStringLiteral("CENTRAL");
    Param(8) = tipo;
    Param(9) = QStringLiteral("3");
    Param(10) = QStringLiteral("2026");
    Usuario = QStringLiteral("ANA");
}

// The VALUES follow the table's column order: code, congregation 12, year 2026, month, day, kind,
// history, amount in cents. Kinds used here are O (offering), D (tithe) and S (expense).
void lanca(int codigo, const QString &tipo, int dia, const QString &historico, Money valor, int mes = 3)
{
    Executa_SQL(QStringLiteral("INSERT INTO LivroCaixa VALUES (?, 12, 2026, ?, ?, ?, ?, ?)"),
                {codigo, mes, dia, tipo, historico, valor.cents()});
}

// Adds a sector congregation to Igrejas with its remittance rule, and adds its March 2026 totals
// to TotIgrejas. Income and expense are in cents and the other four amounts are zero. The closing
// lists the totals row as an "I" line.
void igreja(int cod, const QString &nome, int calculo, Money entradas, Money saidas)
{
    Executa_SQL(QStringLiteral("INSERT INTO Igrejas VALUES (12, ?, ?, ?)"), {cod, nome, calculo});
    Executa_SQL(QStringLiteral("INSERT INTO TotIgrejas VALUES (?, 12, ?, 2026, 3, ?, ?, 0, 0, 0, 0)"),
                {cod, cod, entradas.cents(), saidas.cents()});
}

// Adds a remittance of congregation 12, for March unless another month is given. The closing
// totals sum it in the remittances box.
void remessa(int codigo, Money valor, int mes = 3)
{
    Executa_SQL(QStringLiteral("INSERT INTO Remessas VALUES (?, 12, 2026, ?, 1, ?)"), {codigo, mes, valor.cents()});
}

// The table is created only by tests that need it. Tests that skip it go through the path where
// the table is missing, which asks for a transmission before printing.
void criaTransmissao()
{
    Executa_SQL(QStringLiteral("Create Table Transmissao (Mes integer,Ano integer,Data Datetime,Usuario varchar(50))"));
}

// Marks a month of 2026 as transmitted. The printing checks only the row for the closing's own
// month, so transmite(2) does not allow a March print.
void transmite(int mes)
{
    Executa_SQL(QStringLiteral("INSERT INTO Transmissao VALUES (?, 2026, '2026-03-09 10:00:00', 'ANA')"), {mes});
}

void copiaImpresso(ProgramaTeste &t)
{
    // Copies the form picture into the program's folder as impresso.orv, where the printing reads
    // it. Without this copy the print stops with an error (see impressoAusente).
    QVERIFY(QFile::copy(QStringLiteral(ORV_SOURCE_DIR "/resources/impresso.png"), t.arquivo(QStringLiteral("impresso.orv"))));
}

// n offering lines of 1,00, days 1, 2, ...
QVector<LinhaFechamento> ofertas(int n)
{
    QVector<LinhaFechamento> l;
    for (int i = 1; i <= n; ++i)
        l << Linha_Fechamento(QStringLiteral("O"), (i - 1) % 31 + 1, QStringLiteral("CULTO %1").arg(i), R("1,00"));
    return l;
}

// The printed texts as "page x y text", positions to the hundredth of a millimetre.
QStringList textos(const QVector<Item> &itens, int pagina = 0)
{
    QStringList out;
    // Page 0 takes every page's texts. Positions are printed with two decimals, so 53.94 mm reads
    // "53.94".
    for (const Item &i : itens)
        if (i.kind == Item::Text && (pagina == 0 || i.page == pagina))
            out << QStringLiteral("%1 %2 %3 %4").arg(i.page).arg(i.x, 0, 'f', 2).arg(i.y, 0, 'f', 2).arg(i.text);
    return out;
}

QString linhaY(int k)
{
    // The y of printed line k below the section title at 48 mm, 5.94 mm apart. k = 1 gives 53.94
    // and k = 28 gives 48 + 166.32 = 214.32, the last line a page holds. The value passes through
    // float before it is formatted.
    return QString::number(float(48.0 + k * 5.94) + 0.0, 'f', 2);
}

int paginas(const QVector<Item> &itens)
{
    // The highest page number among the items. It is 0 when nothing was printed.
    int n = 0;
    for (const Item &i : itens)
        n = qMax(n, i.page);
    return n;
}

bool imprime(const QVector<LinhaFechamento> &linhas, Money saldoAnterior, const QString &top = QStringLiteral("0"),
             const QString &left = QStringLiteral("0"))
{
    // The offsets are passed as text, as typed in the window; MotorFechamento::Deslocamento reads
    // them. The result is false when the print stopped on an error the user declined to retry
    // (impressoAusente, falhaNoMeioAbortaOTrabalho).
    ImpressaoLivroCaixa impressao(linhas, saldoAnterior, PeriodoJanela::Le());
    return impressao.Imprime_Mov_Mensal(top, left);
}

} // namespace

class TstFechamento : public QObject {
    Q_OBJECT
private slots:
    // Runs once, before the first test. Every other test builds its own ProgramaTeste, so the
    // tests share no data.
    void initTestCase() { installFontSubstitutes(); }
    void mesNaoLido();
    void remessasNaoLidas();
    void impressaoComABaseOcupada();
    void regraRemessa_data();
    void regraRemessa();
    void linhaIgreja();
    void janelaTotais_data();
    void janelaTotais();
    void igrejaForaDoCadastro();
    void saldoAnteriorEPisca();
    void verificacoesDaImpressao();
    void mesVazio();
    void quebraDePagina();
    void terceiraPagina();
    void ultimoTotalPassaDe220_data();
    void ultimoTotalPassaDe220();
    void caixasDoSetor();
    void deslocamentos();
    void impressoAusente();
    void falhaNoMeioAbortaOTrabalho();
    void pdf();
    void somaLarga();
    void transporteSemSobreposicao();
    void valoresNasCaixas();
    void pelaJanelaPrincipal();
    void mesMovido_data();
    void mesMovido();
};

void TstFechamento::regraRemessa_data()
{
    // Each row's base comes from the same amounts: expense 100, rent 10, water 20, light 30,
    // prebend 40. Rule 2 gives 2.000 − 100. Rule 3 gives 2.000 − 60. Rule 4 gives 2.000 − 100, the
    // three plus prebend. Rule 6 gives income − 1.000 up to 1.000,01. From 1.000,02 it gives what
    // rule 4 gives: 1.000,02 − 100 = 900,02.
    QTest::addColumn<int>("calculo");
    QTest::addColumn<QString>("entradas");
    QTest::addColumn<QString>("base"); // empty: no base
    // saidas 100, aluguel 10, agua 20, luz 30, prebenda 40 in every case
    QTest::newRow("1 income") << 1 << "2.000,00" << "2.000,00";
    QTest::newRow("2 minus expense") << 2 << "2.000,00" << "1.900,00";
    QTest::newRow("3 minus rent water light") << 3 << "2.000,00" << "1.940,00";
    QTest::newRow("4 also prebend") << 4 << "2.000,00" << "1.900,00";
    QTest::newRow("5 zero") << 5 << "2.000,00" << "0,00";
    QTest::newRow("6 at 500") << 6 << "500,00" << "-500,00";
    QTest::newRow("6 at 1000") << 6 << "1.000,00" << "0,00";
    QTest::newRow("6 at 1000,01") << 6 << "1.000,01" << "0,01";
    QTest::newRow("6 at 1000,02 is rule 4") << 6 << "1.000,02" << "900,02";
    QTest::newRow("outside the rules") << 7 << "2.000,00" << "";
    QTest::newRow("no rule") << 0 << "2.000,00" << "";
}

void TstFechamento::regraRemessa()
{
    QFETCH(int, calculo);
    QFETCH(QString, entradas);
    QFETCH(QString, base);
    TotaisIgreja t;
    t.calculo = calculo;
    t.entradas = *Money::parse(entradas);
    t.saidas = R("100,00");
    t.aluguel = R("10,00");
    t.agua = R("20,00");
    t.luz = R("30,00");
    t.prebenda = R("40,00");
    const auto b = Base_Remessa(calculo, t);
    // An empty expected string stands for Base_Remessa returning no value, as for rule 7 or rule
    // 0.
    QCOMPARE(b ? b->format() : QString(), base);
}

void TstFechamento::linhaIgreja()
{
    // Fields in order: name, code 7, rule 2, income, expense. Rule 2 gives base 1.234,56 − 34,56 =
    // 1.200,00.
    TotaisIgreja t{QStringLiteral("CONGREGAÇÃO JARDIM DAS OLIVEIRAS NORTE"), 7, 2, R("1.234,56"), R("34,56")};
    LinhaFechamento l = Linha_Igreja_Setor(t);
    // The layout is "I 01 " (5), name (38), base (10), income (12) and expense (11): 5 + 38 + 10 +
    // 23 = 76. The 38-letter name fills its column alone, so the "(0007~2)" suffix is cut off.
    QCOMPARE(l.texto.size(), 76);
    QCOMPARE(l.texto.left(5), QStringLiteral("I 01 "));
    // the name column keeps 38 characters: the closing parenthesis is lost
    QCOMPARE(l.texto.mid(5, 38), QStringLiteral("CONGREGAÇÃO JARDIM DAS OLIVEIRAS NORTE").left(38));
    QCOMPARE(l.texto.mid(43, 10), QStringLiteral("  1.200,00"));
    QCOMPARE(l.texto.mid(53), QStringLiteral("    1.234,56      34,56"));
    QCOMPARE(l.base, R("1.200,00"));

    t.nome = QStringLiteral("VILA NOVA");
    t.calculo = 9;
    l = Linha_Igreja_Setor(t);
    // The code is padded to four digits and the rule follows the tilde. With rule 9, which is
    // outside the rules, the base columns stay blank. Le_Linha still finds income and expense at
    // their fixed columns.
    QCOMPARE(l.texto.mid(5, 38), Alinha_Texto(QStringLiteral("VILA NOVA(0007~9)"), 38, QStringLiteral("E")));
    QCOMPARE(l.texto.mid(43, 10), QString(10, QLatin1Char(' '))); // blank base, amounts in place
    QCOMPARE(Le_Linha(l.texto).valorEntrada(), R("1.234,56"));
    QCOMPARE(Le_Linha(l.texto).valorSaida(), R("34,56"));
    QCOMPARE(l.base, Money());
}

void TstFechamento::janelaTotais_data()
{
    QTest::addColumn<QString>("tipo");
    QTest::addColumn<QString>("kinds");
    // The congregation gives income 100 + 50 + 20 = 170, expense 30 and remittances 25 + 5 = 30;
    // the April 70 is left out. The balance is 0 + 170 − 30 − 30 = 110. The sector adds VILA
    // NOVA's 1.000 and 200, giving 1.170, 230 and 1.170 − 230 − 30 = 910.
    QTest::addColumn<QStringList>("totais"); // income, expense, remittances, balance
    QTest::newRow("congregation") << "C" << "ODDS" << QStringList{"170,00", "30,00", "30,00", "110,00"};
    QTest::newRow("sector") << "S" << "ODDSI" << QStringList{"1.170,00", "230,00", "30,00", "910,00"};
}

void TstFechamento::janelaTotais()
{
    QFETCH(QString, tipo);
    QFETCH(QString, kinds);
    QFETCH(QStringList, totais);
    ProgramaTeste t;
    preparaMes(t, tipo);
    lanca(1, QStringLiteral("S"), 3, QStringLiteral("LUZ CT:123"), R("30,00"));
    lanca(2, QStringLiteral("D"), 9, QStringLiteral("MARIA RI:00000001 MB"), R("50,00"));
    lanca(3, QStringLiteral("O"), 5, QStringLiteral("DOMINGO - CULTO"), R("100,00"));
    lanca(4, QStringLiteral("D"), 2, QStringLiteral("JOAO RI:00000002 PR"), R("20,00"));
    lanca(5, QStringLiteral("O"), 5, QStringLiteral("OUTRO MES"), R("999,00"));
    // Moves entry 5 to April. Its 999,00 must show in no line and no total.
    Executa_SQL(QStringLiteral("UPDATE LivroCaixa SET Mes = 4 WHERE Codigo = 5"));
    igreja(7, QStringLiteral("VILA NOVA"), 2, R("1.000,00"), R("200,00"));
    remessa(1, R("25,00"));
    remessa(2, R("5,00"));
    remessa(3, R("70,00"), 4);

    // The factories must be registered before Tem_Fabrica or Cria_Janela can find "ImpLivroCx" by
    // name.
    Registra_Janelas_Ledger();
    QVERIFY(Tem_Fabrica(QStringLiteral("ImpLivroCx")));
    std::unique_ptr<Janela> j(Cria_Janela(QStringLiteral("ImpLivroCx")));
    auto *w = static_cast<ImpLivroCx *>(j.get());
    w->carrega();
    // No dialog at all means every table was read on the first try.
    QVERIFY(t.dialogos().asked.isEmpty());

    auto *lista = w->findChild<QListWidget *>(QStringLiteral("LstLivroCx"));
    QString achados;
    for (int i = 0; i < lista->count(); ++i)
        achados += lista->item(i)->text().left(1);
    QCOMPARE(achados, kinds); // offerings, tithes, expenses, then the sector, in query order
    // The office code at the end of the history moves to the front of a tithe line. JOAO, day 2,
    // is listed before MARIA, day 9.
    QCOMPARE(lista->item(1)->text().left(30), QStringLiteral("D 02 PR JOAO RI:00000002      "));
    if (tipo == QLatin1String("S"))
        QCOMPARE(lista->item(4)->text().mid(5, 48),
                 Alinha_Texto(QStringLiteral("VILA NOVA(0007~2)"), 38, QStringLiteral("E")) + QStringLiteral("    800,00"));
    QCOMPARE(w->findChild<QLabel *>(QStringLiteral("LblRegs"))->text(),
             QStringLiteral("%1 Registro(s)").arg(kinds.size()));
    QStringList caixas;
    for (const char *nome : {"TxtEntradas", "TxtSaidas", "TxtRemessas", "TxtSaldo"})
        caixas << w->findChild<QLineEdit *>(QString::fromLatin1(nome))->text();
    QCOMPARE(caixas, totais);
}

// A month-totals row whose congregation is no longer in Igrejas is listed and counted, as the
// totals window lists it: an empty name, no rule and so no base.
void TstFechamento::igrejaForaDoCadastro()
{
    ProgramaTeste t;
    preparaMes(t, QStringLiteral("S"));
    igreja(7, QStringLiteral("VILA NOVA"), 2, R("1.000,00"), R("200,00"));
    // Only Igrejas is emptied, so the TotIgrejas row stays. The name column then shows just
    // "(0007~)", with no rule and a blank base, padded to 48 columns (name 38 + base 10).
    Executa_SQL(QStringLiteral("DELETE FROM Igrejas"));
    Registra_Janelas_Ledger();
    std::unique_ptr<Janela> j(Cria_Janela(QStringLiteral("ImpLivroCx")));
    auto *w = static_cast<ImpLivroCx *>(j.get());
    w->carrega();
    auto *lista = w->findChild<QListWidget *>(QStringLiteral("LstLivroCx"));
    QCOMPARE(lista->count(), 1);
    QCOMPARE(lista->item(0)->text().left(53),
             QStringLiteral("I 01 ") + Alinha_Texto(QStringLiteral("(0007~)"), 48, QStringLiteral("E")));
    QCOMPARE(w->findChild<QLineEdit *>(QStringLiteral("TxtEntradas"))->text(), QStringLiteral("1.000,00"));
    QCOMPARE(w->findChild<QLineEdit *>(QStringLiteral("TxtSaidas"))->text(), QStringLiteral("200,00"));
}

// Another program holds the file while the closing opens: one question, and answered Não the
// window closes, never showing (nor printing) a month read in part as the whole month.
void TstFechamento::mesNaoLido()
{
    ProgramaTeste t;
    preparaMes(t, QStringLiteral("C"));
    lanca(1, QStringLiteral("O"), 3, QStringLiteral("OFERTA"), R("300,00"));
    lanca(2, QStringLiteral("S"), 4, QStringLiteral("ALUGUEL CT:9"), R("100,00"));
    // Holds the database file from outside, so the closing's first read fails.
    BaseOcupada outra(t.arquivo(QStringLiteral("OrvLumedra.orv")));
    QVERIFY(outra.ok());
    ImpLivroCx w;
    // Five No answers are queued, but the count below must be one. The opening asks once and then
    // gives up, with no retry loop.
    t.dialogos().answers = {Msg::AnsNo, Msg::AnsNo, Msg::AnsNo, Msg::AnsNo, Msg::AnsNo};
    w.carrega();
    t.dialogos().answers.clear();
    QCOMPARE(t.dialogos().asked.size(), 1);
    QCOMPARE(t.dialogos().last().title, QStringLiteral("<<< Ocorrência de Erro 3187 >>>"));
    QVERIFY(w.fechada());
}

// The remittances cannot be read as the closing opens (answered Não): totals without them would
// be shown as the month's. The opening ends at that one question, and the window closes.
void TstFechamento::remessasNaoLidas()
{
    ProgramaTeste t;
    preparaMes(t, QStringLiteral("C"));
    lanca(1, QStringLiteral("O"), 3, QStringLiteral("OFERTA"), R("300,00"));
    lanca(2, QStringLiteral("S"), 4, QStringLiteral("ALUGUEL CT:9"), R("100,00"));
    // Without the Remessas table, only the remittances read fails; the cash-book read before it
    // succeeds.
    Executa_SQL(QStringLiteral("DROP TABLE Remessas"));
    ImpLivroCx w;
    t.dialogos().answers = {Msg::AnsNo};
    w.carrega();
    QCOMPARE(t.dialogos().asked.size(), 1);
    QVERIFY(t.dialogos().last().title.startsWith(QStringLiteral("<<< Ocorrência de Erro")));
    QVERIFY(w.fechada());
}

// The closing of a transmitted month printed while another program holds the file: the
// transmission could not be read, which is no "not transmitted". Answered Não, nothing is said
// of the month and nothing printed; answered Sim once the file is free, the month is found
// transmitted and the closing prints.
void TstFechamento::impressaoComABaseOcupada()
{
    ProgramaTeste t;
    copiaImpresso(t);
    preparaMes(t, QStringLiteral("C"));
    lanca(1, QStringLiteral("O"), 3, QStringLiteral("OFERTA"), R("300,00"));
    criaTransmissao();
    transmite(3);
    ImpLivroCx w;
    w.carrega();
    // A previous balance of 500 makes the balance 500 + 300 = 800. Neither the irregular-balance
    // question nor the zero-balance question comes up, so only the busy-file error and the paper
    // prompt are asked.
    w.findChild<QLineEdit *>(QStringLiteral("TxtSalAnt"))->setText(QStringLiteral("500,00"));
    w.TxtSalAnt_LostFocus();
    auto &d = t.dialogos();
    const QString ocupada = QStringLiteral("<<< Ocorrência de Erro 3187 >>>");
    BaseOcupada outra(t.arquivo(QStringLiteral("OrvLumedra.orv")));
    QVERIFY(outra.ok());

    d.asked.clear();
    // No to the busy-file error ends the click. The transmission is not reported as missing and
    // nothing is printed.
    d.answers = {Msg::AnsNo};
    w.CmdImprime_Click();
    QCOMPARE(d.asked.size(), 1);
    QCOMPARE(d.last().title, ocupada);
    QVERIFY(t.impressos().isEmpty());

    d.asked.clear();
    d.answers = {Msg::AnsYes, Msg::AnsYes};
    // The file is released while the error is on screen. The Yes that follows retries the read,
    // finds March transmitted and goes on to the paper prompt.
    d.onAsk = [&](const Msg::Request &r) {
        if (r.title == ocupada)
            outra.solta();
    };
    w.CmdImprime_Click();
    d.onAsk = nullptr;
    QCOMPARE(d.asked.size(), 2);
    QCOMPARE(d.asked[0].title, ocupada);
    QCOMPARE(d.asked[1].prompt, QStringLiteral("Prepare a Impressora com papel A4. Tudo OK ?"));
    QCOMPARE(t.impressos().last().kind, Item::End);
}

void TstFechamento::saldoAnteriorEPisca()
{
    ProgramaTeste t;
    preparaMes(t, QStringLiteral("C"));
    lanca(1, QStringLiteral("S"), 3, QStringLiteral("ALUGUEL CT:9"), R("300,00"));
    remessa(1, R("50,00"));
    ImpLivroCx w;
    w.carrega();
    auto *salAnt = w.findChild<QLineEdit *>(QStringLiteral("TxtSalAnt"));
    auto *saldo = w.findChild<QLineEdit *>(QStringLiteral("TxtSaldo"));
    const auto cor = [saldo] { return saldo->palette().color(QPalette::Text); };
    const QColor amarelo(0xFF, 0xFF, 0x00), preto(0, 0, 0);
    // Balance = previous 0 + (0 − 300) − remittance 50 = −350,00. A negative balance starts the
    // blink yellow.
    QCOMPARE(saldo->text(), QStringLiteral("-350,00"));
    QCOMPARE(cor(), amarelo);
    // Each timer tick switches the negative balance between yellow and black.
    w.Timer_Timer();
    QCOMPARE(cor(), preto);
    w.Timer_Timer();
    QCOMPARE(cor(), amarelo);
    w.Timer_Timer(); // black again, then a balance of 0 or more stops the blink yellow

    salAnt->setText(QStringLiteral("1500"));
    // Leaving the field formats the amount and recomputes 1.500 − 300 − 50 = 1.150,00. A balance
    // of 0 or more stays yellow on every tick.
    w.TxtSalAnt_LostFocus();
    QCOMPARE(salAnt->text(), QStringLiteral("1.500,00"));
    QCOMPARE(saldo->text(), QStringLiteral("1.150,00"));
    QCOMPARE(cor(), amarelo);
    w.Timer_Timer();
    QCOMPARE(cor(), amarelo);

    salAnt->setText(QStringLiteral("mil"));
    // Text that is not an amount is left as typed and counts as 0, so the balance returns to
    // −350,00.
    w.TxtSalAnt_LostFocus();
    QCOMPARE(salAnt->text(), QStringLiteral("mil")); // stays as typed, counts as 0
    QCOMPARE(saldo->text(), QStringLiteral("-350,00"));
}

void TstFechamento::verificacoesDaImpressao()
{
    ProgramaTeste t;
    copiaImpresso(t);
    preparaMes(t, QStringLiteral("C"));
    lanca(1, QStringLiteral("S"), 3, QStringLiteral("ALUGUEL CT:9"), R("300,00"));
    ImpLivroCx w;
    w.carrega();
    auto &d = t.dialogos();
    const QString irregular = QStringLiteral("Saldo Irregular. Deseja Imprimir ?");
    const QString transmissao = QStringLiteral("Antes de Imprimir será necessária a Transmissão de dados.") + QChar(13)
        + QStringLiteral("Acesse a opção 'Exportações' e 'Dados para o Tarvex'.");
    const QString zero = QStringLiteral("Saldo Anterior R$ 0,00 ! Deseja Imprimir ?");
    const QString a4 = QStringLiteral("Prepare a Impressora com papel A4. Tudo OK ?");
    // Runs one click of the print button with the given answers. It returns the prompts in the
    // order they were asked, so each case shows where the sequence of checks stopped.
    auto pergunta = [&](const QList<Msg::Answer> &respostas) {
        d.asked.clear();
        d.answers = respostas;
        w.CmdImprime_Click();
        QStringList p;
        for (const auto &r : d.asked)
            p << r.prompt;
        return p;
    };

    // a negative balance asks first, No as the default; No ends the click
    QCOMPARE(pergunta({Msg::AnsNo}), QStringList{irregular});
    QCOMPARE(d.asked[0].defaultButton, Msg::AnsNo);
    QCOMPARE(d.asked[0].icon, Msg::Question);
    QCOMPARE(d.asked[0].title, QStringLiteral("Atenção ANA"));
    // no Transmissao table, then a table without this month's row: the message, nothing else
    QCOMPARE(pergunta({Msg::AnsYes}), (QStringList{irregular, transmissao}));
    QCOMPARE(d.asked[1].icon, Msg::Information);
    QCOMPARE(d.asked[1].buttons, Msg::Ok);
    criaTransmissao();
    // A row for February exists, but the check looks only at March. The message still comes up.
    transmite(2);
    QCOMPARE(pergunta({Msg::AnsYes}), (QStringList{irregular, transmissao}));
    transmite(3);
    // a zero previous balance asks, No as the default
    QCOMPARE(pergunta({Msg::AnsYes, Msg::AnsNo}), (QStringList{irregular, zero}));
    QCOMPARE(d.asked[1].defaultButton, Msg::AnsNo);
    w.findChild<QLineEdit *>(QStringLiteral("TxtSalAnt"))->setText(QStringLiteral("500,00"));
    // A previous balance of 500 makes the balance 500 − 300 = 200. Both the irregular and the zero
    // questions are skipped, and only the paper prompt remains.
    w.TxtSalAnt_LostFocus();
    // the paper prompt, Yes as the default
    QCOMPARE(pergunta({Msg::AnsNo}), QStringList{a4});
    QCOMPARE(d.asked[0].defaultButton, Msg::AnsYes);
    QVERIFY(t.impressos().isEmpty());
    QCOMPARE(pergunta({Msg::AnsYes}), QStringList{a4});
    QCOMPARE(t.impressos().first().kind, Item::Begin);
    QCOMPARE(t.impressos().last().kind, Item::End);
    // The final-balance box at 144 mm, 250 mm holds 500 − 300 = 200,00.
    QVERIFY(textos(t.impressos()).contains(QStringLiteral("1 144.00 250.00       200,00")));
}

void TstFechamento::mesVazio()
{
    ProgramaTeste t;
    copiaImpresso(t);
    preparaMes(t);
    remessa(1, R("30,00"));
    // No lines, previous balance 100 and remittance 30. The only page still carries header, boxes
    // and footer, and the final balance is 100 + 0 − 30 = 70,00.
    QVERIFY(imprime({}, R("100,00")));
    const auto &it = t.impressos();
    QCOMPARE(it.first().kind, Item::Begin);
    QCOMPARE(it.first().text, QStringLiteral("Fechamento 03/2026")); // the job's name in the queue
    QCOMPARE(it[1].kind, Item::Image);
    QCOMPARE(it.last().kind, Item::End);
    // Boxes: remittances at 172/238, previous balance at 144/244, final balance at 144/250. The
    // footer's running totals sit at 144/220 (income) and 172/226 (expense). The control number
    // joins code, month, year and page number.
    QCOMPARE(textos(it), (QStringList{
                             "1 171.00 14.00 001203202601",
                             "1 25.00 25.00 SETOR 1",
                             "1 130.00 25.00 0012-CENTRAL",
                             "1 25.00 32.00 MARÇO",
                             "1 115.00 32.00 2026",
                             "1 180.00 32.00 01",
                             "1 172.00 238.00        30,00",
                             "1 144.00 244.00       100,00",
                             "1 144.00 250.00        70,00",
                             "1 144.00 220.00         0,00",
                             "1 172.00 226.00         0,00",
                             "1 14.00 264.00 10",
                             "1 32.00 264.00 03",
                             "1 48.00 264.00 2026",
                             "1 178.00 280.00 Orvalen Zuvururu",
                         }));
    // it[0] is Begin, it[1] the form picture, it[2] the first text.
    QCOMPARE(it[2].size, 10.0); // the control number
    QCOMPARE(it[3].size, 12.0);
    QCOMPARE(it[3].font, QStringLiteral("Courier New"));
    QCOMPARE(it[it.size() - 2].size, 7.0); // the maker's mark
}

void TstFechamento::quebraDePagina()
{
    ProgramaTeste t;
    copiaImpresso(t);
    preparaMes(t);
    QVERIFY(imprime(ofertas(29), R("10,00")));
    const auto &it = t.impressos();
    QCOMPARE(paginas(it), 2);

    const QStringList p1 = textos(it, 1);
    // Texts 0 to 5 are the header and text 6 is the section title at 48 mm. Each offering line
    // then adds four texts.
    QCOMPARE(p1[6], QStringLiteral("1 10.00 48.00 ~~~~~~~~~~~~~~~~~~~~~  O F E R T A S  ~~~~~~~~~~~~~~~~~~~~~~~~~~~~~~~~~~~~~"));
    // lines 1 to 28 on positions 2 to 29: day, description, amount, "----"
    for (int k = 1; k <= 28; ++k) {
        const QString y = linhaY(k);
        QCOMPARE(p1[7 + (k - 1) * 4], QStringLiteral("1 12.00 %1 %2").arg(y).arg(k, 2, 10, QLatin1Char('0')));
        QCOMPARE(p1[8 + (k - 1) * 4], QStringLiteral("1 24.00 %1 %2").arg(y, Alinha_Texto(QStringLiteral("CULTO %1").arg(k), 48, QStringLiteral("E"))));
        QCOMPARE(p1[9 + (k - 1) * 4], QStringLiteral("1 144.00 %1         1,00").arg(y));
        QCOMPARE(p1[10 + (k - 1) * 4], QStringLiteral("1 186.00 %1 ----").arg(y));
    }
    QCOMPARE(linhaY(28), QStringLiteral("214.32"));
    // the full page's footer holds the totals so far; no closing box on page 1
    QCOMPARE(p1.mid(7 + 28 * 4, 2), (QStringList{"1 144.00 220.00        28,00", "1 172.00 226.00         0,00"}));
    QVERIFY(!p1.join('\n').contains(QStringLiteral(" 250.00 ")));

    const QStringList p2 = textos(it, 2);
    QCOMPARE(p2.mid(0, 14), (QStringList{
                                "2 171.00 14.00 001203202602",
                                "2 25.00 25.00 SETOR 1",
                                "2 130.00 25.00 0012-CENTRAL",
                                "2 25.00 32.00 MARÇO",
                                "2 115.00 32.00 2026",
                                "2 180.00 32.00 02",
                                "2 12.00 48.00 --",
                                "2 25.00 48.00 TRANSPORTE DE SALDO DA PÁGINA 01",
                                "2 144.00 48.00        28,00",
                                "2 172.00 48.00         0,00",
                                "2 12.00 53.94 29",
                                "2 24.00 53.94 " + Alinha_Texto(QStringLiteral("CULTO 29"), 48, QStringLiteral("E")),
                                "2 144.00 53.94         1,00",
                                "2 186.00 53.94 ----",
                            }));
    QCOMPARE(p2.mid(14, 5), (QStringList{
                                "2 12.00 59.88 >>",
                                "2 45.00 59.88 TOTAL DE OFERTAS R$ 29,00",
                                "2 172.00 238.00         0,00",
                                "2 144.00 244.00        10,00",
                                "2 144.00 250.00        39,00",
                            }));
    QCOMPARE(p2[19], QStringLiteral("2 144.00 220.00        29,00"));
    // the picture on every page, before any text
    QStringList figuras;
    for (const Item &i : it)
        if (i.kind == Item::Image)
            figuras << QStringLiteral("%1 %2 %3 %4 %5 %6").arg(i.page).arg(i.x).arg(i.y).arg(i.w).arg(i.h).arg(QFileInfo(i.text).fileName());
    QCOMPARE(figuras, (QStringList{"1 5 5 200 280 impresso.orv", "2 5 5 200 280 impresso.orv"}));
    QCOMPARE(it[1].kind, Item::Image);
}

void TstFechamento::terceiraPagina()
{
    ProgramaTeste t;
    copiaImpresso(t);
    preparaMes(t);
    QVERIFY(imprime(ofertas(57), R("10,00")));
    const auto &it = t.impressos();
    QCOMPARE(paginas(it), 3);
    const QStringList p2 = textos(it, 2);
    QCOMPARE(p2[7], QStringLiteral("2 25.00 48.00 TRANSPORTE DE SALDO DA PÁGINA 01"));
    QCOMPARE(p2[p2.size() - 6], QStringLiteral("2 144.00 220.00        56,00")); // 28 + 28 lines
    const QStringList p3 = textos(it, 3);
    QCOMPARE(p3[0], QStringLiteral("3 171.00 14.00 001203202603"));
    QCOMPARE(p3[5], QStringLiteral("3 180.00 32.00 03"));
    // Each page after the first carries forward from the page before it, not from page 1.
    QCOMPARE(p3.mid(7, 3), (QStringList{"3 25.00 48.00 TRANSPORTE DE SALDO DA PÁGINA 02", "3 144.00 48.00        56,00",
                                        "3 172.00 48.00         0,00"}));
    QCOMPARE(p3[10], QStringLiteral("3 12.00 53.94 26")); // line 57, day 26
    QVERIFY(p3.contains(QStringLiteral("3 45.00 59.88 TOTAL DE OFERTAS R$ 57,00")));
}

void TstFechamento::ultimoTotalPassaDe220_data()
{
    QTest::addColumn<bool>("setor");
    QTest::newRow("without sector lines") << false;
    QTest::newRow("with sector lines") << true;
}

void TstFechamento::ultimoTotalPassaDe220()
{
    QFETCH(bool, setor);
    ProgramaTeste t;
    copiaImpresso(t);
    preparaMes(t);
    // A remittance of 100 lowers the final balance. Without sector lines that gives 10 + 27 − 100
    // = −63,00.
    remessa(1, R("100,00"));
    // the last total line takes position 29 of page 1; the step after it passes 220
    QVector<LinhaFechamento> linhas;
    if (!setor) {
        linhas = ofertas(27); // title, 27 lines, total
    } else {
        linhas = ofertas(24); // title, 24 lines, total
        // Rule 1 base of VILA is its income, 100. The closing's base is 24 own offerings + 100 =
        // 124,00, and 60 % of it is the 74,40 box.
        linhas << Linha_Igreja_Setor({QStringLiteral("VILA"), 7, 1, R("100,00"), R("40,00")}); // title, line, closing
    }
    QVERIFY(imprime(linhas, R("10,00")));
    const auto &it = t.impressos();
    QCOMPARE(paginas(it), 2);
    const QStringList p1 = textos(it, 1), p2 = textos(it, 2);
    QVERIFY(p1.contains(QStringLiteral("1 12.00 214.32 >>")));
    // page 2: header, the carried-forward line, the footer, and the boxes of a closing
    // without sector lines; a sector closing's boxes stay on page 1
    QCOMPARE(p2[7], QStringLiteral("2 25.00 48.00 TRANSPORTE DE SALDO DA PÁGINA 01"));
    const QString caixas1 = p1.join('\n'), caixas2 = p2.join('\n');
    if (setor) {
        QVERIFY(p1.contains(QStringLiteral("1 45.00 214.32 BASE DE REMESSA R$ 124,00")));
        QVERIFY(p1.contains(QStringLiteral("1 172.00 232.00        74,40")));
        QVERIFY(caixas1.contains(QStringLiteral(" 250.00 ")));
        QVERIFY(!caixas2.contains(QStringLiteral(" 250.00 ")));
    } else {
        QVERIFY(p1.contains(QStringLiteral("1 45.00 214.32 TOTAL DE OFERTAS R$ 27,00")));
        QVERIFY(!caixas1.contains(QStringLiteral(" 250.00 ")));
        QVERIFY(p2.contains(QStringLiteral("2 144.00 250.00       -63,00")));
    }
    // Page 2 has 6 header texts and 4 carried-forward texts. It has 3 boxes (remittances,
    // previous, final) only without sector lines, plus 6 footer texts: two totals, the three parts
    // at 264 mm and the mark at 280 mm.
    QCOMPARE(p2.size(), 10 + (setor ? 0 : 3) + 6); // header, carried forward, boxes, footer
}

void TstFechamento::caixasDoSetor()
{
    ProgramaTeste t;
    copiaImpresso(t);
    preparaMes(t);
    remessa(1, R("60,00"));
    remessa(2, R("40,00"));
    // own offerings 200,05 and one sector congregation (rule 1) with income 800: base 1.000,05
    QVector<LinhaFechamento> linhas{Linha_Fechamento(QStringLiteral("O"), 2, QStringLiteral("CULTO"), R("200,05")),
                                    Linha_Igreja_Setor({QStringLiteral("VILA NOVA"), 7, 1, R("800,00"), R("100,00")})};
    QVERIFY(imprime(linhas, R("50,00")));
    const QStringList p = textos(t.impressos());
    // Position 3 (48 + 3 × 5.94 = 65.82) comes after the offerings title, the one offering and its
    // total.
    const int i = p.indexOf(QStringLiteral("1 10.00 65.82 ~~~~~~~~~~~~~~  I G R E J A S  D O  S E T O R  ~~~~~~~~~~~~~~~~~~~~~~~~~~~~"));
    QVERIFY(i > 0);
    QCOMPARE(p.mid(i + 1, 11), (QStringList{
                                   "1 12.00 71.76 01",
                                   "1 24.00 71.76 " + Alinha_Texto(QStringLiteral("VILA NOVA(0007~1)"), 38, QStringLiteral("E"))
                                       + QStringLiteral("    800,00"),
                                   "1 144.00 71.76       800,00",
                                   "1 172.00 71.76       100,00",
                                   "1 12.00 77.70 >>",
                                   "1 45.00 77.70 BASE DE REMESSA R$ 1.000,05",
                                   "1 172.00 232.00       600,03", // 0.6 of the base, to the cent
                                   "1 172.00 238.00       100,00",
                                   "1 144.00 244.00        50,00",
                                   // 50 + ((1.000,05 - 100) - 600,03 + 100): the remittances are added
                                   "1 144.00 250.00       450,02",
                                   "1 144.00 220.00     1.000,05",
                               }));
}

// Deslocamento reads a dot as the decimal point. "2,5" stops at the comma and gives 2, and text
// that is not a number gives 0.
void TstFechamento::deslocamentos()
{
    QCOMPARE(MotorFechamento::Deslocamento(QStringLiteral("3")), 3.0);
    QCOMPARE(MotorFechamento::Deslocamento(QStringLiteral("2.5")), 2.5);
    QCOMPARE(MotorFechamento::Deslocamento(QStringLiteral("2,5")), 2.0);
    QCOMPARE(MotorFechamento::Deslocamento(QStringLiteral("-2")), -2.0);
    QCOMPARE(MotorFechamento::Deslocamento(QStringLiteral("x")), 0.0);

    ProgramaTeste t;
    copiaImpresso(t);
    preparaMes(t);
    // 30 offerings plus a sector line, so both pages and the sector boxes are shifted.
    const QVector<LinhaFechamento> linhas = ofertas(30) << Linha_Igreja_Setor({QStringLiteral("VILA"), 7, 3, R("9,00"), R("1,00")});
    QVERIFY(imprime(linhas, R("10,00")));
    const QVector<Item> zero = t.impressos();
    // Starts a new recording, so impressos() below holds only the shifted run.
    t.gravador();
    QVERIFY(imprime(linhas, R("10,00"), QStringLiteral("3"), QStringLiteral("-2")));
    const QVector<Item> movido = t.impressos();
    QCOMPARE(movido.size(), zero.size());
    for (int i = 0; i < zero.size(); ++i) {
        QCOMPARE(movido[i].kind, zero[i].kind);
        QCOMPARE(movido[i].text, zero[i].text);
        // Begin, End and page items have no position. They are compared only by kind and text.
        if (zero[i].kind != Item::Text && zero[i].kind != Item::Image)
            continue;
        // Left "-2" moves every text and picture 2 mm left, and top "3" moves them 3 mm down.
        QCOMPARE(movido[i].x, zero[i].x - 2);
        QCOMPARE(movido[i].y, zero[i].y + 3);
    }
    // The offsets apply to this print only and are not kept on the shared printer.
    QCOMPARE(Printer().offsetTop(), 0.0); // the next printout is not moved
}

void TstFechamento::impressoAusente()
{
    ProgramaTeste t;
    preparaMes(t);
    // No picture file: No to the error ends the print before any item is recorded or the printer
    // is started.
    t.dialogos().answers = {Msg::AnsNo};
    QVERIFY(!imprime(ofertas(3), R("10,00")));
    QCOMPARE(t.dialogos().last().title, QStringLiteral("<<< Ocorrência de Erro 53 >>>"));
    QVERIFY(t.impressos().isEmpty()); // no page at all
    QVERIFY(!Printer().started());

    // A file that exists but is not a picture gives a different error, again with nothing printed.
    QFile ruim(t.arquivo(QStringLiteral("impresso.orv")));
    QVERIFY(ruim.open(QIODevice::WriteOnly));
    ruim.write("nada");
    ruim.close();
    t.dialogos().answers = {Msg::AnsNo};
    QVERIFY(!imprime(ofertas(3), R("10,00")));
    QCOMPARE(t.dialogos().last().title, QStringLiteral("<<< Ocorrência de Erro 481 >>>"));
    QVERIFY(t.impressos().isEmpty());

    // Yes after putting the picture back prints the whole closing once
    t.dialogos().answers = {Msg::AnsYes};
    // The picture is put back while the error is on screen, so the Yes retry finds it.
    t.dialogos().onAsk = [&](const Msg::Request &) {
        QFile::remove(ruim.fileName());
        copiaImpresso(t);
    };
    QVERIFY(imprime(ofertas(3), R("10,00")));
    QCOMPARE(t.impressos().first().kind, Item::Begin);
    QCOMPARE(t.impressos().last().kind, Item::End);
    // The trailing space excludes longer names. Exactly one "CULTO 1 " shows the failed attempts
    // left no page behind.
    QCOMPARE(textos(t.impressos()).filter(QStringLiteral("CULTO 1 ")).size(), 1);
}

void TstFechamento::falhaNoMeioAbortaOTrabalho()
{
    // A printer that refuses the second page.
    class Recusa : public RecorderBackend {
    public:
        // Every new page throws. The first page is recorded and the second of the 40 offerings'
        // two pages fails.
        void newPage() override { throw OrvError(484, QStringLiteral("no page")); }
    };
    ProgramaTeste t;
    copiaImpresso(t);
    preparaMes(t);
    auto itens = std::make_shared<QVector<Item>>();
    // The shared vector outlives the backend, so its items can be read after the print ends.
    Printer().setFactory([itens] {
        auto b = std::make_unique<Recusa>();
        b->items = itens;
        return b;
    });
    t.dialogos().answers = {Msg::AnsNo};
    QVERIFY(!imprime(ofertas(40), R("10,00")));
    QCOMPARE(t.dialogos().last().title, QStringLiteral("<<< Ocorrência de Erro 484 >>>"));
    // The failure ends the job with Abort, not End, and leaves the printer not started.
    QCOMPARE(itens->last().kind, Item::Abort);
    QVERIFY(!Printer().started());

    // the next print starts a document of its own
    t.gravador();
    QVERIFY(imprime(ofertas(2), R("10,00")));
    QCOMPARE(t.impressos().first().kind, Item::Begin);
    QCOMPARE(t.impressos().last().kind, Item::End);
}

void TstFechamento::pdf()
{
    ProgramaTeste t;
    copiaImpresso(t);
    preparaMes(t);
    const QString pdf = t.arquivo(QStringLiteral("fechamento.pdf"));
    // Writes a real PDF, so the external poppler tools can check pages, positions and fonts.
    Printer().setFactory([pdf] { return QtPrinterBackend::forPdf(pdf); });
    QVERIFY(imprime(ofertas(30), R("10,00")));
    QVERIFY(QFile::exists(pdf));

    int code = -1;
    const QString info = executa(QStringLiteral("pdfinfo"), {pdf}, &code);
    QCOMPARE(code, 0);
    QVERIFY2(info.contains(QRegularExpression(QStringLiteral("Pages:\\s+2\\n"))), qPrintable(info));

    const QString html = executa(QStringLiteral("pdftotext"), {QStringLiteral("-bbox"), pdf, QStringLiteral("-")}, &code);
    QCOMPARE(code, 0);
    // the first word of a text: its page (by order of the pages) and top-left in millimetres
    auto onde = [&](const QString &palavra, int pagina) {
        // Splitting on "<page " leaves the text before the first page at index 0, so index n is
        // page n. A missing page or word gives (−1, −1), which fails the tolerance check.
        const QStringList pags = html.split(QStringLiteral("<page "));
        const QRegularExpression re(QStringLiteral("xMin=\"([0-9.]+)\" yMin=\"([0-9.]+)\"[^>]*>%1<").arg(QRegularExpression::escape(palavra)));
        const auto m = re.match(pags.value(pagina));
        // pdftotext gives points; × 25.4 / 72 converts them to millimetres.
        return m.hasMatch() ? QPointF(m.captured(1).toDouble() * 25.4 / 72, m.captured(2).toDouble() * 25.4 / 72) : QPointF(-1, -1);
    };
    const struct {
        QString palavra;
        int pagina;
        double x, y;
    } esperados[] = {
        {QStringLiteral("001203202601"), 1, 171, 14},
        {QStringLiteral("MARÇO"), 1, 25, 32},
        {QStringLiteral("TRANSPORTE"), 2, 25, 48},
        {QStringLiteral("Orvalen"), 2, 178, 280},
    };
    for (const auto &e : esperados) {
        const QPointF p = onde(e.palavra, e.pagina);
        // the box's top is the top of the text's line; the glyphs start a little lower
        QVERIFY2(qAbs(p.x() - e.x) < 0.6 && p.y() >= e.y - 0.3 && p.y() < e.y + 1.5,
                 qPrintable(QStringLiteral("%1: %2, %3").arg(e.palavra).arg(p.x()).arg(p.y())));
    }
    const QString fonts = executa(QStringLiteral("pdffonts"), {pdf}, &code);
    QVERIFY2(fonts.contains(QStringLiteral("LiberationMono")), qPrintable(fonts));
    QVERIFY2(fonts.contains(QStringLiteral(" yes ")), qPrintable(fonts)); // embedded

    // The header stands on blank paper of the form, each text in its own cell.
    const QImage figura(QStringLiteral(ORV_SOURCE_DIR "/resources/impresso.png"));
    QVERIFY(!figura.isNull());
    QStringList cabecalho;
    for (const PalavraPdf &p : Palavras_Pdf(pdf, 1)) {
        // Only words above 40 mm, the header block, are checked against the form.
        if (p.caixa.top() > 40)
            continue;
        cabecalho << p.texto;
        // Looks for ink of the form picture inside the word's box. An empty result means the word
        // lies on blank paper; otherwise it gives where the ink was found.
        const auto tinta = Tinta_Na_Figura(figura, p.caixa);
        QVERIFY2(!tinta, qPrintable(QStringLiteral("%1 over the form at %2, %3").arg(p.texto).arg(tinta->x()).arg(tinta->y())));
    }
    QCOMPARE(cabecalho.size(), 7); // control number, sector (two words), congregation, month, year, page
}

// A sum wider than its twelve columns prints whole, growing to the left.
void TstFechamento::somaLarga()
{
    ProgramaTeste t;
    copiaImpresso(t);
    preparaMes(t, QStringLiteral("C"));
    QVector<LinhaFechamento> linhas;
    for (int i = 1; i <= 11; ++i)
        linhas << Linha_Fechamento(QStringLiteral("O"), i, QStringLiteral("CULTO"), R("999.999,99"));
    // 11 × 999.999,99 + 247,00 = 11.000.246,89. These are 13 characters, one more than the 12
    // columns.
    linhas << Linha_Fechamento(QStringLiteral("O"), 12, QStringLiteral("CULTO"), R("247,00"));
    QVERIFY(imprime(linhas, R("0,00")));
    const QStringList p = textos(t.impressos());
    // one character of 2.54 mm further left, so that it ends where the column ends
    QVERIFY(p.contains(QStringLiteral("1 141.46 220.00 11.000.246,89")));
    QVERIFY(p.contains(QStringLiteral("1 141.46 250.00 11.000.246,89")));
    QVERIFY(p.contains(QStringLiteral("1 144.00 244.00         0,00")));
}

// The carried-forward line holds both running totals. An expense total of a million or more
// (twelve characters) begins at 172 mm, where the income's twelve columns end (144 + 12 x 2.54):
// the income moves left until one blank parts the two, 144 - (13 x 2.54 - 28) = 138.98.
void TstFechamento::transporteSemSobreposicao()
{
    ProgramaTeste t;
    copiaImpresso(t);
    preparaMes(t, QStringLiteral("C"));
    QVector<LinhaFechamento> linhas;
    for (int i = 1; i <= 2; ++i)
        linhas << Linha_Fechamento(QStringLiteral("O"), i, QStringLiteral("CULTO"), R("999.999,99"));
    // offerings title, 2 offerings, their total, expenses title: 24 expenses fill page 1
    for (int i = 1; i <= 26; ++i)
        linhas << Linha_Fechamento(QStringLiteral("S"), i, QStringLiteral("OBRA CT:7"), R("100.000,00"));
    QVERIFY(imprime(linhas, R("0,00")));
    const QStringList p2 = textos(t.impressos(), 2);
    QVERIFY2(p2.contains(QStringLiteral("2 138.98 48.00 1.999.999,98")), qPrintable(p2.join(QLatin1Char('\n'))));
    QVERIFY(p2.contains(QStringLiteral("2 172.00 48.00 2.400.000,00")));
    // totals that do not meet keep their places
    const QStringList p1 = textos(t.impressos(), 1);
    // On page 1 the totals stand on separate rows, 220 and 226, so neither one moves.
    QVERIFY(p1.contains(QStringLiteral("1 144.00 220.00 1.999.999,98")));
    QVERIFY(p1.contains(QStringLiteral("1 172.00 226.00 2.400.000,00")));
}

// Amounts of eleven to thirteen characters in the closing boxes and on the carried-forward
// line, read back from the PDF: each lies whole inside its box of the form.
void TstFechamento::valoresNasCaixas()
{
    ProgramaTeste t;
    copiaImpresso(t);
    preparaMes(t);
    // Worked through the code: 30 offerings of 400.000 give 12.000.000. The rule 1 sector base of
    // 800.000 brings the base to 12.800.000, and 60 % of it is 7.680.000. The expense is 9.999,99
    // + 100 = 10.099,99. The final balance is −364.089,07 + (12.800.000 − 10.099,99 − 7.680.000 +
    // 2.000.000,50) = 6.745.811,44.
    remessa(1, R("2.000.000,50"));
    QVector<LinhaFechamento> linhas;
    for (int i = 1; i <= 30; ++i)
        linhas << Linha_Fechamento(QStringLiteral("O"), (i - 1) % 28 + 1, QStringLiteral("CULTO %1").arg(i), R("400.000,00"));
    linhas << Linha_Fechamento(QStringLiteral("S"), 5, QStringLiteral("CONTA DE LUZ CT:7"), R("9.999,99"));
    linhas << Linha_Igreja_Setor({QStringLiteral("VILA NOVA"), 7, 1, R("800.000,00"), R("100,00")});
    const QString pdf = t.arquivo(QStringLiteral("fechamento.pdf"));
    Printer().setFactory([pdf] { return QtPrinterBackend::forPdf(pdf); });
    QVERIFY(imprime(linhas, R("-364.089,07")));
    const QImage figura(QStringLiteral(ORV_SOURCE_DIR "/resources/impresso.png"));
    QVERIFY(!figura.isNull());
    // Reads the amounts of both pages and reports every amount that falls outside its box.
    const ValoresNaFolha folha = Valores_Na_Folha(pdf, 2, figura);
    QVERIFY2(folha.falhas.isEmpty(), qPrintable(folha.falhas.join(QLatin1Char('\n'))));
    // page 1: the footer of 28 offerings; page 2: the line carried forward, the footer and the
    // boxes: 60 % of a base of 12.800.000,00, the remittances, the previous and final balances
    for (const char *esperado : {"1 11.200.000,00", "2 11.200.000,00", "2 12.800.000,00", "2 10.099,99", "2 7.680.000,00",
                                 "2 2.000.000,50", "2 -364.089,07", "2 6.745.811,44"})
        QVERIFY2(folha.valores.contains(QString::fromUtf8(esperado)), esperado);
}

// As a treasurer does it: the menu item, the PDF printer, the previous balance, the button.
void TstFechamento::pelaJanelaPrincipal()
{
    ProgramaTeste t;
    copiaImpresso(t);
    preparaMes(t);
    lanca(1, QStringLiteral("O"), 1, QStringLiteral("CULTO DE DOMINGO"), R("250,00"));
    criaTransmissao();
    transmite(3);
    Registra_Janelas_Ledger();
    PrincipalJanela principal;
    principal.show();
    // The menu action opens the closing window inside the main window, which keeps it under its
    // name.
    QAction *item = principal.item(QStringLiteral("Fec_Livro"));
    QVERIFY(item && item->isEnabled());
    item->trigger();
    auto *w = qobject_cast<ImpLivroCx *>(principal.Janela_Aberta(QStringLiteral("ImpLivroCx")));
    QVERIFY(w);
    // Selects the program's PDF printer, so the closing is written to a file in the program's
    // folder.
    QVERIFY(Define_Impressora(Nome_Impressora_Pdf()));
    auto *salAnt = w->findChild<QLineEdit *>(QStringLiteral("TxtSalAnt"));
    salAnt->setText(QStringLiteral("1000"));
    // The balance 1.000 + 250 is positive, the previous balance is not zero and March is
    // transmitted, so only the paper prompt is asked.
    w->TxtSalAnt_LostFocus();
    t.dialogos().answers = {Msg::AnsYes};
    QTest::mouseClick(w->findChild<QPushButton *>(QStringLiteral("CmdImprime")), Qt::LeftButton);
    QCOMPARE(t.dialogos().asked.size(), 1); // only the paper prompt
    const QStringList pdfs = QDir(t.pasta()).entryList({QStringLiteral("Impressao-*.pdf")});
    QCOMPARE(pdfs.size(), 1);
    int code = -1;
    const QString texto = executa(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), t.arquivo(pdfs[0]), QStringLiteral("-")}, &code);
    QCOMPARE(code, 0);
    QVERIFY2(texto.contains(QStringLiteral("CULTO DE DOMINGO")) && texto.contains(QStringLiteral("1.250,00")), qPrintable(texto));
}

void TstFechamento::mesMovido_data()
{
    // When false, the row moves before the window opens and Param is not reloaded. Param keeps
    // November, so in every case the window must show November.
    QTest::addColumn<bool>("aqui"); // the parameters window of this instance: Param moves with the row
    QTest::addColumn<int>("codigo");
    QTest::addColumn<int>("mes");
    QTest::addColumn<int>("ano");
    QTest::newRow("month moved here after opening") << true << 12 << 12 << 2026;
    QTest::newRow("month moved by another instance before opening") << false << 12 << 1 << 2027;
    // The congregation changes too (13). The printout still lists congregation 12, the one the
    // window read.
    QTest::newRow("congregation and month changed here") << true << 13 << 12 << 2026;
}

// The closing opened on November while the working month moves elsewhere: its month box, its
// totals, the sent-month check and the printout are November's, of the congregation it lists.
void TstFechamento::mesMovido()
{
    QFETCH(bool, aqui);
    QFETCH(int, codigo);
    QFETCH(int, mes);
    QFETCH(int, ano);
    ProgramaTeste t;
    copiaImpresso(t);
    Grava_Ini_Padrao(Caminho_Ini());
    t.gravaParametros(12, QStringLiteral("C"), 11, 2026);
    Carrega_Parametros();
    Usuario = QStringLiteral("ANA");
    lanca(1, QStringLiteral("O"), 2, QStringLiteral("CULTO DE DOMINGO"), R("1.250,00"), 11);
    lanca(2, QStringLiteral("D"), 9, QStringLiteral("MARIA RI:00000001 MB"), R("480,50"), 11);
    lanca(3, QStringLiteral("S"), 15, QStringLiteral("CONTA DE LUZ CT:7"), R("312,40"), 11);
    remessa(1, R("200,00"), 11);
    remessa(2, R("150,25"), 11);
    lanca(4, QStringLiteral("O"), 6, QStringLiteral("CULTO DE NATAL"), R("9.999,00"), 12);
    // December's offering 9.999,00 and remittance 4.000,00 must not reach November's totals.
    remessa(3, R("4.000,00"), 12);
    // the month moved to was sent, November not yet
    criaTransmissao();
    // Only the month the parameters move to is transmitted, so the November print is first
    // refused.
    Executa_SQL(QStringLiteral("INSERT INTO Transmissao VALUES (?, ?, '2026-12-01 10:00:00', 'ANA')"), {mes, ano});
    // The moved row also names another sector and congregation. The header below still shows SETOR
    // 1 and 0012-CENTRAL.
    const auto move = [&] { t.gravaParametros(codigo, QStringLiteral("C"), mes, ano, QStringLiteral("SETOR 2"), QStringLiteral("NORTE")); };

    if (!aqui)
        move();
    ImpLivroCx w;
    w.carrega();
    if (aqui) {
        move();
        Carrega_Parametros();
    }
    QCOMPARE(w.findChild<QComboBox *>(QStringLiteral("CboMesAno"))->currentText(), QStringLiteral("NOVEMBRO / 2026"));
    auto *salAnt = w.findChild<QLineEdit *>(QStringLiteral("TxtSalAnt"));
    salAnt->setText(QStringLiteral("1000"));
    w.TxtSalAnt_LostFocus();
    // income 1.250,00 + 480,50; expense 312,40; remittances 200,00 + 150,25;
    // balance 1.000,00 + (1.730,50 - 312,40) - 350,25
    QStringList caixas;
    for (const char *nome : {"TxtEntradas", "TxtSaidas", "TxtRemessas", "TxtSaldo"})
        caixas << w.findChild<QLineEdit *>(QString::fromLatin1(nome))->text();
    // 1.000,00 + 1.418,10 − 350,25 = 2.067,85.
    QCOMPARE(caixas, (QStringList{"1.730,50", "312,40", "350,25", "2.067,85"}));

    auto &d = t.dialogos();
    d.asked.clear();
    // No answers are queued, and the transmission message asks for none.
    w.CmdImprime_Click();
    QCOMPARE(d.asked.size(), 1);
    QVERIFY(d.asked[0].prompt.startsWith(QStringLiteral("Antes de Imprimir será necessária a Transmissão de dados.")));
    QVERIFY(t.impressos().isEmpty());

    // Once November is transmitted, only the paper prompt stands between the click and the print.
    transmite(11);
    d.asked.clear();
    d.answers = {Msg::AnsYes};
    w.CmdImprime_Click();
    QCOMPARE(d.asked.size(), 1);
    QCOMPARE(d.asked[0].prompt, QStringLiteral("Prepare a Impressora com papel A4. Tudo OK ?"));
    const auto &it = t.impressos();
    // The job name carries the window's month, 11/2026, not the month the row was moved to.
    QCOMPARE(it.first().text, QStringLiteral("Fechamento 11/2026"));
    const QStringList p = textos(it);
    // The control number "001211202601" is congregation 0012, month 11, year 2026, page 01.
    QCOMPARE(p.mid(0, 6), (QStringList{
                              "1 171.00 14.00 001211202601",
                              "1 25.00 25.00 SETOR 1",
                              "1 130.00 25.00 0012-CENTRAL",
                              "1 25.00 32.00 NOVEMBRO",
                              "1 115.00 32.00 2026",
                              "1 180.00 32.00 01",
                          }));
    for (const char *caixa : {"1 172.00 238.00       350,25", "1 144.00 244.00     1.000,00", "1 144.00 250.00     2.067,85",
                              "1 144.00 220.00     1.730,50", "1 172.00 226.00       312,40"})
        QVERIFY2(p.contains(QString::fromUtf8(caixa)), caixa);
}

QTEST_MAIN(TstFechamento)
#include "tst_fechamento.moc"
