// The department closing: its window's list, totals and questions, and its printout through
// the closing engine (recorder, and one PDF).
#include "Funcoes.h"
#include "ImpDeptos.h"
#include "Kit.h"
#include "PrintJob.h"
#include "QtPrinterBackend.h"
#include "Setor.h"
#include "TestSupport.h"

#include <QComboBox>
#include <QFile>
#include <QLineEdit>
#include <QRegularExpression>
#include <QtTest>

using Item = RecorderBackend::Item;

namespace {

// Writes the default settings file, stores parameters for congregation 12 in the given month of
// 2026, and loads them. It then sets the user and copies the form picture to impresso.orv in the
// test folder, where the print reads it.
void prepara(ProgramaTeste &t, int mes = 3)
{
    Grava_Ini_Padrao(Caminho_Ini());
    t.gravaParametros(12, QStringLiteral("S"), mes, 2026, QStringLiteral("SETOR 1"), QStringLiteral("CENTRAL"));
    Carrega_Parametros();
    Usuario = QStringLiteral("ANA");
    QVERIFY(QFile::copy(QStringLiteral(ORV_SOURCE_DIR "/resources/impresso.png"), t.arquivo(QStringLiteral("impresso.orv"))));
}

// n entries of 1,00 (day i, "CULTO nnn"), stored for department 4.
void movimentos(int n)
{
    // Department 4 of congregation 12 is inserted even when n is 0; all the entries go in one
    // transaction.
    Executa_SQL(QStringLiteral("INSERT INTO Departamentos VALUES (4, 12, 'JOVENS')"));
    Na_Transacao([&](LocalDatabase &db) {
        // Days cycle from 1 to 28, so entry 29 falls on day 1. Descriptions are padded to three
        // digits ("CULTO 007"), and the amount 100 prints as 1,00.
        for (int i = 1; i <= n; ++i)
            db.execute(QStringLiteral("INSERT INTO LancDeptos VALUES (?, 12, 2026, 3, 4, ?, 'E', ?, 100)"),
                       {i, (i - 1) % 28 + 1, QStringLiteral("CULTO %1").arg(i, 3, 10, QLatin1Char('0'))});
    });
}

QStringList textos(const QVector<Item> &itens, int pagina = 0)
{
    QStringList out;
    for (const Item &i : itens)
        if (i.kind == Item::Text && (pagina == 0 || i.page == pagina))
            out << QStringLiteral("%1 %2 %3 %4").arg(i.page).arg(i.x, 0, 'f', 2).arg(i.y, 0, 'f', 2).arg(i.text);
    return out;
}

// Gives the highest page number among the items, or 0 for an empty list.
int paginas(const QVector<Item> &itens)
{
    int n = 0;
    for (const Item &i : itens)
        n = qMax(n, i.page);
    return n;
}

// Prints through the window: department chosen, both questions answered Yes.
void imprime(ProgramaTeste &t, ImpDeptos &w)
{
    // Chooses the first department and loads it, then queues two Yes answers before printing.
    w.CboDepto->setCurrentIndex(0);
    w.CboDepto_Click();
    t.dialogos().answers = {Msg::AnsYes, Msg::AnsYes};
    w.CmdImprime_Click();
}

} // namespace

class TstImpDeptos : public QObject {
    Q_OBJECT
private slots:
    // Font substitutes are installed once, before any test prints.
    void initTestCase() { installFontSubstitutes(); }
    void departamentoNaoLido();
    void mesVazio();
    void paginas_data();
    void paginas();
    void terceiraPagina();
    void saldoNegativo();
    void semFigura();
    void pdf();
    void valoresNasCaixas();
    void mesMovido_data();
    void mesMovido();
};

