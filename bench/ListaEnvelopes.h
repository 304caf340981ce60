#pragma once

// The envelope benches' tithers: n marked lines of the envelope window, each one taken off as
// its envelope is printed.

#include "Envelopes.h"

#include <QStringList>
#include <QVector>

struct ListaEnvelopes {
    QStringList linhas;
    QVector<bool> marcas;
    ImpressaoEnvelopes::Lista lista()
    {
        return {[this] { return int(linhas.size()); }, [this](int i) { return linhas[i]; },
                [this](int i) { return marcas[i]; }, [this](int i) { marcas[i] = false; }, [] { return true; }};
    }
};

inline ListaEnvelopes Dizimistas_Marcados(int n)
{
    ListaEnvelopes l;
    for (int i = 0; i < n; ++i) {
        l.linhas << Linha_Envelope(QStringLiteral("DIZIMISTA NÚMERO %1 %2").arg(i).arg(i % 3 ? "DA SILVA" : "DE OLIVEIRA SANTOS"),
                                   QStringLiteral("%1").arg(20000 + i, 8, 10, QLatin1Char('0')),
                                   i % 2 ? QStringLiteral("MB") : QStringLiteral("PR"));
        l.marcas << true;
    }
    return l;
}
