// The cash-book entry line and the tithe description forms.
#include "Funcoes.h"
#include "Lancamento.h"

#include <QtTest>

class TstLancamento : public QObject {
    Q_OBJECT
private slots:
    void normaliza_data();
    void normaliza();
    void nomeLongo();
    void riLongoDemais();
    void linhas();
    void leLinha();
    void cabeNaColuna();
    void formasDaLinha();
    void cargosEConta();
};

// Each row gives the text as typed, the display form with the office code in front, and the stored
// form with the office code last. A missing RI becomes RI:00000000 and a missing or unknown office
// code becomes CG. Only an upper-case "RI:" and one of the listed upper-case codes are recognised.
void TstLancamento::normaliza_data()
{
    QTest::addColumn<QString>("digitado");
    QTest::addColumn<QString>("exibida");
    QTest::addColumn<QString>("gravada");
    QTest::newRow("picked item") << "MARIA DA SILVA RI:12345678 MB" << "MB MARIA DA SILVA RI:12345678"
                                 << "MARIA DA SILVA RI:12345678 MB";
    QTest::newRow("name only") << "JOAO" << "CG JOAO RI:00000000" << "JOAO RI:00000000 CG";
    QTest::newRow("blanks around") << "  JOAO RI:00000123 PR  " << "PR JOAO RI:00000123" << "JOAO RI:00000123 PR";
    // A lower-case "ri:1" is left in the name, so RI:00000000 is still added after it.
    QTest::newRow("small ri: is no RI") << "JOAO ri:1" << "CG JOAO ri:1 RI:00000000" << "JOAO ri:1 RI:00000000 CG";
    QTest::newRow("unknown code kept in the name") << "JOAO RI:00000001 XY" << "CG JOAO RI:00000001 XY"
                                                  << "JOAO RI:00000001 XY CG";
    QTest::newRow("lower-case code is unknown") << "JOAO RI:00000001 mb" << "CG JOAO RI:00000001 mb"
                                               << "JOAO RI:00000001 mb CG";
    QTest::newRow("item without office") << "ANA RI:00000009" << "CG ANA RI:00000009" << "ANA RI:00000009 CG";
    // The code is matched as the last word, so "MBATA" inside the name is not taken for MB.
    QTest::newRow("name word starting with the code") << "ANA MBATA RI:00000002 MB" << "MB ANA MBATA RI:00000002"
                                                      << "ANA MBATA RI:00000002 MB";
    QTest::newRow("point in the name, no RI") << "J. SOUZA" << "CG J. SOUZA RI:00000000" << "J. SOUZA RI:00000000 CG";
    QTest::newRow("mark after the name") << "ANA (PIX) RI:00000009 DC" << "DC ANA (PIX) RI:00000009"
                                         << "ANA (PIX) RI:00000009 DC";
}

// Besides checking both forms, each row proves two round trips. Exibicao_Dizimo turns the stored
// form back into the display form, and Gravada_Da_Linha reads a cash-book line built from the
// display form back into the stored form.
void TstLancamento::normaliza()
{
    QFETCH(QString, digitado);
    QFETCH(QString, exibida);
    QFETCH(QString, gravada);
    const DescricaoDizimo d = Normaliza_Dizimo(digitado);
    // cabe is true here for every row, since none of them comes near the 50-character limit.
    QVERIFY(d.cabe);
    QCOMPARE(d.exibida, exibida);
    QCOMPARE(d.gravada, gravada);
    // The list load and the edit give the same forms back (the display form of the stored one
    // ends in the blank that stood before the office code).
    QCOMPARE(Exibicao_Dizimo(d.gravada), d.exibida + QLatin1Char(' '));
    QCOMPARE(Gravada_Da_Linha(Linha_Lancamento("D", 5, d.exibida, Money::fromCents(100))), d.gravada);
}

// Both forms are capped at 50 characters and only the name is shortened: "MB " (3) + name + "
// RI:12345678" (12) leaves 35 for the name.
void TstLancamento::nomeLongo()
{
    const QString nome = QStringLiteral("ABCDEFGHIJ").repeated(4); // 40 characters
    const DescricaoDizimo d = Normaliza_Dizimo(nome + " RI:12345678 MB");
    QVERIFY(d.cabe);
    QCOMPARE(d.exibida, "MB " + nome.left(35) + " RI:12345678");
    QCOMPARE(d.exibida.size(), 50);
    QCOMPARE(d.gravada, nome.left(35) + " RI:12345678 MB");
    QCOMPARE(d.gravada.size(), 50);

    // One character over: the name loses exactly one.
    const QString nome36 = nome.left(36);
    // 3 + 36 + 12 = 51, one over the cap, so the 36-character name is cut to 35.
    const DescricaoDizimo e = Normaliza_Dizimo(nome36 + " RI:12345678 PR");
    QCOMPARE(e.exibida, "PR " + nome36.left(35) + " RI:12345678");
    // Exactly 50 stays whole.
    const DescricaoDizimo f = Normaliza_Dizimo(nome.left(35) + " RI:12345678 PR");
    QCOMPARE(f.exibida, "PR " + nome.left(35) + " RI:12345678");
}

