// The month's tithers list and the twelve-month grid: list lines, the grid's look-up against
// a scan of every month's descriptions, and their pages through the print recorder.
#include "Dizimistas.h"
#include "Envelope.h"
#include "Funcoes.h"
#include "JanelasTithes.h"
#include "Principal.h"
#include "PrintJob.h"
#include "QtPrinterBackend.h"
#include "Recibo.h"
#include "Recibos.h"
#include "RelDizimistas.h"
#include "TestSupport.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QRandomGenerator>
#include <QFile>
#include <QRegularExpression>
#include <QTimer>
#include <QtTest>

using Item = RecorderBackend::Item;

namespace {

// March 2026 of congregation 0012, as a window reads it with its tithers.
const PeriodoJanela kMarco{QStringLiteral("0012"), QStringLiteral("2026"), QStringLiteral("3"), QStringLiteral("SETOR 1"),
                           QStringLiteral("CENTRAL")};

// Sets the working parameters for March 2026 of congregation 0012 and user ANA. The tests read
// Param(1) as the congregation, Param(9) as the month and Param(10) as the year: mesDaLista moves
// the list to April by setting Param(9) to "4", and gradeDeReferencia queries with Param(1) and
// Param(10).
void preparaMes(ProgramaTeste &t)
{
    t.gravaParametros(12, QStringLiteral("C"), 3, 2026);
    Param(1) = QStringLiteral("0012");
    Param(2) = QStringLiteral("IGREJA EVANGÉLICA");
    Param(3) = QStringLiteral("SETOR 1");
    Param(4) = QStringLiteral("CENTRAL");
    Param(9) = QStringLiteral("3");
    Param(10) = QStringLiteral("2026");
    Usuario = QStringLiteral("ANA");
}

// Inserts one cash-book row with the given description. The defaults put it in 2026 under
// congregation 12, the pair preparaMes selects. buscaDizimo shows that a row with another year or
// congregation never marks a cell, so changing a default takes the row out of every month's query.
void dizimo(int codigo, int mes, const QString &historico, int ano = 2026, int codIg = 12)
{
    Executa_SQL(QStringLiteral("INSERT INTO LivroCaixa VALUES (?, ?, ?, ?, 1, 'D', ?, 1000)"),
                {codigo, codIg, ano, mes, historico});
}

// Texts as "page x y text" (positions to the hundredth), size after a bar when asked.
QStringList textos(const QVector<Item> &itens, bool comTamanho = false)
{
    // Only Text items are kept, and each coordinate is printed with two decimals, so a y of 34.8
    // becomes "34.80". The expected strings below depend on this format.
    QStringList out;
    for (const Item &i : itens)
        if (i.kind == Item::Text)
            out << QStringLiteral("%1 %2 %3 %4%5")
                       .arg(i.page)
                       .arg(i.x, 0, 'f', 2)
                       .arg(i.y, 0, 'f', 2)
                       .arg(i.text)
                       .arg(comTamanho ? QStringLiteral("|%1").arg(i.size) : QString());
    return out;
}

// Returns the highest page number among the items; an empty vector gives 0.
int contaPaginas(const QVector<Item> &itens)
{
    int n = 0;
    for (const Item &i : itens)
        n = qMax(n, i.page);
    return n;
}

// Uses the verse's reference line as its marker, so a page counts as having the verse only if the
// verse's last line was printed on it.
bool temVersiculo(const QVector<Item> &itens, int pagina)
{
    for (const Item &i : itens)
        if (i.kind == Item::Text && i.page == pagina && i.text.contains(QStringLiteral("II Corintios 9 v 6,7")))
            return true;
    return false;
}

// The grid line as scanning each month's descriptions, twelve queries a tither, gives it.
QString gradeDeReferencia(const QString &linha)
{
    // The register line is 65 characters wide with the eight-character number at column 55, as
    // linhas checks, so "RI:00001234" gives ri "00001234". A short number such as "1234" keeps its
    // padding blanks and can never equal a number cut out of a description.
    const QString ri = linha.mid(55, 8);
    QString out = Alinha_Texto(linha, 29, QStringLiteral("E"));
    // A number whose value is zero gets twelve "  --" cells without any query. The buscaDizimo
    // test expects the same result from GradeDizimos, and its "nunca" loader fails the test if any
    // month is read.
    if (Val(ri) == 0)
        return linha.left(29) + QStringLiteral("  --").repeated(12);
    for (int m = 1; m <= 12; ++m) {
        // Twelve queries per tither, one for each month of Param(10)'s year. This is the slow
        // reference that the one-read-per-year grid must match.
        RecordSet rs = Abre_Proc(QStringLiteral("ProcDizimistas"), {Param(1), Param(10), QString::number(m)});
        QString celula;
        // The loop stops at the first matching description, so two tithes in one month still give
        // a single "  OK".
        for (; !rs.eof() && celula.isEmpty(); rs.moveNext()) {
            const QString h = rs.text(QStringLiteral("Historico"));
            // indexOf is case-sensitive, so "ri:" never matches. Only the first "RI:" in a
            // description is looked at: "MARIA RI:00005678 MB RI:00001234 MB" counts for 00005678
            // alone.
            const int p = int(h.indexOf(QStringLiteral("RI:")));
            if (p < 0)
                continue;
            // The number runs from just after "RI:" up to the next blank. A description that ends
            // right after the digits has no blank, gives b = -1 and marks nothing, as the June row
            // in buscaDizimo expects.
            const int b = int(h.indexOf(QLatin1Char(' '), p + 3));
            if (b >= 0 && h.mid(p + 3, b - p - 3) == ri)
                celula = QStringLiteral("  OK");
        }
        // Each month adds four characters, so a line is 29 + 12 × 4 = 77 characters long, the size
        // buscaDizimo checks.
        out += celula.isEmpty() ? QStringLiteral("  --") : celula;
    }
    return out;
}

} // namespace

// Drives the tithers list, the twelve-month grid and their printouts through a ProgramaTeste
// fixture. Each test builds a fresh fixture, and most tests fill the month through preparaMes and
// dizimo before calling the code under test.
class TstDizimistas : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() { installFontSubstitutes(); }
    void linhas_data();
    void linhas();
    void buscaDizimo();
    void gradeIgualAoExame();
    void listaPaginas_data();
    void listaPaginas();
    void listaCabecalhoERodape();
    void paginaDaGrade();
    void falhaAbortaOTrabalho();
    void reciboDuranteAGrade();
    void janela();
    void mesDaLista();
    void leituraDesistida_data();
    void leituraDesistida();
    void pdf();
};

