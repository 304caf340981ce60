// The twelve-month tithe grid of 1,000 tithers over a year of 12,000 tithe entries (the
// register read, the year read and the 1,000 grid lines built, no printing) against one bare
// SQLite read of that year's tithe rows. Prints the ratio of the two times, each the best of
// several runs made alternately in this one run.

#include "Clock.h"
#include "DialogService.h"
#include "Funcoes.h"
#include "LeituraDireta.h"
#include "LocalDatabase.h"
#include "Medida.h"
#include "PrintJob.h"
#include "ProgramFolder.h"
#include "RelDizimistas.h"

#include <QApplication>
#include <QTemporaryDir>
#include <cstdio>

namespace {

constexpr int kDizimistas = 1000;
constexpr int kLancamentos = 12000;

void preencheAno()
{
    Na_Transacao([](LocalDatabase &db) {
        db.execute(QStringLiteral("INSERT INTO Parametros (Codigo, Razao, Reg_Setor, Congrega, Tipo, Mes, Ano, Banco, "
                                  "Agencia, Conta, Situacao) VALUES (12, 'IGREJA', 'SETOR 1', 'CENTRAL', 'C', 12, 2026, "
                                  "'B', 'A', 'C', 'A')"));
        db.execute(QStringLiteral("INSERT INTO Cargos VALUES (1, 'PASTOR', 'PR'), (2, 'MEMBRO', 'MB')"));
        for (int i = 0; i < kDizimistas; ++i)
            db.execute(QStringLiteral("INSERT INTO Dizimos VALUES (?, 12, ?, ?, ?)"),
                       {i + 1, QStringLiteral("%1").arg(10000 + i, 8, 10, QLatin1Char('0')),
                        QStringLiteral("DIZIMISTA NUMERO %1 DA SILVA").arg(i), 1 + i % 2});
        // each tither most months, some twice, a few months missed
        for (int k = 0; k < kLancamentos; ++k) {
            const int quem = (k * 7919) % kDizimistas;
            db.execute(QStringLiteral("INSERT INTO LivroCaixa VALUES (?, 12, 2026, ?, ?, 'D', ?, ?)"),
                       {k + 1, 1 + k / 1000, 1 + k % 28,
                        QStringLiteral("DIZIMISTA NUMERO %1 DA SILVA RI:%2 MB").arg(quem).arg(10000 + quem, 8, 10, QLatin1Char('0')),
                        1000 + k});
        }
    });
}

// What the grid button does before printing: the register, the year, the grid lines.
double grade(int *linhas, int *oks)
{
    int n = 0, ok = 0;
    const double ms = Mede([&] {
        const RecordSet rs = Abre_Proc(QStringLiteral("ProcPesqDizimos"), {Param(1)});
        QStringList registro;
        registro.reserve(rs.recordCount());
        for (RecordSet r = rs; !r.eof(); r.moveNext())
            registro << Linha_Registro_Dizimo(r.text(QStringLiteral("Abreviado")), r.text(QStringLiteral("Nome")),
                                              r.text(QStringLiteral("RI")));
        registro.sort();
        GradeDizimos g;
        g.Le_Ano();
        for (const QString &l : registro) {
            const QString linha = g.Busca_Dizimo(l);
            ok += int(linha.count(QStringLiteral("OK")));
            ++n;
        }
    });
    *linhas = n;
    *oks = ok;
    return ms;
}

// One connection, one query, every value of every row read.
double leituraDireta(const QString &arquivo, int *linhas)
{
    return Leitura_Direta(arquivo, QStringLiteral("SELECT Mes, Historico FROM LivroCaixa WHERE CodIg = ? AND Ano = ? AND Tipo = 'D'"), {12, 2026}, linhas);
}

} // namespace

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QTemporaryDir dir;
    ProgramFolder::setPath(dir.path());
    Clock::setFixed(QDateTime(QDate(2026, 12, 31), QTime(18, 0)));
    Msg::setService(std::make_shared<Msg::ScriptedService>());
    const QString arquivo = ProgramFolder::file(QStringLiteral("OrvLumedra.orv"));
    LocalDatabase::createBlank(arquivo);
    preencheAno();
    Param(1) = QStringLiteral("0012");
    Param(10) = QStringLiteral("2026");

    int linhas = 0, oks = 0, lidas = 0;
    const Melhores m = Alterna(
        30, [&] { return grade(&linhas, &oks); }, [&] { return leituraDireta(arquivo, &lidas); }, true);
    if (linhas != kDizimistas || lidas != kLancamentos)
        qFatal("expected %d lines and %d rows, got %d and %d", kDizimistas, kLancamentos, linhas, lidas);
    std::printf("grid of %d tithers over %d tithes (%d months paid)\n", linhas, lidas, oks);
    std::printf("grid lines: %.2f ms\n", m.nosso);
    std::printf("bare SQLite read of the year's tithes: %.2f ms\n", m.base);
    Imprime_Razao("", m.razao(), 3);
    return 0;
}
