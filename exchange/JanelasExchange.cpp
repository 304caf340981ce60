// Registers the windows of the central-system exchange, the exports and the maintenance.
#include "JanelasExchange.h"

#include "ExpTarvex.h"
#include "Atualizacoes.h"
#include "Backup.h"
#include "ExpTermo.h"
#include "ExpWeb.h"
#include "Janela.h"
#include "Transmit.h"

void Registra_Janelas_Exchange()
{
    Registra_Fabrica(QStringLiteral("Atualizacoes"), [] { return new Atualizacoes; });
    Registra_ExpTarvex();
    Registra_Transmit();
    Registra_ExpWeb();
    Registra_ExpTermo();
    Registra_Backup();
}
