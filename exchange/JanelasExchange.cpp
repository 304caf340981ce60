#include "JanelasExchange.h"

#include "ExpTarvex.h"
#include "Janela.h"
#include "Transmit.h"

void Registra_Janelas_Exchange()
{
    Registra_ExpTarvex();
    Registra_Transmit();
}