void TstDizimistas::linhas_data()
{
    QTest::addColumn<QString>("historico");
    QTest::addColumn<bool>("cargo");
    QTest::addColumn<QString>("linha");
    // Without the office the trailing office code is dropped. With it, the code moves to the front
    // followed by a dot, as in "MB. ".
    QTest::newRow("plain") << "JOÃO DA SILVA RI:00001234 MB" << false << "JOÃO DA SILVA RI:00001234";
    QTest::newRow("with office") << "JOÃO DA SILVA RI:00001234 MB" << true << "MB. JOÃO DA SILVA RI:00001234";
    // A description too short to split is returned unchanged even when the office is asked for.
    QTest::newRow("too short") << "AB" << true << "AB";
}

void TstDizimistas::linhas()
{
    QFETCH(QString, historico);
    QFETCH(bool, cargo);
    QFETCH(QString, linha);
    QCOMPARE(Linha_Dizimista(historico, cargo), linha);
    // The register line is padded to 65 characters with the number starting at column 55 and
    // followed by two blanks.
    const QString r = Linha_Registro_Dizimo(QStringLiteral("PR"), QStringLiteral("JOÃO"), QStringLiteral("00001234"));
    QCOMPARE(r.size(), 65);
    QCOMPARE(r.left(8), QStringLiteral("PR. JOÃO"));
    QCOMPARE(r.mid(55), QStringLiteral("00001234  "));
    // An empty office still leaves a dot and three blanks, so the name starts at column 4, just as
    // it does after "PR. ".
    QCOMPARE(Linha_Registro_Dizimo(QString(), QStringLiteral("ANA"), QString()).left(7), QStringLiteral(".   ANA"));
}

void TstDizimistas::buscaDizimo()
{
    ProgramaTeste t;
    preparaMes(t);
    // Only months 1 and 3 should mark 00001234. Every other row for this number is excluded by
    // year, congregation, case, a missing blank, or because it is not the first RI: in its
    // description.
    dizimo(1, 1, QStringLiteral("JOÃO RI:00001234 MB"));
    dizimo(2, 3, QStringLiteral("JOÃO RI:00001234 MB"));
    dizimo(3, 3, QStringLiteral("JOÃO RI:00001234 PR")); // twice in March: one OK
    dizimo(4, 5, QStringLiteral("MARIA RI:00005678 MB RI:00001234 MB")); // only the first RI: counts
    dizimo(5, 6, QStringLiteral("JOÃO RI:00001234")); // no blank after the number
    dizimo(6, 7, QStringLiteral("JOÃO RI:00001234 MB"), 2025); // another year
    dizimo(7, 8, QStringLiteral("JOÃO RI:00001234 MB"), 2026, 13); // another congregation
    dizimo(8, 12, QStringLiteral("JOÃO ri:00001234 MB")); // "RI:" with case
    dizimo(9, 2, QStringLiteral("ZERO RI:00000000 MB"));
    dizimo(10, 4, QStringLiteral("CURTO RI:1234 MB"));

    int leituras = 0;
    // The default-built grid is checked against one whose month loader is given explicitly. The
    // explicit loader counts its reads and returns the same descriptions ProcDizimistas gives.
    GradeDizimos grade;
    GradeDizimos contada([&](int m) {
        ++leituras;
        RecordSet rs = Abre_Proc(QStringLiteral("ProcDizimistas"), {Param(1), Param(10), QString::number(m)});
        QStringList h;
        for (; !rs.eof(); rs.moveNext())
            h << rs.text(QStringLiteral("Historico"));
        return h;
    });
    const struct {
        QString ri;
        QString celulas; // 12 letters: O ok, - none
    } casos[] = {
        {QStringLiteral("00001234"), QStringLiteral("O-O---------")},
        {QStringLiteral("00005678"), QStringLiteral("----O-------")},
        {QStringLiteral("00000000"), QStringLiteral("------------")}, // zero matches nothing
        {QString(), QStringLiteral("------------")},
        {QStringLiteral("1234"), QStringLiteral("------------")}, // short: blanks in its eight
        {QStringLiteral("A0001234"), QStringLiteral("------------")},
    };
    for (const auto &c : casos) {
        // The same long name for every case: with "MB. " in front it is cut to fit the
        // 29-character name column.
        const QString linha = Linha_Registro_Dizimo(QStringLiteral("MB"),
                                                     QStringLiteral("UM NOME BEM COMPRIDO DE DIZIMISTA"), c.ri);
        const QString g = grade.Busca_Dizimo(linha);
        QCOMPARE(g.size(), 77);
        // The name keeps 25 characters: 4 for "MB. " plus 25 gives the 29 of the name column.
        QCOMPARE(g.left(29), QStringLiteral("MB. UM NOME BEM COMPRIDO DE D")); // the name cut at 25
        QString esperado;
        for (const QChar ch : c.celulas)
            esperado += ch == QLatin1Char('O') ? QStringLiteral("  OK") : QStringLiteral("  --");
        QCOMPARE(g.mid(29), esperado);
        // The counting grid must give exactly the default grid's line. After all six cases its
        // counter shows how many month reads the whole run needed.
        QCOMPARE(contada.Busca_Dizimo(linha), g);
    }
    // each month read once for the whole grid, none for a zero RI
    QCOMPARE(leituras, 12);
    // This loader fails the test if it is ever called, proving that a zero number returns before
    // any month is read.
    GradeDizimos nunca([&](int) -> QStringList { QTest::qFail("read for a zero RI", __FILE__, __LINE__); return {}; });
    nunca.Busca_Dizimo(Linha_Registro_Dizimo(QString(), QStringLiteral("X"), QStringLiteral("00000000")));

    // a month that cannot be read: Yes reads it again, No gives this tither an empty line
    int falhas = 1;
    // The post-decrement makes month 2 throw only on its first read: falhas goes from 1 to 0, and
    // every later read returns an empty list.
    GradeDizimos falha([&](int m) -> QStringList {
        if (m == 2 && falhas-- > 0)
            throw OrvError(3260, QStringLiteral("locked"));
        return {};
    });
    // Yes in the error dialog reads month 2 again, so the tither still gets a full 77-character
    // line.
    t.dialogos().answers = {Msg::AnsYes};
    QCOMPARE(falha.Busca_Dizimo(Linha_Registro_Dizimo(QString(), QStringLiteral("X"), QStringLiteral("00001234"))).size(), 77);
    falhas = 1;
    // Same failing loader as above, now answered No.
    GradeDizimos desiste([&](int m) -> QStringList {
        if (m == 2 && falhas-- > 0)
            throw OrvError(3260, QStringLiteral("locked"));
        return {};
    });
    t.dialogos().answers = {Msg::AnsNo};
    // No gives this tither an empty string instead of a partial line.
    QCOMPARE(desiste.Busca_Dizimo(Linha_Registro_Dizimo(QString(), QStringLiteral("X"), QStringLiteral("00001234"))), QString());
    // The next look-up reads month 2 again and succeeds, so a refused read is not remembered as an
    // empty month.
    QCOMPARE(desiste.Busca_Dizimo(Linha_Registro_Dizimo(QString(), QStringLiteral("X"), QStringLiteral("00001234"))).size(), 77);
}

