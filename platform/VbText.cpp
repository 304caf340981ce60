// The old runtime's number conversions under the Brazilian Portuguese regional settings.
#include "VbText.h"

#include <QLocale>
#include <QRegularExpression>
#include <cmath>

namespace {

// A single Portuguese (Brazil) locale, built on the first call and kept for the run, so that
// formatting follows the decimal comma and thousands point whatever the machine's own locale is.
const QLocale &brazil()
{
    static const QLocale l(QLocale::Portuguese, QLocale::Brazil);
    return l;
}

} // namespace

bool Vb::isNumeric(const QString &text)
{
    // An optional sign, then a lookahead that demands a digit or a comma followed by a digit, so
    // "," and "+" alone fail. Points may sit anywhere among the integer digits ("1.234.5"
    // matches), then come an optional comma part and an optional exponent.
    static const QRegularExpression re(
        QStringLiteral("^[+-]?(?=[0-9]|,[0-9])[0-9.]*(,[0-9]*)?([eE][+-]?[0-9]+)?$"));
    const QString t = text.trimmed();
    if (t.isEmpty())
        return false;
    if (!re.match(t).hasMatch())
        return false;
    // at least one digit somewhere
    for (QChar c : t)
        if (c >= QLatin1Char('0') && c <= QLatin1Char('9'))
            return true;
    return false;
}

double Vb::toDouble(const QString &text, bool *ok)
{
    if (!isNumeric(text)) {
        if (ok)
            *ok = false;
        return 0;
    }
    // Points are dropped and the comma becomes the point: "1.234,5" becomes "1234,5", then
    // "1234.5", which reads as 1234.5.
    QString t = text.trimmed();
    t.remove(QLatin1Char('.'));
    t.replace(QLatin1Char(','), QLatin1Char('.'));
    // A leading plus is taken off before the Qt conversion reads the text.
    if (t.startsWith(QLatin1Char('+')))
        t.remove(0, 1);
    bool good = false;
    double v = t.toDouble(&good);
    if (!good) {
        // "5," or "-,5": complete the parts the C conversion wants
        if (t.endsWith(QLatin1Char('.')))
            t += QLatin1Char('0');
        t.replace(QStringLiteral("-."), QStringLiteral("-0."));
        // A text that starts with the decimal mark also gets its zero: ",5" becomes ".5", then
        // "0.5".
        if (t.startsWith(QLatin1Char('.')))
            t.prepend(QLatin1Char('0'));
        v = t.toDouble(&good);
    }
    if (ok)
        *ok = good;
    // A text that still fails gives 0 and ok false, as a non-numeric text does.
    return good ? v : 0;
}

double Vb::val(const QString &text)
{
    // Space, tab, CR and LF are removed anywhere before reading, so "1 2.5" reads as 12.5.
    QString t;
    t.reserve(text.size());
    for (QChar c : text)
        if (c != QLatin1Char(' ') && c != QLatin1Char('\t') && c != QLatin1Char('\n') && c != QLatin1Char('\r'))
            t += c;
    int i = 0;
    QString num;
    if (i < t.size() && (t[i] == QLatin1Char('-') || t[i] == QLatin1Char('+')))
        num += t[i++];
    bool digits = false;
    while (i < t.size() && t[i] >= QLatin1Char('0') && t[i] <= QLatin1Char('9')) {
        num += t[i++];
        digits = true;
    }
    // Only the point continues a number, so "3,5" reads as 3.
    if (i < t.size() && t[i] == QLatin1Char('.')) {
        num += t[i++];
        while (i < t.size() && t[i] >= QLatin1Char('0') && t[i] <= QLatin1Char('9')) {
            num += t[i++];
            digits = true;
        }
    }
    // A sign or a point without digits ("-.", "+") gives 0.
    if (!digits)
        return 0;
    // The letters e, E, d and D all start an exponent written as "e". An exponent without digits
    // is left out: "2e" reads 2, and "1.5D3" reads 1500.
    if (i < t.size() && (t[i] == QLatin1Char('e') || t[i] == QLatin1Char('E') || t[i] == QLatin1Char('d')
                         || t[i] == QLatin1Char('D'))) {
        QString exp = QStringLiteral("e");
        int j = i + 1;
        if (j < t.size() && (t[j] == QLatin1Char('-') || t[j] == QLatin1Char('+')))
            exp += t[j++];
        bool expDigits = false;
        while (j < t.size() && t[j] >= QLatin1Char('0') && t[j] <= QLatin1Char('9')) {
            exp += t[j++];
            expDigits = true;
        }
        if (expDigits)
            num += exp;
    }
    // "7." becomes "7.0" before it is converted.
    if (num.endsWith(QLatin1Char('.')))
        num += QLatin1Char('0');
    return num.toDouble();
}

long long Vb::roundEven(double value)
{
    // With the default rounding, 2.5 gives 2, 3.5 gives 4 and -2.5 gives -2.
    return (long long)std::nearbyint(value); // default rounding mode: half to even
}

QString Vb::formatNumber(double value, int decimals)
{
    // The fixed format with this locale groups thousands: 1234.5 with 2 decimals gives "1.234,50".
    return brazil().toString(value, 'f', decimals);
}

QString Vb::numberText(double value)
{
    // Whole values below 1e15 in size are written as integers without separators: 12.0 gives "12",
    // -3.0 gives "-3".
    if (value == std::floor(value) && std::fabs(value) < 1e15)
        return QString::number((long long)value);
    // Other values use up to 15 significant digits, possibly in exponent form, with the point
    // turned into a comma: 12.5 gives "12,5".
    QString s = QString::number(value, 'g', 15);
    s.replace(QLatin1Char('.'), QLatin1Char(','));
    return s;
}
