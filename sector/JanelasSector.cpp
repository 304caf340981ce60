#include "JanelasSector.h"

#include "Janela.h"

void Registra_Janelas_Sector()
{
}
