// Printing one text at a position: the recorder and a real PDF page.
#include "Funcoes.h"
#include "PrintJob.h"
#include "QtPrinterBackend.h"
#include "TestSupport.h"

#include <QDir>
#include <QFile>
#include <QImage>
#include <QRegularExpression>
#include <QtTest>

using Item = RecorderBackend::Item;

// Six test slots; each test builds its own ProgramaTeste, and the PDF tests install a backend
// factory on the shared Printer().
class TstImpressao : public QObject {
    Q_OBJECT
private slots:
    // Runs once before every test. pdfPage expects LiberationMono in the PDF while the recorder
    // names Courier New, so the substitutes must be in place first.
    void initTestCase() { installFontSubstitutes(); }
    void imprimeTexto();
    void failedPictureAbortsTheJob();
    void pdfPage();
    void pdfOnAReadOnlyDisk();
    void pdfOnAFullDisk_data();
    void pdfOnAFullDisk();
};

void TstImpressao::imprimeTexto()
{
    ProgramaTeste t(false);
    // The first offset moves y and the second moves x. PRIMEIRA at (20, 30) is recorded at x 20 -
    // 1 = 19 and y 30 + 2 = 32, and SEGUNDA at x 25 - 1 = 24.
    Printer().setOffsets(2, -1);
    Imprime_Texto(20, 30, QStringLiteral("PRIMEIRA"), 10);
    // After a text the cursor goes back to x 0 on the next line, so y lands just below 30 but not
    // past 36.
    const double y = Printer().currentY();
    QCOMPARE(Printer().currentX(), 0.0);
    QVERIFY(y > 30 && y < 36); // the next line
    Imprime_Texto(25, 40, QStringLiteral("SEGUNDA")); // the size stays
    Printer().setBold(true);
    Imprime_Texto(5, 50, QStringLiteral("TERCEIRA"), 7);
    Printer().endDoc();

    const auto &it = t.impressos();
    // Five items: Begin is recorded when the first text starts the job, then three texts, then
    // End.
    QCOMPARE(it.size(), 5);
    QCOMPARE(it[0].kind, Item::Begin);
    QCOMPARE(it[1].kind, Item::Text);
    QCOMPARE(it[1].text, QStringLiteral("PRIMEIRA"));
    QCOMPARE(it[1].x, 19.0); // offsets move everything
    QCOMPARE(it[1].y, 32.0);
    QCOMPARE(it[1].size, 10.0);
    QCOMPARE(it[1].font, QStringLiteral("Courier New"));
    QCOMPARE(it[2].size, 10.0);
    QCOMPARE(it[2].x, 24.0);
    QCOMPARE(it[3].size, 7.0);
    QVERIFY(it[3].bold);
    QCOMPARE(it[4].kind, Item::End);
}

void TstImpressao::failedPictureAbortsTheJob()
{
    ProgramaTeste t(false);
    // A text is printed first so a job is open when the picture fails; the failure must abort that
    // job.
    Imprime_Texto(10, 10, QStringLiteral("A"));
    try {
        // The picture file does not exist yet at this point.
        Printer().paintPicture(t.arquivo(QStringLiteral("impresso.orv")), 5, 5, 200, 280);
        QFAIL("no error");
    } catch (const OrvError &e) {
        QCOMPARE(e.number(), 53);
    }
    QVERIFY(!Printer().started());
    QCOMPARE(t.impressos().last().kind, Item::Abort);
    // The file now exists but holds bytes that are no picture, which gives a different error
    // number.
    QFile bad(t.arquivo(QStringLiteral("impresso.orv")));
    QVERIFY(bad.open(QIODevice::WriteOnly));
    bad.write("not a picture");
    bad.close();
    try {
        Printer().paintPicture(bad.fileName(), 5, 5, 200, 280);
        QFAIL("no error");
    } catch (const OrvError &e) {
        QCOMPARE(e.number(), 481);
    }
    // a named pipe of the picture's name is never opened: the printout would wait for ever
    QVERIFY(bad.remove());
    // The pipe counts its openings, and the picture path must reject it before opening it.
    const PipeNomeado pipe(bad.fileName());
    QVERIFY(pipe.ok());
    try {
        Printer().paintPicture(bad.fileName(), 5, 5, 200, 280);
        QFAIL("no error");
    } catch (const OrvError &e) {
        QCOMPARE(e.number(), 75);
        QCOMPARE(e.detail(), QStringLiteral("Não foi possível ler o arquivo %1: não é um arquivo comum.").arg(bad.fileName()));
    }
    QCOMPARE(pipe.aberturas(), 0);
}

