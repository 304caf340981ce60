// The saved queries of the sector tables: congregations, month totals, remittances, agenda,
// departments and department movements, each run with the values its callers pass.
#include "Funcoes.h"
#include "TestSupport.h"

#include <QtTest>

namespace {

// Builds a QStringList from UTF-8 C strings, so parameter lists and expected rows can be written
// as brace lists.
QStringList P(std::initializer_list<const char *> l)
{
    QStringList out;
    for (const char *s : l)
        out << QString::fromUtf8(s);
    return out;
}

// The rows of a saved query as "a|b|c" texts.
QStringList linhas(const QString &nome, const QStringList &params)
{
    // Walks the saved query's rows until eof and joins each row's fields with '|'. A null field
    // gives empty text through QVariant::toString, so a row with one null column reads as "" and a
    // row with two reads as "|".
    RecordSet rs = Abre_Proc(nome, params);
    QStringList out;
    for (; !rs.eof(); rs.moveNext()) {
        QStringList cols;
        for (int i = 0; i < rs.fields().size(); ++i)
            cols << rs.value(i).toString();
        out << cols.join(QLatin1Char('|'));
    }
    return out;
}

// Runs an action query and returns the rows it changed.
int DbLocalExecuta(const QString &nome, const QStringList &params)
{
    int n = -1;
    // n stays -1 unless executeSaved runs inside the transaction and sets it. Otherwise it holds
    // the count of changed rows that the agenda test compares against 1 and 0.
    Na_Transacao([&](LocalDatabase &db) { n = db.executeSaved(nome, params); });
    return n;
}

QString proximo(const QString &nome)
{
    // Reads the Proximo column of the first row. The tests show it is one past the highest code,
    // not the row count: after codes 1 to 3 with code 2 deleted it is still 4.
    return Abre_Consulta(nome).value(QStringLiteral("Proximo")).toString();
}

} // namespace

class TstConsultasSetor : public QObject {
    Q_OBJECT
private slots:
    void igrejas();
    void totaisIgrejas();
    void remessas();
    void agenda();
    void departamentos();
};

void TstConsultasSetor::igrejas()
{
    ProgramaTeste t;
    // Sector codes match as numbers: this row inserted as "0012" is found by "12" below and blocks
    // the later insert of "12","7".
    Executa_Proc(QStringLiteral("ProcInsIgreja"), P({"0012", "12", "VILA NOVA", "3"}));
    Executa_Proc(QStringLiteral("ProcInsIgreja"), P({"0012", "7", "CENTRO", "6"}));
    Executa_Proc(QStringLiteral("ProcInsIgreja"), P({"0013", "7", "OUTRA", "1"}));
    // Rows come ordered by congregation code as a number, 7 before 12, which text order would
    // reverse. Sector 13's congregation 7 stays out.
    QCOMPARE(linhas(QStringLiteral("ProcPesqIgreja"), P({"0012"})), P({"7|CENTRO|6", "12|VILA NOVA|3"}));
    // The pair reading takes sector then congregation, and "0007" finds congregation 7 the same
    // way "0012" matched 12.
    QCOMPARE(linhas(QStringLiteral("ProcPesqIgreja2"), P({"12", "0007"})).size(), 1);
    QVERIFY(linhas(QStringLiteral("ProcPesqIgreja2"), P({"12", "8"})).isEmpty());
    // the pair is the key: a second row of it is refused
    QVERIFY_THROWS_EXCEPTION(OrvError, Executa_Proc(QStringLiteral("ProcInsIgreja"), P({"12", "7", "X", "1"})));
    // Deletion by the sector and congregation pair leaves congregation 12 of sector 12 and
    // congregation 7 of sector 13 in place.
    Executa_Proc(QStringLiteral("ProcDelIgreja"), P({"12", "7"}));
    QCOMPARE(linhas(QStringLiteral("ProcPesqIgreja"), P({"12"})), P({"12|VILA NOVA|3"}));
    QCOMPARE(linhas(QStringLiteral("ProcPesqIgreja"), P({"13"})), P({"7|OUTRA|1"}));
}