// A department with no entries in the month still prints a full page with zero totals.
void TstImpDeptos::mesVazio()
{
    ProgramaTeste t;
    prepara(t);
    movimentos(0);
    ImpDeptos w;
    w.carrega();
    // nothing chosen: the print button asks for a department
    w.CmdImprime_Click();
    QCOMPARE(t.dialogos().last().prompt, QStringLiteral("Preencha Departamento Corretamente."));
    QVERIFY(t.impressos().isEmpty());
    imprime(t, w);
    QCOMPARE(w.TxtEntradas->text(), QStringLiteral("0,00"));
    QCOMPARE(w.TxtSaldo->text(), QStringLiteral("0,00"));
    // The paper question comes last, with Yes as its default.
    QCOMPARE(t.dialogos().last().prompt, QStringLiteral("Prepare a Impressora com papel A4. Tudo OK ?"));
    QCOMPARE(t.dialogos().last().defaultButton, Msg::AnsYes);
    const auto &it = t.impressos();
    // The job opens with its queue name, draws the form image second, and closes with End.
    QCOMPARE(it.first().kind, Item::Begin);
    QCOMPARE(it.first().text, QStringLiteral("Fechamento JOVENS 03/2026")); // the job's name in the queue
    QCOMPARE(it[1].kind, Item::Image);
    QCOMPARE(it.last().kind, Item::End);
    QCOMPARE(textos(it), QStringList({
        QStringLiteral("1 173.00 14.00 001200401"),
        QStringLiteral("1 10.00 18.00 ") + Alinha_Texto(QStringLiteral("DEPARTAMENTO:JOVENS"), 60, QStringLiteral("C")),
        QStringLiteral("1 25.00 25.00 SETOR 1"),
        QStringLiteral("1 130.00 25.00 0012-CENTRAL"),
        QStringLiteral("1 25.00 32.00 MARÇO"),
        QStringLiteral("1 112.00 32.00 2026"),
        QStringLiteral("1 180.00 32.00 01"),
        QStringLiteral("1 144.00 220.00         0,00"),
        QStringLiteral("1 172.00 226.00         0,00"),
        QStringLiteral("1 144.00 250.00         0,00"),
        QStringLiteral("1 14.00 264.00 10"),
        QStringLiteral("1 32.00 264.00 03"),
        QStringLiteral("1 48.00 264.00 2026"),
        QStringLiteral("1 179.00 280.00 Orvalen Zuvururu"),
    }));
    // The item just before End, the last text, is drawn at size 7.
    QCOMPARE(it[it.size() - 2].size, 7.0);
}

void TstImpDeptos::paginas_data()
{
    QTest::addColumn<int>("n");
    QTest::addColumn<int>("paginas");
    // 29 entries fill every body line of page 1, so page 2 carries only the brought-forward line.
    // The 30th entry lands on page 2 as well.
    QTest::newRow("29 lines and a page of transport only") << 29 << 2;
    QTest::newRow("30 lines") << 30 << 2;
}