// The year read in one query gives what twelve look-ups per tither give, on a random year.
void TstDizimistas::gradeIgualAoExame()
{
    ProgramaTeste t;
    preparaMes(t);
    // A fixed seed makes the random year the same on every run, so any mismatch can be reproduced.
    QRandomGenerator r(11);
    const QStringList cargos = {QStringLiteral("MB"), QStringLiteral("PR"), QStringLiteral("")};
    int codigo = 0;
    // Writes all 400 rows inside one transaction. Numbers fall in 0–59, about one in ten is cut to
    // six digits, and about one in eight has no office and so no blank after the number.
    Na_Transacao([&](LocalDatabase &db) {
        for (int i = 0; i < 400; ++i) {
            const int n = r.bounded(60);
            QString ri = QStringLiteral("%1").arg(n, 8, 10, QLatin1Char('0'));
            if (r.bounded(10) == 0)
                ri = ri.left(6); // a short number
            QString h = QStringLiteral("NOME %1 RI:%2").arg(n).arg(ri);
            if (r.bounded(8) != 0)
                h += QLatin1Char(' ') + cargos[r.bounded(3)];
            db.execute(QStringLiteral("INSERT INTO LivroCaixa VALUES (?, 12, 2026, ?, 1, 'D', ?, 100)"),
                       {++codigo, 1 + r.bounded(12), h});
        }
    });
    GradeDizimos grade;
    // Loads the whole year in one read. Every Busca_Dizimo below must then agree with the twelve
    // queries per tither of gradeDeReferencia.
    grade.Carrega_Ano(Le_Dizimos_Do_Ano());
    // Runs to 61 so that numbers 60 and 61, which have no rows, and number 0, which is skipped as
    // zero, are covered too.
    for (int n = 0; n < 62; ++n) {
        const QString linha = Linha_Registro_Dizimo(QStringLiteral("MB"), QStringLiteral("NOME %1").arg(n),
                                                    QStringLiteral("%1").arg(n, 8, 10, QLatin1Char('0')));
        QCOMPARE(grade.Busca_Dizimo(linha), gradeDeReferencia(linha));
    }
}

void TstDizimistas::listaPaginas_data()
{
    QTest::addColumn<int>("n");
    QTest::addColumn<int>("paginas");
    QTest::addColumn<int>("versiculo"); // page of the verse, 0 for none
    QTest::addColumn<QString>("primeiraDoVersiculo"); // its y
    // The list lines start at y 34.8 and step 4.8, and the five-line verse starts 3.2 below the
    // last line's slot. With 0 lines it starts at 34.8 + 3.2 = 38.00; with 44 lines it starts at
    // 34.8 + 44 × 4.8 + 3.2 = 249.20.
    QTest::newRow("empty month") << 0 << 1 << 1 << "38.00";
    QTest::newRow("44 lines") << 44 << 1 << 1 << "249.20";
    // With 45 lines the verse does not fit on the page and is left out, not moved to a new page.
    QTest::newRow("45 lines") << 45 << 1 << 0 << "";
    // A page takes fifty lines. With 50 lines page 1 is full, and the verse opens page 2 at the
    // same 38.00 as in an empty month.
    QTest::newRow("50 lines") << 50 << 2 << 2 << "38.00";
    QTest::newRow("94 lines") << 94 << 2 << 2 << "249.20";
}

void TstDizimistas::listaPaginas()
{
    QFETCH(int, n);
    QFETCH(int, paginas);
    QFETCH(int, versiculo);
    QFETCH(QString, primeiraDoVersiculo);
    ProgramaTeste t;
    QStringList linhas;
    for (int i = 0; i < n; ++i)
        linhas << QStringLiteral("  DIZIMISTA %1 RI:%2  ").arg(i).arg(i, 8, 10, QLatin1Char('0'));
    ImpressaoDizimistas imp(QStringLiteral("IGREJA"), QStringLiteral("SETOR 1 - CENTRAL"), kMarco);
    QVERIFY(imp.Imprime_Dizimistas(linhas));
    const QVector<Item> &itens = t.impressos();
    QCOMPARE(itens.first().kind, Item::Begin);
    QCOMPARE(itens.last().kind, Item::End);
    QCOMPARE(contaPaginas(itens), paginas);
    for (int p = 1; p <= paginas; ++p)
        QCOMPARE(temVersiculo(itens, p), p == versiculo);
    const QStringList tx = textos(itens);
    if (n > 0) {
        QVERIFY(tx.contains(QStringLiteral("1 35.00 34.80 0001 - DIZIMISTA 0 RI:00000000")));
        // fifty lines a page, the fiftieth at about 270
        if (n >= 50) {
            QVERIFY(tx.contains(QStringLiteral("1 35.00 270.00 0050 - DIZIMISTA 49 RI:00000049")));
            QVERIFY(tx.contains(QStringLiteral("1 7.00 285.00 ") + Alinha_Texto(QStringLiteral("Uma Obra de fé!"), 78, QStringLiteral("C"))));
            QVERIFY(tx.contains(QStringLiteral("2 185.00 23.00 Pág. 02")));
        }
        if (n > 50)
            QVERIFY(tx.contains(QStringLiteral("2 35.00 34.80 0051 - DIZIMISTA 50 RI:00000050")));
    }
    if (versiculo) {
        const QString primeira = Alinha_Texto(ImpressaoDizimistas::Versiculo(false).first(), 78, QStringLiteral("C"));
        // On failure, prints the text of every line that contains "semeia" to help locate the
        // verse.
        QVERIFY2(tx.contains(QStringLiteral("%1 7.00 %2 %3").arg(versiculo).arg(primeiraDoVersiculo, primeira)),
                 qPrintable(tx.filter(QStringLiteral("semeia")).join(QLatin1Char('\n'))));
        // The reference line is the verse's fifth line, 4 × 4.8 below its first.
        QVERIFY(tx.contains(QStringLiteral("%1 7.00 %2 ")
                                .arg(versiculo)
                                .arg(primeiraDoVersiculo.toDouble() + 4 * 4.8, 0, 'f', 2)
                            + Alinha_Texto(QStringLiteral("II Corintios 9 v 6,7"), 78, QStringLiteral("C"))));
    }
}

