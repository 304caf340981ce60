// Opening the cash-book window on a month of 2,000 entries (the entries read, their lines
// built and sorted into the list, the totals and the count), against a bare read of the same
// rows with one SQLite query on a connection of its own. Prints the ratio of the two times,
// each the best of several runs made alternately in this one run.

#include "Clock.h"
#include "DialogService.h"
#include "Funcoes.h"
#include "LeituraDireta.h"
#include "LivroCaixa.h"
#include "LocalDatabase.h"
#include "Medida.h"
#include "PrintJob.h"
#include "ProgramFolder.h"

#include <QApplication>
#include <QLineEdit>
#include <QListWidget>
#include <QTemporaryDir>
#include <cstdio>

namespace {

constexpr int kLancamentos = 2000;

void preencheMes()
{
    Abre_Banco(false);
    {
        Transaction t(*DbLocal);
        DbLocal->execute(QStringLiteral("INSERT INTO Parametros (Codigo, Razao, Reg_Setor, Congrega, Tipo, Mes, Ano, Banco, "
                                        "Agencia, Conta, Situacao) VALUES (12, 'IGREJA', 'SETOR 1', 'CENTRAL', 'C', 3, "
                                        "2026, 'BANCO', '0001', '123', 'A')"));
        for (int i = 1; i <= 40; ++i)
            DbLocal->execute(QStringLiteral("INSERT INTO Ofertas VALUES (?, 12, ?)"),
                             {i, QStringLiteral("CULTO %1 - OFERTA").arg(i)});
        for (int i = 1; i <= kLancamentos; ++i) {
            const int resto = i % 10;
            const QString tipo = resto < 4 ? QStringLiteral("D") : resto < 8 ? QStringLiteral("O") : QStringLiteral("S");
            const QString historico = tipo == QLatin1String("D")
                ? QStringLiteral("MEMBRO NUMERO %1 RI:%2 MB").arg(i).arg(i, 8, 10, QLatin1Char('0'))
                : tipo == QLatin1String("O") ? QStringLiteral("CULTO %1 - OFERTA").arg(i % 40 + 1)
                                             : QStringLiteral("CONTA DE LUZ CT:%1").arg(100 + i % 50);
            DbLocal->execute(QStringLiteral("INSERT INTO LivroCaixa VALUES (?, 12, 2026, 3, ?, ?, ?, ?)"),
                             {i, (i * 7) % 31 + 1, tipo, historico, 1000 + (i * 37) % 100000});
        }
        // Another month of the same size, which the window must leave out.
        DbLocal->execute(QStringLiteral("INSERT INTO LivroCaixa SELECT Codigo + 100000, CodIg, Ano, 2, Dia, Tipo, "
                                        "Historico, Valor FROM LivroCaixa WHERE Mes = 3"));
        t.commit();
    }
    Fecha_Banco();
}

// The window as the treasurer opens it.
double abreJanela(int *linhas, QString *saldo)
{
    LivroCaixa *w = nullptr;
    const double ms = Mede([&] {
        w = new LivroCaixa;
        w->carrega();
    });
    *linhas = w->findChild<QListWidget *>(QStringLiteral("LstLivroCx"))->count();
    *saldo = w->findChild<QLineEdit *>(QStringLiteral("TxtSaldo"))->text();
    delete w;
    return ms;
}

// One connection, one query, every value of every row read.
double leituraDireta(const QString &arquivo, int *linhas)
{
    return Leitura_Direta(arquivo, QStringLiteral("SELECT Tipo, Dia, Historico, Valor, Codigo FROM LivroCaixa "
                         "WHERE CodIg = ? AND Ano = ? AND Mes = ?"), {12, 2026, 3}, linhas);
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
    preencheMes();
    Carrega_Parametros();

    int linhasJanela = 0, linhasDiretas = 0;
    QString saldo;
    const Melhores m = Alterna(
        25, [&] { return abreJanela(&linhasJanela, &saldo); }, [&] { return leituraDireta(arquivo, &linhasDiretas); }, true);
    if (linhasJanela != kLancamentos || linhasDiretas != kLancamentos)
        qFatal("expected %d lines, the window has %d and the query %d", kLancamentos, linhasJanela, linhasDiretas);
    std::printf("month of %d entries (balance %s)\n", kLancamentos, qPrintable(saldo));
    std::printf("opening the cash-book window: %.2f ms\n", m.nosso);
    std::printf("bare SQLite read of the rows: %.2f ms\n", m.base);
    Imprime_Razao("", m.razao(), 3);
    return 0;
}