// With 44 digits, "MB " (3) + " RI:" (4) + 44 already makes 51 before any letter of the name, so
// cabe is false. Even then neither form may pass 50 characters. With 42 digits the sum is 49,
// which leaves room for one letter.
void TstLancamento::riLongoDemais()
{
    // A number so long that not one letter of the name would fit is refused by the save.
    const DescricaoDizimo d = Normaliza_Dizimo("ANA RI:" + QString(44, QLatin1Char('1')) + " MB");
    QVERIFY(!d.cabe);
    QVERIFY(d.exibida.size() <= 50);
    QVERIFY(d.gravada.size() <= 50);
    QVERIFY(Normaliza_Dizimo("ANA RI:" + QString(42, QLatin1Char('1')) + " MB").cabe);
}

void TstLancamento::linhas()
{
    // 99999999 cents prints as 999.999,99, exactly ten characters. The line is 5 (type, day,
    // blanks) + 50 (description) + 10 (entry) + 1 + 10 (exit) = 76.
    const Money maior = Money::fromCents(99999999);
    const QString d = Linha_Lancamento("D", 5, "MB MARIA RI:12345678", maior);
    QCOMPARE(d.size(), 76);
    QCOMPARE(d, "D 05 " + QStringLiteral("MB MARIA RI:12345678").leftJustified(50) + "999.999,99" + " " + "      ----");

    // Type S puts the amount in the exit column and "----" in the entry column; type D does the
    // reverse.
    const QString s = Linha_Lancamento("S", 31, "LUZ CT:123", Money::fromCents(-9999999));
    QCOMPARE(s, "S 31 " + QStringLiteral("LUZ CT:123").leftJustified(50) + "      ----" + " " + "-99.999,99");

    // A description longer than 50 characters is cut to 50, and zero is printed right-aligned as
    // 0,00.
    const QString o = Linha_Lancamento("O", 1, QString(60, QLatin1Char('X')), Money::fromCents(0));
    QCOMPARE(o.size(), 76);
    QCOMPARE(o.mid(5, 50), QString(50, QLatin1Char('X')));
    QCOMPARE(o.mid(55, 10), "      0,00");

    // An unknown type yields only the five-character prefix, with no description or amounts.
    QCOMPARE(Linha_Lancamento("X", 7, "QUALQUER", Money::fromCents(5)), "X 07 ");

    // Linha_Igreja fills both amount columns at once: the first amount goes to entry, the second
    // to exit.
    const QString i = Linha_Igreja(1, "CONGREGACAO NORTE", Money::fromCents(123456), Money::fromCents(5000));
    QCOMPARE(i, "I 01 " + QStringLiteral("CONGREGACAO NORTE").leftJustified(50) + "  1.234,56" + " " + "     50,00");

    // The line of a stored row is the line of its display form, odd rows included; an amount
    // too wide for its column keeps its first ten characters.
    const struct {
        const char *tipo;
        const char *historico;
        qint64 centavos;
        const char *linha;
    } registros[] = {
        {"D", "MARIA RI:1 MB", 1, "D 09 MB MARIA RI:1                                           0,01       ----"},
        // the office code's blank stays in front of it
        {"D", "  JOAO X  ", -5, "D 09  X JOAO                                                -0,05       ----"},
        {"D", "X", 0, "D 09 X                                                       0,00       ----"},
        {"D", "", 7, "D 09                                                         0,07       ----"},
        {"D", "JOAO RI:1 PR", 100000000, "D 09 PR JOAO RI:1                                      1.000.000,       ----"},
        {"O", "  OFERTA  ", -1234567, "O 09   OFERTA                                          -12.345,67       ----"},
        {"S", "LUZ CT:1", 123456789012, "S 09 LUZ CT:1                                                ---- 1.234.567."},
    };
    for (const auto &r : registros)
        QCOMPARE(Linha_Registro(QString::fromLatin1(r.tipo), 9, QString::fromLatin1(r.historico), Money::fromCents(r.centavos)),
                 QString::fromLatin1(r.linha));

    // A stored tithe row is shown with its office code first.
    QCOMPARE(Linha_Registro("D", 13, "JOAO RI:00000001 PR", Money::fromCents(100)).mid(5, 50).trimmed(),
             "PR JOAO RI:00000001");
    // Only type D is rearranged, so an O row keeps its stored text as it is.
    QCOMPARE(Linha_Registro("O", 13, "JOAO RI:00000001 PR", Money::fromCents(100)).mid(5, 50).trimmed(),
             "JOAO RI:00000001 PR");
}

