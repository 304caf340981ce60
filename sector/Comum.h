#pragma once

// Small steps shared by the sector and department windows.

#include "DialogService.h"
#include "Money.h"

#include <QString>
#include <optional>

class QLineEdit;

namespace Setor {

// A refusal with the exclamation icon.
void Aviso(const QString &texto);
// A Yes/No question; true on Yes.
bool Pergunta(const QString &texto, Msg::Answer padrao);
// A parameter slot as a whole number.
int ParamInt(int n);
// The leading number of a day box (0 when there is none).
int Dia_Digitado(const QString &texto);
// The day box's text as two digits when it holds a number (its LostFocus).
void Formata_Dia(QLineEdit *caixa);
// An amount box's text as "#,##0.00" when it holds a number (its LostFocus).
void Formata_Valor(QLineEdit *caixa);
// The amount of a numeric box; nothing when it holds no amount.
std::optional<Money> Valor_Caixa(const QString &texto);

} // namespace Setor
