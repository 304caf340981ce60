// The program's start: the application, the start-up steps, every library's windows and the
// main window.
#include "Aplicacao.h"
#include "Funcoes.h"
#include "Janela.h"
#include "JanelasExchange.h"
#include "JanelasLedger.h"
#include "JanelasSector.h"
#include "JanelasTithes.h"
#include "Principal.h"
#include "PrintJob.h"
#include "Settings.h"

#include <QLocale>
#include <QTimer>

int main(int argc, char **argv)
{
    Aplicacao app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("OrvLumedra"));
    QLocale::setDefault(QLocale(QLocale::Portuguese, QLocale::Brazil));
    installFontSubstitutes();

    // Start-up: the program folder's files first; without a database the program ends here.
    if (!Passos_Iniciais())
        return 0;
    Registra_Janelas_Core();
    Registra_Janelas_Ledger();
    Registra_Janelas_Tithes();
    Registra_Janelas_Sector();
    Registra_Janelas_Exchange();

    PrincipalJanela principal;
    // Without its parameters (their read given up) the program does not start.
    if (!principal.MDIForm_Load())
        return 0;
    principal.show();
    principal.Posiciona_QRCode();
    QTimer::singleShot(0, &principal, [&principal] {
        principal.Ativacao();
    });
    const int codigo = app.exec();
    return codigo;
}
