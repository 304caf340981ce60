#include "JanelasExchange.h"

#include "Janela.h"

void Registra_Janelas_Exchange()
{
}