// Le_Linha reads the fixed columns back. An amount column holding "----" gives an empty Money.
void TstLancamento::leLinha()
{
    const LinhaLida d = Le_Linha(Linha_Lancamento("D", 5, "MB MARIA RI:12345678", Money::fromCents(133740)));
    QCOMPARE(d.tipo, "D");
    QCOMPARE(d.dia, 5);
    QCOMPARE(d.descricao, "MB MARIA RI:12345678");
    QCOMPARE(d.entrada, "1.337,40");
    QCOMPARE(d.saida, "----");
    QCOMPARE(d.valorEntrada(), Money::fromCents(133740));
    QCOMPARE(d.valorSaida(), Money());

    const LinhaLida s = Le_Linha(Linha_Lancamento("S", 28, "AGUA CT:7", Money::fromCents(-250)));
    QCOMPARE(s.valorEntrada(), Money());
    QCOMPARE(s.valorSaida(), Money::fromCents(-250));

    const LinhaLida i = Le_Linha(Linha_Igreja(1, "NORTE", Money::fromCents(100), Money::fromCents(40)));
    QCOMPARE(i.valorEntrada(), Money::fromCents(100));
    QCOMPARE(i.valorSaida(), Money::fromCents(40));

    // A line that is only the prefix still gives its day, with no amounts.
    const LinhaLida curta = Le_Linha("X 07 ");
    QCOMPARE(curta.dia, 7);
    QCOMPARE(curta.valorEntrada(), Money());
}

// The bounds are the widest values that fit in ten characters. 999.999,99 and -99.999,99 fit; one
// more digit on either side does not.
void TstLancamento::cabeNaColuna()
{
    QVERIFY(Cabe_Na_Coluna(Money::fromCents(99999999)));
    QVERIFY(!Cabe_Na_Coluna(Money::fromCents(100000000)));
    QVERIFY(Cabe_Na_Coluna(Money::fromCents(-9999999)));
    QVERIFY(!Cabe_Na_Coluna(Money::fromCents(-10000000)));
    QVERIFY(Cabe_Na_Coluna(Money()));
}

void TstLancamento::formasDaLinha()
{
    // The text is trimmed, then its last two characters come first, followed by a blank and
    // everything before them. That is why the blank in front of the code ends the result ("JOAO X"
    // gives " X JOAO"). A one-character text comes back unchanged.
    QCOMPARE(Exibicao_Dizimo("  MARIA RI:12345678 MB "), "MB MARIA RI:12345678 ");
    QCOMPARE(Exibicao_Dizimo("JOAO X"), " X JOAO");
    QCOMPARE(Exibicao_Dizimo("X"), "X");
    QCOMPARE(Gravada_Da_Linha(Linha_Lancamento("D", 5, "MB MARIA RI:12345678", Money::fromCents(1))),
             "MARIA RI:12345678 MB");
    // Valida_RI adds RI:00000000 only when the text has no "RI:". Valida_Cargo adds CG when the
    // last word is not a two-letter code, and also when the text is nothing but the code.
    QCOMPARE(Valida_RI("ANA RI:1"), "ANA RI:1");
    QCOMPARE(Valida_RI("ANA"), "ANA RI:00000000");
    QCOMPARE(Valida_Cargo("ANA RI:1 CP"), "ANA RI:1 CP");
    QCOMPARE(Valida_Cargo("ANA RI:1 CPX"), "ANA RI:1 CPX CG");
    QCOMPARE(Valida_Cargo("CG"), "CG CG");
}

// Titulo_Cargo matches case-sensitively and answers "N/C" for anything outside the eight codes.
void TstLancamento::cargosEConta()
{
    const QStringList codigos{"PR", "EV", "MS", "MB", "PB", "DC", "CP", "CG"};
    const QStringList titulos{"PASTOR",     "EVANGELISTA",   "MISSIONÁRIA",   "MEMBRO(A)",
                              "PRESBÍTERO", "DIÁCONO(NISA)", "COOPERADOR(A)", "CONGREGADO(A)"};
    for (int i = 0; i < codigos.size(); ++i)
        QCOMPARE(Titulo_Cargo(codigos[i]), titulos[i]);
    QCOMPARE(Titulo_Cargo("pr"), "N/C");
    QCOMPARE(Titulo_Cargo("XX"), "N/C");

    // Marcador_Conta returns the first "CT:" and the three characters after it, even if one is a
    // blank ("CT:1 B"). It returns an empty string when there is no "CT:".
    QCOMPARE(Marcador_Conta("ENERGIA ELETRICA CT:12345"), "CT:123");
    QCOMPARE(Marcador_Conta("A CT:1 B CT:999"), "CT:1 B");
    QCOMPARE(Marcador_Conta("SEM CONTA"), QString());
}

// No window is created here, so the test runs without a GUI application.
QTEST_GUILESS_MAIN(TstLancamento)
#include "tst_lancamento.moc"
