// The common routines on texts, numbers and dates: aligning a text, the names of weekdays and
// months, the CPF check, the last day of a month, and numbers read and written in the regional
// format.
#include "Funcoes.h"

#include "VbText.h"

#include <QDate>

// Pads texto with spaces up to largura. "D" aligns it right, "C" centres it with the odd space on
// the right, and any other lado aligns it left. A longer text is cut to largura, and a negative
// largura gives an empty text. For example "ab", 5, "C": folga 3, a 1, giving " ab  ".
QString Alinha_Texto(const QString &texto, int largura, const QString &lado)
{
    const int l = int(texto.size());
    if (largura <= l)
        return texto.left(qMax(0, largura));
    const int folga = largura - l;
    if (lado == QStringLiteral("D"))
        return QString(folga, QLatin1Char(' ')) + texto;
    if (lado == QStringLiteral("C")) {
        const int a = folga / 2;
        return QString(a, QLatin1Char(' ')) + texto + QString(folga - a, QLatin1Char(' '));
    }
    return texto + QString(folga, QLatin1Char(' '));
}

QString Dia_Semana(int n)
{
    static const char *const nomes[] = {"DOMINGO", "SEGUNDA", "TERÇA", "QUARTA", "QUINTA", "SEXTA", "SÁBADO"};
    // Counts from 1, so 1 is DOMINGO; anything outside 1 to 7 gives an empty text.
    if (n < 1 || n > 7)
        return QString();
    return QString::fromUtf8(nomes[n - 1]);
}

// Works both ways. An n from 1 to 12 gives the month's name; an n above 12 gives an empty text. An
// n below 1 looks nome up, exactly and case-sensitively, and returns its two-digit number: "MARÇO"
// gives "03".
QString Nome_Mes(int n, const QString &nome)
{
    static const char *const meses[] = {"JANEIRO", "FEVEREIRO", "MARÇO",    "ABRIL",   "MAIO",     "JUNHO",
                                        "JULHO",   "AGOSTO",    "SETEMBRO", "OUTUBRO", "NOVEMBRO", "DEZEMBRO"};
    if (n >= 1 && n <= 12)
        return QString::fromUtf8(meses[n - 1]);
    if (n > 12)
        return QString();
    for (int i = 0; i < 12; ++i)
        if (QString::fromUtf8(meses[i]) == nome)
            return QStringLiteral("%1").arg(i + 1, 2, 10, QLatin1Char('0'));
    return QString();
}

QString Extrai_Texto(const QString &texto, const QString &inicio, const QString &fim)
{
    // Positions from 1, 0 when absent; both searched from the start of the text.
    const int p1 = int(texto.indexOf(inicio)) + 1;
    const int p2 = int(texto.indexOf(fim)) + 1;
    // Each position is at least 0, so the sum is 0 only when both markers are absent. For "a[xy]b"
    // with "[" and "]", p1 is 2 and p2 is 5, so tamanho is 2 and mid(2, 2) gives "xy".
    if (p1 + p2 <= 0)
        return QString();
    const int tamanho = p2 - p1 - 1;
    if (p2 == 0 || tamanho < 0)
        return QString(); // no end marker, or it comes first: nothing between them
    return texto.mid(p1, tamanho).trimmed();
}

// cpf is changed in place: dots and hyphens are removed even when the check fails. Any other
// non-digit counts as 0. The first check digit weights the first nine digits 10 down to 2, and the
// second weights the first ten 11 down to 2. In both, a result of 10 or 11 becomes 0.
bool Valida_CPF(QString &cpf)
{
    cpf.remove(QLatin1Char('.'));
    cpf.remove(QLatin1Char('-'));
    if (cpf.size() != 11)
        return false;
    auto v = [&](int i) { // position from 1
        const QChar c = cpf[i - 1];
        return (c >= QLatin1Char('0') && c <= QLatin1Char('9')) ? c.unicode() - '0' : 0;
    };
    int s = 0;
    for (int i = 1; i <= 9; ++i)
        s += v(i) * (11 - i);
    int d = 11 - (s % 11);
    if (d >= 10)
        d = 0;
    if (d != v(10))
        return false;
    s = 0;
    for (int i = 1; i <= 10; ++i)
        s += v(i) * (12 - i);
    d = 11 - (s % 11);
    if (d >= 10)
        d = 0;
    return d == v(11);
}

int Ultimo_Dia(int mes, int ano)
{
    // An invalid month or year makes QDate invalid and gives 0. Ultimo_Dia(2, 2024) gives 29.
    const QDate d(ano, mes, 1);
    return d.isValid() ? d.daysInMonth() : 0;
}

bool IsNumeric(const QString &texto)
{
    return Vb::isNumeric(texto);
}

double Val(const QString &texto)
{
    return Vb::val(texto);
}

double Valor_Num(const QVariant &valor)
{
    // Null or invalid gives 0, and the numeric types convert directly. Any other type goes through
    // its trimmed text, which gives 0 unless it is numeric in the regional format.
    if (valor.isNull() || !valor.isValid())
        return 0;
    switch (valor.typeId()) {
    case QMetaType::Int:
    case QMetaType::LongLong:
    case QMetaType::UInt:
    case QMetaType::ULongLong:
    case QMetaType::Double:
        return valor.toDouble();
    default:
        break;
    }
    const QString t = valor.toString().trimmed();
    if (!Vb::isNumeric(t))
        return 0;
    return Vb::toDouble(t);
}

QString Formata_Valor(double valor)
{
    return Vb::formatNumber(valor, 2);
}