void TstConsultasSetor::totaisIgrejas()
{
    ProgramaTeste t;
    Executa_Proc(QStringLiteral("ProcInsIgreja"), P({"12", "7", "CENTRO", "6"}));
    Executa_Proc(QStringLiteral("ProcInsIgreja"), P({"12", "5", "ALTO", "2"}));
    QCOMPARE(proximo(QStringLiteral("ProcProximoTotIgreja")), QStringLiteral("1"));
    // Parameters are code, sector, congregation, year, month and six amounts. Amounts typed in the
    // Brazilian form are stored in cents: "1.234,56" becomes 123456, "500" becomes 50000 and
    // "100,5" becomes 10050.
    Executa_Proc(QStringLiteral("ProcInsTotIgreja"),
                 P({"1", "12", "7", "2026", "3", "1.234,56", "500", "100,5", "0", "0", "0"}));
    Executa_Proc(QStringLiteral("ProcInsTotIgreja"), P({"2", "12", "5", "2026", "3", "10", "5", "1", "1", "1", "1"}));
    // Congregation 9 has no row in Igrejas, and the April row on the next line lies outside the
    // March readings.
    Executa_Proc(QStringLiteral("ProcInsTotIgreja"), P({"3", "12", "9", "2026", "3", "1", "0", "0", "0", "0", "0"}));
    Executa_Proc(QStringLiteral("ProcInsTotIgreja"), P({"4", "12", "7", "2026", "4", "1", "0", "0", "0", "0", "0"}));
    // With codes 1 to 4 taken the next is 5. The March reading that follows sorts by name, so the
    // nameless row of congregation 9 comes first, and each row ends with the congregation and the
    // total's code.
    QCOMPARE(proximo(QStringLiteral("ProcProximoTotIgreja")), QStringLiteral("5"));
    // by name; a congregation no longer in Igrejas comes with an empty name
    QCOMPARE(linhas(QStringLiteral("ProcPesqTotIgreja"), P({"12", "2026", "3"})),
             P({"|100|0|0|0|0|0|9|3", "ALTO|1000|500|100|100|100|100|5|2",
                "CENTRO|123456|50000|10050|0|0|0|7|1"}));
    // Returns the code of the total for that sector, congregation, year and month. Congregation 12
    // has none, so the next reading is empty.
    QCOMPARE(linhas(QStringLiteral("ProcPesqFechaTotIgrejas"), P({"12", "7", "2026", "3"})), P({"1"}));
    QVERIFY(linhas(QStringLiteral("ProcPesqFechaTotIgrejas"), P({"12", "12", "2026", "3"})).isEmpty());
    // After this update the closing reads "2.000,00" as 200000 and "300,25" as 30025. The closing
    // and ProcImpTotIgrejas order their columns differently: 30025 is last in one and second in
    // the other. ProcImpTotIgrejas also puts the congregation and its rule from Igrejas (6 for
    // CENTRO, 2 for ALTO) before the amounts.
    Executa_Proc(QStringLiteral("ProcUpdTotIgreja"), P({"12", "7", "2026", "3", "2.000,00", "300,25"}));
    QCOMPARE(linhas(QStringLiteral("ProcFechaTotIgrejas"), P({"12", "7", "2026", "3"})),
             P({"200000|0|10050|0|0|30025"}));
    // The April total of congregation 7 is read on its own: "1" is 100 cents.
    QCOMPARE(linhas(QStringLiteral("ProcFechaTotIgrejas"), P({"12", "7", "2026", "4"})), P({"100|0|0|0|0|0"}));
    // the closing's reading takes the row whose congregation is gone as the window lists it:
    // an empty name, no rule, its amounts
    QCOMPARE(linhas(QStringLiteral("ProcImpTotIgrejas"), P({"12", "2026", "3"})),
             P({"|9||100|0|0|0|0|0", "ALTO|5|2|1000|500|100|100|100|100", "CENTRO|7|6|200000|30025|10050|0|0|0"}));
    // Deletion by total code: code 2 removes the ALTO row and leaves the orphan row and CENTRO.
    Executa_Proc(QStringLiteral("ProcDelTotIgreja"), P({"2"}));
    QCOMPARE(linhas(QStringLiteral("ProcPesqTotIgreja"), P({"12", "2026", "3"})).size(), 2);
}