void TstDizimistas::listaCabecalhoERodape()
{
    ProgramaTeste t;
    // A 90-character church name checks that the second header line is cut to the 78-character
    // width.
    ImpressaoDizimistas imp(QString(90, QLatin1Char('R')), QStringLiteral("SETOR 1 - CENTRAL"),
                            kMarco);
    QVERIFY(imp.Imprime_Dizimistas({QStringLiteral("ANA RI:00000001")}));
    const QStringList tx = textos(t.impressos(), true);
    const QString til(78, QLatin1Char('~'));
    // The header lines sit 5 apart at y 8, 13, 18, 23 and 28 in size 12, with the page number at x
    // 185 on the title's row.
    const QStringList esperado = {
        QStringLiteral("1 7.00 8.00 %1|12").arg(til),
        QStringLiteral("1 7.00 13.00 %1|12").arg(QString(78, QLatin1Char('R'))), // cut to 78
        QStringLiteral("1 7.00 18.00 %1|12").arg(Alinha_Texto(QStringLiteral("SETOR 1 - CENTRAL"), 78, QStringLiteral("C"))),
        QStringLiteral("1 7.00 23.00 %1|12")
            .arg(Alinha_Texto(QStringLiteral("Relação de Dizimistas do Mês de MARÇO / 2026"), 78, QStringLiteral("C"))),
        QStringLiteral("1 185.00 23.00 Pág. 01|12"),
        QStringLiteral("1 7.00 28.00 %1|12").arg(til),
        QStringLiteral("1 35.00 34.80 0001 - ANA RI:00000001|12"),
    };
    QCOMPARE(tx.mid(0, esperado.size()), esperado);
    // The footer closes the page: a tilde rule at 280, a centred line at 285, and a size-7 line at
    // x 180, y 286.
    QCOMPARE(tx.mid(tx.size() - 3),
             (QStringList{QStringLiteral("1 7.00 280.00 %1|12").arg(til),
                          QStringLiteral("1 7.00 285.00 %1|12").arg(Alinha_Texto(QStringLiteral("Uma Obra de fé!"), 78, QStringLiteral("C"))),
                          QStringLiteral("1 180.00 286.00 Orvalen Zuvururu|7")}));
}

void TstDizimistas::paginaDaGrade()
{
    ProgramaTeste t;
    preparaMes(t);
    dizimo(1, 2, QStringLiteral("JOÃO RI:00001234 MB"));
    QStringList registro;
    // Sixty tithers force a second page. Only DIZIMISTA 03 carries 00001234, which has a February
    // tithe.
    for (int i = 0; i < 60; ++i)
        registro << Linha_Registro_Dizimo(QStringLiteral("MB"), QStringLiteral("DIZIMISTA %1").arg(i, 2, 10, QLatin1Char('0')),
                                          i == 3 ? QStringLiteral("00001234") : QStringLiteral("%1").arg(9000 + i, 8, 10, QLatin1Char('0')));
    GradeDizimos grade;
    QVector<int> progresso;
    ImpressaoDizimistas imp(QStringLiteral("IGREJA"), QStringLiteral("SETOR 1 - CENTRAL"), kMarco);
    QVERIFY(imp.Imprime_Por_Mes(registro, [&](const QString &l) { return grade.Busca_Dizimo(l); },
                                [&](int n) { progresso << n; }));
    // The progress callback runs once per register line, with the count of lines done so far,
    // ending at 60.
    QCOMPARE(progresso.size(), 60);
    QCOMPARE(progresso.last(), 60);
    const QStringList tx = textos(t.impressos());
    const QString ok = QStringLiteral("  --  OK") + QStringLiteral("  --").repeated(10);
    QVERIFY(tx.contains(QStringLiteral("1 7.00 23.00 ")
                        + Alinha_Texto(QStringLiteral("Relação de Dizimistas do Mês 1 ao 12 de 2026"), 78, QStringLiteral("C"))));
    QVERIFY(tx.contains(QStringLiteral("1 7.00 28.00 ") + GradeDizimos::kCabecalho));
    // The grid puts its column header at 28 and a tilde rule at 31, then starts its lines at 34.8.
    QVERIFY(tx.contains(QStringLiteral("1 7.00 31.00 ") + QString(78, QLatin1Char('~'))));
    QVERIFY(tx.contains(QStringLiteral("1 7.00 34.80 MB. DIZIMISTA 00") + QString(13, QLatin1Char(' ')) + QStringLiteral("  --").repeated(12)));
    // DIZIMISTA 03 is the fourth line, at 34.8 + 3 × 4.8 = 49.20. Its February cell is the only
    // "OK".
    QVERIFY(tx.contains(QStringLiteral("1 7.00 49.20 MB. DIZIMISTA 03") + QString(13, QLatin1Char(' ')) + ok));
    QVERIFY(tx.contains(QStringLiteral("2 7.00 28.00 ") + GradeDizimos::kCabecalho));
    QVERIFY(tx.contains(QStringLiteral("2 185.00 23.00 Pág. 02")));
    // The second page starts at DIZIMISTA 50, so the grid also takes fifty lines a page and
    // repeats its column header.
    QVERIFY(tx.contains(QStringLiteral("2 7.00 34.80 MB. DIZIMISTA 50") + QString(13, QLatin1Char(' ')) + QStringLiteral("  --").repeated(12)));
    // the grid's verse has two blanks before "com"
    QVERIFY(tx.contains(QStringLiteral("2 7.00 95.60 ")
                        + Alinha_Texto(QStringLiteral("Cada  um  contribua  segundo  propôs  no  seu  coração,   não  com"), 78,
                                       QStringLiteral("C"))));
    // The grid's version of the third verse line is one character shorter than the list's.
    QCOMPARE(ImpressaoDizimistas::Versiculo(true)[2].size(), 66);
    QCOMPARE(ImpressaoDizimistas::Versiculo(false)[2].size(), 67);
}

