#pragma once

// The old runtime's number conversions under the Brazilian Portuguese regional settings.

#include <QString>

// The conversions of the old runtime under the Brazilian Portuguese regional settings
// (decimal comma, thousands point), whatever the machine's own locale says.
namespace Vb {

// The numeric-text test: blanks around, a sign, digits with thousands points, one decimal
// comma, an exponent. The empty text is not numeric.
bool isNumeric(const QString &text);

// The number of a numeric text (0 when it is not numeric).
double toDouble(const QString &text, bool *ok = nullptr);

// The leading number of a text, read with the point as decimal separator: blanks anywhere
// are skipped, reading stops at the first character that cannot continue the number; 0 when
// the text does not begin with a number.
double val(const QString &text);

// A whole number rounded half to even, as the old integer conversion did.
long long roundEven(double value);

// pt-BR "#,##0.00"-style formatting of a number with the given decimals.
QString formatNumber(double value, int decimals = 2);

// The text of a number as the old runtime wrote it: "12", "12,5", "-3".
QString numberText(double value);

} // namespace Vb
