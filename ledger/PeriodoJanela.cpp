// The period a window lists and prints, and its name in the window's month box.
#include "PeriodoJanela.h"

#include "Funcoes.h"

#include <QComboBox>

PeriodoJanela PeriodoJanela::Le()
{
    return PeriodoJanela{Param(1), Param(10), Param(9), Param(3), Param(4)};
}

QString PeriodoJanela::texto() const
{
    return Nome_Mes(numMes(), QString()) + QStringLiteral(" / ") + ano;
}

QString PeriodoJanela::documento() const
{
    return QStringLiteral("%1/%2").arg(numMes(), 2, 10, QLatin1Char('0')).arg(ano.trimmed());
}

void Mostra_Periodo_Lido(QComboBox *caixa, const PeriodoJanela &periodo)
{
    if (Abre_Consulta(QStringLiteral("ProcPesqParametros")).eof())
        return;
    caixa->clear();
    caixa->addItem(periodo.texto());
    caixa->setCurrentIndex(0);
}
