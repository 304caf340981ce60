#include "JanelasLedger.h"

#include "Janela.h"

void Registra_Janelas_Ledger()
{
}