void TstConsultasSetor::remessas()
{
    ProgramaTeste t;
    QCOMPARE(proximo(QStringLiteral("ProcProximoRemessas")), QStringLiteral("1"));
    // Parameters are code, sector, year, month, a fifth value and the amount in Brazilian form.
    Executa_Proc(QStringLiteral("ProcInsRemessa"), P({"1", "12", "2026", "3", "15", "12,5"}));
    Executa_Proc(QStringLiteral("ProcInsRemessa"), P({"2", "12", "2026", "3", "2", "-3,00"}));
    // The February row stays out of both March readings.
    Executa_Proc(QStringLiteral("ProcInsRemessa"), P({"3", "12", "2026", "2", "2", "1000"}));
    QCOMPARE(proximo(QStringLiteral("ProcProximoRemessas")), QStringLiteral("4"));
    // Rows sort by the fifth value as a number, 2 before 15. A negative amount is accepted:
    // "-3,00" becomes -300 cents.
    QCOMPARE(linhas(QStringLiteral("ProcPesqRemessa"), P({"12", "2026", "3"})), P({"2|-300|2", "15|1250|1"}));
    // The March sum in cents is 1250 + (-300) = 950. February's 100000 cents stay out.
    QCOMPARE(linhas(QStringLiteral("ProcSomaRemessa"), P({"12", "2026", "3"})), P({"950"}));
    Executa_Proc(QStringLiteral("ProcDelRemessa"), P({"2"}));
    QCOMPARE(linhas(QStringLiteral("ProcPesqRemessa"), P({"12", "2026", "3"})), P({"15|1250|1"}));
}

void TstConsultasSetor::agenda()
{
    ProgramaTeste t;
    // stored as typed; two identical appointments are two rows
    Executa_Proc(QStringLiteral("ProcInsAgenda"), P({"12", "2026", "3", "10", " REUNIAO "}));
    // The same day and text inserted twice gives two rows with different codes, 1 and 2.
    Executa_Proc(QStringLiteral("ProcInsAgenda"), P({"12", "2026", "3", "10", " REUNIAO "}));
    Executa_Proc(QStringLiteral("ProcInsAgenda"), P({"12", "2026", "3", "2", "CULTO"}));
    const QStringList l = linhas(QStringLiteral("ProcPesqAgenda"), P({"12", "2026", "3"}));
    // Rows sort by day, then by code on ties. The spaces around " REUNIAO " are kept.
    QCOMPARE(l, P({"2|CULTO|3", "10| REUNIAO |1", "10| REUNIAO |2"}));
    QCOMPARE(linhas(QStringLiteral("ProcPesqAgendaHoje"), P({"12", "2026", "3", "10"})).size(), 2);
    // removal takes away the one row named by its identity
    QCOMPARE(DbLocalExecuta(QStringLiteral("ProcDelAgenda"), P({"12", "2026", "3", "10", " REUNIAO ", "2"})), 1);
    // Without its spaces the text matches no row, so zero rows change. Deletion compares the text
    // exactly as stored.
    QCOMPARE(DbLocalExecuta(QStringLiteral("ProcDelAgenda"), P({"12", "2026", "3", "10", "REUNIAO", "1"})), 0);
    QCOMPARE(linhas(QStringLiteral("ProcPesqAgenda"), P({"12", "2026", "3"})), P({"2|CULTO|3", "10| REUNIAO |1"}));
}

