#pragma once

// What the sector and department windows compute without a window: their list lines, the
// month totals' consistency test, the department movements' totals, the carried balance of
// a department's month, and the reads and writes of their rows.

#include "Fechamento.h" // TotaisIgreja
#include "Money.h"

#include <QString>
#include <QVector>

class LocalDatabase;

// Whether an amount's "#,##0.00" form fits a list column of that width.
bool Cabe_Em(Money valor, int largura);
// The refusal of an amount too wide for a ten-column list field, naming the field.
QString Aviso_Largura10(const QString &rotulo);

// ---- sector congregations

// "0007 " + name in 30 + " " + rule "00": 38 columns.
QString Linha_Igreja(int codCongrega, const QString &nome, int calculo);

// ---- month totals of the sector's congregations

// Name in 31, the six amounts right-aligned in 10 each, five blanks, the code in plain digits.
QString Linha_TotIgreja(const TotaisIgreja &t);
// Expense at most income, and rent + water + light + prebend at most expense.
bool Valida_Valores(const TotaisIgreja &t);
// The five-line warning of a month whose totals break either rule.
QString Aviso_Valores();

// ---- remittances and agenda

// Day "00" padded to 3, the amount right-aligned in 12: 15 columns.
QString Linha_Remessa(int dia, Money valor);
// Day "00" padded to 3, the text padded or cut to 40: 43 columns.
QString Linha_Agenda(int dia, const QString &texto);

// ---- department movements

struct Movimento {
    qint64 codigo = 0;
    int dia = 0;
    QString tipo; // "E" entry, "S" exit
    QString historico;
    Money valor;
    // The columns stored as NULL (by another tool), read as 0 or empty: the row as read keeps
    // them NULL, so that an edit or a removal still finds it.
    enum Nulo : quint8 { DiaNulo = 1, TipoNulo = 2, HistoricoNulo = 4, ValorNulo = 8 };
    quint8 nulos = 0;
};

// The 76-column department line: day "00" padded to 3, kind in 2, description in 50, then
// the entry and the exit right-aligned in 10 with a blank between ("----" in the column a
// line does not use). A kind other than "E" or "S" gives the first 55 columns only.
QString Linha_Depto(int dia, const QString &tipo, const QString &historico, Money valor);
QString Linha_Depto(const Movimento &m);

struct TotaisDepto {
    Money entradas;
    Money saidas;
    Money saldo() const { return entradas - saidas; }
};
// "S" counts as an exit, any other kind as an entry.
TotaisDepto Totais_Depto(const QVector<Movimento> &movimentos);

// The month before (mes, ano): (12, ano - 1) for January.
struct MesAno {
    int mes = 0;
    int ano = 0;
};
MesAno Mes_Anterior(int mes, int ano);

// The carried-balance movement of a month: day 1, kind "E" unless the exits exceed the
// entries, the description "SALDO ANTERIOR (mm/yyyy)" naming the month before, the absolute
// difference as its value.
Movimento Movimento_Saldo_Anterior(const TotaisDepto &anterior, MesAno mesAnterior);

// The reads, on a month of a congregation (CodIg, Ano, Mes as the parameters give them), or on
// the working month of Param (a failure raises):
// - the department's movements of the month;
QVector<Movimento> Le_Movimentos(qint64 codDepto, const QString &codIg, const QString &ano, const QString &mes);
QVector<Movimento> Le_Movimentos(qint64 codDepto);
// - the closing balance of its latest earlier month with movements (zero when there is none).
TotaisDepto Le_Saldo_Anterior(qint64 codDepto, const QString &codIg, const QString &ano, const QString &mes);
TotaisDepto Le_Saldo_Anterior(qint64 codDepto);
