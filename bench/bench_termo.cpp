// Two measures of the statement workbook against python3-openpyxl, each baseline loading the
// same workbook, writing the same cells and saving it (timed inside Python, without the
// interpreter's start), each time the best of several runs made alternately in this one run:
// (a) the fill of a statement of twelve month sheets of 400 congregations each (the working
//     month's sheet filled from the local database, pauses set to zero, the save included);
// (b) a chain of 120,000 formulas, each cell of a column referring to the one above: its
//     first cell set and the workbook saved (every cached value of the chain dropped).
// Prints both ratios.

#include "DialogService.h"
#include "Funcoes.h"
#include "LocalDatabase.h"
#include "Medida.h"
#include "Planilhas.h"
#include "ProgramFolder.h"
#include "Termo.h"
#include "Workbook.h"

#include <QApplication>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <cstdio>

namespace {

// Each month sheet gets this many congregation rows, starting at row 4, so the last one is row
// 403, the row that nosso checks after saving.
constexpr int kIgrejas = 400;
// Alterna runs each side this many times and keeps each side's best time.
constexpr int kRodadas = 3;
// The working month sets Param(9) and the Mes of every inserted row, and names the sheet both
// sides fill ("03", as the script's '%02d' gives).
constexpr int kMes = 3;
// The chain's last cell, A120000, is the one nossaCadeia reads back.
constexpr int kCadeia = 120000;

const char *const kOpenpyxl = R"PY(
import sys, time, openpyxl
caminho, mes = sys.argv[1], int(sys.argv[2])
valores = {}
for linha in open(sys.argv[3]):
    c, e, f, g, h, i, m = linha.split()
    valores[int(c)] = [float(x) for x in (e, f, g, h, i, m)]
t = time.perf_counter()
wb = openpyxl.load_workbook(caminho)
wb['FECHAMENTO']['B11'] = 'MARÇO'
ws = wb['%02d' % mes]
r = 4
while ws['A%d' % r].value is not None:
    v = valores.get(int(ws['A%d' % r].value))
    for col, x in zip('EFGHIM', v):
        ws['%s%d' % (col, r)] = x
    for col in 'TUX':
        ws['%s%d' % (col, r)] = None
    r += 1
tc = wb['TC']
tc['E6'] = 'MARÇO'
for i, linha in enumerate((45, 47, 49, 51)):
    tc['D%d' % linha] = '03/%02d/2024' % (i + 1)
    tc['I%d' % linha] = 100.0 * (i + 1)
dados = wb['DADOS']
dados['C%d' % (mes + 14)] = '14/12/2026'
dados['E%d' % (mes + 14)] = '150,00'
dados['F%d' % (mes + 14)] = 150.0
tc['F73'] = 'Caso tenha dúvidas sobre a utilização do Lumedra acesse:'
tc['F74'] = 'https://www.orvalen.com.br/'
wb.save(caminho)
print(time.perf_counter() - t)
)PY";

// Only the load, the setting of A1 and the save are timed here.
const char *const kOpenpyxlCadeia = R"PY(
import sys, time, openpyxl
t = time.perf_counter()
wb = openpyxl.load_workbook(sys.argv[1])
wb['Folha1']['A1'] = 2
wb.save(sys.argv[1])
print(time.perf_counter() - t)
)PY";

// The old file is removed first because QFile::copy does not overwrite. Each run therefore starts
// from the untouched model.
void copia(const QString &de, const QString &para)
{
    QFile::remove(para);
    if (!QFile::copy(de, para))
        qFatal("cannot copy the workbook");
}

// The copy and the read-back stay outside Mede, so only the fill and the save are measured.
double nosso(const QString &modelo, const QString &arquivo)
{
    copia(modelo, arquivo);
    const double ms = Mede([&] {
        Workbook wb(arquivo);
        DadosTermo d;
        d.mes = kMes;
        d.ano = 2024;
        d.jornal = QStringLiteral("150,00");
        d.sistema = 150;
        d.hoje = QDate(2026, 12, 14);
        d.endereco = QStringLiteral("https://www.orvalen.com.br/");
        // The procedure's arguments are the Param values set in main: the church, the year and the
        // month.
        RecordSet rs = Abre_Proc(QStringLiteral("ProcPesqRemessa"), {Param(1), Param(10), Param(9)});
        for (; !rs.eof(); rs.moveNext())
            d.remessas.append({int(rs.integer(QStringLiteral("Dia"))), rs.money(QStringLiteral("Valor"))});
        // The lambda is called from inside the timed fill, so each congregation's query counts
        // toward the measure. A congregation with no row gives nullopt.
        d.totais = [](qint64 codigo) -> std::optional<TotaisIgreja> {
            const RecordSet r = Abre_Proc(QStringLiteral("ProcFechaTotIgrejas"), {Param(1), QString::number(codigo), Param(10), Param(9)});
            if (r.eof())
                return std::nullopt;
            return Le_Totais_Igreja(r);
        };
        Preenche_Termo(wb, d);
        wb.save();
    });
    // The workbook is reopened from disk, so the check sees what the save wrote. The check expects
    // 600, the M value that congregation 400 gets in the values file (60000 / 100).
    Workbook volta(arquivo);
    if (volta.cell(QStringLiteral("03"), QStringLiteral("M403")).number != 400 * 1.5)
        qFatal("the fill did not write the last congregation");
    return ms;
}

