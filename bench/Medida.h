#pragma once

// The timing of every benchmark: our operation and its baseline on the same data, each timed
// in milliseconds, run alternately in one run (after a warm-up of both when asked), the best
// time of each kept, and their ratio printed beside its target.

#include <QElapsedTimer>

#include <algorithm>
#include <cstdio>
#include <functional>

// The milliseconds that f takes.
template <class F>
double Mede(F &&f)
{
    QElapsedTimer t;
    t.start();
    f();
    return double(t.nsecsElapsed()) / 1e6;
}

struct Melhores {
    double nosso = 1e300;
    double base = 1e300;
    double razao() const { return nosso / base; }
};

// Each callable runs once and gives its own time in milliseconds (what it prepares before
// its clock starts is left out).
inline Melhores Alterna(int rodadas, const std::function<double()> &nosso, const std::function<double()> &base,
                        bool aquece = false)
{
    if (aquece) { // fonts, query plans, the file cache
        nosso();
        base();
    }
    Melhores m;
    for (int i = 0; i < rodadas; ++i) {
        m.nosso = std::min(m.nosso, nosso());
        m.base = std::min(m.base, base());
    }
    return m;
}

// "ratio (label): 0.42 (target: at most 0.5)"; the label may be empty.
inline void Imprime_Razao(const char *rotulo, double razao, double alvo)
{
    std::printf("ratio%s%s%s: %.3f (target: at most %g)\n", *rotulo ? " (" : "", rotulo, *rotulo ? ")" : "", razao, alvo);
}