void TstImpDeptos::paginas()
{
    QFETCH(int, n);
    QFETCH(int, paginas);
    ProgramaTeste t;
    prepara(t);
    movimentos(n);
    ImpDeptos w;
    w.carrega();
    imprime(t, w);
    const auto &it = t.impressos();
    QCOMPARE(::paginas(it), paginas);
    const QStringList p1 = textos(it, 1);
    // the first page: 29 body lines from 48 in 5.94 steps, then the footer of the page
    QVERIFY(p1.contains(QStringLiteral("1 12.00 48.00 01")));
    // The description is padded to 48 characters: "CULTO 001" is 9, plus 39 blanks. The amount is
    // right-aligned in 12.
    QVERIFY(p1.contains(QStringLiteral("1 24.00 48.00 CULTO 001") + QString(39, QLatin1Char(' '))));
    QVERIFY(p1.contains(QStringLiteral("1 144.00 48.00         1,00")));
    QVERIFY(p1.contains(QStringLiteral("1 186.00 48.00 ----")));
    // Exactly 29 two-digit day lines sit at x 12 on page 1.
    QCOMPARE(p1.filter(QRegularExpression(QStringLiteral("^1 12.00 [0-9.]+ \\d\\d$"))).size(), 29);
    // The 29th line lies at 48 + 28 × 5.94 = 214.32.
    QCOMPARE(p1.filter(QStringLiteral("1 12.00 214.32 ")).size(), 1);
    QVERIFY(p1.contains(QStringLiteral("1 144.00 220.00        29,00")));
    const QStringList p2 = textos(it, 2);
    QVERIFY(p2.contains(QStringLiteral("2 173.00 14.00 001200402")));
    // The brought-forward line shows "--" in the day column and carries 29,00 of entries and 0,00
    // of exits.
    QVERIFY(p2.contains(QStringLiteral("2 12.00 48.00 --")));
    QVERIFY(p2.contains(QStringLiteral("2 25.00 48.00 TRANSPORTE DE SALDO DA PÁGINA 01")));
    QVERIFY(p2.contains(QStringLiteral("2 144.00 48.00        29,00")));
    QVERIFY(p2.contains(QStringLiteral("2 172.00 48.00         0,00")));
    // Page 2's totals at y 220 and the balance at y 250 both equal n entries of 1,00.
    const QString total = QStringLiteral("%1,00").arg(n);
    QVERIFY(p2.contains(QStringLiteral("2 144.00 220.00 ") + Alinha_Texto(total, 12, QStringLiteral("D"))));
    QVERIFY(p2.contains(QStringLiteral("2 144.00 250.00 ") + Alinha_Texto(total, 12, QStringLiteral("D"))));
    // The second body line of page 2 is at 48 + 5.94 = 53.94. With 30 entries, the 30th fills it
    // with four texts; with 29, that line is empty.
    QCOMPARE(p2.filter(QStringLiteral(" 53.94 ")).size(), n == 30 ? 4 : 0);
}

// On page 3 of 60 entries, the brought-forward line carries 57,00: page 1 holds 29 entries, and
// page 2 holds 28 after its own brought-forward line.
void TstImpDeptos::terceiraPagina()
{
    ProgramaTeste t;
    prepara(t);
    movimentos(60);
    ImpDeptos w;
    w.carrega();
    imprime(t, w);
    const QStringList p3 = textos(t.impressos(), 3);
    QVERIFY(p3.contains(QStringLiteral("3 173.00 14.00 001200403")));
    QVERIFY(p3.contains(QStringLiteral("3 180.00 32.00 03")));
    QVERIFY(p3.contains(QStringLiteral("3 25.00 48.00 TRANSPORTE DE SALDO DA PÁGINA 02")));
    QVERIFY(p3.contains(QStringLiteral("3 144.00 48.00        57,00")));
    // lines print in the list's order (by day, then description)
    QCOMPARE(w.LstDeptos->count(), 60);
    // Entry 29 also falls on day 1 and sorts after CULTO 001, so it is second in the list.
    QVERIFY(w.LstDeptos->item(1)->text().startsWith(QStringLiteral("01 E CULTO 029")));
}

void TstImpDeptos::saldoNegativo()
{
    ProgramaTeste t;
    prepara(t);
    movimentos(1);
    Executa_SQL(QStringLiteral("INSERT INTO LancDeptos VALUES (9, 12, 2026, 3, 4, 2, 'S', 'LANCHE CT:45678', 250)"));
    // The February exit of 999 must not count toward March, leaving exits of 2,50 and a balance of
    // 1,00 − 2,50 = −1,50.
    Executa_SQL(QStringLiteral("INSERT INTO LancDeptos VALUES (10, 12, 2026, 2, 4, 2, 'S', 'OUTRO MES', 999)"));
    ImpDeptos w;
    w.carrega();
    w.CboDepto->setCurrentIndex(0);
    w.CboDepto_Click();
    QCOMPARE(w.TxtSaidas->text(), QStringLiteral("2,50"));
    QCOMPARE(w.TxtSaldo->text(), QStringLiteral("-1,50"));
    // After a timer tick, the balance text is black.
    w.Timer_Timer();
    QCOMPARE(w.TxtSaldo->palette().color(QPalette::Text), QColor(Qt::black));
    // A negative balance first asks whether to print, with No as the default; answering No prints
    // nothing.
    t.dialogos().answers = {Msg::AnsNo};
    w.CmdImprime_Click();
    QCOMPARE(t.dialogos().last().prompt, QStringLiteral("Saldo Irregular. Deseja Imprimir ?"));
    QCOMPARE(t.dialogos().last().defaultButton, Msg::AnsNo);
    QVERIFY(t.impressos().isEmpty());
    // with offsets, Yes twice: the exit line and the offsets on every item
    w.TxtTop->setText(QStringLiteral("3"));
    w.TxtLeft->setText(QStringLiteral("-2"));
    t.dialogos().answers = {Msg::AnsYes, Msg::AnsYes};
    w.CmdImprime_Click();
    const QStringList p = textos(t.impressos());
    QVERIFY(p.contains(QStringLiteral("1 156.00 56.94 ----")));
    QVERIFY(p.contains(QStringLiteral("1 170.00 56.94         2,50")));
    QVERIFY(p.contains(QStringLiteral("1 142.00 253.00        -1,50")));
    // The form image is placed with the same offsets.
    QCOMPARE(t.impressos()[1].x, 3.0);
    QCOMPARE(t.impressos()[1].y, 8.0);
}

