// Printing on a real print system: a CUPS scheduler of the test's own, with queues that
// write what they print into files. A printout reaches the queue under its name and comes out
// as the PDF printer lays it out; an aborted one never reaches it; a printer removed after it
// was chosen, a queue that refuses jobs and a print system that does not answer are said; a
// stopped queue holds the job; with no default printer the printout goes to a file and says
// so. The test's scheduler dies with the test.
#include "CupsServer.h"
#include "Envelopes.h"
#include "Funcoes.h"
#include "Impressoras.h"
#include "OrvError.h"
#include "PrintJob.h"
#include "QtPrinterBackend.h"
#include "Recibos.h"
#include "TestSupport.h"

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QtTest>

#include <cups/cups.h>

#include <csignal>
#include <cstdio>
#include <unistd.h>

namespace {

void parametros()
{
    Param(1) = QStringLiteral("0012");
    Param(9) = QStringLiteral("3");
    Param(10) = QStringLiteral("2026");
    Usuario = QStringLiteral("ANA");
}

// The working month and the user of these tests, and the blank receipt form in the program folder.
bool reciboPronto(const ProgramaTeste &t)
{
    parametros();
    return QFile::copy(QStringLiteral(ORV_SOURCE_DIR "/resources/recibo.png"), t.arquivo(QStringLiteral("recibo.orv")));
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

// The files the printouts left in the program folder, hidden ones included.
QStringList impressoes(const ProgramaTeste &t)
{
    return QDir(t.pasta()).entryList({QStringLiteral("Impressao-*"), QStringLiteral(".Impressao-*")},
                                     QDir::Files | QDir::Hidden);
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
    void sistemaSemResposta_data();
    void sistemaSemResposta();
    void semImpressoraPadrao_data();
    void semImpressoraPadrao();
    void semSistemaDeImpressao();
    void servidorQueNaoImprime();
    void pdfNaoPerguntaAoSistema();
    void janelaDasImpressoras_data();
    void janelaDasImpressoras();
    void impressoraSumiuAntesDoOk();
    void filaComDiscoCheio();
    void escalonadorMorreComOTeste_data();
    void escalonadorMorreComOTeste();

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
    QCOMPARE(QtPrinterBackend::defaultPrinter().name, QStringLiteral("Padrao"));
}

// The receipt reaches the queue named after it, and the queue's pages are the PDF printer's:
// the same words at the same places, the total whole.
void TstImpressora::recibo_na_fila()
{
    ProgramaTeste t;
    QVERIFY(reciboPronto(t));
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
    QVERIFY(reciboPronto(t));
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
    QVERIFY(reciboPronto(t));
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

// A print system that does not answer, with the printer of the run its default printer or a
// printer chosen in the run: the common dialog says so (484) and nothing is printed or written
// anywhere else, however often Yes tries again; Yes once it answers again prints on that
// printer.
void TstImpressora::sistemaSemResposta_data()
{
    QTest::addColumn<QString>("escolhida");
    QTest::addColumn<QString>("fila");
    QTest::newRow("a padrão") << QString() << QStringLiteral("Padrao");
    QTest::newRow("a escolhida") << QStringLiteral("Fila") << QStringLiteral("Fila");
}

void TstImpressora::sistemaSemResposta()
{
    QFETCH(QString, escolhida);
    QFETCH(QString, fila);
    ProgramaTeste t;
    QVERIFY(reciboPronto(t));
    if (escolhida.isEmpty())
        Printer().setFactory({}); // no printer chosen: the system's default, as at start-up
    else
        QVERIFY(Define_Impressora(escolhida));
    const qsizetype antes = m_cups.jobs().size();
    struct Religa {
        CupsServer &cups;
        ~Religa()
        {
            if (cups.pid() == 0)
                cups.start();
        }
    } religa{m_cups};
    m_cups.stop();

    t.dialogos().answers = {Msg::AnsYes, Msg::AnsNo};
    QVERIFY(!Imprime_Recibo(recibo()));
    QCOMPARE(t.dialogos().asked.size(), 2);
    for (const Msg::Request &r : t.dialogos().asked) {
        QCOMPARE(r.title, QStringLiteral("<<< Ocorrência de Erro 484 >>>"));
        QCOMPARE(r.prompt, QStringLiteral("Erro de Comunicação. Verifique a configuração da Impressora.\r"
                                          "O sistema de impressão não responde: o serviço CUPS está parado ou "
                                          "inacessível. Nada foi impresso.\r"
                                          "Contacte área de Zuvururu.\rContinua Tentando ?"));
    }
    QCOMPARE(impressoes(t), QStringList());

    t.dialogos().asked.clear();
    t.dialogos().answers = {Msg::AnsYes};
    QString erro;
    t.dialogos().onAsk = [&](const Msg::Request &) { m_cups.start(&erro); };
    QVERIFY(Imprime_Recibo(recibo()));
    QVERIFY2(erro.isEmpty(), qPrintable(erro));
    QCOMPARE(t.dialogos().asked.size(), 1);
    const auto jobs = m_cups.jobs().mid(antes);
    QCOMPARE(jobs.size(), 1);
    QCOMPARE(jobs[0].queue, fila);
    QCOMPARE(jobs[0].title, QStringLiteral("Recibo 000012"));
    QCOMPARE(impressoes(t), QStringList());
}

// A print system that answers but has no default printer, with no printer chosen in the run:
// the printout goes to a PDF file in the program folder, and a message box says why and where
// it went; a run of envelopes says it once, naming the folder and how many files.
void TstImpressora::semImpressoraPadrao_data()
{
    QTest::addColumn<QStringList>("removidas");
    QTest::addColumn<QString>("motivo");
    QTest::newRow("impressoras sem padrão") << QStringList{QStringLiteral("Temporaria")}
                                            << QStringLiteral("Nenhuma impressora foi definida como padrão neste computador.");
    QTest::newRow("nenhuma impressora")
        << QStringList{QStringLiteral("Temporaria"), QStringLiteral("Padrao"), QStringLiteral("Fila")}
        << QStringLiteral("Não há impressora instalada neste computador.");
}

void TstImpressora::semImpressoraPadrao()
{
    QFETCH(QStringList, removidas);
    QFETCH(QString, motivo);
    ProgramaTeste t;
    QVERIFY(reciboPronto(t));
    Printer().setFactory({});
    struct Repoe {
        CupsServer &cups;
        const QStringList &removidas;
        ~Repoe()
        {
            for (const QString &fila : removidas)
                if (fila != QStringLiteral("Temporaria"))
                    cups.addQueue(fila);
            cups.admin(QStringLiteral("lpadmin"), {QStringLiteral("-d"), QStringLiteral("Padrao")});
        }
    } repoe{m_cups, removidas};
    // The default printer removed leaves the system with none.
    QString erro;
    QVERIFY2(m_cups.addQueue(QStringLiteral("Temporaria"), &erro), qPrintable(erro));
    QVERIFY2(m_cups.admin(QStringLiteral("lpadmin"), {QStringLiteral("-d"), QStringLiteral("Temporaria")}, &erro), qPrintable(erro));
    for (const QString &fila : removidas)
        QVERIFY2(m_cups.admin(QStringLiteral("lpadmin"), {QStringLiteral("-x"), fila}, &erro), qPrintable(erro));
    QCOMPARE(QtPrinterBackend::defaultPrinter().name, QString());
    const qsizetype antes = m_cups.jobs().size();

    QVERIFY(Imprime_Recibo(recibo()));
    QCOMPARE(impressoes(t), QStringList{QStringLiteral("Impressao-20260310-100000.pdf")});
    QCOMPARE(t.dialogos().asked.size(), 1);
    QCOMPARE(t.dialogos().last().prompt,
             motivo + QStringLiteral("\rA impressão foi gravada no arquivo ")
                 + QDir::toNativeSeparators(t.arquivo(QStringLiteral("Impressao-20260310-100000.pdf"))) + QStringLiteral("."));
    QCOMPARE(t.dialogos().last().icon, Msg::Exclamation);
    QCOMPARE(t.dialogos().last().title, QStringLiteral("Atenção ANA"));

    // two brown envelopes: one file each, said once at the end of the run
    QStringList linhas{Linha_Envelope(QStringLiteral("MARIA"), QStringLiteral("00000042"), QStringLiteral("MB")),
                       Linha_Envelope(QStringLiteral("JOSÉ"), QStringLiteral("00000043"), QStringLiteral("MB"))};
    ImpressaoEnvelopes::Lista lista{[&] { return int(linhas.size()); }, [&](int i) { return linhas[i]; },
                                    [](int) { return true; }, [](int) {}, [] { return false; }};
    t.dialogos().asked.clear();
    t.dialogos().inputs = {QStringLiteral("10")};
    ImpressaoEnvelopes(lista, QStringLiteral("2026"), QStringLiteral("0"), QStringLiteral("0"), QStringLiteral("SETOR 1 / CENTRAL"))
        .Imprime_Envelope_Pardo();
    QCOMPARE(impressoes(t).size(), 3);
    QCOMPARE(t.dialogos().asked.size(), 2); // the batch question, then the files
    QCOMPARE(t.dialogos().last().prompt,
             motivo + QStringLiteral("\rA impressão foi gravada em 2 arquivos na pasta ")
                 + QDir::toNativeSeparators(t.pasta())
                 + QStringLiteral(": de Impressao-20260310-100000-2.pdf a Impressao-20260310-100000-3.pdf."));
    QCOMPARE(m_cups.jobs().size(), antes);
}

// A computer with no print system installed (no scheduler program, nothing at the local
// address) has no printer: with none chosen, the printout goes to the PDF file and says so, as
// with no printer installed; the same scheduler stopped, with its program there, is 484.
void TstImpressora::semSistemaDeImpressao()
{
    ProgramaTeste t;
    QVERIFY(reciboPronto(t));
    Printer().setFactory({});
    struct Repoe {
        CupsServer &cups;
        QString programa = QtPrinterBackend::schedulerProgram();
        ~Repoe()
        {
            QtPrinterBackend::schedulerProgram() = programa;
            if (cups.pid() == 0)
                cups.start();
        }
    } repoe{m_cups};
    m_cups.stop();
    QtPrinterBackend::schedulerProgram() = t.arquivo(QStringLiteral("cupsd-nao-instalado"));

    QVERIFY(Imprime_Recibo(recibo()));
    QCOMPARE(impressoes(t), QStringList{QStringLiteral("Impressao-20260310-100000.pdf")});
    QCOMPARE(t.dialogos().asked.size(), 1);
    QCOMPARE(t.dialogos().last().prompt,
             QStringLiteral("Não há impressora instalada neste computador.\rA impressão foi gravada no arquivo ")
                 + QDir::toNativeSeparators(t.arquivo(QStringLiteral("Impressao-20260310-100000.pdf"))) + QStringLiteral("."));

    t.dialogos().asked.clear();
    QtPrinterBackend::schedulerProgram() = repoe.programa;
    t.dialogos().answers = {Msg::AnsNo};
    QVERIFY(!Imprime_Recibo(recibo()));
    QCOMPARE(t.dialogos().last().title, QStringLiteral("<<< Ocorrência de Erro 484 >>>"));
    QCOMPARE(impressoes(t).size(), 1);
}

// What answers at the print system's address is a web server that answers 404 to everything:
// no print system answers, which is 484 for the printer choice and for a printout with no
// printer chosen (nothing goes to the PDF file). An empty print system answers the same 404 in
// IPP, and stays a print system with no printer (semImpressoraPadrao).
void TstImpressora::servidorQueNaoImprime()
{
    ProgramaTeste t;
    QVERIFY(reciboPronto(t));
    parametros();
    Printer().setFactory({});
    const int porta = Porta_Livre();
    QProcess web;
    web.start(QStringLiteral("/usr/bin/python3"),
              {QStringLiteral("-c"),
               QStringLiteral("import sys, http.server\n"
                              "class H(http.server.BaseHTTPRequestHandler):\n"
                              "    def nada(self):\n"
                              "        n = int(self.headers.get('Content-Length') or 0)\n"
                              "        self.rfile.read(n)\n"
                              "        self.send_response(404); self.send_header('Content-Length', '0'); self.end_headers()\n"
                              "    do_GET = do_POST = do_HEAD = do_PUT = nada\n"
                              "    def log_message(self, *a): pass\n"
                              "http.server.HTTPServer(('127.0.0.1', int(sys.argv[1])), H).serve_forever()\n"),
               QString::number(porta)});
    QString motivo;
    QVERIFY2(Espera_Servidor(web, porta, &motivo), qPrintable(motivo));
    struct Volta {
        QProcess &web;
        int cups;
        ~Volta()
        {
            Para_Servidor(web);
            const QByteArray servidor = QStringLiteral("127.0.0.1:%1").arg(cups).toLatin1();
            qputenv("CUPS_SERVER", servidor);
            cupsSetServer(servidor.constData());
        }
    } volta{web, m_cups.port()};
    const QByteArray servidor = QStringLiteral("127.0.0.1:%1").arg(porta).toLatin1();
    qputenv("CUPS_SERVER", servidor);
    cupsSetServer(servidor.constData());
    const QString semResposta = QStringLiteral("O sistema de impressão não responde: o serviço CUPS está parado ou inacessível.");

    t.dialogos().answers = {Msg::AnsNo};
    Impressoras w;
    w.carrega();
    QCOMPARE(w.CboPrinters->count(), 1);
    QCOMPARE(t.dialogos().asked.size(), 1);
    QCOMPARE(t.dialogos().last().title, QStringLiteral("<<< Ocorrência de Erro 484 >>>"));
    QVERIFY(t.dialogos().last().prompt.contains(semResposta));

    t.dialogos().asked.clear();
    t.dialogos().answers = {Msg::AnsNo};
    QVERIFY(!Imprime_Recibo(recibo()));
    QCOMPARE(t.dialogos().asked.size(), 1);
    QCOMPARE(t.dialogos().last().title, QStringLiteral("<<< Ocorrência de Erro 484 >>>"));
    QVERIFY(t.dialogos().last().prompt.contains(semResposta + QStringLiteral(" Nada foi impresso.")));
    QCOMPARE(impressoes(t), QStringList());
}

// A PDF file never asks the print system anything, whether it is the PDF printer's file or a
// file of its own, though a print system with a default printer is there; a printer's document
// does ask it.
void TstImpressora::pdfNaoPerguntaAoSistema()
{
    ProgramaTeste t;
    QVERIFY(reciboPronto(t));
    QVERIFY(Define_Impressora(Nome_Impressora_Pdf()));
    const int antes = m_cups.requests();
    QVERIFY(Imprime_Recibo(recibo()));
    const QString proprio = t.arquivo(QStringLiteral("proprio.pdf"));
    Printer().setFactory([proprio] { return QtPrinterBackend::forPdf(proprio); });
    QVERIFY(Imprime_Recibo(recibo()));
    QVERIFY(QFile::exists(proprio));
    QTest::qWait(300); // what the scheduler logs, it logs at once
    QCOMPARE(m_cups.requests(), antes);

    QVERIFY(Define_Impressora(QStringLiteral("Fila")));
    const int fila = m_cups.requests();
    QVERIFY(Imprime_Recibo(recibo()));
    QTRY_VERIFY(m_cups.requests() > fila);
}

// The printer choice lists the print system's printers and the PDF file; a print system that
// does not answer is said (484), Yes asks again and No leaves the PDF file alone in the list.
void TstImpressora::janelaDasImpressoras_data()
{
    QTest::addColumn<bool>("parado");
    QTest::addColumn<bool>("religa"); // Yes after the scheduler started again
    QTest::addColumn<QStringList>("lista");
    const QString pdf = Nome_Impressora_Pdf();
    QTest::newRow("responde") << false << false << QStringList{QStringLiteral("Fila"), QStringLiteral("Padrao"), pdf};
    QTest::newRow("parado: Não") << true << false << QStringList{pdf};
    QTest::newRow("parado: Sim depois de religado") << true << true
                                                    << QStringList{QStringLiteral("Fila"), QStringLiteral("Padrao"), pdf};
}

void TstImpressora::janelaDasImpressoras()
{
    QFETCH(bool, parado);
    QFETCH(bool, religa);
    QFETCH(QStringList, lista);
    ProgramaTeste t;
    parametros();
    struct Religa {
        CupsServer &cups;
        ~Religa()
        {
            if (cups.pid() == 0)
                cups.start();
        }
    } religaNoFim{m_cups};
    if (parado)
        m_cups.stop();
    t.dialogos().answers = {religa ? Msg::AnsYes : Msg::AnsNo};
    QString erro;
    if (religa)
        t.dialogos().onAsk = [&](const Msg::Request &) { m_cups.start(&erro); };
    Impressoras w;
    w.carrega();
    QVERIFY2(erro.isEmpty(), qPrintable(erro));
    QStringList itens;
    for (int i = 0; i < w.CboPrinters->count(); ++i)
        itens << w.CboPrinters->itemText(i);
    QCOMPARE(itens, lista);
    QCOMPARE(w.CboPrinters->currentIndex(), -1);
    QCOMPARE(t.dialogos().asked.size(), parado ? 1 : 0);
    if (parado) {
        QCOMPARE(t.dialogos().last().title, QStringLiteral("<<< Ocorrência de Erro 484 >>>"));
        QCOMPARE(t.dialogos().last().prompt,
                 QStringLiteral("Erro de Comunicação. Verifique a configuração da Impressora.\r"
                                "O sistema de impressão não responde: o serviço CUPS está parado ou inacessível.\r"
                                "Contacte área de Zuvururu.\rContinua Tentando ?"));
    }
}

// A printer removed between the listing and OK is said as printing says it (482), and nothing
// is chosen: the next printout goes where it went before.
void TstImpressora::impressoraSumiuAntesDoOk()
{
    ProgramaTeste t;
    QVERIFY(reciboPronto(t));
    QString erro;
    QVERIFY2(m_cups.addQueue(QStringLiteral("Sumida"), &erro), qPrintable(erro));
    QVERIFY(Define_Impressora(Nome_Impressora_Pdf()));
    Impressoras w;
    w.carrega();
    const int sumida = w.CboPrinters->findText(QStringLiteral("Sumida"));
    QVERIFY(sumida >= 0);
    QVERIFY2(m_cups.admin(QStringLiteral("lpadmin"), {QStringLiteral("-x"), QStringLiteral("Sumida")}, &erro), qPrintable(erro));
    w.CboPrinters->setCurrentIndex(sumida);
    t.dialogos().answers = {Msg::AnsYes, Msg::AnsNo}; // Yes looks again: still gone
    w.CmdOk_Click();
    QCOMPARE(t.dialogos().asked.size(), 2);
    for (const Msg::Request &r : t.dialogos().asked) {
        QCOMPARE(r.title, QStringLiteral("<<< Ocorrência de Erro 482 >>>"));
        QVERIFY2(r.prompt.startsWith(QStringLiteral("Verifique se a Impressora existe, se está ligada e se tem papel.\r"
                                                    "A impressora Sumida não está mais instalada neste computador.")),
                 qPrintable(r.prompt));
    }
    const qsizetype antes = m_cups.jobs().size();
    QVERIFY(Imprime_Recibo(recibo()));
    QCOMPARE(impressoes(t), QStringList{QStringLiteral("Impressao-20260310-100000.pdf")});
    QCOMPARE(m_cups.jobs().size(), antes);
}

// A disk that fills while a printer's document is drawn: the dialog says that the print's
// temporary folder is full and names the document; nothing reaches the queue.
void TstImpressora::filaComDiscoCheio()
{
    ProgramaTeste t;
    QVERIFY(reciboPronto(t));
    TmpFs fs(QStringLiteral("size=1m,mode=0755"));
    if (!fs.ok())
        QSKIP("no tmpfs can be mounted here");
    fs.fill();
    const QByteArray tmpdir = qgetenv("TMPDIR");
    struct Volta {
        QByteArray valor;
        ~Volta()
        {
            if (valor.isEmpty())
                qunsetenv("TMPDIR");
            else
                qputenv("TMPDIR", valor);
        }
    } volta{tmpdir};
    qputenv("TMPDIR", QFile::encodeName(fs.path()));
    QVERIFY(Define_Impressora(QStringLiteral("Fila")));
    const qsizetype antes = m_cups.jobs().size();
    t.dialogos().answers = {Msg::AnsNo};
    QVERIFY(!Imprime_Recibo(recibo()));
    QCOMPARE(t.dialogos().asked.size(), 1);
    QCOMPARE(t.dialogos().last().title, QStringLiteral("<<< Ocorrência de Erro 61 >>>"));
    QVERIFY2(t.dialogos().last().prompt.contains(
                 QStringLiteral("\rNão foi possível gravar o documento \"Recibo 000012\" na pasta temporária da impressão %1: "
                                "disco cheio.\r")
                     .arg(fs.path())),
             qPrintable(t.dialogos().last().prompt));
    QCOMPARE(m_cups.jobs().size(), antes);
    QCOMPARE(QDir(fs.path()).entryList(QDir::Files | QDir::Hidden), QStringList{QStringLiteral("enchimento")});
}

void TstImpressora::escalonadorMorreComOTeste_data()
{
    QTest::addColumn<int>("sinal");
    QTest::newRow("kill -9") << int(SIGKILL);
    QTest::newRow("SIGTERM de um limite de tempo") << int(SIGTERM);
}

// A test killed outright (kill -9, a time limit's SIGTERM) takes its scheduler with it, and the
// next test removes the folders it left: the scheduler's and the program folder's.
void TstImpressora::escalonadorMorreComOTeste()
{
    QFETCH(int, sinal);
    QProcess filho;
    const QStringList linha = Inicia_Orfao(filho, "ORV_ESCALONADOR_ORFAO", 60000);
    QCOMPARE(linha.size(), 3);
    const qint64 cupsd = linha[0].toLongLong();
    const QString pasta = linha[1];
    const QString programa = linha[2];
    QVERIFY(cupsd > 0 && !Processo_Terminou(cupsd));
    QVERIFY(QDir(pasta).exists());
    QVERIFY(QFileInfo::exists(QDir(programa).filePath(QStringLiteral("OrvLumedra.orv"))));

    ::kill(pid_t(filho.processId()), sinal);
    QVERIFY(filho.waitForFinished());
    QTRY_VERIFY_WITH_TIMEOUT(Processo_Terminou(cupsd), 10000);
    // (another test starting meanwhile may already have removed them)
    {
        // (or another test starting now removes them, and this one leaves them to it)
        ProgramaTeste seguinte(false);
        QTRY_VERIFY_WITH_TIMEOUT(!QDir(pasta).exists(), 30000);
        QTRY_VERIFY_WITH_TIMEOUT(!QDir(programa).exists(), 30000);
    }
    QVERIFY(QDir(m_cups.folder()).exists()); // a living test's folder stays
}

int main(int argc, char **argv)
{
    // the test that escalonadorMorreComOTeste kills: its scheduler started, it waits
    if (qEnvironmentVariableIsSet("ORV_ESCALONADOR_ORFAO"))
        return Orfao_Vivo(argc, argv, [](QString *pasta, QString *erro) {
            auto *cups = new CupsServer; // lives until the process is killed
            *pasta = cups->folder();
            return cups->start(erro) ? cups->pid() : 0;
        });
    QApplication app(argc, argv);
    TstImpressora teste;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&teste, argc, argv);
}
#include "tst_impressora.moc"