void TstImpressao::pdfPage()
{
    ProgramaTeste t(false);
    const QString pdf = t.arquivo(QStringLiteral("pagina.pdf"));
    // Each new job asks this factory for its backend, so the job opened by the text below writes
    // to pdf.
    Printer().setFactory([pdf] { return QtPrinterBackend::forPdf(pdf); });
    Imprime_Texto(20, 30, QStringLiteral("TESOURARIA LOCAL"), 12);
    // while it is drawn, the document is under a hidden name only
    const auto novos = [&] {
        // Lists hidden files too, leaving out the program's configuration file, so only the
        // document's own files count.
        QStringList l = QDir(t.pasta()).entryList(QDir::Files | QDir::Hidden);
        l.removeAll(QStringLiteral("OrvLumedra.conf"));
        return l;
    };
    QCOMPARE(novos().size(), 1);
    // While the job is open, the only file is a hidden name with a six-character suffix, not
    // pagina.pdf.
    QVERIFY2(QRegularExpression(QStringLiteral("^\\.pagina\\.pdf\\.orvtmp-[A-Za-z0-9]{6}$")).match(novos().value(0)).hasMatch(),
             qPrintable(novos().value(0)));
    Printer().endDoc();
    // endDoc replaces the hidden file with the final name; no temporary file is left.
    QCOMPARE(novos(), QStringList{QStringLiteral("pagina.pdf")});

    int code = -1;
    const QString html = executa(QStringLiteral("pdftotext"), {QStringLiteral("-bbox"), pdf, QStringLiteral("-")}, &code);
    QCOMPARE(code, 0);
    // pdftotext gives sizes in points; a width starting with 595 is an A4 page.
    QVERIFY(html.contains(QStringLiteral("width=\"595.")));
    const QRegularExpression re(QStringLiteral("xMin=\"([0-9.]+)\" yMin=\"([0-9.]+)\"[^>]*>TESOURARIA<"));
    const auto m = re.match(html);
    QVERIFY2(m.hasMatch(), qPrintable(html));
    // Converts points to millimetres: 56.69 pt * 25.4 / 72 is about 20.0 mm.
    const double xMm = m.captured(1).toDouble() * 25.4 / 72;
    const double yMm = m.captured(2).toDouble() * 25.4 / 72;
    QVERIFY2(qAbs(xMm - 20) < 0.5, qPrintable(QString::number(xMm)));
    QVERIFY2(qAbs(yMm - 30) < 1.0, qPrintable(QString::number(yMm)));

    const QString fonts = executa(QStringLiteral("pdffonts"), {pdf}, &code);
    QVERIFY2(fonts.contains(QStringLiteral("LiberationMono")), qPrintable(fonts));
}

// A PDF that cannot be written says why, and no job is left open.
void TstImpressao::pdfOnAReadOnlyDisk()
{
    ProgramaTeste t(false);
    TmpFs fs(QStringLiteral("size=1m,mode=0755"));
    if (!fs.ok() || !fs.remountReadOnly())
        QSKIP("no tmpfs can be mounted here");
    const QString pdf = fs.file(QStringLiteral("pagina.pdf"));
    Printer().setFactory([pdf] { return QtPrinterBackend::forPdf(pdf); });
    try {
        // The failure is expected at the first text, when the job opens its file.
        Imprime_Texto(20, 30, QStringLiteral("TESOURARIA LOCAL"), 12);
        QFAIL("printed");
    } catch (const OrvError &e) {
        QCOMPARE(e.number(), 70);
        QCOMPARE(e.detail(), QStringLiteral("Não foi possível gravar o arquivo %1: somente leitura.").arg(pdf));
    }
    QVERIFY(!Printer().started());
    // Clears the factory so later jobs do not write to this file system.
    Printer().setFactory({});
}

// A disk that fills while the document is written: Qt's PDF writer does not say so, and the
// file under the final name would be a document cut short. A long document meets the full disk
// at a new page already, a short one only at its end: both say it the same way.
void TstImpressao::pdfOnAFullDisk_data()
{
    // One page meets the full disk only at endDoc; forty pages meet it at a new page. The same
    // error is expected in both cases.
    QTest::addColumn<int>("paginas");
    QTest::newRow("uma página") << 1;
    QTest::newRow("muitas páginas") << 40;
}

void TstImpressao::pdfOnAFullDisk()
{
    QFETCH(int, paginas);
    ProgramaTeste t(false);
    TmpFs fs(QStringLiteral("size=1m,mode=0755"));
    if (!fs.ok())
        QSKIP("no tmpfs can be mounted here");
    // The disk is filled before the job starts, so any write of the document fails.
    fs.fill();
    const QString pdf = fs.file(QStringLiteral("pagina.pdf"));
    Printer().setFactory([pdf] { return QtPrinterBackend::forPdf(pdf); });
    try {
        for (int i = 1; i <= paginas; ++i) {
            if (i > 1)
                Printer().newPage();
            Imprime_Texto(20, 30, QStringLiteral("TESOURARIA LOCAL %1").arg(i), 12);
        }
        Printer().endDoc();
        QFAIL("printed");
    } catch (const OrvError &e) {
        QCOMPARE(e.number(), 61);
        QCOMPARE(e.detail(), QStringLiteral("Não foi possível gravar o arquivo %1: disco cheio.").arg(pdf));
    }
    // Ends whatever job is left after the error so that started() is false.
    Printer().killDoc();
    QVERIFY(!Printer().started());
    // Only the filler file remains: there is neither a hidden temporary file nor a truncated
    // pagina.pdf.
    QCOMPARE(QDir(fs.path()).entryList(QDir::Files | QDir::Hidden), QStringList{QStringLiteral("enchimento")});
    Printer().setFactory({});
}

QTEST_MAIN(TstImpressao)
#include "tst_impressao.moc"

