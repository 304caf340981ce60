// The application object's last resort: a failure that a handler let escape goes to the common
// error dialog, and the program goes on.
#include "Aplicacao.h"

#include "Funcoes.h"

#include <exception>

Aplicacao::Aplicacao(int &argc, char **argv) : QApplication(argc, argv) {}

bool Aplicacao::notify(QObject *receiver, QEvent *event)
{
    // The step that failed is not there to run again: the dialog only tells.
    try {
        return QApplication::notify(receiver, event);
    } catch (const OrvError &e) {
        Informa_Erro(e);
    } catch (const std::exception &e) {
        Informa_Erro(OrvError(51, QString::fromLocal8Bit(e.what())));
    } catch (...) {
        // something thrown that is no exception class at all
        Informa_Erro(OrvError(51, QStringLiteral("An unknown exception escaped an event handler.")));
    }
    return false;
}
