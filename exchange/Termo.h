#pragma once

// The fill of the sector's statement workbook ("Termo de Constatação") for the working month:
// the cells it writes, without any window.

#include "Fechamento.h" // TotaisIgreja
#include "Money.h"

#include <QDate>
#include <QString>
#include <QStringList>
#include <QVector>

#include <functional>
#include <memory>
#include <optional>

class Workbook;

struct RemessaTermo {
    int dia = 0;
    Money valor;
};

struct DadosTermo {
    int mes = 0;
    int ano = 0;
    QString jornal;   // the newspaper cost as typed (empty: the cell is emptied)
    double sistema = 0; // the system cost
    QDate hoje;
    QVector<RemessaTermo> remessas; // in the query's order
    QString endereco;  // the program's information page
    // The month figures of a congregation code (its month-totals row); nothing when the month
    // has none. May throw.
    std::function<std::optional<TotaisIgreja>(qint64 codigo)> totais;
};

// The sheets the fill writes: "FECHAMENTO", the month's ("01" to "12"), "TC", "DADOS".
QStringList Folhas_Termo(int mes);

// A row of the month's sheet and the congregation code its A cell shows.
struct CodigoTermo {
    int linha = 0;
    double codigo = 0;
};

// The codes of the month's sheet, from row 4 to the first empty A cell. A code cell whose
// formula has no value the program can read stops it: throws WorkbookError naming the cell.
QVector<CodigoTermo> Codigos_Termo(Workbook &wb, int mes);

// Opens the workbook of the month's fill and checks it as the fill will use it: the
// statement's sheets, every sheet readable within the limits, the codes of the month's sheet,
// and a file this user may write. Throws WorkbookError with the reason for the user.
std::unique_ptr<Workbook> Abre_Termo(const QString &caminho, int mes);

// The statement's box of remittances has four rows.
constexpr int kLinhasRemessa = 4;

// Writes the month into the workbook (not saved). Returns the number of remittances that did
// not fit the box. Throws what the workbook or the figures throw; the codes are all read
// before the first cell is written.
int Preenche_Termo(Workbook &wb, const DadosTermo &dados);

// How the saved workbook is shown in the desktop's spreadsheet program; tests replace it.
using AbrePlanilha = std::function<void(const QString &caminho)>;
void Define_Abre_Planilha(AbrePlanilha abre);
void Abre_Planilha(const QString &caminho);

// Whether a file is a workbook the fill can edit (.xlsx, .xlsm).
bool Formato_Termo(const QString &caminho);
