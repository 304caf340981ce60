// The progress label of marks and its percentage.
#include "Kit.h"

#include "VbText.h"

#include <QLabel>

#include <cmath>

namespace Kit {

int Marcas(double fracao, int largura)
{
    // The fraction is scaled to a count of marks and rounded to nearest; for 0.5 of 25 marks it is
    // 50 / 4 = 12.5, which the default rounding mode takes to the even 12.
    return int(std::nearbyint(fracao * 100.0 / (100.0 / largura)));
}

QString Percentual(double fracao, bool metadeAoPar)
{
    const long long p = metadeAoPar ? Vb::roundEven(fracao * 100.0) : std::llround(fracao * 100.0);
    // A zero percentage shows the sign alone, so 0.004 gives "%" rather than "0%".
    return (p == 0 ? QString() : QString::number(p)) + QStringLiteral("%");
}

Progresso::Progresso(QLabel *barra, QLabel *percentual, int marcas, QChar marca)
    : m_barra(barra), m_percentual(percentual), m_marcas(marcas), m_marca(marca)
{
}

void Progresso::mostra(double atual, double total)
{
    const double f = total > 0 ? atual / total : 0.0;
    // The count is clamped to 0..m_marcas, since atual may exceed total or be negative.
    if (m_barra)
        m_barra->setText(QString(qBound(0, Marcas(f, m_marcas), m_marcas), m_marca));
    if (m_percentual)
        m_percentual->setText(Percentual(f));
}

void Progresso::completo()
{
    if (m_barra)
        m_barra->setText(QString(m_marcas, m_marca));
    if (m_percentual)
        m_percentual->setText(QStringLiteral("100%"));
}

void Progresso::limpa()
{
    if (m_barra)
        m_barra->clear();
    if (m_percentual)
        m_percentual->setText(QStringLiteral("0%"));
}

} // namespace Kit
