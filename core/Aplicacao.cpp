// The application object's last resort: a failure that a handler let escape goes to the common
// error dialog, and the program goes on.
#include "Aplicacao.h"

#include "Funcoes.h"

#include <exception>

Aplicacao::Aplicacao(int &argc, char **argv) : QApplication(argc, argv) {}

bool Aplicacao::notify(QObject *receiver, QEvent *event)
{
    // Yes and No of the dialog both go on: the step that failed is not there to run again.
    try {
        return QApplication::notify(receiver, event);
    } catch (const OrvError &e) {
        Trata_Erro(e);
    } catch (const std::exception &e) {
        Trata_Erro(OrvError(51, QString::fromLocal8Bit(e.what())));
    }
    return false;
}
