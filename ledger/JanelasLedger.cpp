// Registers the windows of the cash book, its descriptions and its closing.
#include "JanelasLedger.h"

#include "Descricoes.h"
#include "ImpLivroCx.h"
#include "Janela.h"
#include "LivroCaixa.h"

void Registra_Janelas_Ledger()
{
    Registra_Fabrica(QStringLiteral("LivroCaixa"), [] { return new LivroCaixa; });
    Registra_Fabrica(QStringLiteral("Descricoes"), [] { return new Descricoes; });
    Registra_Fabrica(QStringLiteral("ImpLivroCx"), [] { return new ImpLivroCx; });
}