// A failing printer: the job is aborted; Yes prints from the start, No leaves nothing open.
void TstDizimistas::falhaAbortaOTrabalho()
{
    ProgramaTeste t;
    int falhas = 1;
    // The shared vector keeps the recorded items across the backends the factory creates, so both
    // the aborted job and the restarted job end up in one place.
    auto items = std::make_shared<QVector<Item>>();
    class Falha : public RecorderBackend {
    public:
        int *falhas;
        // Throws on a new page while the counter is positive. The first page break of the 60-line
        // list therefore fails once, and later breaks go through.
        void newPage() override
        {
            if ((*falhas)-- > 0)
                throw OrvError(482, QStringLiteral("Printer error"));
            RecorderBackend::newPage();
        }
    };
    // The factory runs once per job, so the restarted job gets a fresh backend that still shares
    // the item vector and the counter.
    Printer().setFactory([&] {
        auto b = std::make_unique<Falha>();
        b->items = items;
        b->falhas = &falhas;
        return b;
    });
    QStringList linhas;
    for (int i = 0; i < 60; ++i)
        linhas << QStringLiteral("X %1").arg(i);
    ImpressaoDizimistas imp(QStringLiteral("IGREJA"), QStringLiteral("S - C"), kMarco);
    t.dialogos().answers = {Msg::AnsYes};
    QVERIFY(imp.Imprime_Dizimistas(linhas));
    QStringList kinds;
    for (const Item &i : *items)
        if (i.kind != Item::Text)
            kinds << QString::number(i.kind);
    // aborted, then a whole new document
    QCOMPARE(kinds, (QStringList{QString::number(Item::Begin), QString::number(Item::Abort), QString::number(Item::Begin),
                                 QString::number(Item::NewPage), QString::number(Item::End)}));
    items->clear();
    falhas = 1;
    t.dialogos().answers = {Msg::AnsNo};
    // With No the call returns false, the recording ends in Abort, and no job is left open.
    QVERIFY(!imp.Imprime_Dizimistas(linhas));
    QCOMPARE(items->last().kind, Item::Abort);
    QVERIFY(!Printer().started());
}

// A receipt asked for from another window while the grid is printing (the grid gives the
// screen a turn after every line): it is refused with a message and the grid's document comes
// out whole, as it does alone; the receipt printed afterwards comes out whole too.
void TstDizimistas::reciboDuranteAGrade()
{
    ProgramaTeste t;
    preparaMes(t);
    QImage figura(40, 30, QImage::Format_RGB32);
    figura.fill(Qt::white);
    // Saves a 40 × 30 white PNG as recibo.orv in the test folder before any receipt is printed.
    QVERIFY(figura.save(t.arquivo(QStringLiteral("recibo.orv")), "PNG"));
    CamposRecibo recibo = Campos_Novos(QDate(2026, 3, 10));
    recibo.eu = QStringLiteral("JOSÉ PEREIRA");
    QStringList registro;
    for (int i = 0; i < 60; ++i)
        registro << Linha_Registro_Dizimo(QStringLiteral("MB"), QStringLiteral("DIZIMISTA %1").arg(i, 2, 10, QLatin1Char('0')),
                                          QStringLiteral("%1").arg(9000 + i, 8, 10, QLatin1Char('0')));
    // A fixed grid cell function needs no database, so both grid runs receive identical lines.
    auto grade = [](const QString &l) { return l.left(29) + QStringLiteral("  --").repeated(12); };
    // Serialises every item, including its kind and size, so that comparing two documents catches
    // any added, lost or moved output.
    auto documento = [](const QVector<Item> &itens) {
        QStringList out;
        for (const Item &i : itens)
            out << QStringLiteral("%1 %2 %3 %4 %5|%6").arg(i.kind).arg(i.page).arg(i.x).arg(i.y).arg(i.text).arg(i.size);
        return out;
    };
    ImpressaoDizimistas imp(QStringLiteral("IGREJA"), QStringLiteral("SETOR 1 - CENTRAL"), kMarco);
    QVERIFY(imp.Imprime_Por_Mes(registro, grade, {}));
    // The grid printed alone becomes the reference for the run that is interrupted below.
    const QStringList sozinha = documento(t.impressos());

    // Starts a fresh recording, so t.impressos() afterwards holds only the next job.
    t.gravador();
    std::optional<bool> reciboImpresso;
    imp.Imprime_Por_Mes(registro, grade, [&](int n) {
        // At the twentieth line a receipt print is queued with a zero timer. The following
        // processEvents runs it while the grid job is still open.
        if (n == 20)
            QTimer::singleShot(0, [&] { reciboImpresso = Imprime_Recibo(recibo); });
        QCoreApplication::processEvents();
    });
    QVERIFY(reciboImpresso.has_value());
    // The receipt is refused and returns false. The message shown is Impressao_Em_Andamento.
    QVERIFY(!*reciboImpresso);
    QCOMPARE(t.dialogos().last().prompt, QString::fromUtf8(Impressao_Em_Andamento));
    QCOMPARE(documento(t.impressos()), sozinha);

    t.gravador();
    // Once the grid job has finished, the same receipt prints normally.
    QVERIFY(Imprime_Recibo(recibo));
    const QVector<Item> itens = t.impressos();
    QCOMPARE(itens.first().kind, Item::Begin);
    QCOMPARE(itens.last().kind, Item::End);
    QVERIFY(std::any_of(itens.cbegin(), itens.cend(), [](const Item &i) { return i.text.contains(QStringLiteral("JOSÉ PEREIRA")); }));
}

