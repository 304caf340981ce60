// 500 yellow envelopes to PDF files of the program folder (the PDF printer, one file per
// envelope as the print jobs are) with 30,000 earlier printouts in the folder, against the same
// run in a program folder that holds none. Each folder first goes through the start-up's steps,
// as a run of the program does, and each run of envelopes leaves the folder as it found it.
// Prints the ratio of the two times, each the best of several runs made alternately in this
// one run, and the start-up's steps in either folder.

#include "DialogService.h"
#include "Envelopes.h"
#include "Funcoes.h"
#include "ListaEnvelopes.h"
#include "LocalDatabase.h"
#include "Medida.h"
#include "Principal.h"
#include "PrintJob.h"
#include "ProgramFolder.h"
#include "QtPrinterBackend.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <cstdio>

namespace {

constexpr int kEnvelopes = 500;
constexpr int kAnteriores = 30000;

// A program folder with its database and INI file, and `anteriores` printouts of earlier runs
// (one a working day, back from 2025, named as the PDF printer names them).
void preparaPasta(const QString &pasta, int anteriores)
{
    QDir().mkpath(pasta);
    ProgramFolder::setPath(pasta);
    LocalDatabase::createBlank(ProgramFolder::file(QStringLiteral("OrvLumedra.orv")));
    Grava_Ini_Padrao(Caminho_Ini());
    Executa_SQL(QStringLiteral("INSERT INTO Parametros (Codigo, Razao, Reg_Setor, Congrega, Tipo, Mes, Ano, Banco, Agencia, "
                               "Conta, Situacao) VALUES (12, 'IGREJA', 'SETOR 1', 'CENTRAL', 'C', 3, 2026, 'BANCO DO BRASIL', "
                               "'1234-5', '98765-4', 'A')"));
    QDateTime quando(QDate(2025, 12, 31), QTime(9, 0));
    for (int i = 0; i < anteriores; ++i) {
        if (i % 8 == 0)
            quando = quando.addDays(-1);
        QFile f(QDir(pasta).filePath(
            QStringLiteral("Impressao-%1.pdf").arg(quando.addSecs((i % 8) * 600).toString(QStringLiteral("yyyyMMdd-HHmmss")))));
        if (!f.open(QIODevice::NewOnly) || f.write("%PDF-1.4\n%%EOF\n") < 0)
            qFatal("cannot write %s", qPrintable(f.fileName()));
    }
}

// The files of the folder, hidden ones included.
QStringList arquivos(const QString &pasta)
{
    return QDir(pasta).entryList(QDir::Files | QDir::Hidden | QDir::System);
}

double envelopes(const QString &pasta, const QStringList &antes, int *impressos)
{
    ProgramFolder::setPath(pasta);
    Carrega_Parametros();
    Printer().setFactory([] { return QtPrinterBackend::forProgramFolderPdf(); });
    ListaEnvelopes l = Dizimistas_Marcados(kEnvelopes);
    Msg::ScriptedService &d = static_cast<Msg::ScriptedService &>(Msg::service());
    d.inputs = {QStringLiteral("0")}; // one question for the whole run
    const double ms = Mede([&] {
        ImpressaoEnvelopes r(l.lista(), QStringLiteral("2026"), QStringLiteral("0"), QStringLiteral("0"),
                             QStringLiteral("SETOR 1 / CONGREGAÇÃO CENTRAL"));
        r.Imprime_Envelope_Amarelo();
        *impressos = r.impressos();
    });
    Printer().setFactory({});
    // the run's printouts go, so that every run finds the folder as the first one did
    QStringList novos = arquivos(pasta);
    for (const QString &a : antes)
        novos.removeOne(a);
    if (novos.size() != kEnvelopes)
        qFatal("%lld new files for %d envelopes", qint64(novos.size()), kEnvelopes);
    for (const QString &n : novos)
        QFile::remove(QDir(pasta).filePath(n));
    return ms;
}

} // namespace

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    installFontSubstitutes();
    Msg::setService(std::make_shared<Msg::ScriptedService>());
    Usuario = QStringLiteral("BENCH");
    QTemporaryDir dir;
    const QString cheia = dir.filePath(QStringLiteral("cheia")), vazia = dir.filePath(QStringLiteral("vazia"));
    preparaPasta(cheia, kAnteriores);
    preparaPasta(vazia, 0);

    // the start-up of a run in each folder (the file cache warm in both)
    double partida[2];
    for (int i = 0; i < 2; ++i) {
        ProgramFolder::setPath(i == 0 ? cheia : vazia);
        arquivos(ProgramFolder::path());
        partida[i] = Mede([] {
            if (!Passos_Iniciais())
                qFatal("the start-up's steps failed");
        });
    }

    const QStringList antesCheia = arquivos(cheia), antesVazia = arquivos(vazia);
    int impressosCheia = 0, impressosVazia = 0;
    const Melhores m = Alterna(
        5, [&] { return envelopes(cheia, antesCheia, &impressosCheia); },
        [&] { return envelopes(vazia, antesVazia, &impressosVazia); }, true);
    if (impressosCheia != kEnvelopes || impressosVazia != kEnvelopes)
        qFatal("printed %d and %d envelopes", impressosCheia, impressosVazia);
    std::printf("%d yellow envelopes, each to a PDF file of the program folder\n", kEnvelopes);
    std::printf("earlier printouts in the folder: %d against none\n", kAnteriores);
    std::printf("start-up's steps: %.1f ms with %d earlier printouts, %.1f ms with none\n", partida[0], kAnteriores, partida[1]);
    std::printf("envelopes with %d earlier printouts: %.1f ms\n", kAnteriores, m.nosso);
    std::printf("envelopes in an empty folder:        %.1f ms\n", m.base);
    Imprime_Razao("", m.razao(), 1.2);
    return 0;
}
