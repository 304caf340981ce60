#pragma once

// The common error dialog, the error tail that runs a step under it, and the hourglass pointer.

#include "OrvError.h"

#include <QString>
#include <exception>
#include <functional>

// Number of the error last handled by Trata_Erro.
extern double Num_Erro;

// Shows the error in Portuguese and asks "Continua Tentando ?": true to run the failing step
// again, false to leave through the procedure's exit point.
bool Trata_Erro(const OrvError &erro);
// The same for a failure caught and kept to be told later: it keeps its own kind (a failed
// central connection still knows whether a connector can help); anything that is no OrvError
// is error 51.
bool Trata_Erro(const std::exception_ptr &erro);
// The last resort, for an error that a handler let escape: the same dialog with an OK button
// only, since no failing step is left to run again.
void Informa_Erro(const OrvError &erro);
// The text of the message table for a number (the standard description outside it).
QString Texto_Erro(int numero, const QString &descricao = QString());
// The runtime's own description of a number, from the number alone.
QString Descricao_Padrao(int numero);
// The error tail: runs a step; on a failure Trata_Erro decides: Yes runs it again, No
// returns false so that the caller goes to its exit point.
bool Tenta(const std::function<void()> &passo);

// The hourglass pointer while it lives.
class Ampulheta {
public:
    Ampulheta();
    ~Ampulheta();
    Ampulheta(const Ampulheta &) = delete;
    Ampulheta &operator=(const Ampulheta &) = delete;
};