// From the main window's menu: the month's list in both orders, its printout, and the grid.
void TstDizimistas::janela()
{
    ProgramaTeste t;
    preparaMes(t);
    // CARLA's office code 7 has no row in Cargos. Her grid line therefore has nothing before the
    // dot.
    Executa_SQL(QStringLiteral("INSERT INTO Cargos VALUES (1, 'PASTOR', 'PR'), (2, 'MEMBRO', 'MB')"));
    Executa_SQL(QStringLiteral("INSERT INTO Dizimos VALUES (1, 12, '00000001', 'ANA', 2), (2, 12, '00000002', 'BRUNO', 1),"
                               " (3, 12, '00000003', 'CARLA', 7)"));
    dizimo(1, 3, QStringLiteral("BRUNO RI:00000002 PR"));
    dizimo(2, 3, QStringLiteral("ANA RI:00000001 MB"));
    dizimo(3, 3, QStringLiteral("ANA RI:00000001 MB"));
    dizimo(4, 1, QStringLiteral("CARLA RI:00000003 CG"));
    Registra_Janelas_Tithes();
    PrincipalJanela principal;
    principal.show();
    for (const char *nome : {"Rec_Diz", "Env_Diz"})
        QVERIFY(principal.item(QString::fromLatin1(nome)) && principal.item(QString::fromLatin1(nome))->isEnabled());
    QAction *item = principal.item(QStringLiteral("Diz_Rel"));
    QVERIFY(item && item->isEnabled());
    item->trigger();
    auto *w = qobject_cast<Dizimistas *>(principal.Janela_Aberta(QStringLiteral("Dizimistas")));
    QVERIFY(w);
    auto *lista = w->findChild<QListWidget *>(QStringLiteral("LstDizimistas"));
    auto linhas = [&] {
        QStringList l;
        for (int i = 0; i < lista->count(); ++i)
            l << lista->item(i)->text();
        return l;
    };
    // The March list holds both of ANA's rows, one per cash-book entry, and is ordered by name
    // rather than by insertion.
    QCOMPARE(linhas(), (QStringList{"ANA RI:00000001", "ANA RI:00000001", "BRUNO RI:00000002"}));
    w->findChild<QCheckBox *>(QStringLiteral("ChkCargo"))->click();
    QCOMPARE(linhas(), (QStringList{"MB. ANA RI:00000001", "MB. ANA RI:00000001", "PR. BRUNO RI:00000002"}));
    QCOMPARE(w->findChild<QLabel *>(QStringLiteral("LblRegs"))->text(), QStringLiteral("3 Registro(s)"));

    w->CmdImprime_Click();
    QCOMPARE(t.impressos().first().text, QStringLiteral("Dizimistas 03/2026")); // the job's name in the queue
    QStringList tx = textos(t.impressos());
    QVERIFY(tx.contains(QStringLiteral("1 7.00 23.00 ")
                        + Alinha_Texto(QStringLiteral("Relação de Dizimistas do Mês de MARÇO / 2026"), 78, QStringLiteral("C"))));
    QVERIFY(tx.contains(QStringLiteral("1 7.00 18.00 ") + Alinha_Texto(QStringLiteral("SETOR 1 - CENTRAL"), 78, QStringLiteral("C"))));
    // BRUNO is third, at 34.8 + 2 × 4.8 = 44.40, with his office shown because ChkCargo is
    // checked.
    QVERIFY(tx.contains(QStringLiteral("1 35.00 44.40 0003 - PR. BRUNO RI:00000002")));

    t.gravador();
    w->CmdMes_Click();
    // The grid replaces the list with the register and its label "3 Registros".
    QCOMPARE(lista->count(), 3); // the register
    QCOMPARE(w->findChild<QLabel *>(QStringLiteral("LblRegs"))->text(), QStringLiteral("3 Registros"));
    QCOMPARE(t.impressos().first().text, QStringLiteral("Dizimistas 2026"));
    tx = textos(t.impressos());
    // CARLA's January tithe gives the first cell. ANA's two March entries give a single OK in the
    // third cell.
    QVERIFY(tx.contains(QStringLiteral("1 7.00 34.80 .   CARLA                    ") + QStringLiteral("  OK") + QStringLiteral("  --").repeated(11)));
    QVERIFY(tx.contains(QStringLiteral("1 7.00 39.60 MB. ANA                      ") + QStringLiteral("  --  --  OK") + QStringLiteral("  --").repeated(9)));
    QVERIFY(w->findChild<QCheckBox *>(QStringLiteral("ChkCargo"))->isEnabled());

    // a load that fails (No in the error dialog) keeps the list and its count label
    Executa_SQL(QStringLiteral("ALTER TABLE Dizimos RENAME TO DizimosFora"));
    Executa_SQL(QStringLiteral("ALTER TABLE LivroCaixa RENAME TO LivroCaixaFora"));
    // Each loader must ask once, show the error dialog, and leave the register and its label as
    // they were.
    for (auto carrega : {&Dizimistas::Carrega_Lancamentos, &Dizimistas::Carrega_Dados}) {
        t.dialogos().asked.clear();
        t.dialogos().answers = {Msg::AnsNo};
        (w->*carrega)();
        QCOMPARE(t.dialogos().asked.size(), 1);
        QVERIFY(t.dialogos().last().title.startsWith(QStringLiteral("<<< Ocorrência de Erro")));
        QCOMPARE(lista->count(), 3); // the register, as it was
        QCOMPARE(w->findChild<QLabel *>(QStringLiteral("LblRegs"))->text(), QStringLiteral("3 Registros"));
    }
    // and a printout whose read failed prints nothing: no empty list passes for the month's
    for (auto imprime : {&Dizimistas::CmdImprime_Click, &Dizimistas::CmdMes_Click}) {
        t.gravador();
        t.dialogos().answers = {Msg::AnsNo};
        (w->*imprime)();
        QVERIFY(t.impressos().isEmpty());
    }
}

// The list opened on March, the working month moved meanwhile: each reload lists the month the
// parameters give then, and the month box, the page's heading and the document's name say the
// month of the tithers printed; the grid says the year whose tithes it read.
void TstDizimistas::mesDaLista()
{
    ProgramaTeste t;
    preparaMes(t);
    Executa_SQL(QStringLiteral("INSERT INTO Cargos VALUES (1, 'PASTOR', 'PR')"));
    Executa_SQL(QStringLiteral("INSERT INTO Dizimos VALUES (1, 12, '00000002', 'BRUNO', 1)"));
    dizimo(1, 3, QStringLiteral("ANA RI:00000001 MB"));
    dizimo(2, 4, QStringLiteral("BRUNO RI:00000002 PR"));
    dizimo(3, 4, QStringLiteral("BRUNO RI:00000002 PR"), 2027);
    Dizimistas w;
    w.show();
    // The window reads the parameters at this point, so it opens on March.
    w.carrega();
    auto *mes = w.findChild<QComboBox *>(QStringLiteral("CboMesAno"));
    QCOMPARE(mes->currentText(), QStringLiteral("MARÇO / 2026"));
    const auto titulo = [](const QString &texto) {
        return QStringLiteral("1 7.00 23.00 ") + Alinha_Texto(texto, 78, QStringLiteral("C"));
    };

    // Only the parameter changes. The print reloads the list from it, which is why the month box
    // moves to April.
    Param(9) = QStringLiteral("4"); // saved in the parameters window meanwhile
    t.gravador();
    w.CmdImprime_Click();
    QCOMPARE(mes->currentText(), QStringLiteral("ABRIL / 2026"));
    QCOMPARE(t.impressos().first().text, QStringLiteral("Dizimistas 04/2026"));
    QStringList tx = textos(t.impressos());
    QVERIFY(tx.contains(titulo(QStringLiteral("Relação de Dizimistas do Mês de ABRIL / 2026"))));
    // The April list holds only BRUNO, numbered 0001.
    QVERIFY(tx.contains(QStringLiteral("1 35.00 34.80 0001 - BRUNO RI:00000002")));

    // the check box's reload lists and names the month too
    Param(9) = QStringLiteral("3");
    // The check box's reload reads Param(9) again and brings the month back to March.
    w.findChild<QCheckBox *>(QStringLiteral("ChkCargo"))->click();
    QCOMPARE(mes->currentText(), QStringLiteral("MARÇO / 2026"));
    QCOMPARE(w.findChild<QListWidget *>(QStringLiteral("LstDizimistas"))->item(0)->text(), QStringLiteral("MB. ANA RI:00000001"));

    // The grid reads the year from Param(10). Only BRUNO's April 2027 tithe marks a cell: three
    // "--", then OK, then eight "--".
    Param(10) = QStringLiteral("2027");
    t.gravador();
    w.CmdMes_Click();
    QCOMPARE(t.impressos().first().text, QStringLiteral("Dizimistas 2027"));
    tx = textos(t.impressos());
    QVERIFY(tx.contains(titulo(QStringLiteral("Relação de Dizimistas do Mês 1 ao 12 de 2027"))));
    QVERIFY(tx.contains(QStringLiteral("1 7.00 34.80 ")
                        + Linha_Registro_Dizimo(QStringLiteral("PR"), QStringLiteral("BRUNO"), QStringLiteral("00000002")).left(29)
                        + QStringLiteral("  --").repeated(3) + QStringLiteral("  OK") + QStringLiteral("  --").repeated(8)));
}

