// Registers the windows of the sector congregations, remittances, agenda and departments.
#include "JanelasSector.h"

#include "Agenda.h"
#include "Avisos.h"
#include "Departamentos.h"
#include "Igrejas.h"
#include "ImpDeptos.h"
#include "Janela.h"
#include "Movto_Deptos.h"
#include "Remessas.h"
#include "TotaisIgrejas.h"

// Registers one factory per window, keyed by the window's class name. Each lambda builds a new
// window every time it is called, so every opening gets its own instance. The entry window
// (Movto_Deptos) and the printing window (ImpDeptos) of department months are registered as
// separate entries.
void Registra_Janelas_Sector()
{
    Registra_Fabrica(QStringLiteral("Avisos"), [] { return new Avisos; });
    Registra_Fabrica(QStringLiteral("Agenda"), [] { return new Agenda; });
    Registra_Fabrica(QStringLiteral("Departamentos"), [] { return new Departamentos; });
    Registra_Fabrica(QStringLiteral("Igrejas"), [] { return new Igrejas; });
    Registra_Fabrica(QStringLiteral("Remessas"), [] { return new Remessas; });
    Registra_Fabrica(QStringLiteral("TotaisIgrejas"), [] { return new TotaisIgrejas; });
    Registra_Fabrica(QStringLiteral("Movto_Deptos"), [] { return new Movto_Deptos; });
    Registra_Fabrica(QStringLiteral("ImpDeptos"), [] { return new ImpDeptos; });
}
