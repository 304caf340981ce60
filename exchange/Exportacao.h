#pragma once

// The rules of the export to the central system that need no window: the validation of an
// entry line, the progress texts, the row written to the central ledger for each line, and
// the line of the transmitted-months list.

#include "Money.h"

#include <QDateTime>
#include <QString>
#include <QStringList>
#include <QVariantList>

// The irregular lines of one entry line (its first 50 characters followed by the reason),
// for a month whose last day is ultimoDia; *bloqueia becomes true when one blocks the export.
// contasSemNumero: the account keys that the central system holds without their number.
QStringList Irregularidades(const QString &linha, int ultimoDia, bool *bloqueia,
                            const QStringList &contasSemNumero = {});

// The counter of the long runs' progress display ("12/240 Registro(s)"); the marks and the
// percentage are the kit's (Kit::Marcas, Kit::Percentual).
QString Formata_Milhar(qint64 n); // "#,###": "" for zero, "1.234"
QString Contador_Registros(qint64 atual, qint64 total);

// What a run knows when it writes the rows of a month.
struct ContextoEnvio {
    qint64 setor = 0;
    qint64 congregacao = 0; // the congregation code as a number: "0012" is 12
    int mes = 0;
    int ano = 0;
    qint64 caixa = 0;
};

// The member number of a tithe: the eight digits after "RI:" when they are a number above
// zero; otherwise 0 and the other name (the description without its office code and RI).
struct MembroDizimo {
    qint64 membro = 0;
    QString outro;
};
MembroDizimo Membro_Dizimo(const QString &descricao);

// The expense account key of a line: the number after its first "CT:" (empty without one).
QString Chave_Conta(const QString &linha);

// The column list of a ledger row ("nomeoutro" only for tithes) and the values of a line in
// that order, typed: numbers as numbers, dates and times as such, text as text, nulls as
// typed nulls. valor is the entry's amount as stored (the line's ten columns cut a wider one);
// conta is the account number already looked up (expenses only).
QStringList Colunas_Tbllanc(bool dizimo);
QVariantList Valores_Tbllanc(const QString &linha, Money valor, int numero, const ContextoEnvio &ctx, qint64 conta,
                             const QDateTime &agora);
// An amount as the central ledger stores it: 1.234,56 is "1234.56".
QString Valor_Tbllanc(Money valor);

// A month of the transmitted-months list (49 columns). A figure too wide for its column, or
// one that would touch the figure before it, is shown whole and moves the rest of the line.
QString Linha_Mes_Transmitido(int mes, int ano, Money entradas, Money saidas, qint64 registros);