void TstImpDeptos::semFigura()
{
    ProgramaTeste t;
    prepara(t);
    movimentos(3);
    QFile::remove(t.arquivo(QStringLiteral("impresso.orv")));
    t.dialogos().onAsk = {};
    ImpDeptos w;
    w.carrega();
    w.CboDepto->setCurrentIndex(0);
    w.CboDepto_Click();
    // The first Yes answers the paper question; the No answers the error dialog.
    t.dialogos().answers = {Msg::AnsYes, Msg::AnsNo};
    w.CmdImprime_Click();
    QCOMPARE(t.dialogos().last().title, QStringLiteral("<<< Ocorrência de Erro 53 >>>"));
    // Without the picture, error 53 is shown and no text or End is recorded.
    for (const Item &i : t.impressos())
        QVERIFY(i.kind != Item::Text && i.kind != Item::End);
    // an unreadable picture is refused the same way
    QFile f(t.arquivo(QStringLiteral("impresso.orv")));
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write("not a picture");
    f.close();
    t.gravador();
    t.dialogos().answers = {Msg::AnsYes, Msg::AnsNo};
    w.CmdImprime_Click();
    QCOMPARE(t.dialogos().last().title, QStringLiteral("<<< Ocorrência de Erro 53 >>>"));
    QVERIFY(textos(t.impressos()).isEmpty());
    // a named pipe of the name is never opened (it would wait for ever): said as no regular file
    QVERIFY(QFile::remove(t.arquivo(QStringLiteral("impresso.orv"))));
    const PipeNomeado pipe(t.arquivo(QStringLiteral("impresso.orv")));
    QVERIFY(pipe.ok());
    t.dialogos().answers = {Msg::AnsYes, Msg::AnsNo};
    w.CmdImprime_Click();
    QCOMPARE(t.dialogos().last().title, QStringLiteral("<<< Ocorrência de Erro 75 >>>"));
    QVERIFY(t.dialogos().last().prompt.contains(QStringLiteral("não é um arquivo comum")));
    QVERIFY(textos(t.impressos()).isEmpty());
    QCOMPARE(pipe.aberturas(), 0);
}

