#include "JanelasTithes.h"

#include "Janela.h"

void Registra_Janelas_Tithes()
{
}
