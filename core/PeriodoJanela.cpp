// The period a window lists and prints.
#include "PeriodoJanela.h"

#include "Funcoes.h"
#include "VbText.h"

// Braces follow the field order: slot 10 fills ano, slot 9 fills mes.
PeriodoJanela PeriodoJanela::Le()
{
    return PeriodoJanela{Param(1), Param(10), Param(9), Param(3), Param(4), Param.semRegistro()};
}

qint64 PeriodoJanela::numCodIg() const
{
    return Numero_Param(codIg);
}

QString PeriodoJanela::texto() const
{
    return Nome_Mes(int(Vb::roundEven(Val(mes))), QString()) + QStringLiteral(" / ") + ano;
}

QString PeriodoJanela::documento() const
{
    // Month padded to two digits: mes " 3" and ano "2026 " give "03/2026".
    return QStringLiteral("%1/%2").arg(numMes(), 2, 10, QLatin1Char('0')).arg(ano.trimmed());
}
