// Printing on a real print system: a CUPS scheduler of the test's own, with queues that
// write what they print into files. A printout reaches the queue under its name and comes out
// as the PDF printer lays it out; an aborted one never reaches it; a printer removed after it
// was chosen, and a queue that refuses jobs, are said; a stopped queue holds the job.
#include "CupsServer.h"
#include "Funcoes.h"
#include "Impressoras.h"
#include "OrvError.h"
#include "PrintJob.h"
#include "Recibos.h"
#include "TestSupport.h"

#include <QFile>
#include <QtTest>

#include <cups/cups.h>

namespace {

void parametros()
{
    Param(1) = QStringLiteral("0012");
    Param(9) = QStringLiteral("3");
    Param(10) = QStringLiteral("2026");
    Usuario = QStringLiteral("ANA");
}

// A receipt whose total is wider than its twelve columns (four items of up to 9.999.999,99).
CamposRecibo recibo()
{
    CamposRecibo c = Campos_Novos(QDate(2026, 3, 10));
    c.codIgreja = QStringLiteral("0012");
    c.congregacao = QStringLiteral("SETOR 1 / CENTRAL");
    c.escolhido = true;
    c.numero = 12;
    c.textoNumero = Numero_Recibo(12);
    c.eu = QStringLiteral("JOSÉ PEREIRA");
    c.cpf = QStringLiteral("529.982.247-25");
    c.texto[0] = QStringLiteral("CONSERTO DO TELHADO");
    c.valor[0] = QStringLiteral("9.999.999,99");
    c.valor[1] = QStringLiteral("9.999.999,99");
    c.valor[2] = QStringLiteral("1.234,51");
    c.total = Total_Recibo(c.valor);
    return c;
}

QString textos(const QVector<PalavraPdf> &palavras)
{
    QStringList t;
    for (const PalavraPdf &p : palavras)
        t << p.texto;
    return t.join(QLatin1Char(' '));
}

} // namespace

class TstImpressora : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void recibo_na_fila();
    void abortada_nao_imprime();
    void impressora_removida();
    void fila_recusa_e_fila_parada();

private:
    // The jobs the scheduler got since the count n.
    QVector<CupsServer::Job> novos(qsizetype n) const { return m_cups.jobs().mid(n); }
    CupsServer m_cups;
};

void TstImpressora::initTestCase()
{
    installFontSubstitutes();
    QString erro;
    QVERIFY2(m_cups.start(&erro), qPrintable(erro));
    // Padrao is the system's default printer: a job that falls back to it would show there.
    for (const char *fila : {"Padrao", "Fila"})
        QVERIFY2(m_cups.addQueue(QString::fromLatin1(fila), &erro), qPrintable(erro));
    QVERIFY2(m_cups.admin(QStringLiteral("lpadmin"), {QStringLiteral("-d"), QStringLiteral("Padrao")}, &erro), qPrintable(erro));
    QCOMPARE(QtPrinterBackend::defaultPrinter(), QStringLiteral("Padrao"));
}

// The receipt reaches the queue named after it, and the queue's pages are the PDF printer's:
// the same words at the same places, the total whole.
void TstImpressora::recibo_na_fila()
{
    ProgramaTeste t;
    parametros();
    QVERIFY(QFile::copy(QStringLiteral(ORV_SOURCE_DIR "/resources/recibo.png"), t.arquivo(QStringLiteral("recibo.orv"))));
    const CamposRecibo c = recibo();
    QCOMPARE(c.total, QStringLiteral("20.001.234,49"));

    QVERIFY(Define_Impressora(Nome_Impressora_Pdf()));
    QVERIFY(Imprime_Recibo(c));
    const QString pdf = Printer().lastFile();
    QVERIFY(QFile::exists(pdf));

    const qsizetype antes = m_cups.jobs().size();
    QVERIFY(Define_Impressora(QStringLiteral("Fila")));
    QVERIFY(Imprime_Recibo(c));
    QVERIFY(Printer().lastFile().isEmpty());
    QVERIFY(t.dialogos().asked.isEmpty());
    const auto jobs = novos(antes);
    QCOMPARE(jobs.size(), 1);
    QCOMPARE(jobs[0].queue, QStringLiteral("Fila"));
    QCOMPARE(jobs[0].title, QStringLiteral("Recibo 000012"));
    QCOMPARE(m_cups.waitFinished(jobs[0].id), int(IPP_JSTATE_COMPLETED));

    const QString saida = m_cups.outputFile(QStringLiteral("Fila"));
    int codigo = -1;
    const QString info = executa(QStringLiteral("pdfinfo"), {saida}, &codigo);
    QCOMPARE(codigo, 0);
    QVERIFY2(info.contains(QRegularExpression(QStringLiteral("Pages: +1\n"))), qPrintable(info));
    QVERIFY2(info.contains(QStringLiteral("(A4)")), qPrintable(info));
    const QVector<PalavraPdf> fila = Palavras_Pdf(saida, 1);
    const QVector<PalavraPdf> arquivo = Palavras_Pdf(pdf, 1);
    QCOMPARE(textos(fila), textos(arquivo));
    QVERIFY(textos(fila).contains(QStringLiteral("000012 0012 20.001.234,49")));
    for (qsizetype i = 0; i < fila.size(); ++i) {
        QVERIFY2(qAbs(fila[i].caixa.left() - arquivo[i].caixa.left()) < 0.1
                     && qAbs(fila[i].caixa.top() - arquivo[i].caixa.top()) < 0.1,
                 qPrintable(fila[i].texto));
    }
}

