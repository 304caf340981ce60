// Tithe envelopes: list lines, office titles, spacing, the batch question, the strips' rows
// and sheets, the three printouts through the recorder, and one yellow envelope to PDF with
// its barcode read back by zbarimg.
#include "Envelope.h"
#include "Envelopes.h"
#include "Funcoes.h"
#include "Impressoras.h"
#include "Principal.h"
#include "PrintJob.h"
#include "QtPrinterBackend.h"
#include "TestSupport.h"

#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QInputDialog>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QStatusBar>
#include <QtTest>

using Item = RecorderBackend::Item;

namespace {

void preparaParam(ProgramaTeste &t, const QString &congrega = QStringLiteral("CENTRAL"))
{
    t.gravaParametros(12, QStringLiteral("C"), 3, 2026, QStringLiteral("SETOR 1"), congrega);
    // The same values also go straight into the Param slots, and the default INI is written here.
    // The yellow envelope needs that INI: amareloSemParametros shows that a missing INI stops the
    // run with error 53.
    Param(1) = QStringLiteral("0012");
    Param(3) = QStringLiteral("SETOR 1");
    Param(4) = congrega;
    // The end-of-run warning in amareloRiSemBarras is titled "Atenção ANA", so the user name set
    // here shows up in that title.
    Usuario = QStringLiteral("ANA");
    Grava_Ini_Padrao(Caminho_Ini());
}

// A list of lines with their ticks, as the window's list.
struct ListaFalsa {
    // linhas and marcas are parallel: index i of marcas is the tick of line i. adiciona is the
    // only place that keeps them the same length.
    QStringList linhas;
    QVector<bool> marcas;
    // Builds the five callables the printer reads, in this order: line count, text of line i, tick
    // of line i, untick line i, and whether to untick at all. They capture this, so the ListaFalsa
    // must outlive the ImpressaoEnvelopes made from it. desmarcar is captured by value. With
    // desmarcar false the tirinhas test expects every tick to survive, even though the untick
    // callable is still supplied.
    ImpressaoEnvelopes::Lista lista(bool desmarcar = true)
    {
        return {[this] { return int(linhas.size()); }, [this](int i) { return linhas[i]; },
                [this](int i) { return marcas[i]; }, [this](int i) { marcas[i] = false; },
                [desmarcar] { return desmarcar; }};
    }
    // Lines are built with Linha_Envelope, the same fixed-width format the window's list uses and
    // Le_Linha_Envelope parses back. By default a line has office MB and is ticked.
    void adiciona(const QString &nome, const QString &ri, const QString &cargo = QStringLiteral("MB"), bool marcada = true)
    {
        linhas << Linha_Envelope(nome, ri, cargo);
        marcas << marcada;
    }
};

// The year is passed with blanks around it, yet the expected texts show "2026", so the printer is
// expected to trim it. The sector/congregation text is read from Param(3) and Param(4), so
// preparaParam (or explicit Param assignments) must come first.
ImpressaoEnvelopes run(ListaFalsa &l, const QString &top = QStringLiteral("0"), const QString &left = QStringLiteral("0"),
                       bool desmarcar = true)
{
    return ImpressaoEnvelopes(l.lista(desmarcar), QStringLiteral(" 2026 "), top, left, Param(3) + QStringLiteral(" / ") + Param(4));
}

// Flattens recorded Text items into "page x y [text] size" strings, with " b" added for bold. For
// example, the first yellow line becomes "1 13 35 [ANO........: 2026] 11". j counts Begin items,
// so job 0 is the first print job and -1 keeps every job. Text recorded before any Begin is kept
// only when job is negative.
QStringList textos(const QVector<Item> &itens, int job = -1)
{
    QStringList out;
    int j = -1;
    for (const Item &i : itens) {
        if (i.kind == Item::Begin)
            ++j;
        if (i.kind == Item::Text && (job < 0 || j == job))
            out << QStringLiteral("%1 %2 %3 [%4] %5%6")
                       .arg(i.page)
                       .arg(i.x)
                       .arg(i.y)
                       .arg(i.text)
                       .arg(i.size)
                       .arg(i.bold ? QStringLiteral(" b") : QString());
    }
    return out;
}

// Counts End items, one per finished print job. Each envelope is its own job, while a whole strip
// run is a single job.
int trabalhos(const QVector<Item> &itens)
{
    int n = 0;
    for (const Item &i : itens)
        n += i.kind == Item::End;
    return n;
}

// Only the batch question carries this title. Error dialogs use the "<<< Ocorrência de Erro N >>>"
// title, so they are not counted.
int perguntasDeLote(const Msg::ScriptedService &d)
{
    int n = 0;
    for (const Msg::Request &r : d.asked)
        n += r.title == QStringLiteral("Impressão de Envelopes");
    return n;
}

} // namespace

class TstEnvelopes : public QObject {
    Q_OBJECT
private slots:
    // Runs once before all slots. The PDF slots expect Liberation Mono and Carlito in files whose
    // recorded texts ask for Courier New and Calibri, and those checks depend on what is installed
    // here.
    void initTestCase() { installFontSubstitutes(); }
    void linhaCargoEspaca();
    void lote_data();
    void lote();
    void perguntaDeLote_data();
    void perguntaDeLote();
    void caixaDoLoteLarga();
    void nadaMarcado();
    void amarelo_data();
    void amarelo();
    void amareloSemParametros();
    void amareloRiSemBarras();
    void pardoEDeslocamentos();
    void posicoesTirinhas();
    void tirinhas();
    void pdfEBarras();
    void janela();
    void janelaParaArquivos();
    void pdfPardoETirinhas();
};

