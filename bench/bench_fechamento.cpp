// The printed closing of a 1,000-line month to PDF, against QPdfWriter writing the same texts
// and pictures bare (the same calls, replayed from a recording of the closing). Prints the
// ratio of the two times, each the best of several runs made alternately in this one run.
//
//   bench_fechamento [closing.pdf]   (keeps the closing's PDF when a path is given)

#include "Clock.h"
#include "DialogService.h"
#include "Fechamento.h"
#include "Funcoes.h"
#include "LocalDatabase.h"
#include "Medida.h"
#include "PdfDireto.h"
#include "PrintJob.h"
#include "QtPrinterBackend.h"
#include "ProgramFolder.h"

#include <QApplication>
#include <QFile>
#include <QTemporaryDir>
#include <algorithm>
#include <cstdio>

namespace {

QVector<LinhaFechamento> mesDeMilLinhas()
{
    QVector<LinhaFechamento> l;
    for (int i = 0; i < 400; ++i)
        l << Linha_Fechamento(QStringLiteral("O"), i % 31 + 1, QStringLiteral("CULTO DE DOMINGO - OFERTA %1").arg(i),
                              Money::fromCents(1000 + i * 37));
    for (int i = 0; i < 300; ++i)
        l << Linha_Fechamento(QStringLiteral("D"), i % 31 + 1,
                              QStringLiteral("MEMBRO NUMERO %1 RI:%2 MB").arg(i).arg(i, 8, 10, QLatin1Char('0')),
                              Money::fromCents(5000 + i * 11));
    for (int i = 0; i < 280; ++i)
        l << Linha_Fechamento(QStringLiteral("S"), i % 31 + 1, QStringLiteral("CONTA DE LUZ CT:%1").arg(100 + i),
                              Money::fromCents(2000 + i * 13));
    for (int i = 0; i < 20; ++i)
        l << Linha_Igreja_Setor({QStringLiteral("CONGREGACAO %1").arg(i), i + 1, i % 6 + 1, Money::fromCents(150000 + i),
                                 Money::fromCents(30000)});
    return l;
}

// The closing through the engine and PrintJob into a PDF file.
double fechamento(const QVector<LinhaFechamento> &linhas, const QString &pdf)
{
    Printer().setFactory([pdf] { return QtPrinterBackend::forPdf(pdf); });
    return Mede([&] {
        ImpressaoLivroCaixa impressao(linhas, Money::fromCents(100000), PeriodoJanela::Le());
        if (!impressao.Imprime_Mov_Mensal(QStringLiteral("0"), QStringLiteral("0")))
            qFatal("the closing did not print");
    });
}

} // namespace

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    installFontSubstitutes();
    QTemporaryDir dir;
    ProgramFolder::setPath(dir.path());
    Clock::setFixed(QDateTime(QDate(2026, 3, 31), QTime(18, 0)));
    Msg::setService(std::make_shared<Msg::ScriptedService>());
    LocalDatabase::createBlank(ProgramFolder::file(QStringLiteral("OrvLumedra.orv")));
    if (!QFile::copy(QStringLiteral(ORV_SOURCE_DIR "/resources/impresso.png"), ProgramFolder::file(QStringLiteral("impresso.orv"))))
        qFatal("resources/impresso.png is missing");
    Param(1) = QStringLiteral("0012");
    Param(3) = QStringLiteral("SETOR 1");
    Param(4) = QStringLiteral("CENTRAL");
    Param(8) = QStringLiteral("S");
    Param(9) = QStringLiteral("3");
    Param(10) = QStringLiteral("2026");

    const QVector<LinhaFechamento> linhas = mesDeMilLinhas();

    // The calls of the closing, for the bare replay.
    const QVector<RecorderBackend::Item> gravados = Grava_Impressao(
        [&] { ImpressaoLivroCaixa(linhas, Money::fromCents(100000), PeriodoJanela::Le()).Imprime_Mov_Mensal(QStringLiteral("0"), QStringLiteral("0")); });
    int paginas = 0, textos = 0;
    for (const auto &i : gravados) {
        paginas = std::max(paginas, i.page);
        textos += i.kind == RecorderBackend::Item::Text;
    }

    const QString pdfA = dir.filePath(QStringLiteral("fechamento.pdf"));
    const QString pdfB = dir.filePath(QStringLiteral("direto.pdf"));
    const Melhores m = Alterna(
        5, [&] { return fechamento(linhas, pdfA); },
        [&] { return Mede([&] { Pdf_Direto(gravados, [&] { return pdfB; }); }); }, true);
    std::printf("closing of %d lines: %d pages, %d texts\n", int(linhas.size()), paginas, textos);
    std::printf("closing through the engine: %.1f ms (%lld bytes)\n", m.nosso, QFile(pdfA).size());
    std::printf("bare QPdfWriter:            %.1f ms (%lld bytes)\n", m.base, QFile(pdfB).size());
    Imprime_Razao("", m.razao(), 2);
    if (argc > 1) {
        QFile::remove(QString::fromLocal8Bit(argv[1]));
        QFile::copy(pdfA, QString::fromLocal8Bit(argv[1]));
    }
    Printer().setFactory({});
    return 0;
}
