#include "JanelasSector.h"

#include "Avisos.h"
#include "Janela.h"

void Registra_Janelas_Sector()
{
    Registra_Fabrica(QStringLiteral("Avisos"), [] { return new Avisos; });
}