void TstEnvelopes::linhaCargoEspaca()
{
    // A 55-character name plus a 12-digit RI makes a 63-character line. Reading it back yields
    // only 50 name characters and 10 RI digits, so each field is cut to its fixed width.
    const QString l = Linha_Envelope(QString(55, QLatin1Char('N')), QStringLiteral("123456789012"), QStringLiteral("PR"));
    QCOMPARE(l.size(), 63);
    const DizimistaEnvelope d = Le_Linha_Envelope(l);
    QCOMPARE(d.nome, QString(50, QLatin1Char('N')));
    QCOMPARE(d.ri, QStringLiteral("1234567890"));
    QCOMPARE(d.cargo, QStringLiteral("PR"));
    QCOMPARE(Cargo(QStringLiteral("PR")), QStringLiteral("PASTOR"));
    QCOMPARE(Cargo(QStringLiteral("DC")), QStringLiteral("DIÁCONO(NISA)"));
    // Office codes match case-sensitively: "pr" and an empty code both give "N/C".
    QCOMPARE(Cargo(QStringLiteral("pr")), QStringLiteral("N/C"));
    QCOMPARE(Cargo(QString()), QStringLiteral("N/C"));
    // Espaca puts a blank after every character, the last one included; an empty string stays
    // empty.
    QCOMPARE(Espaca(QStringLiteral("abc")), QStringLiteral("a b c "));
    QCOMPARE(Espaca(QStringLiteral("N / C")), QStringLiteral("N   /   C "));
    QCOMPARE(Espaca(QString()), QString());
}

void TstEnvelopes::lote_data()
{
    QTest::addColumn<QString>("resposta");
    QTest::addColumn<int>("q"); // or the error number, negated
    // Valid answers come back as the batch size. "2,5" rounds half to even, giving 2, and "-3" is
    // returned as -3 rather than thrown. This cannot clash with the negated errors, because only
    // 13 and 6 are used.
    QTest::newRow("10") << "10" << 10;
    QTest::newRow("blanks") << " 2 " << 2;
    QTest::newRow("half to even") << "2,5" << 2;
    QTest::newRow("9999") << "9999" << 9999;
    QTest::newRow("negative") << "-3" << -3;
    // Cancel gives an empty string, which throws error 13 just as text does. 40000 is too large
    // and throws error 6.
    QTest::newRow("empty (Cancel)") << "" << -13;
    QTest::newRow("text") << "dez" << -13;
    QTest::newRow("too big") << "40000" << -6;
}

void TstEnvelopes::lote()
{
    QFETCH(QString, resposta);
    QFETCH(int, q);
    try {
        // The value is compared when Converte_Lote returns, and the negated error number when it
        // throws. Because of this, an error row that wrongly returned a value still fails the
        // comparison.
        QCOMPARE(Converte_Lote(resposta), q);
    } catch (const OrvError &e) {
        QCOMPARE(-e.number(), q);
    }
}

// Five ticked tithers: the batch question and what each answer prints.
void TstEnvelopes::perguntaDeLote_data()
{
    // Each answer sets the next batch size. With five tithers and batches of 2, the question comes
    // before envelopes 1, 3 and 5, giving 3 questions. 9999 at any question stops there. 0 and -1
    // print everything after one question. An empty answer raises error 13: Yes asks the batch
    // question again, No ends the run.
    QTest::addColumn<QStringList>("respostas");
    QTest::addColumn<QList<int>>("erros"); // answers to error dialogs (Yes 6 / No 7)
    QTest::addColumn<int>("perguntas");
    QTest::addColumn<int>("impressos");
    QTest::newRow("2, 2, 2") << QStringList{"2", "2", "2"} << QList<int>{} << 3 << 5;
    QTest::newRow("2, then 9999") << QStringList{"2", "9999"} << QList<int>{} << 2 << 2;
    QTest::newRow("9999 first") << QStringList{"9999"} << QList<int>{} << 1 << 0;
    QTest::newRow("1") << QStringList{"1", "1", "1", "1", "1"} << QList<int>{} << 5 << 5;
    QTest::newRow("0") << QStringList{"0"} << QList<int>{} << 1 << 5;
    QTest::newRow("-1") << QStringList{"-1"} << QList<int>{} << 1 << 5;
    QTest::newRow("Cancel, Yes, 5") << QStringList{"", "5"} << QList<int>{6} << 2 << 5;
    QTest::newRow("Cancel, No") << QStringList{""} << QList<int>{7} << 1 << 0;
}

// inputs answer the input boxes in order and answers answer the error dialogs in order.
void TstEnvelopes::perguntaDeLote()
{
    QFETCH(QStringList, respostas);
    QFETCH(QList<int>, erros);
    QFETCH(int, perguntas);
    QFETCH(int, impressos);
    ProgramaTeste t;
    preparaParam(t);
    ListaFalsa l;
    for (int i = 0; i < 5; ++i)
        l.adiciona(QStringLiteral("DIZIMISTA %1").arg(i), QStringLiteral("0000000%1").arg(i + 1));
    t.dialogos().inputs = respostas;
    for (int e : erros)
        t.dialogos().answers << Msg::Answer(e);
    int cedeu = 0;
    ImpressaoEnvelopes r = run(l);
    // cede is called once per printed envelope, so its count must equal impressos().
    r.cede = [&] { ++cedeu; };
    r.Imprime_Envelope_Pardo();
    QCOMPARE(perguntasDeLote(t.dialogos()), perguntas);
    QCOMPARE(r.impressos(), impressos);
    QCOMPARE(trabalhos(t.impressos()), impressos);
    QCOMPARE(cedeu, impressos);
    // Printing goes down the list. The first impressos lines are unticked and the rest stay
    // ticked, which is what the loop below checks index by index.
    QCOMPARE(int(l.marcas.count(true)), 5 - impressos); // the printed ones unticked, in order
    for (int i = 0; i < 5; ++i)
        QCOMPARE(l.marcas[i], i >= impressos);
    const Msg::Request &p = t.dialogos().asked.first();
    // \r is the line break inside the prompt. The default answer offered is 10.
    QCOMPARE(p.prompt, QStringLiteral("9999 - Cancela a Impressão\rQuantas impressões por vez ?: "));
    QCOMPARE(p.defaultText, QStringLiteral("10"));
    QVERIFY(p.isInput);
    // The second request is the error 13 dialog, shown before the repeated batch question.
    if (!erros.isEmpty())
        QCOMPARE(t.dialogos().asked[1].title, QStringLiteral("<<< Ocorrência de Erro 13 >>>"));
}

