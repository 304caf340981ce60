// Registers the windows of the tithers, receipts and envelopes.
#include "JanelasTithes.h"

#include "Dizimistas.h"
#include "Envelope.h"
#include "Janela.h"
#include "Recibo.h"

void Registra_Janelas_Tithes()
{
    Registra_Fabrica(QStringLiteral("Dizimistas"), [] { return new Dizimistas; });
    Registra_Fabrica(QStringLiteral("Recibo"), [] { return new Recibo; });
    Registra_Fabrica(QStringLiteral("Envelope"), [] { return new Envelope; });
}
