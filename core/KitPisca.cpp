// The 300 ms blink of the forms: a timer whose every tick flips a state and hands it over.
#include "Kit.h"

#include <QTimer>

namespace Kit {

Pisca::Pisca(QObject *pai, std::function<void(bool)> passo, int ms)
    : QObject(pai), m_timer(new QTimer(this)), m_passo(std::move(passo))
{
    m_timer->setInterval(ms);
    connect(m_timer, &QTimer::timeout, this, [this] {
        m_aceso = !m_aceso;
        m_passo(m_aceso);
    });
    m_timer->start();
}

void Pisca::apaga()
{
    m_aceso = false;
    m_passo(false);
}

} // namespace Kit