// The real input box of the batch question is wide enough for its whole title: the title in the
// bold face of a title bar, beside the bar's icon and its three buttons (some 100 pixels).
void TstEnvelopes::caixaDoLoteLarga()
{
    const QString titulo = QStringLiteral("Impressão de Envelopes");
    int largura = 0, necessaria = 0;
    // The zero-delay timer fires once the modal input box runs its own event loop. The lambda
    // measures the open dialog and rejects it, so real.input returns an empty string.
    QTimer::singleShot(0, [&] {
        auto *d = qobject_cast<QInputDialog *>(QApplication::activeModalWidget());
        QVERIFY(d);
        QFont negrito = d->font();
        negrito.setBold(true);
        // The width required is the bold title's advance plus 100 pixels for the title bar's icon
        // and buttons.
        necessaria = QFontMetrics(negrito).horizontalAdvance(titulo) + 100;
        largura = d->width();
        QCOMPARE(d->windowTitle(), titulo);
        d->reject();
    });
    Msg::WidgetService real;
    Msg::Request r;
    r.prompt = QStringLiteral("9999 - Cancela a Impressão\rQuantas impressões por vez ?: ");
    r.title = titulo;
    r.isInput = true;
    r.defaultText = QStringLiteral("10");
    QCOMPARE(real.input(r), QString());
    // necessaria stays 0 unless the timer lambda actually ran against an open dialog, so this
    // check proves the measurement happened.
    QVERIFY(necessaria > 100);
    QVERIFY2(largura >= necessaria, qPrintable(QStringLiteral("%1 < %2").arg(largura).arg(necessaria)));
}

void TstEnvelopes::nadaMarcado()
{
    ProgramaTeste t;
    preparaParam(t);
    ListaFalsa l;
    // The single line is unticked, so none of the three printouts has anything to print.
    l.adiciona(QStringLiteral("ANA"), QStringLiteral("00000001"), QStringLiteral("MB"), false);
    for (int tipo = 0; tipo < 3; ++tipo) {
        // asked is cleared each pass, so size 1 means only the exclamation message was shown: no
        // batch question and no printer job.
        t.dialogos().asked.clear();
        ImpressaoEnvelopes r = run(l);
        if (tipo == 0)
            r.Imprime_Envelope_Amarelo();
        else if (tipo == 1)
            r.Imprime_Envelope_Pardo();
        else
            r.Imprime_Tirinha();
        QCOMPARE(t.dialogos().asked.size(), 1);
        QCOMPARE(t.dialogos().last().prompt, QStringLiteral("Marque ao menos 1 item para impressão"));
        QCOMPARE(t.dialogos().last().icon, Msg::Exclamation);
        QVERIFY(t.impressos().isEmpty());
    }
}

void TstEnvelopes::amarelo_data()
{
    QTest::addColumn<int>("tamanho");
    QTest::newRow("27") << 27;
    QTest::newRow("28") << 28;
}

