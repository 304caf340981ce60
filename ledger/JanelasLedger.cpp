#include "JanelasLedger.h"

#include "ImpLivroCx.h"
#include "Janela.h"

void Registra_Janelas_Ledger()
{
    Registra_Fabrica(QStringLiteral("ImpLivroCx"), [] { return new ImpLivroCx; });
}
