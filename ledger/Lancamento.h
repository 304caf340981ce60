#pragma once

// A cash-book entry as the fixed-width 76-column line that carries it between the list,
// the totals, the closing, the validation and the export, and the forms of the tithe
// description.

#include "Money.h"

#include <QString>

// Kinds of entry: "D" tithe, "O" offering, "S" expense; the closing adds "I" for a sector
// congregation's line (both amount columns used).

// The 76-column line: kind (2), day "00" (3), description (50), income (10, right), a
// blank, expense (10, right); the unused amount column holds "----" right-aligned. A kind
// other than D, O, S gives columns 1-5 only.
// descricao is the text of columns 6-55 as given (a tithe's display form: Exibicao_Dizimo).
QString Linha_Lancamento(const QString &tipo, int dia, const QString &descricao, Money valor);
// The line of a stored row (the list load, the closing): a tithe's Historico is turned into
// its display form first.
QString Linha_Registro(const QString &tipo, int dia, const QString &historico, Money valor);
// The line of a sector congregation in the closing ("I"): both columns hold amounts.
QString Linha_Igreja(int dia, const QString &descricao, Money entrada, Money saida);

// A line read back: kind = column 1, day = columns 3-4, description = columns 6-55 trimmed,
// income = columns 56-65 trimmed, expense = columns 67-76 trimmed.
struct LinhaLida {
    QString tipo;
    int dia = 0;
    QString descricao;
    QString entrada; // as shown: an amount, "----" or empty
    QString saida;
    // The column as an amount ("----" and empty read as zero).
    Money valorEntrada() const;
    Money valorSaida() const;
};
LinhaLida Le_Linha(const QString &linha);

// Whether an amount fits its ten-character column (above -100.000,00, below 1.000.000,00).
bool Cabe_Na_Coluna(Money valor);
// Writes "#,##0.00" of an amount right-aligned into the ten characters at coluna (its first
// ten characters when it is longer, as Alinha_Texto cuts), without building a string.
void Escreve_Valor_Coluna(QChar *coluna, Money valor);

// Tithe description: stored form "NAME RI:nnnnnnnn XX", display form "XX NAME RI:nnnnnnnn".
QString Valida_RI(const QString &historico);
QString Valida_Cargo(const QString &historico);
struct DescricaoDizimo {
    QString exibida; // display form, at most 50 characters
    QString gravada; // stored form, at most 50 characters
    // false when the part from "RI:" on is so long that no character of the name would fit
    // in the 50 columns; such a text is refused at the save.
    bool cabe = true;
};
// The save's normalisation of a typed or picked tithe text.
DescricaoDizimo Normaliza_Dizimo(const QString &digitado);
// The display form of a stored tithe description (the list load).
QString Exibicao_Dizimo(const QString &gravada);
// The stored form taken back from a tithe line (the double-click edit).
QString Gravada_Da_Linha(const QString &linha);

// Office codes: PR EV MS MB PB DC CP CG and their titles; any other is "N/C".
QString Titulo_Cargo(const QString &codigo);

// The account marker of an expense description: the six characters from its first "CT:"
// (empty when it has none).
QString Marcador_Conta(const QString &historico);