void TstEnvelopes::amarelo()
{
    QFETCH(int, tamanho);
    ProgramaTeste t;
    // 60 characters of sector and congregation: the yellow envelope prints 54
    preparaParam(t, QStringLiteral("CONGREGAÇÃO DO JARDIM DAS FLORES DO NORTE - 123456"));
    const QString sc = Param(3) + QStringLiteral(" / ") + Param(4);
    QCOMPARE(sc.size(), 60);
    ListaFalsa l;
    // A 27-character name fits on the NOME line; at 28 characters the last one spills onto a
    // continuation line.
    const QString nome = QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZ0123").left(tamanho);
    l.adiciona(nome, QStringLiteral("00012345"), QStringLiteral("PR"));
    t.dialogos().inputs = {QStringLiteral("10")};
    ImpressaoEnvelopes r = run(l);
    r.Imprime_Envelope_Amarelo();
    // Thirteen blanks is the width of "NOME.......: " and "CONGREGAÇÃO: ", so continuation text
    // starts under the value column.
    const QString b13(13, QLatin1Char(' '));
    // Lines start at y 35 and step 5 down at x 13. A spilled name pushes CARGO and CONGREGAÇÃO
    // down by one step: 50 becomes 55, and 55 and 60 become 60 and 65.
    QStringList esperado = {"1 13 35 [ANO........: 2026] 11", "1 13 40 [RI.........: 00012345] 11"};
    if (tamanho == 27) {
        esperado << "1 13 45 [NOME.......: " + nome + "] 11"
                 << "1 13 50 [CARGO......: PASTOR] 11"
                 << "1 13 55 [CONGREGAÇÃO: " + sc.mid(0, 27) + "] 11"
                 << "1 13 60 [" + b13 + sc.mid(27, 27) + "] 11";
    } else {
        esperado << "1 13 45 [NOME.......: " + nome.left(27) + "] 11"
                 << "1 13 50 [" + b13 + nome.mid(27) + "] 11" // the 28th alone
                 << "1 13 55 [CARGO......: PASTOR] 11"
                 << "1 13 60 [CONGREGAÇÃO: " + sc.mid(0, 27) + "] 11"
                 << "1 13 65 [" + b13 + sc.mid(27, 27) + "] 11";
    }
    // The bank values are printed through Espaca. With no PIX key in the default INI, the PIX line
    // says so instead of showing a key.
    esperado << "1 13 115 [Igreja Evangélica Ondarel] 12"
             << "1 34 120 [Ministério de Valcor] 12"
             << "1 13 127 [Banco...........: B A N C O ] 12"
             << "1 13 132 [Agência.........: 0 0 0 1 ] 12"
             << "1 13 137 [Conta Corrente..: 1 2 3 ] 12"
             << "1 13 147 [PIX: Falta Chave PIX no arquivo INI] 12";
    QCOMPARE(textos(t.impressos()), esperado);
    // the barcode of the RI alone, after the texts, at (30, 80) and 17 mm tall, then the end
    const QVector<Item> &it = t.impressos();
    // The first item, the job Begin, carries the queue name: the envelope kind plus the tither's
    // name.
    QCOMPARE(it.first().text, QStringLiteral("Envelope amarelo ") + nome); // the job's name in the queue
    // The barcode is the second-to-last item, after every text and just before End.
    const Item &barras = it[it.size() - 2];
    QCOMPARE(barras.kind, Item::Barcode);
    QCOMPARE(barras.text, QStringLiteral("00012345"));
    QCOMPARE(barras.x, 30.0);
    QCOMPARE(barras.y, 80.0);
    QCOMPARE(barras.h, 17.0);
    // Only a 40 to 70 mm range is required for the barcode width.
    QVERIFY2(barras.w > 40 && barras.w < 70, qPrintable(QString::number(barras.w)));
    QCOMPARE(it.last().kind, Item::End);
    for (const Item &i : it)
        if (i.kind == Item::Text)
            QVERIFY(i.font == QStringLiteral("Courier New") && !i.bold);
}

// No parameters row: the bank lines say "N / C"; a PIX key of the INI file.
void TstEnvelopes::amareloSemParametros()
{
    ProgramaTeste t;
    // The Param slots are set directly, without gravaParametros, so no parameters row exists. The
    // bank lines therefore print Espaca("N / C").
    Param(1) = QStringLiteral("0000");
    Param(3) = QStringLiteral("NADA CONSTA");
    Param(4) = QStringLiteral("NADA CONSTA");
    QFile ini(Caminho_Ini());
    QVERIFY(ini.open(QIODevice::WriteOnly));
    // A hand-written INI with CRLF line ends. The value under [ChavePix] is printed after "PIX: ".
    ini.write("[Server]\r\nlocal=x\r\n\r\n[ChavePix]\r\nchave=12.345.678/0001-90\r\n");
    ini.close();
    ListaFalsa l;
    l.adiciona(QStringLiteral("ANA"), QStringLiteral("00000001"));
    t.dialogos().inputs = {QStringLiteral("1")};
    run(l).Imprime_Envelope_Amarelo();
    const QStringList tx = textos(t.impressos());
    QVERIFY(tx.contains(QStringLiteral("1 13 127 [Banco...........: N   /   C ] 12")));
    QVERIFY(tx.contains(QStringLiteral("1 13 137 [Conta Corrente..: N   /   C ] 12")));
    QVERIFY(tx.contains(QStringLiteral("1 13 147 [PIX: 12.345.678/0001-90] 12")));

    // a missing INI file fails before the first envelope: No ends the run
    QFile::remove(Caminho_Ini());
    // In this file t.gravador() is called before each rerun, and the checks that follow see only
    // that rerun's items.
    t.gravador();
    // The first run unticked the line, so it is ticked again to allow a second run.
    l.marcas[0] = true;
    t.dialogos().answers = {Msg::AnsNo};
    run(l).Imprime_Envelope_Amarelo();
    QCOMPARE(t.dialogos().last().title, QStringLiteral("<<< Ocorrência de Erro 53 >>>"));
    // No job was started and the tick was kept, because the failure came before the first
    // envelope.
    QVERIFY(t.impressos().isEmpty());
    QVERIFY(l.marcas[0]);
}

