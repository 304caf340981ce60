// Amounts of money: read from a pt-BR text or a number, written as "#,##0.00", and a percentage
// of one.
#include "Money.h"

#include <cmath>

namespace {

// Divides magnitudes, adds one when the remainder is at least half the divisor, then restores the
// sign. 7/2 gives 3 remainder 1, and 1*2 >= 2 makes it 4; -7/2 gives -4. The denominator must not
// be zero.
qint64 roundHalfAway(qint64 numerator, qint64 denominator)
{
    const bool negative = (numerator < 0) != (denominator < 0);
    qint64 n = numerator < 0 ? -numerator : numerator;
    const qint64 d = denominator < 0 ? -denominator : denominator;
    qint64 q = n / d;
    if ((n % d) * 2 >= d)
        ++q;
    return negative ? -q : q;
}

} // namespace

std::optional<Money> Money::parse(const QString &text)
{
    const QString t = text.trimmed();
    if (t.isEmpty())
        return std::nullopt;
    int i = 0;
    bool negative = false;
    if (t[i] == QLatin1Char('-') || t[i] == QLatin1Char('+')) {
        negative = t[i] == QLatin1Char('-');
        ++i;
    }
    qint64 whole = 0;
    int wholeDigits = 0;
    for (; i < t.size() && t[i] != QLatin1Char(','); ++i) {
        const QChar c = t[i];
        if (c == QLatin1Char('.'))
            continue;
        // isDigit also accepts other scripts' digits; the > '9' test keeps ASCII digits only.
        if (!c.isDigit() || c.unicode() > '9')
            return std::nullopt;
        // Keeps whole at or below about 9e16, so whole * 100 stays under the qint64 limit of about
        // 9.22e18.
        if (whole > 90'000'000'000'000'000LL / 10)
            return std::nullopt;
        whole = whole * 10 + (c.unicode() - '0');
        ++wholeDigits;
    }
    qint64 fraction = 0;
    qint64 scale = 1;
    int fractionDigits = 0;
    if (i < t.size()) { // the decimal comma
        ++i;
        for (; i < t.size(); ++i) {
            const QChar c = t[i];
            if (!c.isDigit() || c.unicode() > '9')
                return std::nullopt;
            // Only the first 12 decimals count, so scale is at most 1e12 and fraction * 100 cannot
            // overflow. "1,005" gives fraction 5 and scale 1000; roundHalfAway(500, 1000) is 1, so
            // the amount is 101 cents.
            if (fractionDigits < 12) {
                fraction = fraction * 10 + (c.unicode() - '0');
                scale *= 10;
            }
            ++fractionDigits;
        }
    }
    // "-", "+" and "," alone give nullopt; ",5" is 50 cents.
    if (wholeDigits == 0 && fractionDigits == 0)
        return std::nullopt;
    qint64 cents = whole * 100 + roundHalfAway(fraction * 100, scale);
    return fromCents(negative ? -cents : cents);
}

Money Money::fromDouble(double value)
{
    // fromDouble(0.125): 12.5 rounds to 13 cents.
    return fromCents(qint64(std::llround(value * 100.0)));
}

QString Money::format() const
{
    const bool negative = m_cents < 0;
    const quint64 abs = negative ? quint64(-m_cents) : quint64(m_cents);
    const QString whole = QString::number(abs / 100);
    QString grouped;
    for (int i = 0; i < whole.size(); ++i) {
        // A point goes before a digit when the digits after it number a multiple of three:
        // "1234567" becomes "1.234.567".
        if (i > 0 && (whole.size() - i) % 3 == 0)
            grouped += QLatin1Char('.');
        grouped += whole[i];
    }
    const QString cents = QStringLiteral("%1").arg(abs % 100, 2, 10, QLatin1Char('0'));
    return (negative ? QStringLiteral("-") : QString()) + grouped + QLatin1Char(',') + cents;
}

Money Money::timesPercent(qint64 percent) const
{
    // 1001 cents at 50 is 50050 / 100 = 500.5, which rounds to 501 cents.
    return fromCents(roundHalfAway(m_cents * percent, 100));
}
