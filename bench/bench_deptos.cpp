// A department's month of 2,000 movements:
// (a) opening the movements window on it (the window built, the department chosen, the lines
//     built and sorted into the list, the totals) against a bare SQLite read of the same rows;
// (b) the department closing of those lines to PDF against QPdfWriter writing the same texts
//     and pictures bare (replayed from a recording of the closing).
// Prints both ratios, each of the best of several runs made alternately in this one run.
//
//   bench_deptos [closing.pdf]   (keeps the closing's PDF when a path is given)

#include "Clock.h"
#include "DialogService.h"
#include "Funcoes.h"
#include "LeituraDireta.h"
#include "ImpDeptos.h"
#include "LocalDatabase.h"
#include "Medida.h"
#include "Movto_Deptos.h"
#include "PdfDireto.h"
#include "PrintJob.h"
#include "QtPrinterBackend.h"
#include "ProgramFolder.h"

#include <QApplication>
#include <QComboBox>
#include <QFile>
#include <QLineEdit>
#include <QTemporaryDir>
#include <algorithm>
#include <cstdio>

namespace {

constexpr int kMovimentos = 2000;

void preencheMes()
{
    Abre_Banco(false);
    {
        Transaction t(*DbLocal);
        DbLocal->execute(QStringLiteral("INSERT INTO Parametros (Codigo, Razao, Reg_Setor, Congrega, Tipo, Mes, Ano, Banco, "
                                        "Agencia, Conta, Situacao) VALUES (12, 'IGREJA', 'SETOR 1', 'CENTRAL', 'S', 3, "
                                        "2026, 'BANCO', '0001', '123', 'A')"));
        DbLocal->execute(QStringLiteral("INSERT INTO Departamentos VALUES (4, 12, 'JOVENS'), (5, 12, 'SENHORAS')"));
        for (int i = 1; i <= 40; ++i)
            DbLocal->execute(QStringLiteral("INSERT INTO Ofertas VALUES (?, 12, ?)"), {i, QStringLiteral("CULTO %1 - OFERTA").arg(i)});
        for (int i = 1; i <= kMovimentos; ++i) {
            const bool saida = i % 3 == 0;
            DbLocal->execute(QStringLiteral("INSERT INTO LancDeptos VALUES (?, 12, 2026, 3, 4, ?, ?, ?, ?)"),
                             {i, (i * 7) % 31 + 1, saida ? QStringLiteral("S") : QStringLiteral("E"),
                              saida ? QStringLiteral("LANCHE DO ENCONTRO CT:%1").arg(100 + i % 50)
                                    : QStringLiteral("CULTO %1 - OFERTA").arg(i % 40 + 1),
                              1000 + (i * 37) % 100000});
        }
        // The same month of another department, which the window must leave out.
        DbLocal->execute(QStringLiteral("INSERT INTO LancDeptos SELECT Codigo + 100000, CodIg, Ano, Mes, 5, Dia, Tipo, "
                                        "Historico, Valor FROM LancDeptos WHERE CodDepto = 4"));
        t.commit();
    }
    Fecha_Banco();
}

double abreJanela(int *linhas, QString *saldo)
{
    Movto_Deptos *w = nullptr;
    const double ms = Mede([&] {
        w = new Movto_Deptos;
        w->carrega();
        w->CboDepto->setCurrentIndex(w->CboDepto->findData(4));
        w->CboDepto_Click();
    });
    *linhas = w->lista()->count();
    *saldo = w->TxtSaldo->text();
    delete w;
    return ms;
}

// One connection, one query, every value of every row read.
double leituraDireta(const QString &arquivo, int *linhas)
{
    return Leitura_Direta(arquivo, QStringLiteral("SELECT Codigo, Dia, Tipo, Historico, Valor FROM LancDeptos "
                         "WHERE CodIg = ? AND Ano = ? AND Mes = ? AND CodDepto = ?"), {12, 2026, 3, 4}, linhas);
}

double fechamento(const QVector<Movimento> &movs, const QString &pdf)
{
    Printer().setFactory([pdf] { return QtPrinterBackend::forPdf(pdf); });
    return Mede([&] {
        ImpressaoDeptos impressao(movs, 4, QStringLiteral("JOVENS"), PeriodoJanela::Le());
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
    const QString arquivo = ProgramFolder::file(QStringLiteral("OrvLumedra.orv"));
    LocalDatabase::createBlank(arquivo);
    Grava_Ini_Padrao(Caminho_Ini());
    if (!QFile::copy(QStringLiteral(ORV_SOURCE_DIR "/resources/impresso.png"), ProgramFolder::file(QStringLiteral("impresso.orv"))))
        qFatal("resources/impresso.png is missing");
    preencheMes();
    Carrega_Parametros();

    // (a) the movements window
    int linhasJanela = 0, linhasDiretas = 0;
    QString saldo;
    const Melhores a = Alterna(
        25, [&] { return abreJanela(&linhasJanela, &saldo); }, [&] { return leituraDireta(arquivo, &linhasDiretas); }, true);
    if (linhasJanela != kMovimentos || linhasDiretas != kMovimentos)
        qFatal("expected %d lines, the window has %d and the query %d", kMovimentos, linhasJanela, linhasDiretas);
    std::printf("department month of %d movements (balance %s)\n", kMovimentos, qPrintable(saldo));
    std::printf("opening the movements window: %.2f ms\n", a.nosso);
    std::printf("bare SQLite read of the rows: %.2f ms\n", a.base);
    Imprime_Razao("a", a.razao(), 3);

    // (b) the department closing
    const QVector<Movimento> movs = Ordem_Da_Lista(Le_Movimentos(4));
    const QVector<RecorderBackend::Item> gravados = Grava_Impressao(
        [&] { ImpressaoDeptos(movs, 4, QStringLiteral("JOVENS"), PeriodoJanela::Le()).Imprime_Mov_Mensal(QStringLiteral("0"), QStringLiteral("0")); });
    int paginas = 0, textos = 0;
    for (const auto &i : gravados) {
        paginas = std::max(paginas, i.page);
        textos += i.kind == RecorderBackend::Item::Text;
    }
    const QString pdfA = dir.filePath(QStringLiteral("deptos.pdf"));
    const QString pdfB = dir.filePath(QStringLiteral("direto.pdf"));
    const Melhores b = Alterna(
        5, [&] { return fechamento(movs, pdfA); },
        [&] { return Mede([&] { Pdf_Direto(gravados, [&] { return pdfB; }); }); }, true);
    std::printf("department closing of %d lines: %d pages, %d texts\n", int(movs.size()), paginas, textos);
    std::printf("closing through the engine: %.1f ms (%lld bytes)\n", b.nosso, QFile(pdfA).size());
    std::printf("bare QPdfWriter:            %.1f ms (%lld bytes)\n", b.base, QFile(pdfB).size());
    Imprime_Razao("b", b.razao(), 2);
    if (argc > 1) {
        QFile::remove(QString::fromLocal8Bit(argv[1]));
        QFile::copy(pdfA, QString::fromLocal8Bit(argv[1]));
    }
    Printer().setFactory({});
    return 0;
}
