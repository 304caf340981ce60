// Text, number and date routines, and the money type.
#include "Funcoes.h"
#include "Money.h"
#include "VbText.h"

#include <QtTest>

// Every *_data slot fills a table, and QtTest runs each of its rows once through the slot of the
// same name without the suffix, which reads the row's columns with QFETCH.
class TstTextos : public QObject {
    Q_OBJECT
private slots:
    void alinhaTexto_data();
    void alinhaTexto();
    void nomes();
    void extraiTexto_data();
    void extraiTexto();
    void validaCpf();
    void ultimoDia();
    void valorNum();
    void money_data();
    void money();
};

void TstTextos::alinhaTexto_data()
{
    QTest::addColumn<QString>("texto");
    QTest::addColumn<int>("largura");
    QTest::addColumn<QString>("lado");
    QTest::addColumn<QString>("resultado");
    // Width 5 minus length 2 leaves 3 blanks; centring puts 1 on the left and 2 on the right, so
    // the odd blank goes to the right.
    QTest::newRow("centre, odd remainder on the right") << "AB" << 5 << "C" << " AB  ";
    QTest::newRow("right") << "AB" << 5 << "D" << "   AB";
    QTest::newRow("left") << "AB" << 5 << "E" << "AB   ";
    // The side code is matched by case: "d" does not right-align and falls back to left alignment.
    QTest::newRow("lower-case d aligns left") << "AB" << 5 << "d" << "AB   ";
    // Text longer than the width loses its right end whatever the side, so "ABCDEF" at width 4
    // keeps its first four characters.
    QTest::newRow("cut whatever the side") << "ABCDEF" << 4 << "D" << "ABCD";
    QTest::newRow("exact width unchanged") << "ABCD" << 4 << "C" << "ABCD";
    QTest::newRow("width 0") << "ABCD" << 0 << "E" << "";
    // The width counts QString characters, so "AÇÃO" has length 4 and gets 2 leading blanks to
    // reach 6.
    QTest::newRow("accents count as one") << "AÇÃO" << 6 << "D" << "  AÇÃO";
}

void TstTextos::alinhaTexto()
{
    QFETCH(QString, texto);
    QFETCH(int, largura);
    QFETCH(QString, lado);
    QFETCH(QString, resultado);
    QCOMPARE(Alinha_Texto(texto, largura, lado), resultado);
}

void TstTextos::nomes()
{
    QCOMPARE(Dia_Semana(1), QStringLiteral("DOMINGO"));
    QCOMPARE(Dia_Semana(3), QStringLiteral("TERÇA"));
    QCOMPARE(Dia_Semana(7), QStringLiteral("SÁBADO"));
    // A day outside 1..7 gives an empty string rather than an error.
    QCOMPARE(Dia_Semana(0), QString());
    QCOMPARE(Dia_Semana(8), QString());
    QCOMPARE(Nome_Mes(3, QString()), QStringLiteral("MARÇO"));
    QCOMPARE(Nome_Mes(12, QString()), QStringLiteral("DEZEMBRO"));
    // With a month of 0 or below, the second argument is read as a month name and its number comes
    // back as two digits; the next rows show that only the upper-case name matches.
    QCOMPARE(Nome_Mes(0, QStringLiteral("MARÇO")), QStringLiteral("03"));
    QCOMPARE(Nome_Mes(-1, QStringLiteral("DEZEMBRO")), QStringLiteral("12"));
    QCOMPARE(Nome_Mes(0, QStringLiteral("Março")), QString());
    QCOMPARE(Nome_Mes(0, QString()), QString());
}

void TstTextos::extraiTexto_data()
{
    QTest::addColumn<QString>("texto");
    QTest::addColumn<QString>("resultado");
    QTest::newRow("code between brackets") << "PASTOR [PR]" << "PR";
    QTest::newRow("blanks inside") << "PASTOR [ PR ]" << "PR";
    // With no start marker, the text from the beginning up to the end marker is taken, and the
    // blanks around it are trimmed.
    QTest::newRow("only the end marker") << "  PASTOR ] x" << "PASTOR";
    QTest::newRow("neither marker") << "PASTOR" << "";
    QTest::newRow("end right after start") << "PASTOR []" << "";
    QTest::newRow("start without end") << "PASTOR [PR" << "";
    // An end marker that stands before the start marker yields an empty result, like a missing
    // marker.
    QTest::newRow("end before start") << "] PASTOR [" << "";
}

void TstTextos::extraiTexto()
{
    QFETCH(QString, texto);
    QFETCH(QString, resultado);
    QCOMPARE(Extrai_Texto(texto, QStringLiteral("["), QStringLiteral("]")), resultado);
}