// The file held by another program's save (every read waits, then "Continua Tentando ?" is
// answered Não), or a table that cannot be read: the windows of the tithers, the envelopes and
// the receipts say nothing about the data they could not read, print and store nothing, ask once,
// and keep what they showed (a window whose opening read failed closes).
void TstDizimistas::leituraDesistida_data()
{
    QTest::addColumn<QString>("caso");
    for (const char *caso : {"list, opening", "list, Mostra Cargo", "list, Imprime", "grid, register", "grid, year",
                             "envelopes, opening", "envelopes, yellow", "receipts, opening", "receipts, Novo",
                             "receipts, Cópia"})
        QTest::newRow(caso) << QString::fromUtf8(caso);
}

void TstDizimistas::leituraDesistida()
{
    QFETCH(QString, caso);
    ProgramaTeste t;
    preparaMes(t);
    Executa_SQL(QStringLiteral("INSERT INTO Cargos VALUES (1, 'PASTOR', 'PR'), (2, 'MEMBRO', 'MB')"));
    Executa_SQL(QStringLiteral("INSERT INTO Dizimos VALUES (1, 12, '00000001', 'ANA', 2), (2, 12, '00000002', 'BRUNO', 1)"));
    dizimo(1, 3, QStringLiteral("BRUNO RI:00000002 PR"));
    dizimo(2, 3, QStringLiteral("ANA RI:00000001 MB"));
    // Writes the default settings file before the windows are opened.
    Grava_Ini_Padrao(Caminho_Ini());
    CamposRecibo recibo = Campos_Novos(QDate(2026, 3, 10));
    // Receipt number 3 is saved so the "Cópia" case has an existing receipt to select.
    recibo.escolhido = true;
    recibo.numero = 3;
    recibo.textoNumero = Numero_Recibo(3);
    recibo.eu = QStringLiteral("JOSÉ PEREIRA");
    Salva_Recibo(recibo);
    // Receipt and cash-book row counts joined with a colon. Comparing it at the end shows that no
    // failed action stored anything.
    const auto estado = [] {
        return Abre_Consulta(QStringLiteral("SELECT (SELECT COUNT(*) FROM Recibos) || ':' || (SELECT COUNT(*) FROM LivroCaixa) "
                                            "AS n"))
            .text(QStringLiteral("n"));
    };
    const QString guardado = estado();

    std::unique_ptr<BaseOcupada> outra;
    // The "grid, year" case breaks the year read by renaming LivroCaixa. Every other case holds
    // the data file through BaseOcupada. Either way, questions and print recording restart here,
    // so only the failure's own dialog is counted.
    const auto segura = [&] {
        if (caso == QLatin1String("grid, year"))
            Executa_SQL(QStringLiteral("ALTER TABLE LivroCaixa RENAME TO LivroCaixaFora"));
        else
            outra = std::make_unique<BaseOcupada>(t.arquivo(QStringLiteral("OrvLumedra.orv")));
        QVERIFY(!outra || outra->ok());
        t.dialogos().asked.clear();
        t.gravador();
    };
    const auto linhas = [](QWidget &w, const char *nome) {
        QStringList l;
        const auto *lista = w.findChild<QListWidget *>(QString::fromLatin1(nome));
        for (int i = 0; i < lista->count(); ++i)
            l << lista->item(i)->text();
        return l;
    };
    QStringList antes; // questions before the error dialog
    std::unique_ptr<Janela> janela;
    // True only for the opening cases, where a failed first load must close the window.
    bool fecha = false; // the window closes

    if (caso.startsWith(QLatin1String("list")) || caso.startsWith(QLatin1String("grid"))) {
        auto *w = new Dizimistas;
        janela.reset(w);
        w->show();
        if (caso.endsWith(QLatin1String("opening"))) {
            segura();
            t.dialogos().answers = {Msg::AnsNo};
            // With the file held, the first load fails. No gives up, and the window is expected to
            // close.
            w->carrega();
            fecha = true;
        } else {
            w->carrega();
            const QStringList lista = linhas(*w, "LstDizimistas");
            QCOMPARE(lista, (QStringList{"ANA RI:00000001", "BRUNO RI:00000002"}));
            auto *cargo = w->findChild<QCheckBox *>(QStringLiteral("ChkCargo"));
            segura();
            t.dialogos().answers = {Msg::AnsNo};
            if (caso == QLatin1String("list, Mostra Cargo"))
                cargo->click();
            else if (caso == QLatin1String("list, Imprime"))
                w->CmdImprime_Click();
            else
                w->CmdMes_Click();
            // The box is still unchecked, even after a click in the "Mostra Cargo" case, because
            // that click's reload failed.
            QVERIFY(!cargo->isChecked()); // the shape of the lines listed
            if (caso != QLatin1String("grid, year")) {
                QCOMPARE(linhas(*w, "LstDizimistas"), lista);
                QCOMPARE(w->findChild<QLabel *>(QStringLiteral("LblRegs"))->text(), QStringLiteral("2 Registro(s)"));
            }
            // The month box keeps March after the failed action.
            QCOMPARE(w->findChild<QComboBox *>(QStringLiteral("CboMesAno"))->currentText(), QStringLiteral("MARÇO / 2026"));
        }
    } else if (caso.startsWith(QLatin1String("envelopes"))) {
        auto *w = new Envelope;
        janela.reset(w);
        w->show();
        if (caso.endsWith(QLatin1String("opening"))) {
            segura();
            t.dialogos().answers = {Msg::AnsNo};
            w->carrega();
            fecha = true;
        } else {
            w->carrega();
            w->findChild<QCheckBox *>(QStringLiteral("ChkMarca"))->click();
            const QStringList lista = linhas(*w, "LstEnvelope");
            QCOMPARE(lista.size(), 2);
            segura();
            // Yes answers the printer question and No answers the error that follows. The printer
            // question is therefore expected before the error.
            t.dialogos().answers = {Msg::AnsYes, Msg::AnsNo};
            w->CmdImprime_Click();
            antes << QStringLiteral("Prepare a Impressora com Envelopes. Tudo OK ?");
            QCOMPARE(linhas(*w, "LstEnvelope"), lista);
        }
    } else {
        auto *w = new Recibo;
        janela.reset(w);
        w->show();
        auto *cbo = w->findChild<QComboBox *>(QStringLiteral("CboRecibo"));
        if (caso.endsWith(QLatin1String("opening"))) {
            segura();
            t.dialogos().answers = {Msg::AnsNo};
            w->carrega();
            fecha = true;
        } else {
            w->carrega();
            if (caso == QStringLiteral("receipts, Cópia")) {
                // Loads receipt 3 before the hold, so the failed copy has something shown to keep.
                Seleciona_Combo(cbo, 3);
                QCOMPARE(w->findChild<QLineEdit *>(QStringLiteral("TxtEu"))->text(), QStringLiteral("JOSÉ PEREIRA"));
            }
            segura();
            t.dialogos().answers = {Msg::AnsNo};
            if (caso == QLatin1String("receipts, Novo"))
                w->CmdNovo_Click();
            else
                w->CmdCopia_Click();
            // what was shown stays: nothing chosen (Novo), receipt 3 as read (Cópia); a close
            // stores nothing
            const bool copia = caso == QStringLiteral("receipts, Cópia");
            // Novo leaves no receipt chosen and an empty TxtEu. Cópia keeps receipt 000003 and its
            // name.
            QCOMPARE(cbo->currentText(), copia ? QStringLiteral("000003") : QString());
            QCOMPARE(w->findChild<QLineEdit *>(QStringLiteral("TxtEu"))->text(),
                     copia ? QStringLiteral("JOSÉ PEREIRA") : QString());
        }
    }

    // one question, the error dialog, and nothing said about the data
    QStringList perguntas;
    for (const Msg::Request &r : t.dialogos().asked)
        perguntas << r.prompt;
    // Exactly one question beyond those expected beforehand. On failure the message lists every
    // prompt asked.
    QVERIFY2(perguntas.size() == antes.size() + 1, qPrintable(perguntas.join(QLatin1String(" / "))));
    QCOMPARE(perguntas.mid(0, antes.size()), antes);
    // When the file is held by another program the title carries error 3187. With the renamed
    // table only the title's prefix is checked.
    if (outra)
        QCOMPARE(t.dialogos().last().title, QStringLiteral("<<< Ocorrência de Erro 3187 >>>"));
    else
        QVERIFY(t.dialogos().last().title.startsWith(QStringLiteral("<<< Ocorrência de Erro")));
    QVERIFY(t.impressos().isEmpty());
    QCOMPARE(janela->fechada(), fecha);
    // Releases the hold or restores the table, so the window's close and the final counts work on
    // readable data.
    if (outra)
        outra->solta();
    else
        Executa_SQL(QStringLiteral("ALTER TABLE LivroCaixaFora RENAME TO LivroCaixa"));
    t.dialogos().asked.clear();
    // A window still open must close without asking anything.
    if (!fecha)
        QVERIFY(janela->close());
    QVERIFY(t.dialogos().asked.isEmpty());
    // Receipt and cash-book counts equal those read before the hold.
    QCOMPARE(estado(), guardado);
}