// An RI that Code 39 cannot code: its envelope goes out without the bars, the run goes on,
// and one message at the end names every such RI.
void TstEnvelopes::amareloRiSemBarras()
{
    ProgramaTeste t;
    preparaParam(t);
    ListaFalsa l;
    l.adiciona(QStringLiteral("ANA"), QStringLiteral("00000001"));
    // 12Ç4 and Ñ hold characters outside Code 39. ANA and CARLA have plain digit RIs.
    l.adiciona(QStringLiteral("BRUNO"), QStringLiteral("12Ç4"));
    l.adiciona(QStringLiteral("CARLA"), QStringLiteral("00000003"));
    l.adiciona(QStringLiteral("DAVI"), QStringLiteral("Ñ"));
    t.dialogos().inputs = {QStringLiteral("10")};
    ImpressaoEnvelopes r = run(l);
    r.Imprime_Envelope_Amarelo();
    QCOMPARE(r.impressos(), 4);
    QCOMPARE(trabalhos(t.impressos()), 4);
    QCOMPARE(l.marcas, QVector<bool>(4, false));
    QStringList barras;
    for (const Item &i : t.impressos())
        if (i.kind == Item::Barcode)
            barras << i.text;
    QCOMPARE(barras, QStringList({QStringLiteral("00000001"), QStringLiteral("00000003")}));
    // Job 1 is BRUNO's envelope. Its RI text still prints even though no barcode was made for it.
    QVERIFY(textos(t.impressos(), 1).contains(QStringLiteral("1 13 40 [RI.........: 12Ç4] 11")));
    QCOMPARE(r.semBarras(), QStringList({QStringLiteral("12Ç4"), QStringLiteral("Ñ")}));
    // the batch question, then the one message
    QCOMPARE(t.dialogos().asked.size(), 2);
    // Exactly two dialogs appear: the batch question and one final warning listing both bad RIs.
    // There is no dialog per bad RI.
    const Msg::Request &m = t.dialogos().last();
    QCOMPARE(m.icon, Msg::Exclamation);
    QCOMPARE(m.title, QStringLiteral("Atenção ANA"));
    QVERIFY2(m.prompt.endsWith(QStringLiteral(":\n12Ç4\nÑ")), qPrintable(m.prompt));
}

void TstEnvelopes::pardoEDeslocamentos()
{
    ProgramaTeste t;
    preparaParam(t);
    ListaFalsa l;
    l.adiciona(QStringLiteral("MARIA DAS GRAÇAS"), QStringLiteral("00000042"), QStringLiteral("MS"));
    t.dialogos().inputs = {QStringLiteral("10")};
    // With top 5 and left -3, the name moves from its base (17, 38) to (14, 43). The RI likewise
    // moves from (89, 44) to (86, 49). All texts are bold at size 8.
    run(l, QStringLiteral("5"), QStringLiteral("-3")).Imprime_Envelope_Pardo();
    QCOMPARE(textos(t.impressos()),
             (QStringList{"1 14 43 [MARIA DAS GRAÇAS] 8 b", "1 88 43 [2026] 8 b", "1 14 49 [SETOR 1 / CENTRAL] 8 b",
                          "1 86 49 [00000042] 8 b"}));
    QCOMPARE(t.impressos().first().text, QStringLiteral("Envelope pardo MARIA DAS GRAÇAS"));
    // "2,5" counts as 2, and a text without a number as 0
    t.gravador();
    l.marcas[0] = true;
    t.dialogos().inputs = {QStringLiteral("10")};
    // "2,5" gives top 2 and "x" gives left 0, so the name lands at (17, 40). That is the base
    // shifted down 2.
    run(l, QStringLiteral("2,5"), QStringLiteral("x")).Imprime_Envelope_Pardo();
    QCOMPARE(textos(t.impressos()).first(), QStringLiteral("1 17 40 [MARIA DAS GRAÇAS] 8 b"));
}

void TstEnvelopes::posicoesTirinhas()
{
    // 35 ticked lines: 17 rows on the first sheet, the 35th on the left at 10 of the second
    QVector<PosicaoTirinha> p = Posicoes_Tirinhas(QVector<bool>(35, true));
    // There is one position per ticked line, two strips per row. Rows start at y 10 and step 15,
    // so row 17 sits at 10 + 16 × 15 = 250. The 35th strip opens page 2 on the left.
    QCOMPARE(p.size(), 35);
    QCOMPARE(p[0].pagina, 1);
    QCOMPARE(p[1].x0, 105.0);
    QCOMPARE(p[33].y, 250.0);
    QCOMPARE(p[33].pagina, 1);
    QCOMPARE(p[34].pagina, 2);
    QCOMPARE(p[34].x0, 0.0);
    QCOMPARE(p[34].y, 10.0);
    // only the second and the fourth: on the right of the first two rows
    p = Posicoes_Tirinhas({false, true, false, true, false});
    QCOMPARE(p.size(), 2);
    QCOMPARE(p[0].linha, 1);
    QCOMPARE(p[0].x0, 105.0);
    QCOMPARE(p[0].y, 10.0);
    QCOMPARE(p[1].linha, 3);
    QCOMPARE(p[1].y, 25.0);
    // a pair without a ticked line takes no row
    p = Posicoes_Tirinhas({true, false, false, false, false, true});
    QCOMPARE(p[1].y, 25.0);
    QCOMPARE(p[1].x0, 105.0);
}

