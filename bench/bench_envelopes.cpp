// 500 yellow envelopes to PDF, one file per envelope as the print jobs are, against bare
// QPdfWriter drawing the same texts and the same libzint barcodes into as many files. Prints
// the ratio of the two times, each the best of several runs made alternately in this one run.
// A print system runs meanwhile, with a default printer, as on a desktop with a printer (a
// scheduler of the bench's own): a PDF file must not wait on it.

#include "Clock.h"
#include "CupsServer.h"
#include "DialogService.h"
#include "Envelopes.h"
#include "Funcoes.h"
#include "ListaEnvelopes.h"
#include "LocalDatabase.h"
#include "Medida.h"
#include "PdfDireto.h"
#include "PrintJob.h"
#include "QtPrinterBackend.h"
#include "ProgramFolder.h"

#include <QApplication>
#include <QDir>
#include <QTemporaryDir>
#include <cstdio>

namespace {

constexpr int kEnvelopes = 500;

void imprimeEnvelopes()
{
    ListaEnvelopes l = Dizimistas_Marcados(kEnvelopes);
    Msg::ScriptedService &d = static_cast<Msg::ScriptedService &>(Msg::service());
    d.inputs = {QStringLiteral("0")}; // one question for the whole run
    ImpressaoEnvelopes r(l.lista(), QStringLiteral("2026"), QStringLiteral("0"), QStringLiteral("0"),
                         QStringLiteral("SETOR 1 / CONGREGAÇÃO CENTRAL"));
    r.Imprime_Envelope_Amarelo();
    if (r.impressos() != kEnvelopes)
        qFatal("printed %d envelopes", r.impressos());
}

double programa(const QString &pasta)
{
    int n = 0;
    Printer().setFactory([&] { return QtPrinterBackend::forPdf(QStringLiteral("%1/p%2.pdf").arg(pasta).arg(n++)); });
    return Mede([] { imprimeEnvelopes(); });
}

// The recorded texts and barcodes of every job, each job into a file of its own.
double direto(const QVector<RecorderBackend::Item> &itens, const QString &pasta)
{
    int n = 0;
    return Mede([&] { Pdf_Direto(itens, [&] { return QStringLiteral("%1/d%2.pdf").arg(pasta).arg(n++); }, kBarrasModulo); });
}

} // namespace

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    installFontSubstitutes();
    CupsServer cups;
    QString erro;
    if (!cups.start(&erro) || !cups.addQueue(QStringLiteral("Padrao"), &erro)
        || !cups.admin(QStringLiteral("lpadmin"), {QStringLiteral("-d"), QStringLiteral("Padrao")}, &erro))
        qFatal("the print system could not start: %s", qPrintable(erro));
    QTemporaryDir dir;
    ProgramFolder::setPath(dir.path());
    Clock::setFixed(QDateTime(QDate(2026, 3, 31), QTime(18, 0)));
    Msg::setService(std::make_shared<Msg::ScriptedService>());
    LocalDatabase::createBlank(ProgramFolder::file(QStringLiteral("OrvLumedra.orv")));
    Grava_Ini_Padrao(Caminho_Ini());
    Executa_SQL(QStringLiteral("INSERT INTO Parametros (Codigo, Razao, Reg_Setor, Congrega, Tipo, Mes, Ano, Banco, Agencia, "
                               "Conta, Situacao) VALUES (12, 'IGREJA', 'SETOR 1', 'CENTRAL', 'C', 3, 2026, 'BANCO DO BRASIL', "
                               "'1234-5', '98765-4', 'A')"));
    Param(1) = QStringLiteral("0012");
    Usuario = QStringLiteral("BENCH");

    // The calls of the run, for the bare replay.
    const QVector<RecorderBackend::Item> gravados = Grava_Impressao(imprimeEnvelopes);
    int trabalhos = 0, barras = 0;
    for (const auto &i : gravados) {
        trabalhos += i.kind == RecorderBackend::Item::End;
        barras += i.kind == RecorderBackend::Item::Barcode;
    }

    const QString a = dir.filePath(QStringLiteral("a")), b = dir.filePath(QStringLiteral("b"));
    QDir().mkpath(a);
    QDir().mkpath(b);
    const Melhores m = Alterna(5, [&] { return programa(a); }, [&] { return direto(gravados, b); }, true);
    std::printf("%d yellow envelopes: %d jobs, %d barcodes, %lld files (a print system with a default printer running: "
                "%d requests to it)\n",
                kEnvelopes, trabalhos, barras, qint64(QDir(a).entryList(QDir::Files).size()), cups.requests());
    std::printf("envelopes through the printouts: %.1f ms\n", m.nosso);
    std::printf("bare QPdfWriter:                 %.1f ms\n", m.base);
    Imprime_Razao("", m.razao(), 2);
    return 0;
}