void TstImpDeptos::pdf()
{
    ProgramaTeste t;
    prepara(t);
    movimentos(30);
    const QString pdf = t.arquivo(QStringLiteral("deptos.pdf"));
    // From here on, the printer draws into a PDF at that path instead of the recorder.
    Printer().setFactory([pdf] { return QtPrinterBackend::forPdf(pdf); });
    ImpDeptos w;
    w.carrega();
    imprime(t, w);
    int code = -1;
    const QString info = executa(QStringLiteral("pdfinfo"), {pdf}, &code);
    QCOMPARE(code, 0);
    QVERIFY2(info.contains(QRegularExpression(QStringLiteral("Pages:\\s+2\\n"))), qPrintable(info));
    // pdftotext -bbox gives each word's box in points; onde converts them to millimetres with 25.4
    // / 72 and returns (−1, −1) when the word is missing.
    const QString html = executa(QStringLiteral("pdftotext"), {QStringLiteral("-bbox"), pdf, QStringLiteral("-")}, &code);
    QCOMPARE(code, 0);
    auto onde = [&](const QString &palavra, int pagina) {
        // Splitting on "<page " leaves the text before the first page at index 0, so the page
        // number indexes directly.
        const QStringList pags = html.split(QStringLiteral("<page "));
        const QRegularExpression re(QStringLiteral("xMin=\"([0-9.]+)\" yMin=\"([0-9.]+)\"[^>]*>%1<").arg(QRegularExpression::escape(palavra)));
        const auto m = re.match(pags.value(pagina));
        return m.hasMatch() ? QPointF(m.captured(1).toDouble() * 25.4 / 72, m.captured(2).toDouble() * 25.4 / 72) : QPointF(-1, -1);
    };
    const struct {
        QString palavra;
        int pagina;
        double x, y;
    } esperados[] = {
        {QStringLiteral("001200401"), 1, 173, 14},
        {QStringLiteral("DEPARTAMENTO:JOVENS"), 1, 10 + 20 * 2.54, 18},
        {QStringLiteral("CULTO"), 1, 24, 48},
        {QStringLiteral("TRANSPORTE"), 2, 25, 48},
        {QStringLiteral("Orvalen"), 2, 179, 280},
    };
    for (const auto &e : esperados) {
        const QPointF p = onde(e.palavra, e.pagina);
        // x must be within 1 mm, and the top of the word from 0.3 mm above to 1.5 mm below the
        // expected line.
        QVERIFY2(qAbs(p.x() - e.x) < 1.0 && p.y() >= e.y - 0.3 && p.y() < e.y + 1.5,
                 qPrintable(QStringLiteral("%1: %2, %3").arg(e.palavra).arg(p.x()).arg(p.y())));
    }
    const QString fonts = executa(QStringLiteral("pdffonts"), {pdf}, &code);
    QVERIFY2(fonts.contains(QStringLiteral("LiberationMono")), qPrintable(fonts));

    // The header stands on blank paper of the form: the year clear of "ANO", the department
    // line above the header box, every other text in its own cell.
    const QImage figura(QStringLiteral(ORV_SOURCE_DIR "/resources/impresso.png"));
    QVERIFY(!figura.isNull());
    for (int pagina : {1, 2}) {
        QStringList cabecalho;
        for (const PalavraPdf &p : Palavras_Pdf(pdf, pagina)) {
            // Only words whose box starts within 40 of the top, the header, are checked against
            // the form.
            if (p.caixa.top() > 40)
                continue;
            cabecalho << p.texto;
            // Tinta_Na_Figura returns a point where the form has ink under the box, or nothing
            // when the box is blank.
            const auto tinta = Tinta_Na_Figura(figura, p.caixa);
            QVERIFY2(!tinta, qPrintable(QStringLiteral("page %1, %2 over the form at %3, %4")
                                            .arg(pagina).arg(p.texto).arg(tinta->x()).arg(tinta->y())));
        }
        // The words are sorted before comparing, because "SETOR 1" splits into two words, "SETOR"
        // and "1".
        cabecalho.sort();
        QCOMPARE(cabecalho, QStringList({QStringLiteral("0012-CENTRAL"), QStringLiteral("00120040%1").arg(pagina),
                                         QStringLiteral("0%1").arg(pagina), QStringLiteral("1"), QStringLiteral("2026"),
                                         QStringLiteral("DEPARTAMENTO:JOVENS"), QStringLiteral("MARÇO"),
                                         QStringLiteral("SETOR")}));
    }
}