void TstEnvelopes::tirinhas()
{
    ProgramaTeste t;
    preparaParam(t);
    // The same 35-strip run is made twice: once unticking what printed, once keeping every tick.
    for (bool desmarcar : {true, false}) {
        t.gravador();
        ListaFalsa l;
        for (int i = 0; i < 35; ++i)
            l.adiciona(QStringLiteral("DIZIMISTA DE NOME MUITO COMPRIDO NÚMERO %1").arg(i),
                       QStringLiteral("%1").arg(i + 1, 8, 10, QLatin1Char('0')));
        run(l, QStringLiteral("0"), QStringLiteral("0"), desmarcar).Imprime_Tirinha();
        // All strips form a single job named "Tirinhas de envelopes". 35 strips need two sheets,
        // so exactly one NewPage appears.
        QCOMPARE(trabalhos(t.impressos()), 1);
        QCOMPARE(t.impressos().first().text, QStringLiteral("Tirinhas de envelopes"));
        int novasPaginas = 0;
        for (const Item &i : t.impressos())
            novasPaginas += i.kind == Item::NewPage;
        QCOMPARE(novasPaginas, 1);
        const QStringList tx = textos(t.impressos());
        QCOMPARE(tx.size(), 35 * 8);
        QCOMPARE(tx.mid(0, 8), (QStringList{"1 0 10 [NOME:] 10 b", "1 70 10 [ANO:] 10 b", "1 0 15 [CONG:] 10 b",
                                            "1 70 15 [R.I.:] 10 b", "1 13 10 [DIZIMISTA DE NOME MUITO COMPRIDO] 10",
                                            "1 80 10 [2026] 10", "1 13 15 [SETOR 1 / CENTRAL] 10", "1 78 15 [00000001] 10"}));
        // The second strip repeats the layout shifted 105 to the right.
        QCOMPARE(tx[8], QStringLiteral("1 105 10 [NOME:] 10 b"));
        QCOMPARE(tx[34 * 8], QStringLiteral("2 0 10 [NOME:] 10 b"));
        for (const Item &i : t.impressos())
            if (i.kind == Item::Text)
                QCOMPARE(i.font, QStringLiteral("Calibri"));
        QCOMPARE(int(l.marcas.count(true)), desmarcar ? 0 : 35);
    }
    // 34 strips fill one sheet and leave no blank second one
    t.gravador();
    ListaFalsa l;
    for (int i = 0; i < 34; ++i)
        l.adiciona(QStringLiteral("D %1").arg(i), QStringLiteral("1"));
    run(l).Imprime_Tirinha();
    for (const Item &i : t.impressos())
        QVERIFY(i.kind != Item::NewPage);
}

// One yellow envelope to PDF: its texts where they belong, Liberation Mono, and a barcode
// that zbarimg reads as the RI at 300 dpi.
void TstEnvelopes::pdfEBarras()
{
    // A missing zbarimg makes the slot fail rather than skip.
    if (QStandardPaths::findExecutable(QStringLiteral("zbarimg")).isEmpty())
        QFAIL("zbarimg (zbar-tools) is not installed");
    ProgramaTeste t;
    preparaParam(t);
    const QString pdf = t.arquivo(QStringLiteral("amarelo.pdf"));
    // From here on, each print job is written to this PDF file instead of the recorder.
    Printer().setFactory([pdf] { return QtPrinterBackend::forPdf(pdf); });
    ListaFalsa l;
    l.adiciona(QStringLiteral("JOÃO BATISTA"), QStringLiteral("00012345"), QStringLiteral("PB"));
    t.dialogos().inputs = {QStringLiteral("10")};
    run(l).Imprime_Envelope_Amarelo();
    QVERIFY(QFile::exists(pdf));
    int code = -1;
    // pdftotext -bbox reports word boxes in points. onde converts xMin and yMin to millimetres
    // with 25.4 / 72, and returns (-1, -1) when the word is missing, which fails the tolerance
    // check.
    const QString html = executa(QStringLiteral("pdftotext"), {QStringLiteral("-bbox"), pdf, QStringLiteral("-")}, &code);
    QCOMPARE(code, 0);
    auto onde = [&](const QString &palavra) {
        const QRegularExpression re(QStringLiteral("xMin=\"([0-9.]+)\" yMin=\"([0-9.]+)\"[^>]*>%1<").arg(QRegularExpression::escape(palavra)));
        const auto m = re.match(html);
        return m.hasMatch() ? QPointF(m.captured(1).toDouble() * 25.4 / 72, m.captured(2).toDouble() * 25.4 / 72) : QPointF(-1, -1);
    };
    for (const auto &[palavra, x, y] : {std::tuple{QStringLiteral("ANO........:"), 13.0, 35.0},
                                        std::tuple{QStringLiteral("PRESBÍTERO"), 13.0 + 13 * 2.328, 50.0},
                                        std::tuple{QStringLiteral("Ministério"), 34.0, 120.0}}) {
        const QPointF p = onde(palavra);
        // x must be within 0.6 mm. yMin may sit 0.3 mm above the expected line and up to 1.5 mm
        // below it.
        QVERIFY2(qAbs(p.x() - x) < 0.6 && p.y() >= y - 0.3 && p.y() < y + 1.5,
                 qPrintable(QStringLiteral("%1: %2, %3").arg(palavra).arg(p.x()).arg(p.y())));
    }
    const QString fonts = executa(QStringLiteral("pdffonts"), {pdf}, &code);
    QVERIFY2(fonts.contains(QStringLiteral("LiberationMono")), qPrintable(fonts));
    // pdftoppm appends the page number, so page 1 becomes amarelo-1.png.
    executa(QStringLiteral("pdftoppm"), {QStringLiteral("-r"), QStringLiteral("300"), QStringLiteral("-png"), pdf,
                                         t.arquivo(QStringLiteral("amarelo"))}, &code);
    QCOMPARE(code, 0);
    const QString lido = executa(QStringLiteral("zbarimg"), {QStringLiteral("-q"), t.arquivo(QStringLiteral("amarelo-1.png"))}, &code);
    QCOMPARE(code, 0);
    // With -q, zbarimg prints only "symbology:data", so the whole output must be the Code 39 RI.
    QCOMPARE(lido.trimmed(), QStringLiteral("CODE-39:00012345"));
}

