#pragma once

// The cash book's arithmetic and texts that need no window: totals of an entry list, the
// record count, the prebend preset, the weekday of an entry day, the daily summary, and the
// database steps of a save and a removal.

#include "Money.h"

#include <QMap>
#include <QString>
#include <QStringList>
#include <QVariant>

class LocalDatabase;
struct RegistroLido;

// Income, expenses and balance of entries, each counted by its kind with its amount as stored
// (never as its line's ten columns show it: an amount stored by another tool may be wider).
struct Totais {
    Money entradas;
    Money saidas;
    Money saldo() const { return entradas - saidas; }
    // "S" an expense, "D" and "O" income; the line of any other kind shows no amount.
    void soma(const QString &tipo, Money valor);
};
// An amount column as the locale reads it; "----", blanks or no number read as zero.
Money Valor_Coluna(QStringView coluna);

// Ten per cent of the month's income in whole reais: income x 10 rounded half to even to
// a whole number, then whole hundreds of that (5.432,10 gives 543,00).
Money Preset_Prebenda(Money entradas);

// The weekday name ("DOMINGO" ... "SÁBADO") of a day of the working month; empty when the
// day is no date of that month.
QString Semana_Do_Dia(int dia, int mes, int ano);

// The lines of the daily summary: one per day whose tithes plus offerings are above zero,
// an empty line, then the PIX, MAQ, DIN, hyphen, DEV and closing note lines. PIX, MAQ and
// DIN split the income of the entries (expenses skipped), each an entry line with its amount
// as stored, by the mark the line holds; DEV is the balance less PIX and MAQ.
QStringList Linhas_Resumo(const QMap<int, Money> &dizimos, const QMap<int, Money> &ofertas,
                          const QVector<std::pair<QString, Money>> &linhasLivro, Money saldo);

// The database steps of the cash book:
// - the month's transmission mark is removed (nothing when the register does not exist yet);
void Deleta_Transmissao(LocalDatabase &db, int mes, int ano);
// - a new entry, inside the save's write transaction: it takes the next code there and is
//   inserted (campos: the fields of ProcInsLivroCaixa after the code, CodIg, Ano, Mes, Dia,
//   Tipo, Historico, Valor), and its month loses its mark. Returns the new code.
qint64 Insere_Lancamento(LocalDatabase &db, const QStringList &campos);
// - the same as a save of its own, in one write transaction.
qint64 Grava_Lancamento(const QStringList &campos);
// An entry as stored, for its removal and its replacement: its code, the congregation, year and
// month of the list it stands in, and the values read of it (raw, as stored).
struct LancamentoLido {
    QVariant dia, tipo, historico, valor;
};
RegistroLido Registro_Lancamento(qint64 codigo, qint64 codIg, qint64 ano, qint64 mes, const LancamentoLido &l);
