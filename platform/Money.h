#pragma once

// An exact amount of money.

#include <QString>
#include <QtGlobal>
#include <compare>
#include <optional>

// An exact amount of reais, kept as whole cents.
class Money {
public:
    constexpr Money() = default;
    static constexpr Money fromCents(qint64 cents) { Money m; m.m_cents = cents; return m; }

    // Reads a pt-BR amount: "1.234,56", "-5", "10,5", " 7,00 ". Thousands points are
    // accepted anywhere in the whole part, as the old locale conversion did. More than two
    // decimals are rounded to the cent, half away from zero. Anything else gives nullopt.
    static std::optional<Money> parse(const QString &text);

    // Rounds a number to the cent, half away from zero.
    static Money fromDouble(double value);

    constexpr qint64 cents() const { return m_cents; }
    double toDouble() const { return double(m_cents) / 100.0; }
    bool isZero() const { return m_cents == 0; }

    // "#,##0.00" in pt-BR: "1.234,56", "-0,50", "0,00".
    QString format() const;

    constexpr Money operator+(Money o) const { return fromCents(m_cents + o.m_cents); }
    constexpr Money operator-(Money o) const { return fromCents(m_cents - o.m_cents); }
    constexpr Money operator-() const { return fromCents(-m_cents); }
    Money &operator+=(Money o) { m_cents += o.m_cents; return *this; }
    Money &operator-=(Money o) { m_cents -= o.m_cents; return *this; }
    // Multiplies by a factor given in hundredths (60 = 0.6), rounding half away from zero.
    Money timesPercent(qint64 percent) const;

    constexpr auto operator<=>(const Money &) const = default;

private:
    qint64 m_cents = 0;
};
