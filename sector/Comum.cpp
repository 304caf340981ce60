// The steps the sector and department windows share: their refusals and questions, and the
// reading and formatting of their day, amount and month boxes.
#include "Comum.h"

#include "Funcoes.h"
#include "VbText.h"

#include <QLineEdit>

namespace Setor {

void Aviso(const QString &texto)
{
    Msg::box(texto, Msg::Ok, Msg::Exclamation, Titulo());
}

bool Pergunta(const QString &texto, Msg::Answer padrao)
{
    return Msg::box(texto, Msg::YesNo, Msg::Question, Titulo(), padrao) == Msg::AnsYes;
}

int ParamInt(int n)
{
    return int(Vb::roundEven(Vb::toDouble(Param(n))));
}

int Dia_Digitado(const QString &texto)
{
    const double v = Vb::val(texto);
    return v > 99 ? 99 : v < -99 ? -99 : int(v);
}

void Formata_Dia(QLineEdit *caixa)
{
    const QString t = caixa->text();
    if (!Vb::isNumeric(t))
        return;
    const long long n = Vb::roundEven(Vb::toDouble(t));
    caixa->setText((n < 0 ? QStringLiteral("-") : QString()) + QStringLiteral("%1").arg(n < 0 ? -n : n, 2, 10, QLatin1Char('0')));
}

std::optional<Money> Valor_Caixa(const QString &texto)
{
    if (!Vb::isNumeric(texto))
        return std::nullopt;
    if (const auto m = Money::parse(texto))
        return m;
    return Money::fromDouble(Vb::toDouble(texto));
}

void Formata_Valor(QLineEdit *caixa)
{
    if (const auto m = Valor_Caixa(caixa->text()))
        caixa->setText(m->format());
}

} // namespace Setor