void TstConsultasSetor::departamentos()
{
    ProgramaTeste t;
    QCOMPARE(proximo(QStringLiteral("ProcProximoDeptos")), QStringLiteral("1"));
    // Parameters are code, sector and name. The sector reading lists name|code sorted by name and
    // leaves sector 13 out.
    Executa_Proc(QStringLiteral("ProcInsDeptos"), P({"1", "12", "JOVENS"}));
    Executa_Proc(QStringLiteral("ProcInsDeptos"), P({"2", "12", "CRIANCAS"}));
    Executa_Proc(QStringLiteral("ProcInsDeptos"), P({"3", "13", "OUTRA"}));
    QCOMPARE(linhas(QStringLiteral("ProcSelDeptos"), P({"12"})), P({"CRIANCAS|2", "JOVENS|1"}));
    Executa_Proc(QStringLiteral("ProcDelDeptos"), P({"2"}));
    QCOMPARE(linhas(QStringLiteral("ProcSelDeptos"), P({"12"})), P({"JOVENS|1"}));

    // Movements have their own numbering, which starts at 1 even though departments already used
    // codes 1 to 3.
    QCOMPARE(proximo(QStringLiteral("ProcProximoLancDeptos")), QStringLiteral("1"));
    const auto ins = [](const char *cod, const char *ano, const char *mes, const char *dia, const char *tipo,
                        const char *valor) {
        // Fixes sector 12, the value "1" that the readings below take as their last parameter, and
        // the description "OFERTA " with its trailing space kept.
        Executa_Proc(QStringLiteral("ProcInsLancDeptos"), P({cod, "12", ano, mes, "1", dia, tipo, "OFERTA ", valor}));
    };
    ins("1", "2025", "11", "3", "E", "100");
    ins("2", "2025", "11", "4", "S", "30,5");
    ins("3", "2026", "1", "4", "E", "7");
    // Lists code|day|type|description|cents: "100" becomes 10000 and "30,5" becomes 3050.
    QCOMPARE(linhas(QStringLiteral("ProcPesqLancDeptos"), P({"12", "2025", "11", "1"})),
             P({"1|3|E|OFERTA |10000", "2|4|S|OFERTA |3050"}));
    // Sums type E only. The next reading sums type S.
    QCOMPARE(linhas(QStringLiteral("ProcPesqEntDepto"), P({"12", "2025", "11", "1"})), P({"10000"}));
    QCOMPARE(linhas(QStringLiteral("ProcPesqSaiDepto"), P({"12", "2025", "11", "1"})), P({"3050"}));
    // one row, null, for a month without movements of that kind
    QCOMPARE(linhas(QStringLiteral("ProcPesqSaiDepto"), P({"12", "2026", "1", "1"})), P({""}));
    // the latest earlier month with movements, across a year
    QCOMPARE(linhas(QStringLiteral("ProcPesqUltMesDepto"), P({"12", "2026", "1", "1"})), P({"2025|11"}));
    // From March 2026 the latest earlier month with movements is January 2026.
    QCOMPARE(linhas(QStringLiteral("ProcPesqUltMesDepto"), P({"12", "2026", "3", "1"})), P({"2026|1"}));
    // No earlier month has movements, so one row comes back with both columns null, which reads as
    // "|".
    QCOMPARE(linhas(QStringLiteral("ProcPesqUltMesDepto"), P({"12", "2025", "11", "1"})), P({"|"}));
    Executa_Proc(QStringLiteral("ProcDelLancDeptos"), P({"2"}));
    QCOMPARE(linhas(QStringLiteral("ProcPesqLancDeptos"), P({"12", "2025", "11", "1"})).size(), 1);
    // Deleting code 2 does not lower the next code: the highest is still 3.
    QCOMPARE(proximo(QStringLiteral("ProcProximoLancDeptos")), QStringLiteral("4"));
}

QTEST_MAIN(TstConsultasSetor)
#include "tst_consultas_setor.moc"
