#include "Funcoes.h"
#include "Janela.h"
#include "JanelasExchange.h"
#include "JanelasLedger.h"
#include "JanelasSector.h"
#include "JanelasTithes.h"
#include "PrintJob.h"
#include "Settings.h"

#include <QApplication>
#include <QFile>
#include <QMainWindow>
#include <QMdiArea>

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("OrvLumedra"));
    QLocale::setDefault(QLocale(QLocale::Portuguese, QLocale::Brazil));
    installFontSubstitutes();
    Settings::ensureFile();
    Registra_Janelas_Ledger();
    Registra_Janelas_Tithes();
    Registra_Janelas_Sector();
    Registra_Janelas_Exchange();

    if (!QFile::exists(Caminho_Ini()))
        Grava_Ini_Padrao(Caminho_Ini());
    Carrega_Parametros();

    QMainWindow principal;
    principal.setObjectName(QStringLiteral("Principal"));
    principal.setCentralWidget(new QMdiArea);
    principal.setWindowTitle(Param(99));
    principal.resize(1024, 700);
    Define_Principal(&principal);
    principal.show();
    return app.exec();
}