// Running totals and a balance of eleven and twelve characters, read back from the PDF: each
// lies whole inside its box of the form, the carried-forward line included.
void TstImpDeptos::valoresNasCaixas()
{
    ProgramaTeste t;
    prepara(t);
    Executa_SQL(QStringLiteral("INSERT INTO Departamentos VALUES (4, 12, 'JOVENS')"));
    // Thirty entries of 35.000,00 and two exits of 999.999,99. Page 1 carries 29 × 35.000,00 =
    // 1.015.000,00, the month takes in 1.050.000,00, exits total 1.999.999,98, and the balance is
    // −949.999,98, twelve characters long.
    Na_Transacao([&](LocalDatabase &db) {
        for (int i = 1; i <= 30; ++i)
            db.execute(QStringLiteral("INSERT INTO LancDeptos VALUES (?, 12, 2026, 3, 4, ?, 'E', ?, 3500000)"),
                       {i, (i - 1) % 28 + 1, QStringLiteral("CULTO %1").arg(i, 3, 10, QLatin1Char('0'))});
        for (int i = 31; i <= 32; ++i)
            db.execute(QStringLiteral("INSERT INTO LancDeptos VALUES (?, 12, 2026, 3, 4, 28, 'S', 'OBRA', 99999999)"), {i});
    });
    const QString pdf = t.arquivo(QStringLiteral("deptos.pdf"));
    Printer().setFactory([pdf] { return QtPrinterBackend::forPdf(pdf); });
    ImpDeptos w;
    w.carrega();
    imprime(t, w);
    const QImage figura(QStringLiteral(ORV_SOURCE_DIR "/resources/impresso.png"));
    QVERIFY(!figura.isNull());
    // Valores_Na_Folha reads the values from both pages; each entry in falhas describes a value
    // that is not whole inside its box.
    const ValoresNaFolha folha = Valores_Na_Folha(pdf, 2, figura);
    QVERIFY2(folha.falhas.isEmpty(), qPrintable(folha.falhas.join(QLatin1Char('\n'))));
    // page 1: 29 entries; page 2: carried forward, then the month's totals and balance
    for (const char *esperado : {"1 1.015.000,00", "2 1.015.000,00", "2 1.050.000,00", "2 1.999.999,98", "2 -949.999,98"})
        QVERIFY2(folha.valores.contains(QString::fromUtf8(esperado)), esperado);
}

void TstImpDeptos::mesMovido_data()
{
    QTest::addColumn<bool>("aqui"); // the parameters window of this instance: Param moves with the row
    QTest::addColumn<int>("codigo");
    QTest::addColumn<int>("mes");
    QTest::addColumn<int>("ano");
    QTest::addColumn<QString>("mesDepois"); // the month box after the department is chosen again
    QTest::addColumn<int>("linhasDepois");
    // Moving here and reloading makes the second choice read December (one line). A move stored by
    // another instance without a reload leaves November in place. Congregation 13 has no lines at
    // all.
    QTest::newRow("month moved here after the choice") << true << 12 << 12 << 2026 << "DEZEMBRO / 2026" << 1;
    QTest::newRow("month moved by another instance before opening") << false << 12 << 1 << 2027 << "NOVEMBRO / 2026" << 2;
    QTest::newRow("congregation and month changed here") << true << 13 << 12 << 2026 << "DEZEMBRO / 2026" << 0;
}