void TstTextos::validaCpf()
{
    // Valida_CPF takes its argument by non-const reference and strips the punctuation in place
    // before checking the digits.
    QString cpf = QStringLiteral("529.982.247-25");
    QVERIFY(Valida_CPF(cpf));
    QCOMPARE(cpf, QStringLiteral("52998224725")); // the caller's text loses its punctuation
    cpf = QStringLiteral("52998224725");
    QVERIFY(Valida_CPF(cpf));
    cpf = QStringLiteral("52998224724");
    QVERIFY(!Valida_CPF(cpf));
    // Only exactly 11 digits pass: the 10- and 12-digit forms fail even though they share their
    // digits with a valid number.
    cpf = QStringLiteral("5299822472");
    QVERIFY(!Valida_CPF(cpf));
    cpf = QStringLiteral("529982247250");
    QVERIFY(!Valida_CPF(cpf));
    cpf = QStringLiteral("11111111111");
    QVERIFY(Valida_CPF(cpf));
    cpf = QStringLiteral("A0000000000"); // letters count as 0
    QVERIFY(Valida_CPF(cpf));
}

void TstTextos::ultimoDia()
{
    // The leap rule follows the Gregorian calendar: 1900 is divisible by 100 but not by 400, so it
    // gets 28, while 2000 is divisible by 400 and gets 29.
    QCOMPARE(Ultimo_Dia(2, 2024), 29);
    QCOMPARE(Ultimo_Dia(2, 2023), 28);
    QCOMPARE(Ultimo_Dia(2, 1900), 28);
    QCOMPARE(Ultimo_Dia(2, 2000), 29);
    QCOMPARE(Ultimo_Dia(12, 2025), 31);
    QCOMPARE(Ultimo_Dia(4, 2026), 30);
}

void TstTextos::valorNum()
{
    QCOMPARE(Valor_Num(QVariant()), 0.0);
    QCOMPARE(Valor_Num(QString()), 0.0);
    QCOMPARE(Valor_Num(QStringLiteral("    ----")), 0.0);
    // Valor_Num reads the Brazilian form, with "." for thousands and "," for decimals, and trims
    // the blanks around the number.
    QCOMPARE(Valor_Num(QStringLiteral(" 1.234,56 ")), 1234.56);
    QCOMPARE(Valor_Num(QStringLiteral("-5,5")), -5.5);
    // Trailing letters make the whole text unreadable, so the result is 0. Val instead stops at
    // the first bad character.
    QCOMPARE(Valor_Num(QStringLiteral("12abc")), 0.0);
    QCOMPARE(Valor_Num(12.5), 12.5);
    // Val skips blanks inside the number and stops at the "x", giving 12.5. It takes "." as the
    // decimal point, so in "0,50" it stops at the comma and gives 0.
    QCOMPARE(Val(QStringLiteral(" 1 2.5x")), 12.5);
    QCOMPARE(Val(QStringLiteral("0,50")), 0.0);
    QCOMPARE(Val(QStringLiteral("abc")), 0.0);
}

void TstTextos::money_data()
{
    QTest::addColumn<QString>("texto");
    QTest::addColumn<bool>("valido");
    QTest::addColumn<qlonglong>("centavos");
    QTest::addColumn<QString>("formatado");
    QTest::newRow("thousands and cents") << "1.234,56" << true << 123456LL << "1.234,56";
    QTest::newRow("whole") << "5" << true << 500LL << "5,00";
    QTest::newRow("one decimal") << "-10,5" << true << -1050LL << "-10,50";
    QTest::newRow("below one") << "0,07" << true << 7LL << "0,07";
    // "2,345" is 234.5 cents, which rounds half away from zero to 235; its negative rounds to
    // -235.
    QTest::newRow("third decimal rounds half away") << "2,345" << true << 235LL << "2,35";
    QTest::newRow("negative rounds away") << "-2,345" << true << -235LL << "-2,35";
    QTest::newRow("millions") << "999999,99" << true << 99999999LL << "999.999,99";
    QTest::newRow("letters") << "12a" << false << 0LL << "";
    QTest::newRow("two commas") << "1,2,3" << false << 0LL << "";
    QTest::newRow("empty") << "" << false << 0LL << "";
    QTest::newRow("sign only") << "-" << false << 0LL << "";
}

void TstTextos::money()
{
    QFETCH(QString, texto);
    QFETCH(bool, valido);
    QFETCH(qlonglong, centavos);
    QFETCH(QString, formatado);
    const auto m = Money::parse(texto);
    // Money::parse yields a value that tests false when the text cannot be read, and only in that
    // case is the row expected to stop here.
    QCOMPARE(bool(m), valido);
    if (!m)
        return;
    QCOMPARE(m->cents(), centavos);
    QCOMPARE(m->format(), formatado);
    // sums stay exact
    Money soma;
    // Ten additions of 10 cents give exactly 100 cents, because Money counts whole cents and not
    // binary fractions.
    for (int i = 0; i < 10; ++i)
        soma += Money::fromCents(10);
    QCOMPARE(soma.format(), QStringLiteral("1,00"));
    // 60% of 100001 cents is 60000.6 cents, which rounds to 60001.
    QCOMPARE(Money::fromCents(100001).timesPercent(60).cents(), 60001LL); // 600,006 -> 600,01
}

QTEST_MAIN(TstTextos)
#include "tst_textos.moc"
