// The fixed pauses of the long runs, which give the screen its turns while they wait; tests and
// benchmarks turn them off.
#include "Funcoes.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QThread>

namespace {
bool g_pausas = true;
} // namespace

void Pausa(int ms)
{
    if (!g_pausas || ms <= 0)
        return;
    QElapsedTimer t;
    t.start();
    while (t.elapsed() < ms) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, int(ms - t.elapsed()));
        QThread::msleep(1);
    }
}

void Define_Pausas(bool ativas)
{
    g_pausas = ativas;
}