// The time a Python script reports for its work.
double python(const char *script, const QStringList &argumentos)
{
    // The arguments after the script become sys.argv[1..]. A run lasting over ten minutes, or a
    // nonzero exit, ends the benchmark with Python's stderr. The script reports seconds, which are
    // turned into ms.
    QProcess p;
    p.start(QStringLiteral("/usr/bin/python3"), QStringList{QStringLiteral("-c"), QString::fromUtf8(script)} + argumentos);
    if (!p.waitForFinished(600000) || p.exitCode() != 0)
        qFatal("openpyxl failed: %s", p.readAllStandardError().constData());
    return QString::fromUtf8(p.readAllStandardOutput()).trimmed().toDouble() * 1000.0;
}

// Argument 2 is the month and argument 3 is the values file, matching the script's sys.argv.
double openpyxl(const QString &modelo, const QString &arquivo, const QString &valores)
{
    copia(modelo, arquivo);
    return python(kOpenpyxl, {arquivo, QString::number(kMes), valores});
}

double nossaCadeia(const QString &modelo, const QString &arquivo)
{
    copia(modelo, arquivo);
    const double ms = Mede([&] {
        Workbook wb(arquivo);
        wb.setNumber(QStringLiteral("Folha1"), QStringLiteral("A1"), 2);
        wb.save();
    });
    // The check passes only while the last cell still holds its formula with an empty cached
    // value.
    const CellValue ultima = Workbook(arquivo).cell(QStringLiteral("Folha1"), QStringLiteral("A%1").arg(kCadeia));
    if (!ultima.formula || !ultima.isEmpty())
        qFatal("the last formula of the chain kept its cached value");
    return ms;
}

double openpyxlCadeia(const QString &modelo, const QString &arquivo)
{
    copia(modelo, arquivo);
    return python(kOpenpyxlCadeia, {arquivo});
}

} // namespace

int main(int argc, char **argv)
{
    // The platform is set before QApplication exists, so no display is needed.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QTemporaryDir dir;
    // The database and the workbooks all live in the temporary folder and go with it.
    ProgramFolder::setPath(dir.path());
    // Dialogs are answered by script, so none waits for a click.
    Msg::setService(std::make_shared<Msg::ScriptedService>());
    const QString banco = dir.filePath(QStringLiteral("OrvLumedra.orv"));
    LocalDatabase::createBlank(banco);
    Param(1) = QStringLiteral("0012");
    Param(9) = QString::number(kMes);
    Param(10) = QStringLiteral("2024");

    // The month totals of the 400 congregations, and the values file the baseline reads.
    QFile valores(dir.filePath(QStringLiteral("valores.txt")));
    if (!valores.open(QIODevice::WriteOnly))
        qFatal("cannot write the values");
    // For c = 1 the row stores Entradas 100001 and Saidas 150, and the values line reads "1
    // 1000.01 3 10 2 4 1.50": the stored cents divided by 100.
    Na_Transacao([&](LocalDatabase &db) {
        for (int c = 1; c <= kIgrejas; ++c) {
            const qint64 e = 100000 + c, s = c * 150;
            db.execute(QStringLiteral("INSERT INTO TotIgrejas (Codigo, CodIg, CodCongrega, Ano, Mes, Entradas, Saidas, Aluguel, "
                                      "Agua, Luz, Prebenda) VALUES (?, 12, ?, 2024, ?, ?, ?, 1000, 200, 300, 400)"),
                       {c, c, kMes, e, s});
            valores.write(QStringLiteral("%1 %2 3 10 2 4 %3\n").arg(c).arg(e / 100.0, 0, 'f', 2).arg(s / 100.0, 0, 'f', 2).toUtf8());
        }
        // These are four remittances, on days 1 to 4, of r * 10000. The script writes the same
        // four as 100.0 * (i + 1) in TC rows 45 to 51.
        for (int r = 1; r <= 4; ++r)
            db.execute(QStringLiteral("INSERT INTO Remessas (Codigo, CodIg, Ano, Mes, Dia, Valor) VALUES (?, 12, 2024, ?, ?, ?)"),
                       {r, kMes, r, r * 10000});
    });
    // The file is closed so Python reads every line written.
    valores.close();

    const QString modelo = dir.filePath(QStringLiteral("modelo.xlsx"));
    // The model is built once, and every run of either side copies it anew.
    if (!Cria_Termo(modelo, kIgrejas))
        qFatal("cannot write the workbook");
    const QString arquivo = dir.filePath(QStringLiteral("termo.xlsx"));

    // Both sides write to the same file, one after the other, so neither always runs second.
    const Melhores a = Alterna(kRodadas, [&] { return nosso(modelo, arquivo); },
                               [&] { return openpyxl(modelo, arquivo, valores.fileName()); });
    std::printf("(a) statement fill, 12 sheets x %d congregations (best of %d):\n", kIgrejas, kRodadas);
    std::printf("  fill and save:                 %8.1f ms\n", a.nosso);
    std::printf("  openpyxl load, write and save: %8.1f ms\n", a.base);
    Imprime_Razao("a", a.razao(), 0.5);

    const QString cadeia = dir.filePath(QStringLiteral("cadeia.xlsx"));
    if (!Cria_Cadeia(cadeia, kCadeia))
        qFatal("cannot write the chain");
    // The chain workbook is now the model, copied onto the same destination before each run.
    const Melhores b = Alterna(kRodadas, [&] { return nossaCadeia(cadeia, arquivo); },
                               [&] { return openpyxlCadeia(cadeia, arquivo); });
    std::printf("(b) chain of %d formulas, its first cell set (best of %d):\n", kCadeia, kRodadas);
    std::printf("  set and save:                  %8.1f ms\n", b.nosso);
    std::printf("  openpyxl load, set and save:   %8.1f ms\n", b.base);
    Imprime_Razao("b", b.razao(), 0.5);
    return 0;
}
