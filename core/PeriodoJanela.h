#pragma once

// The congregation and month a window lists, as the parameters gave them when it read its
// lines.

#include <QString>
#include <QStringList>

// The period of a window that lists a month (the record windows, the closings, the exports):
// read once with the lines, it is what the window's month box names and what its saves,
// totals, checks and printouts use, so a working month changed meanwhile in the parameters
// (here or by another instance) never heads, or takes, another month's lines.
struct PeriodoJanela {
    QString codIg, ano, mes;    // Param(1), Param(10), Param(9) ("0012", "2026", "11")
    QString setor, congregacao; // Param(3), Param(4): the names the printouts head a page with
    // Read while the program had no parameters row: the month is today's default, which no
    // month box names.
    bool semParametros = false;

    // The working period as the parameters give it now.
    static PeriodoJanela Le();

    qint64 numCodIg() const;
    int numMes() const { return mes.trimmed().toInt(); }
    int numAno() const { return ano.trimmed().toInt(); }
    // The positional parameters of the month's saved queries: CodIg, Ano, Mes.
    QStringList parametros() const { return {codIg, ano, mes}; }
    // "NOVEMBRO / 2026", as a month box and a page's heading name it.
    QString texto() const;
    // "11/2026", as a printout's name gives it.
    QString documento() const;

    bool operator==(const PeriodoJanela &) const = default;
};