// The list and the grid to PDF: where their words are, and Liberation Mono.
void TstDizimistas::pdf()
{
    ProgramaTeste t;
    preparaMes(t);
    dizimo(1, 2, QStringLiteral("JOÃO RI:00001234 MB"));
    const QString lista = t.arquivo(QStringLiteral("lista.pdf"));
    const QString grade = t.arquivo(QStringLiteral("grade.pdf"));
    ImpressaoDizimistas imp(QStringLiteral("IGREJA"), QStringLiteral("SETOR 1 - CENTRAL"), kMarco);
    // Both jobs are routed to PDF files instead of the recorder, one factory per document.
    Printer().setFactory([lista] { return QtPrinterBackend::forPdf(lista); });
    QVERIFY(imp.Imprime_Dizimistas({QStringLiteral("JOÃO RI:00001234")}));
    GradeDizimos g;
    Printer().setFactory([grade] { return QtPrinterBackend::forPdf(grade); });
    QVERIFY(imp.Imprime_Por_Mes({Linha_Registro_Dizimo(QStringLiteral("MB"), QStringLiteral("JOÃO"), QStringLiteral("00001234"))},
                                [&](const QString &l) { return g.Busca_Dizimo(l); }));
    int code = -1;
    // Each tuple names a word and where its box should start, in millimetres. The grid's JAN
    // header is expected 30 character widths of 2.54 mm to the right of the 7 mm margin.
    for (const auto &[pdf, palavra, x, y] :
         {std::tuple{lista, QStringLiteral("0001"), 35.0, 34.8}, std::tuple{lista, QStringLiteral("Pág."), 185.0, 23.0},
          std::tuple{lista, QStringLiteral("Orvalen"), 180.0, 286.0}, std::tuple{grade, QStringLiteral("JAN"), 7.0 + 30 * 2.54, 28.0},
          std::tuple{grade, QStringLiteral("MB."), 7.0, 34.8}}) {
        // pdftotext -bbox writes every word with its box in points, so the regular expression can
        // read the box's top-left corner.
        const QString html = executa(QStringLiteral("pdftotext"), {QStringLiteral("-bbox"), pdf, QStringLiteral("-")}, &code);
        QCOMPARE(code, 0);
        const QRegularExpression re(QStringLiteral("xMin=\"([0-9.]+)\" yMin=\"([0-9.]+)\"[^>]*>%1<").arg(QRegularExpression::escape(palavra)));
        const auto m = re.match(html);
        QVERIFY2(m.hasMatch(), qPrintable(palavra));
        // Converts points to millimetres: for example, 99.21 pt × 25.4 / 72 ≈ 35.0 mm, the x of
        // the list's "0001".
        const double px = m.captured(1).toDouble() * 25.4 / 72, py = m.captured(2).toDouble() * 25.4 / 72;
        // x must be within 0.6 mm of the expected value. The box top may lie from 0.3 mm above to
        // 1.5 mm below the expected y.
        QVERIFY2(qAbs(px - x) < 0.6 && py >= y - 0.3 && py < y + 1.5, qPrintable(QStringLiteral("%1: %2, %3").arg(palavra).arg(px).arg(py)));
    }
    for (const QString &pdf : {lista, grade}) {
        // pdffonts lists the fonts each file uses. Both documents must use Liberation Mono.
        const QString fonts = executa(QStringLiteral("pdffonts"), {pdf}, &code);
        QVERIFY2(fonts.contains(QStringLiteral("LiberationMono")), qPrintable(fonts));
    }
}

QTEST_MAIN(TstDizimistas)
#include "tst_dizimistas.moc"