// A printout that ends in the error dialog after its output began prints nothing.
void TstImpressora::abortada_nao_imprime()
{
    ProgramaTeste t;
    parametros();
    QVERIFY(Define_Impressora(QStringLiteral("Fila")));
    const qsizetype antes = m_cups.jobs().size();
    t.dialogos().answers = {Msg::AnsNo};
    const bool feito = Imprime_Documento(QStringLiteral("Fechamento 03/2026"), [] {
        Imprime_Texto(20, 30, QStringLiteral("PRIMEIRA PÁGINA"), 12);
        Printer().newPage();
        Imprime_Texto(20, 30, QStringLiteral("SEGUNDA PÁGINA"));
        throw OrvError(53, QStringLiteral("File not found"));
    });
    QVERIFY(!feito);
    QCOMPARE(t.dialogos().asked.size(), 1);
    QCOMPARE(t.dialogos().last().title, QStringLiteral("<<< Ocorrência de Erro 53 >>>"));
    QVERIFY(!Printer().started());
    QCOMPARE(novos(antes).size(), 0);
}

// A printer chosen and then removed: the job starts, the error dialog names the printer, and
// nothing goes to the default printer or anywhere else.
void TstImpressora::impressora_removida()
{
    ProgramaTeste t;
    parametros();
    QVERIFY(QFile::copy(QStringLiteral(ORV_SOURCE_DIR "/resources/recibo.png"), t.arquivo(QStringLiteral("recibo.orv"))));
    QString erro;
    QVERIFY2(m_cups.addQueue(QStringLiteral("Sumida"), &erro), qPrintable(erro));
    QVERIFY(Define_Impressora(QStringLiteral("Sumida")));
    QVERIFY2(m_cups.admin(QStringLiteral("lpadmin"), {QStringLiteral("-x"), QStringLiteral("Sumida")}, &erro), qPrintable(erro));
    const qsizetype antes = m_cups.jobs().size();
    t.dialogos().answers = {Msg::AnsYes, Msg::AnsNo}; // Yes tries again, and the printer is still gone
    QVERIFY(!Imprime_Recibo(recibo()));
    QCOMPARE(t.dialogos().asked.size(), 2);
    for (const Msg::Request &r : t.dialogos().asked) {
        QCOMPARE(r.title, QStringLiteral("<<< Ocorrência de Erro 482 >>>"));
        QVERIFY2(r.prompt.contains(QStringLiteral("Verifique se a Impressora existe, se está ligada e se tem papel.\r"
                                                   "A impressora Sumida não está mais instalada neste computador.")),
                 qPrintable(r.prompt));
    }
    QCOMPARE(novos(antes).size(), 0);
}

// A queue that rejects jobs refuses the printout, and the refusal is said; a stopped queue
// holds the job, which prints when the queue starts again.
void TstImpressora::fila_recusa_e_fila_parada()
{
    ProgramaTeste t;
    parametros();
    QVERIFY(QFile::copy(QStringLiteral(ORV_SOURCE_DIR "/resources/recibo.png"), t.arquivo(QStringLiteral("recibo.orv"))));
    QVERIFY(Define_Impressora(QStringLiteral("Fila")));
    QString erro;
    QVERIFY2(m_cups.admin(QStringLiteral("cupsreject"), {QStringLiteral("Fila")}, &erro), qPrintable(erro));
    qsizetype antes = m_cups.jobs().size();
    t.dialogos().answers = {Msg::AnsNo};
    QVERIFY(!Imprime_Recibo(recibo()));
    QCOMPARE(t.dialogos().asked.size(), 1);
    QCOMPARE(t.dialogos().last().title, QStringLiteral("<<< Ocorrência de Erro 482 >>>"));
    QVERIFY2(t.dialogos().last().prompt.contains(
                 QStringLiteral("A impressora Fila não está aceitando trabalhos: o documento \"Recibo 000012\" foi recusado.")),
             qPrintable(t.dialogos().last().prompt));
    QCOMPARE(novos(antes).size(), 0);
    QVERIFY2(m_cups.admin(QStringLiteral("cupsaccept"), {QStringLiteral("Fila")}, &erro), qPrintable(erro));

    QVERIFY2(m_cups.admin(QStringLiteral("cupsdisable"), {QStringLiteral("Fila")}, &erro), qPrintable(erro));
    antes = m_cups.jobs().size();
    t.dialogos().asked.clear();
    QVERIFY(Imprime_Recibo(recibo()));
    QVERIFY(t.dialogos().asked.isEmpty());
    const auto jobs = novos(antes);
    QCOMPARE(jobs.size(), 1);
    QCOMPARE(jobs[0].state, int(IPP_JSTATE_PENDING));
    QVERIFY2(m_cups.admin(QStringLiteral("cupsenable"), {QStringLiteral("Fila")}, &erro), qPrintable(erro));
    QCOMPARE(m_cups.waitFinished(jobs[0].id), int(IPP_JSTATE_COMPLETED));
}

QTEST_MAIN(TstImpressora)
#include "tst_impressora.moc"
