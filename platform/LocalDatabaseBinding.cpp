// The binding of a saved query's positional text parameters: each text read as its declared type
// (pt-BR numbers, amounts, dates) and put in place of its named placeholder.
#include "LocalDatabase.h"

#include "Money.h"
#include "VbText.h"

#include <QDateTime>

namespace {

// Replaces the named placeholders ":Name" outside quoted text by "?" and lists the names in
// the order they occur.
QString positionalSql(const QString &sql, QStringList *names)
{
    // The variable quote holds the character that closes the quoted run in progress: the same
    // quote for ' or ", and ] for [. Until that character comes, every character is copied as it
    // stands, so a ":Name" inside a literal or a bracketed identifier stays text. A doubled ''
    // closes the run and opens it again, so the literal stays whole.
    QString out;
    out.reserve(sql.size());
    QChar quote;
    for (int i = 0; i < sql.size(); ++i) {
        const QChar c = sql[i];
        if (!quote.isNull()) {
            out += c;
            if (c == quote)
                quote = QChar();
            continue;
        }
        if (c == QLatin1Char('\'') || c == QLatin1Char('"')) {
            quote = c;
            out += c;
            continue;
        }
        if (c == QLatin1Char('[')) {
            quote = QLatin1Char(']');
            out += c;
            continue;
        }
        // A colon starts a name only when a letter or underscore follows, so "::" and ":1" are
        // copied unchanged. Setting i to j - 1 lets the loop's ++i land on the first character
        // after the name. For example, "a = :Id AND b = ':x'" becomes "a = ? AND b = ':x'" with
        // the names ["Id"].
        if (c == QLatin1Char(':') && i + 1 < sql.size() && (sql[i + 1].isLetter() || sql[i + 1] == QLatin1Char('_'))) {
            int j = i + 1;
            while (j < sql.size() && (sql[j].isLetterOrNumber() || sql[j] == QLatin1Char('_')))
                ++j;
            names->append(sql.mid(i + 1, j - i - 1));
            out += QLatin1Char('?');
            i = j - 1;
            continue;
        }
        out += c;
    }
    return out;
}

} // namespace

bool SavedQuery::isSelect() const
{
    // Only the first six characters of the trimmed text are uppercased, so "with t as (...)" gives
    // "WITH T", which starts with "WITH" and counts as a select.
    const QString head = sql.trimmed().left(6).toUpper();
    return head == QStringLiteral("SELECT") || head.startsWith(QStringLiteral("WITH"));
}

bool convertParam(const QString &text, const QString &type, QVariant *out)
{
    if (type == QStringLiteral("TEXT")) {
        *out = text;
        return true;
    }
    if (type == QStringLiteral("INTEGER")) {
        bool ok = false;
        const double v = Vb::toDouble(text, &ok);
        // The ±9.2e18 bound keeps the rounded value inside the range of qlonglong, whose limit is
        // about 9.22e18, before the cast.
        if (!ok || v > 9.2e18 || v < -9.2e18)
            return false;
        *out = qlonglong(Vb::roundEven(v));
        return true;
    }
    if (type == QStringLiteral("MONEY")) {
        // An amount is bound as whole cents in an integer. The text must pass Vb::isNumeric before
        // Money::parse reads it.
        if (!Vb::isNumeric(text))
            return false;
        const auto m = Money::parse(text);
        if (!m)
            return false;
        *out = qlonglong(m->cents());
        return true;
    }
    if (type == QStringLiteral("REAL")) {
        bool ok = false;
        const double v = Vb::toDouble(text, &ok);
        if (!ok)
            return false;
        *out = v;
        return true;
    }
    if (type == QStringLiteral("DATE")) {
        const QString t = text.trimmed();
        // The date-and-time formats are tried before the date-only ones, and zero-padded forms
        // before unpadded ones. A date alone is bound at midnight. Both forms come out as
        // "yyyy-MM-dd HH:mm:ss" text.
        for (const char *fmt : {"dd/MM/yyyy HH:mm:ss", "d/M/yyyy H:mm:ss", "dd/MM/yyyy HH:mm", "d/M/yyyy H:mm"}) {
            const QDateTime dt = QDateTime::fromString(t, QString::fromLatin1(fmt));
            if (dt.isValid()) {
                *out = dt.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
                return true;
            }
        }
        for (const char *fmt : {"dd/MM/yyyy", "d/M/yyyy"}) {
            const QDate d = QDate::fromString(t, QString::fromLatin1(fmt));
            if (d.isValid()) {
                *out = d.toString(QStringLiteral("yyyy-MM-dd 00:00:00"));
                return true;
            }
        }
        return false;
    }
    // A declared type not named above never converts, so bindSaved reports it as 3421.
    return false;
}

BoundQuery bindSaved(const SavedQuery &query, const QStringList &params)
{
    // The text in position i goes to declared parameter i. An empty text is skipped and leaves
    // that parameter unbound, even past the declared count, where only a non-empty text raises
    // 3265.
    QVector<QVariant> bound(query.params.size());
    QVector<bool> isBound(query.params.size(), false);
    for (int i = 0; i < params.size(); ++i) {
        if (params[i].isEmpty())
            continue;
        if (i >= query.params.size())
            throw OrvError(3265, QStringLiteral("%1 has no parameter in position %2").arg(query.name).arg(i));
        QVariant v;
        if (!convertParam(params[i], query.params[i].type, &v))
            throw OrvError(3421, QStringLiteral("%1: '%2' is not a value of type %3 for %4")
                                     .arg(query.name, params[i], query.params[i].type, query.params[i].name));
        bound[i] = v;
        isBound[i] = true;
    }
    QStringList names;
    BoundQuery out;
    // Each placeholder is matched to its declared parameter without regard to case. A parameter
    // used twice has its value appended twice, in the order of the "?" marks. An undeclared name
    // raises an error at once. Unbound uses are only counted, and they raise 3061 after every name
    // has been checked.
    out.sql = positionalSql(query.sql, &names);
    int missing = 0;
    for (const QString &n : names) {
        int pos = -1;
        for (int i = 0; i < query.params.size(); ++i)
            if (query.params[i].name.compare(n, Qt::CaseInsensitive) == 0) {
                pos = i;
                break;
            }
        if (pos < 0)
            throw OrvError(3061, QStringLiteral("%1 uses an undeclared parameter %2").arg(query.name, n));
        if (!isBound[pos])
            ++missing;
        out.values.append(bound[pos]);
    }
    if (missing > 0)
        throw OrvError(3061, QStringLiteral("Too few parameters in %1.").arg(query.name));
    return out;
}