// The window: tithers by name then RI, a tither without office, select all, and a brown
// run that unticks what it printed.
void TstEnvelopes::janela()
{
    ProgramaTeste t;
    preparaParam(t);
    Executa_SQL(QStringLiteral("INSERT INTO Cargos VALUES (1, 'PASTOR', 'PR'), (2, 'MEMBRO', 'MB')"));
    // Rows are sorted by name then RI: ANA, MARIA 00000200, MARIA 00000300, ZECA. ANA's office id
    // 99 has no Cargos row and shows N/C. The row with 13 in place of 12 is left out.
    Executa_SQL(QStringLiteral("INSERT INTO Dizimos VALUES (1, 12, '00000300', 'MARIA', 2), (2, 12, '00000200', 'MARIA', 1),"
                               " (3, 12, '00000100', 'ANA', 99), (4, 12, '00000400', 'ZECA', 2),"
                               " (5, 13, '00000500', 'OUTRA IGREJA', 2)"));
    auto *w = new Envelope;
    w->show();
    w->carrega();
    auto *lista = w->findChild<QListWidget *>(QStringLiteral("LstEnvelope"));
    QStringList linhas;
    for (int i = 0; i < lista->count(); ++i)
        linhas << lista->item(i)->text();
    QCOMPARE(linhas, (QStringList{Linha_Envelope(QStringLiteral("ANA"), QStringLiteral("00000100"), QStringLiteral("N/C")),
                                  Linha_Envelope(QStringLiteral("MARIA"), QStringLiteral("00000200"), QStringLiteral("PR")),
                                  Linha_Envelope(QStringLiteral("MARIA"), QStringLiteral("00000300"), QStringLiteral("MB")),
                                  Linha_Envelope(QStringLiteral("ZECA"), QStringLiteral("00000400"), QStringLiteral("MB"))}));
    QCOMPARE(w->findChild<QLabel *>(QStringLiteral("LblRegs"))->text(), QStringLiteral("4 Registro(s)"));
    // The year box, the yellow option and the untick box come preset when the window loads.
    QCOMPARE(w->findChild<QLineEdit *>(QStringLiteral("TxtAno"))->text(), QStringLiteral("2026"));
    QVERIFY(w->findChild<QRadioButton *>(QStringLiteral("OptAmarelo"))->isChecked());
    QVERIFY(w->findChild<QCheckBox *>(QStringLiteral("ChkDesmarca"))->isChecked());

    // No to the printer question does nothing; Yes with nothing ticked is refused
    t.dialogos().answers = {Msg::AnsNo};
    // The printer question comes first. No stops before the ticks are even checked, so only that
    // one dialog is asked.
    w->CmdImprime_Click();
    QCOMPARE(t.dialogos().asked.size(), 1);
    QCOMPARE(t.dialogos().last().prompt, QStringLiteral("Prepare a Impressora com Envelopes. Tudo OK ?"));
    t.dialogos().answers = {Msg::AnsYes};
    w->CmdImprime_Click();
    QCOMPARE(t.dialogos().last().prompt, QStringLiteral("Marque ao menos 1 item para impressão"));

    // select all, then a yellow run of two envelopes at a time, stopped at the second question
    w->findChild<QCheckBox *>(QStringLiteral("ChkMarca"))->click();
    for (int i = 0; i < 4; ++i)
        QCOMPARE(lista->item(i)->checkState(), Qt::Checked);
    t.dialogos().answers = {Msg::AnsYes};
    t.dialogos().inputs = {QStringLiteral("2"), QStringLiteral("9999")};
    w->CmdImprime_Click();
    QCOMPARE(trabalhos(t.impressos()), 2);
    QCOMPARE(lista->item(0)->checkState(), Qt::Unchecked);
    QCOMPARE(lista->item(1)->checkState(), Qt::Unchecked);
    QCOMPARE(lista->item(2)->checkState(), Qt::Checked);
    // Job 0 is ANA's envelope, where the missing office prints as N/C.
    QVERIFY(textos(t.impressos(), 0).contains(QStringLiteral("1 13 50 [CARGO......: N/C] 11")));
    QVERIFY(w->findChild<QPushButton *>(QStringLiteral("CmdImprime"))->isEnabled());
    // unticking the box unticks every line
    w->findChild<QCheckBox *>(QStringLiteral("ChkMarca"))->click();
    for (int i = 0; i < 4; ++i)
        QCOMPARE(lista->item(i)->checkState(), Qt::Unchecked);

    // a load that fails (No in the error dialog) keeps the list and its count label
    Executa_SQL(QStringLiteral("ALTER TABLE Dizimos RENAME TO DizimosFora"));
    t.dialogos().answers = {Msg::AnsNo};
    QVERIFY(!w->Carrega_Lancamentos());
    QVERIFY(t.dialogos().last().title.startsWith(QStringLiteral("<<< Ocorrência de Erro")));
    QCOMPARE(lista->count(), 4);
    QCOMPARE(w->findChild<QLabel *>(QStringLiteral("LblRegs"))->text(), QStringLiteral("4 Registro(s)"));
    w->close();
}