// A department's November listed while the working month moves elsewhere: the month box names
// November and the closing prints November's heading over November's lines; choosing the
// department again reads the month the parameters give then, and the box names it.
void TstImpDeptos::mesMovido()
{
    QFETCH(bool, aqui);
    QFETCH(int, codigo);
    QFETCH(int, mes);
    QFETCH(int, ano);
    QFETCH(QString, mesDepois);
    QFETCH(int, linhasDepois);
    ProgramaTeste t;
    prepara(t, 11);
    Executa_SQL(QStringLiteral("INSERT INTO Departamentos VALUES (4, 12, 'JOVENS')"));
    Executa_SQL(QStringLiteral("INSERT INTO LancDeptos VALUES (1, 12, 2026, 11, 4, 1, 'E', 'SALDO ANTERIOR (10/2026)', 50000)"));
    Executa_SQL(QStringLiteral("INSERT INTO LancDeptos VALUES (2, 12, 2026, 11, 4, 3, 'S', 'LANCHE CT:45678', 12035)"));
    Executa_SQL(QStringLiteral("INSERT INTO LancDeptos VALUES (3, 12, 2026, 12, 4, 5, 'E', 'CULTO', 7700)"));
    const auto move = [&] { t.gravaParametros(codigo, QStringLiteral("S"), mes, ano, QStringLiteral("SETOR 2"), QStringLiteral("NORTE")); };

    // The stored parameters change before the window opens, but they are not loaded into this
    // instance.
    if (!aqui)
        move();
    ImpDeptos w;
    w.carrega();
    w.CboDepto->setCurrentIndex(0);
    w.CboDepto_Click();
    // Only the two November entries are listed, not December's.
    QCOMPARE(w.LstDeptos->count(), 2);
    if (aqui) {
        move();
        // The parameters are reloaded only after the department was listed.
        Carrega_Parametros();
    }
    QCOMPARE(w.CboMesAno->currentText(), QStringLiteral("NOVEMBRO / 2026"));
    // The balance is positive, so one Yes for the paper question is enough.
    t.dialogos().answers = {Msg::AnsYes};
    w.CmdImprime_Click();
    const auto &it = t.impressos();
    QCOMPARE(it.first().text, QStringLiteral("Fechamento JOVENS 11/2026"));
    const QStringList p = textos(it);
    // The heading keeps the sector, congregation and month in effect when the department was
    // listed, even after a reload that names others.
    QCOMPARE(p.mid(0, 7), QStringList({
        QStringLiteral("1 173.00 14.00 001200401"),
        QStringLiteral("1 10.00 18.00 ") + Alinha_Texto(QStringLiteral("DEPARTAMENTO:JOVENS"), 60, QStringLiteral("C")),
        QStringLiteral("1 25.00 25.00 SETOR 1"),
        QStringLiteral("1 130.00 25.00 0012-CENTRAL"),
        QStringLiteral("1 25.00 32.00 NOVEMBRO"),
        QStringLiteral("1 112.00 32.00 2026"),
        QStringLiteral("1 180.00 32.00 01"),
    }));
    // 500,00 in, 120,35 out, 379,65 left
    for (const char *total : {"1 144.00 220.00       500,00", "1 172.00 226.00       120,35", "1 144.00 250.00       379,65"})
        QVERIFY2(p.contains(QString::fromUtf8(total)), total);

    // Choosing again reads the month the loaded parameters give now.
    w.CboDepto_Click();
    QCOMPARE(w.CboMesAno->currentText(), mesDepois);
    QCOMPARE(w.LstDeptos->count(), linhasDepois);
}

// A department whose movements could not be read (another program holds the file, answered
// Não) is not left chosen over an empty list: nothing passes, or prints, for its month.
void TstImpDeptos::departamentoNaoLido()
{
    ProgramaTeste t;
    prepara(t);
    movimentos(1);
    ImpDeptos w;
    w.carrega();
    // Another holder keeps the database file, so reading the department's movements fails.
    BaseOcupada outra(t.arquivo(QStringLiteral("OrvLumedra.orv")));
    QVERIFY(outra.ok());
    w.CboDepto->setCurrentIndex(0);
    // The read failure asks one question; answering No clears the choice to index −1.
    t.dialogos().answers = {Msg::AnsNo};
    w.CboDepto_Click();
    QCOMPARE(t.dialogos().asked.size(), 1);
    QCOMPARE(w.CboDepto->currentIndex(), -1);
    outra.solta();
    t.gravador();
    // After the file is released, printing still finds no department chosen and records nothing.
    w.CmdImprime_Click();
    QCOMPARE(t.dialogos().last().prompt, QStringLiteral("Preencha Departamento Corretamente."));
    QVERIFY(t.impressos().isEmpty());
}

QTEST_MAIN(TstImpDeptos)
#include "tst_impdeptos.moc"
