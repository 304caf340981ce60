// The backup of a program folder whose database has 200 MB (pauses set to zero, the copy's
// check included) against the same copy made with the standard tools: sqlite3's .backup of
// the database and cp of the other files. Prints the ratio of the two times, each the best
// of several runs made alternately in this one run.

#include "Backup.h"
#include "Clock.h"
#include "DialogService.h"
#include "Funcoes.h"
#include "LocalDatabase.h"
#include "Medida.h"
#include "ProgramFolder.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <cstdio>

namespace {

constexpr qint64 kTamanho = 200LL * 1024 * 1024;
constexpr int kRodadas = 3;

// Fills the file with 'x' in 1 MiB blocks, the last one trimmed: 300 << 10 = 307,200 bytes is a
// single short write.
void escreve(const QString &caminho, qint64 bytes)
{
    QFile f(caminho);
    if (!f.open(QIODevice::WriteOnly))
        qFatal("cannot write %s", qPrintable(caminho));
    QByteArray bloco(1 << 20, 'x');
    for (qint64 n = 0; n < bytes; n += bloco.size())
        f.write(bloco.constData(), std::min<qint64>(bloco.size(), bytes - n));
}

// Waits up to 600,000 ms; a timeout or a nonzero exit code ends the bench with the program's error
// output.
void roda(const QString &programa, const QStringList &args)
{
    QProcess p;
    p.start(programa, args);
    if (!p.waitForFinished(600000) || p.exitCode() != 0)
        qFatal("%s failed: %s", qPrintable(programa), p.readAllStandardError().constData());
}

// Deletes the previous run's copy before the clock starts, so each timed backup writes into a
// missing folder and neither the deletion nor building the Backup window is counted; a failed
// backup or any file left uncopied stops the bench.
double nosso(const QString &destino)
{
    QDir(destino).removeRecursively();
    Backup w;
    return Mede([&] {
        if (!w.Efetua_Backup() || !w.naoCopiados().isEmpty())
            qFatal("the backup failed");
    });
}

double padrao(const QString &pasta, const QString &destino)
{
    QDir(destino).removeRecursively();
    return Mede([&] {
        // Creating the folder is inside the clock, as the backup run has to create its own.
        QDir().mkdir(destino);
        // sqlite3 gets the database and the dot-command as separate arguments; the target path is
        // quoted so sqlite3 reads it as one word.
        roda(QStringLiteral("sqlite3"), {QDir(pasta).filePath(QStringLiteral("OrvLumedra.orv")),
                                          QStringLiteral(".backup '") + QDir(destino).filePath(QStringLiteral("OrvLumedra.orv")) + QLatin1Char('\'')});
        roda(QStringLiteral("cp"), {QDir(pasta).filePath(QStringLiteral("OrvLumedra")), QDir(destino).filePath(QStringLiteral("OrvLumedra.xex"))});
        roda(QStringLiteral("cp"), {QDir(pasta).filePath(QStringLiteral("impresso.orv")), QDir(pasta).filePath(QStringLiteral("recibo.orv")), destino});
    });
}

} // namespace

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    // Made under the working directory, so the 200 MB database and both copies are written there.
    QTemporaryDir dir(QDir::currentPath() + QStringLiteral("/bench_backup-XXXXXX"));
    ProgramFolder::setPath(dir.path());
    Msg::setService(std::make_shared<Msg::ScriptedService>());
    Define_Pausas(false);
    // A fixed clock gives Pasta_Backup the same destination every time it is asked.
    Clock::setFixed(QDateTime(QDate(2026, 12, 13), QTime(17, 15)));

    const QString banco = dir.filePath(QStringLiteral("OrvLumedra.orv"));
    LocalDatabase::createBlank(banco);
    {
        auto db = LocalDatabase::open(banco, false);
        Transaction t(*db);
        // arg(i) fills all three %1 places, so each row's text carries its number three times.
        const QString historico = QStringLiteral("LANÇAMENTO DE TESTE PARA O BACKUP %1 ").repeated(3);
        // Stops only at i = 10,001, 20,001, …: if the file reaches 200 MiB at i = 123,456, rows go
        // on to 130,000.
        for (int i = 1; QFileInfo(banco).size() < kTamanho || i % 10000 != 1; ++i)
            db->execute(QStringLiteral("INSERT INTO LivroCaixa (Codigo, CodIg, Ano, Mes, Dia, Tipo, Historico, Valor) "
                                       "VALUES (?, 12, 2026, 12, 1, 'O', ?, ?)"),
                        {i, historico.arg(i), i});
        t.commit();
    }
    escreve(dir.filePath(QStringLiteral("OrvLumedra")), 8 << 20);
    escreve(dir.filePath(QStringLiteral("impresso.orv")), 300 << 10);
    escreve(dir.filePath(QStringLiteral("recibo.orv")), 300 << 10);
    const QString destino = Pasta_Backup(Clock::now());
    const QString destinoPadrao = dir.filePath(QStringLiteral("padrao"));

    // Without a warm-up, the first round of each side reads the files cold.
    const Melhores m = Alterna(kRodadas, [&] { return nosso(destino); }, [&] { return padrao(dir.path(), destinoPadrao); });
    std::printf("backup of a %.0f MB database (best of %d):\n", QFileInfo(banco).size() / 1048576.0, kRodadas);
    std::printf("  backup run (pauses zero, check included): %8.1f ms\n", m.nosso);
    std::printf("  sqlite3 .backup and cp:                   %8.1f ms\n", m.base);
    Imprime_Razao("", m.razao(), 3);
    return 0;
}