// A run of the window to the PDF printer: one file per envelope, said once at the end of the
// run (the folder, how many, the first and the last); the focus is back on the print button,
// so the next batch is one key away.
void TstEnvelopes::janelaParaArquivos()
{
    ProgramaTeste t;
    preparaParam(t);
    Executa_SQL(QStringLiteral("INSERT INTO Cargos VALUES (2, 'MEMBRO', 'MB')"));
    Executa_SQL(QStringLiteral("INSERT INTO Dizimos VALUES (1, 12, '00000100', 'ANA', 2), (2, 12, '00000200', 'BIA', 2),"
                               " (3, 12, '00000300', 'CAIO', 2)"));
    // The main window provides the status bar where the file message appears.
    PrincipalJanela principal;
    QVERIFY(Define_Impressora(Nome_Impressora_Pdf()));
    auto *w = new Envelope;
    w->show();
    w->carrega();
    // The window must be active for the focus check at the end to mean anything.
    QApplication::setActiveWindow(w);
    QVERIFY(QTest::qWaitForWindowActive(w));
    w->findChild<QCheckBox *>(QStringLiteral("ChkMarca"))->click();
    w->findChild<QRadioButton *>(QStringLiteral("OptPardo"))->setChecked(true);
    auto *imprime = w->findChild<QPushButton *>(QStringLiteral("CmdImprime"));
    imprime->setFocus();
    t.dialogos().answers = {Msg::AnsYes};
    t.dialogos().inputs = {QStringLiteral("10")};
    w->CmdImprime_Click();
    const QDir pasta(t.pasta());
    // Each of the three envelopes writes its own file. The first has no suffix and later ones add
    // -2 and -3. entryList sorts by name, and '-' sorts before '.', which puts the suffixed names
    // first.
    QCOMPARE(pasta.entryList({QStringLiteral("Impressao-*")}),
             (QStringList{QStringLiteral("Impressao-20260310-100000-2.pdf"), QStringLiteral("Impressao-20260310-100000-3.pdf"),
                          QStringLiteral("Impressao-20260310-100000.pdf")}));
    QCOMPARE(principal.statusBar()->currentMessage(),
             QStringLiteral("Impressão gravada em 3 arquivos na pasta ") + QDir::toNativeSeparators(t.pasta())
                 + QStringLiteral(": de Impressao-20260310-100000.pdf a Impressao-20260310-100000-3.pdf"));
    // Only the printer question and one batch question were asked; the file message goes to the
    // status bar, not a dialog.
    QCOMPARE(t.dialogos().asked.size(), 2); // the printer question and the batch question
    QCOMPARE(QApplication::focusWidget(), imprime);
    w->close();
}

// A brown envelope and a sheet of strips to PDF: positions, Liberation Mono bold, Carlito.
void TstEnvelopes::pdfPardoETirinhas()
{
    ProgramaTeste t;
    preparaParam(t);
    ListaFalsa l;
    l.adiciona(QStringLiteral("MARIA"), QStringLiteral("00000042"), QStringLiteral("MS"));
    l.adiciona(QStringLiteral("JOSÉ"), QStringLiteral("00000043"), QStringLiteral("MB"));
    int n = 0;
    // Each print job asks the factory for a backend, and n numbers its file. The two brown
    // envelopes become env0 and env1, and the strip sheet becomes env2.
    Printer().setFactory([&] { return QtPrinterBackend::forPdf(t.arquivo(QStringLiteral("env%1.pdf").arg(n++))); });
    t.dialogos().inputs = {QStringLiteral("10")};
    // lista(false) keeps the ticks, so the same two lines are still ticked for the strip run that
    // follows.
    ImpressaoEnvelopes(l.lista(false), QStringLiteral("2026"), QStringLiteral("0"), QStringLiteral("0"),
                       QStringLiteral("SETOR 1 / CENTRAL"))
        .Imprime_Envelope_Pardo();
    QCOMPARE(n, 2);
    ImpressaoEnvelopes(l.lista(false), QStringLiteral("2026"), QStringLiteral("0"), QStringLiteral("0"),
                       QStringLiteral("SETOR 1 / CENTRAL"))
        .Imprime_Tirinha();
    QCOMPARE(n, 3);
    int code = -1;
    for (const auto &[pdf, palavra, x, y] :
         {std::tuple{0, QStringLiteral("MARIA"), 17.0, 38.0}, std::tuple{0, QStringLiteral("00000042"), 89.0, 44.0},
          std::tuple{2, QStringLiteral("NOME:"), 0.0, 10.0}, std::tuple{2, QStringLiteral("JOSÉ"), 118.0, 10.0},
          std::tuple{2, QStringLiteral("00000043"), 183.0, 15.0}}) {
        const QString html = executa(QStringLiteral("pdftotext"), {QStringLiteral("-bbox"), t.arquivo(QStringLiteral("env%1.pdf").arg(pdf)), QStringLiteral("-")}, &code);
        QCOMPARE(code, 0);
        const QRegularExpression re(QStringLiteral("xMin=\"([0-9.]+)\" yMin=\"([0-9.]+)\"[^>]*>%1<").arg(QRegularExpression::escape(palavra)));
        const auto m = re.match(html);
        QVERIFY2(m.hasMatch(), qPrintable(palavra));
        const double px = m.captured(1).toDouble() * 25.4 / 72, py = m.captured(2).toDouble() * 25.4 / 72;
        QVERIFY2(qAbs(px - x) < 0.8 && py >= y - 0.3 && py < y + 1.5, qPrintable(QStringLiteral("%1: %2, %3").arg(palavra).arg(px).arg(py)));
    }
    QString fonts = executa(QStringLiteral("pdffonts"), {t.arquivo(QStringLiteral("env0.pdf"))}, &code);
    QVERIFY2(fonts.contains(QStringLiteral("LiberationMono-Bold")), qPrintable(fonts));
    fonts = executa(QStringLiteral("pdffonts"), {t.arquivo(QStringLiteral("env2.pdf"))}, &code);
    // Both the bold labels and the regular values must use Carlito. The trailing blank in "Carlito
    // " matches the regular face's own entry, not "Carlito-Bold".
    QVERIFY2(fonts.contains(QStringLiteral("Carlito-Bold")) && fonts.contains(QStringLiteral("Carlito ")), qPrintable(fonts));
}

// Creates the QApplication that the window slots and the real input box in caixaDoLoteLarga need.
QTEST_MAIN(TstEnvelopes)
#include "tst_envelopes.moc"
