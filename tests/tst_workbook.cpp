// The statement workbook layer against workbooks written by libxlsxwriter, read back by the
// layer itself and by python3-openpyxl.
#include "Formula.h"
#include "Planilhas.h"
#include "TestSupport.h"
#include "Workbook.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QtEndian>
#include <QTemporaryDir>
#include <QtTest>

// Each slot builds its own workbook file in the shared temporary directory m_dir. Every failure of
// the Workbook layer comes out as a WorkbookError whose text is checked.
class TstWorkbook : public QObject {
    Q_OBJECT
private slots:
    void reads();
    void refusesWhatIsNoWorkbook();
    void writesInOrderAndReadsBack();
    void keepsOtherPartsAndDropsCachedValues_data();
    void keepsOtherPartsAndDropsCachedValues();
    void formulaReferences_data();
    void formulaReferences();
    void movedFormulas_data();
    void movedFormulas();
    void keepsValuesNoWrittenCellReaches();
    void hostileFiles_data();
    void hostileFiles();
    void linksAndPermissions();
    void saveSweepsWhatAKilledSaveLeft();
    void saveFailuresSayWhy_data();
    void saveFailuresSayWhy();

private:
    QTemporaryDir m_dir;
    // Removes any file left under the name so that Cria_Termo writes a fresh workbook. cadeia is
    // passed on to Cria_Termo, and keepsOtherPartsAndDropsCachedValues shows that it decides
    // whether xl/calcChain.xml is present. qFatal ends the whole run, because no slot can go on
    // without its file.
    QString fixture(const QString &nome, bool cadeia = false)
    {
        const QString p = m_dir.filePath(nome);
        QFile::remove(p);
        if (!Cria_Termo(p, 0, cadeia))
            qFatal("fixture not written");
        return p;
    }
};

void TstWorkbook::reads()
{
    Workbook wb(fixture(QStringLiteral("le.xlsx")));
    // The expected order is FECHAMENTO, then months 01 to 12, then TC and DADOS, 15 sheets in all.
    QStringList esperadas{QStringLiteral("FECHAMENTO")};
    // The field width 2 with a '0' fill turns 3 into "03".
    for (int m = 1; m <= 12; ++m)
        esperadas << QStringLiteral("%1").arg(m, 2, 10, QLatin1Char('0'));
    esperadas << QStringLiteral("TC") << QStringLiteral("DADOS");
    QCOMPARE(wb.sheetNames(), esperadas);

    const CellValue a4 = wb.cell(QStringLiteral("03"), QStringLiteral("A4"));
    QCOMPARE(a4.type, CellValue::Number);
    QCOMPARE(a4.number, 7.0);
    QVERIFY(!a4.formula);
    const CellValue a5 = wb.cell(QStringLiteral("03"), QStringLiteral("A5"));
    // A formula cell reads as its cached value with the formula flag set, so A5 holding =3+5 gives
    // the number 8.
    QCOMPARE(a5.type, CellValue::Number); // the cached value of =3+5
    QCOMPARE(a5.number, 8.0);
    QVERIFY(a5.formula);
    const CellValue a6 = wb.cell(QStringLiteral("03"), QStringLiteral("A6"));
    QCOMPARE(a6.type, CellValue::Text);
    // A text cell keeps its leading zeros and is not turned into a number.
    QCOMPARE(a6.text, QStringLiteral("0012"));
    QCOMPARE(wb.cell(QStringLiteral("03"), QStringLiteral("A7")).text, QStringLiteral("TOTAL"));
    QVERIFY(wb.cell(QStringLiteral("03"), QStringLiteral("A8")).isEmpty());
    // An address beyond the used range reads as empty without throwing. Only a missing sheet
    // throws, as the block below checks.
    QVERIFY(wb.cell(QStringLiteral("03"), QStringLiteral("ZZ999")).isEmpty());
    QCOMPARE(wb.cell(QStringLiteral("FECHAMENTO"), QStringLiteral("B11")).text, QStringLiteral("MÊS ANTIGO"));

    try {
        wb.cell(QStringLiteral("13"), QStringLiteral("A1"));
        QFAIL("a missing sheet was read");
    } catch (const WorkbookError &e) {
        QVERIFY2(e.text().contains(QStringLiteral("não tem a planilha \"13\"")), qPrintable(e.text()));
    }
}

void TstWorkbook::refusesWhatIsNoWorkbook()
{
    const QString texto = m_dir.filePath(QStringLiteral("texto.xlsx"));
    QFile f(texto);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write("isto não é uma planilha");
    f.close();
    // a missing file, and a link that points nowhere, are said to be missing
    const QString quebrado = m_dir.filePath(QStringLiteral("quebrado.xlsx"));
    QFile::remove(quebrado);
    // The target "sumiu.xlsx" is never created, so this makes a symbolic link that points nowhere.
    QVERIFY(QFile::link(m_dir.filePath(QStringLiteral("sumiu.xlsx")), quebrado));
    for (const QString &p : {texto, m_dir.filePath(QStringLiteral("nao-existe.xlsx")), quebrado}) {
        try {
            Workbook wb(p);
            QFAIL("opened");
        } catch (const WorkbookError &e) {
            QVERIFY2(e.text().startsWith(QStringLiteral("Não foi possível ler a pasta de trabalho")), qPrintable(e.text()));
            // Only the missing file and the dangling link must end with the "does not exist"
            // cause. The plain-text file must fail with some other cause, so comparing against p
            // != texto checks both ways.
            QCOMPARE(e.text().endsWith(QStringLiteral(": o arquivo não existe.")), p != texto);
        }
    }
    // The refused file keeps its size, so reading it did not rewrite it.
    QCOMPARE(QFile(texto).size(), qint64(strlen("isto não é uma planilha")));
    // a named pipe of the name is never opened (it would hold the fill for ever)
    const QString nome = m_dir.filePath(QStringLiteral("pipe.xlsx"));
    const PipeNomeado pipe(nome);
    QVERIFY(pipe.ok());
    try {
        Workbook wb(nome);
        QFAIL("opened");
    } catch (const WorkbookError &e) {
        QVERIFY2(e.text().startsWith(QStringLiteral("Não foi possível ler a pasta de trabalho")), qPrintable(e.text()));
        QVERIFY2(e.text().endsWith(QStringLiteral(": não é um arquivo comum.")), qPrintable(e.text()));
    }
    // aberturas() counts the opens of the pipe. Zero means the file type was checked before any
    // open was tried.
    QCOMPARE(pipe.aberturas(), 0);
}

void TstWorkbook::writesInOrderAndReadsBack()
{
    const QString p = fixture(QStringLiteral("escreve.xlsx"));
    {
        // The Workbook is scoped so that the writing object is gone before a fresh one reads the
        // file back from disk.
        Workbook wb(p);
        wb.setNumber(QStringLiteral("03"), QStringLiteral("E4"), 1234.56);
        wb.setNumber(QStringLiteral("03"), QStringLiteral("F4"), -50);
        wb.clear(QStringLiteral("03"), QStringLiteral("G4"));
        wb.clear(QStringLiteral("03"), QStringLiteral("A5")); // a formula goes too
        wb.setText(QStringLiteral("03"), QStringLiteral("C4"), QStringLiteral("entre B e E"));
        wb.setText(QStringLiteral("03"), QStringLiteral("Z4"), QStringLiteral(" <&> "));
        // setText stores the string as it is, even with a leading "=", so B100 reads back as text
        // and not as a formula.
        wb.setText(QStringLiteral("03"), QStringLiteral("B100"), QStringLiteral("=SUM(A1:A2)")); // text, not a formula
        wb.setNumber(QStringLiteral("03"), QStringLiteral("D2"), 3);
        wb.save();
    }
    Workbook wb(p);
    QCOMPARE(wb.cell(QStringLiteral("03"), QStringLiteral("E4")).number, 1234.56);
    QCOMPARE(wb.cell(QStringLiteral("03"), QStringLiteral("F4")).number, -50.0);
    QVERIFY(wb.cell(QStringLiteral("03"), QStringLiteral("G4")).isEmpty());
    QVERIFY(wb.cell(QStringLiteral("03"), QStringLiteral("A5")).isEmpty());
    QVERIFY(!wb.cell(QStringLiteral("03"), QStringLiteral("A5")).formula);
    QCOMPARE(wb.cell(QStringLiteral("03"), QStringLiteral("C4")).text, QStringLiteral("entre B e E"));
    QCOMPARE(wb.cell(QStringLiteral("03"), QStringLiteral("Z4")).text, QStringLiteral(" <&> "));
    QCOMPARE(wb.cell(QStringLiteral("03"), QStringLiteral("B100")).text, QStringLiteral("=SUM(A1:A2)"));
    // H4 was never written: its 999 comes from the file and must survive the save.
    QCOMPARE(wb.cell(QStringLiteral("03"), QStringLiteral("H4")).number, 999.0);

    // rows and cells stand in the order of their addresses; an emptied cell keeps its style
    const QByteArray xml = Partes_Xlsx(p).value(QStringLiteral("xl/worksheets/sheet4.xml"));
    QStringList linhas, celulas4;
    for (const auto &m : QRegularExpression(QStringLiteral("<row r=\"(\\d+)\"")).globalMatch(QString::fromUtf8(xml)))
        linhas << m.captured(1);
    // The rows that hold the written cells stand in address order among the file's rows. There is
    // no row 8, because nothing was written there.
    QCOMPARE(linhas, QStringList({"2", "3", "4", "5", "6", "7", "9", "100"}));
    // Cuts out the XML of row 4 alone, from its opening tag up to its closing tag.
    const QString linha4 = QString::fromUtf8(xml).section(QStringLiteral("<row r=\"4\""), 1).section(QStringLiteral("</row>"), 0, 0);
    for (const auto &m : QRegularExpression(QStringLiteral("<c r=\"([A-Z]+)4\"")).globalMatch(linha4))
        celulas4 << m.captured(1);
    // C4 is written into place between B4 and E4. No D4 element appears in row 4, because D was
    // only written in row 2.
    QCOMPARE(celulas4.mid(0, 5), QStringList({"A", "B", "C", "E", "F"}));
    // Z4 comes after the X4 cell already in the file, at the end of the row.
    QCOMPARE(celulas4.mid(celulas4.size() - 2), QStringList({"X", "Z"}));
    // The cleared G4 stays as an empty self-closing element that still carries its style
    // attribute.
    QVERIFY2(QRegularExpression(QStringLiteral("<c r=\"G4\" s=\"\\d+\"/>")).match(QString::fromUtf8(xml)).hasMatch(), xml.constData());

    QMap<QString, QVariant> v;
    QString erro;
    // A second, independent reader must accept the saved file. It returns a formula such as E9's
    // as its text with a leading "=".
    QVERIFY2(Le_Com_Openpyxl(p, {"03!E4", "03!F4", "03!G4", "03!C4", "03!Z4", "03!B100", "03!D2", "03!H4", "03!E9"}, &v, &erro),
             qPrintable(erro));
    QCOMPARE(v.value("03!E4").toDouble(), 1234.56);
    QCOMPARE(v.value("03!F4").toDouble(), -50.0);
    // A cell that reads as empty comes back as an invalid QVariant.
    QVERIFY(!v.value("03!G4").isValid());
    QCOMPARE(v.value("03!C4").toString(), QStringLiteral("entre B e E"));
    QCOMPARE(v.value("03!Z4").toString(), QStringLiteral(" <&> "));
    QCOMPARE(v.value("03!B100").toString(), QStringLiteral("=SUM(A1:A2)"));
    QCOMPARE(v.value("03!D2").toDouble(), 3.0);
    QCOMPARE(v.value("03!H4").toDouble(), 999.0);
    QCOMPARE(v.value("03!E9").toString(), QStringLiteral("=SUM(E4:E7)"));
}

void TstWorkbook::keepsOtherPartsAndDropsCachedValues_data()
{
    QTest::addColumn<bool>("cadeia");
    QTest::newRow("sem cadeia de cálculo") << false;
    QTest::newRow("com cadeia de cálculo") << true;
}

void TstWorkbook::keepsOtherPartsAndDropsCachedValues()
{
    QFETCH(bool, cadeia);
    const QString p = fixture(QStringLiteral("partes.xlsx"), cadeia);
    // Partes_Xlsx maps each part name in the archive to its bytes, so the whole package can be
    // compared before and after the save.
    const QMap<QString, QByteArray> antes = Partes_Xlsx(p);
    QCOMPARE(antes.contains(QStringLiteral("xl/calcChain.xml")), cadeia);
    {
        Workbook wb(p);
        wb.setNumber(QStringLiteral("03"), QStringLiteral("E4"), 1);
        wb.save();
    }
    const QMap<QString, QByteArray> depois = Partes_Xlsx(p);
    // After a save, the calculation chain part is gone whether the file had one or not.
    QVERIFY(!depois.contains(QStringLiteral("xl/calcChain.xml")));
    for (auto it = antes.cbegin(); it != antes.cend(); ++it) {
        const QString &nome = it.key();
        // These parts may be rewritten by the save, so they are left out of the byte-for-byte
        // comparison.
        if (nome == QLatin1String("xl/workbook.xml") || nome.startsWith(QLatin1String("xl/worksheets/"))
            || nome == QLatin1String("xl/calcChain.xml"))
            continue;
        // When the file had a calculation chain, the save also drops its relationship and its
        // content-type entry, so these two parts shrink and no longer name it.
        if (cadeia && (nome == QLatin1String("xl/_rels/workbook.xml.rels") || nome == QLatin1String("[Content_Types].xml"))) {
            QVERIFY(!depois.value(nome).contains("calcChain"));
            QVERIFY(depois.value(nome).size() < it.value().size());
            continue;
        }
        QVERIFY2(depois.value(nome) == it.value(), qPrintable(nome));
    }
    // Exactly one part, the calculation chain, disappears when the file had one. Otherwise the
    // count is unchanged.
    QCOMPARE(depois.size(), antes.size() - (cadeia ? 1 : 0));
    // The workbook is marked for full recalculation on load, since the cached values of the
    // reached formulas were dropped.
    QVERIFY(depois.value(QStringLiteral("xl/workbook.xml")).contains("fullCalcOnLoad=\"1\""));
    // the formulas themselves stay
    QVERIFY(depois.value(QStringLiteral("xl/worksheets/sheet1.xml")).contains("<f>SUM('03'!E4:E7)</f>"));
    // what reaches E4 of "03" is computed again; the sheets it does not touch stay as they were
    Workbook wb(p);
    for (const char *c : {"03!E9", "FECHAMENTO!B12", "FECHAMENTO!B13"}) {
        const CellValue v = wb.cell(QString::fromLatin1(c).section('!', 0, 0), QString::fromLatin1(c).section('!', 1));
        // A formula that reaches the written cell keeps its formula but loses its cached value, so
        // it reads as empty.
        QVERIFY2(v.formula && v.isEmpty(), c);
    }
    // =3+5 refers to no cell, so its cached 8 is kept.
    QCOMPARE(wb.cell(QStringLiteral("03"), QStringLiteral("A5")).number, 8.0); // =3+5
    for (int m = 1; m <= 12; ++m) {
        // Month m lives in the part sheet(m+1).xml. Month 3 (sheet4.xml) was written, so it is the
        // one sheet left out of this check.
        const QString parte = QStringLiteral("xl/worksheets/sheet%1.xml").arg(m + 1);
        if (m != 3)
            QVERIFY2(depois.value(parte) == antes.value(parte), qPrintable(parte));
    }
}

void TstWorkbook::formulaReferences_data()
{
    QTest::addColumn<QString>("formula");
    QTest::addColumn<QString>("areas"); // "opaca" when it cannot be followed
    QTest::newRow("outra folha") << "SUM('03'!E4:E7)" << "03!E4:E7";
    QTest::newRow("mais um") << "A4+1" << "A4";
    QTest::newRow("âncoras") << "$A$1*B$2-$C3" << "A1 B2 C3";
    // A whole column spans rows 1 to 1048576, and a whole row spans columns A to XFD, the limits
    // of a sheet.
    QTest::newRow("colunas e linhas") << "SUM(A:B)+SUM($2:$3)" << "A1:B1048576 A2:XFD3";
    // Cell-like text inside quotes is not a reference, and a function name such as LOG10 before
    // "(" is not read as a cell.
    QTest::newRow("textos e funções") << "IF(B1=\"A1\",LOG10(C1),'Outra Folha'!D4)" << "B1 C1 Outra Folha!D4";
    // A doubled apostrophe inside a quoted sheet name stands for one apostrophe.
    QTest::newRow("aspas no nome") << "'O''Brien'!A1" << "O'Brien!A1";
    QTest::newRow("números e lógicos") << "1.5E+3+TRUE+2" << "";
    // Error literals such as #N/A and #REF! yield no reference.
    QTest::newRow("erro") << "IFERROR(#N/A,A2)+#REF!" << "A2";
    QTest::newRow("função nova") << "_xlfn.XLOOKUP(A1,B:B,C:C)" << "A1 B1:B1048576 C1:C1048576";
    // Each opaque case has a reach that cannot be fixed from the text alone: a defined name,
    // INDIRECT, OFFSET, another file, a table, a range of sheets, or an area whose end comes from
    // a function.
    QTest::newRow("nome definido") << "Total*2" << "opaca";
    QTest::newRow("INDIRECT") << "INDIRECT(\"A1\")" << "opaca";
    QTest::newRow("OFFSET") << "SUM(OFFSET(A1,0,0,2,2))" << "opaca";
    QTest::newRow("outro arquivo") << "[1]Folha!A1" << "opaca";
    QTest::newRow("tabela") << "SUM(Tabela1[Coluna])" << "opaca";
    QTest::newRow("várias folhas") << "SUM(Folha1:Folha3!A1)" << "opaca";
    QTest::newRow("intervalo por operador") << "SUM(A1:INDEX(B:B,2))" << "opaca";
    QTest::newRow("folha que começa por número") << "03!B5+'04'!C6" << "03!B5 04!C6";
    // Blanks between a function name and its "(" still mark a function, so only B5 and C1 are
    // references.
    QTest::newRow("espaço antes do parêntese") << "LOG10 (B5)+LOG10  (C1)" << "B5 C1";
}

void TstWorkbook::formulaReferences()
{
    QFETCH(QString, formula);
    QFETCH(QString, areas);
    const Formula::Parsed p = Formula::parse(formula.toStdString());
    if (areas == QLatin1String("opaca")) {
        QVERIFY(p.opaque);
        return;
    }
    QVERIFY(!p.opaque);
    QStringList lidas;
    for (const Formula::Ref &r : p.refs) {
        // Each Ref is printed as its first cell, then ":" and its last cell when they differ,
        // prefixed with "sheet!" when it names a sheet.
        QString a = Workbook::columnName(r.c1()) + QString::number(r.r1());
        if (r.c2() != r.c1() || r.r2() != r.r1())
            a += QLatin1Char(':') + Workbook::columnName(r.c2()) + QString::number(r.r2());
        lidas << (r.hasSheet ? QString::fromStdString(r.sheet) + QLatin1Char('!') : QString()) + a;
    }
    QCOMPARE(lidas.join(QLatin1Char(' ')), areas);
}

void TstWorkbook::movedFormulas_data()
{
    QTest::addColumn<QString>("formula");
    QTest::addColumn<int>("colunas");
    QTest::addColumn<int>("linhas");
    QTest::addColumn<QString>("movida"); // empty when it leaves the sheet
    QTest::newRow("uma linha abaixo") << "A4+1" << 0 << 1 << "A5+1";
    // Parts fixed with "$" stay, and relative parts move: B2 moved 1 column and 2 rows becomes C4,
    // and C$3 becomes D$3.
    QTest::newRow("âncoras ficam") << "$A$1+B2*'03'!C$3" << 1 << 2 << "$A$1+C4*'03'!D$3";
    QTest::newRow("colunas e linhas") << "SUM(A:A)+SUM(1:1)" << 1 << 1 << "SUM(B:B)+SUM(2:2)";
    // The quoted "A1" and the #N/A error are left alone, and only the bare reference moves.
    QTest::newRow("texto fica") << "\"A1\"&A1&#N/A" << 0 << 1 << "\"A1\"&A2&#N/A";
    // A1 moved one row up would reach row 0, so shift returns false.
    QTest::newRow("fora da folha") << "A1-1" << 0 << -1 << "";
    QTest::newRow("função com espaço") << "LOG10 (B5)+LOG10(B5)" << 1 << 1 << "LOG10 (C6)+LOG10(C6)";
    QTest::newRow("folha que começa por número") << "03!B5*2" << 1 << 1 << "03!C6*2";
}

void TstWorkbook::movedFormulas()
{
    QFETCH(QString, formula);
    QFETCH(int, colunas);
    QFETCH(int, linhas);
    QFETCH(QString, movida);
    std::string out;
    const bool ok = Formula::shift(formula.toStdString(), colunas, linhas, out);
    QCOMPARE(ok, !movida.isEmpty());
    // out is compared only when shift succeeded.
    if (ok)
        QCOMPARE(QString::fromStdString(out), movida);
}

// A sheet with a shared formula (B1:B3 = A*2), an array formula (E1:E2), a sum over its column,
// a defined name, sums over rows and over large areas, and formulas that no written cell
// reaches.
void TstWorkbook::keepsValuesNoWrittenCellReaches()
{
    const QString p = fixture(QStringLiteral("alcance.xlsx"));
    const QByteArray folha =
        "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n"
        "<worksheet xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\"><sheetData>"
        "<row r=\"1\"><c r=\"A1\"><v>1</v></c><c r=\"B1\"><f t=\"shared\" ref=\"B1:B3\" si=\"0\">A1*2</f><v>2</v></c>"
        "<c r=\"C1\"><f>B3+1</f><v>7</v></c><c r=\"D1\"><f>Total</f><v>5</v></c>"
        "<c r=\"E1\"><f t=\"array\" ref=\"E1:E2\">A2:A3*1</f><v>2</v></c><c r=\"F1\"><f>SUM(E:E)</f><v>5</v></c>"
        "<c r=\"H1\" t=\"str\"><f>\"A3\"&amp;A1</f><v>A31</v></c>"
        "<c r=\"I1\"><f>SUM(A3:Z3)</f><v>1</v></c><c r=\"J1\"><f>SUM(A5:Z6)</f><v>2</v></c>"
        "<c r=\"K1\"><f>SUM(A20:Z60)</f><v>3</v></c><c r=\"L1\"><f>SUM(A2:Z40)</f><v>4</v></c>"
        "<c r=\"M1\"><f>J1+K1</f><v>5</v></c><c r=\"N1\"><f>SUM(B3:Z3)</f><v>6</v></c>"
        "<c r=\"O1\"><f>SUM(E2:Z30)</f><v>7</v></c></row>"
        "<row r=\"2\"><c r=\"A2\"><v>2</v></c><c r=\"B2\"><f t=\"shared\" si=\"0\"/><v>4</v></c><c r=\"E2\"><v>3</v></c></row>"
        "<row r=\"3\"><c r=\"A3\"><v>3</v></c><c r=\"B3\"><f t=\"shared\" si=\"0\"/><v>6</v></c>"
        "<c r=\"G3\"><f>A1+A2</f><v>3</v></c></row>"
        "</sheetData></worksheet>";
    // Replaces the part of sheet "01" with the sheet above and keeps the rest of the fixture.
    QVERIFY(Troca_Partes_Xlsx(p, {{QStringLiteral("xl/worksheets/sheet2.xml"), folha}}));
    {
        Workbook wb(p);
        // A cell of a shared formula reads as its own text: the first cell's A1*2, moved two rows
        // down for B3, gives A3*2.
        QCOMPARE(wb.formula(QStringLiteral("01"), QStringLiteral("B3")), QStringLiteral("A3*2"));
        wb.setNumber(QStringLiteral("01"), QStringLiteral("A3"), 10);
        // Writing over the first cell of the shared formula must not take the formula away from B2
        // and B3, which depend on it.
        wb.setNumber(QStringLiteral("01"), QStringLiteral("B1"), 0); // the first cell of the shared formula
        wb.save();
    }
    Workbook wb(p);
    const QString f = QStringLiteral("01");
    // the other cells of the shared formula keep it, each with its own text
    QCOMPARE(wb.formula(f, QStringLiteral("B2")), QStringLiteral("A2*2"));
    QCOMPARE(wb.formula(f, QStringLiteral("B3")), QStringLiteral("A3*2"));
    // through cells, columns, rows and large areas, directly and through other formulas
    for (const char *c : {"B3", "C1", "D1", "E1", "F1", "I1", "L1", "N1", "O1"})
        QVERIFY2(wb.cell(f, QString::fromLatin1(c)).isEmpty(), c);
    // J1's and K1's areas hold no written cell, so their values stay, and M1 depends only on them.
    QCOMPARE(wb.cell(f, QStringLiteral("J1")).number, 2.0);
    QCOMPARE(wb.cell(f, QStringLiteral("K1")).number, 3.0);
    QCOMPARE(wb.cell(f, QStringLiteral("M1")).number, 5.0);
    QCOMPARE(wb.cell(f, QStringLiteral("B2")).number, 4.0);
    QCOMPARE(wb.cell(f, QStringLiteral("G3")).number, 3.0);
    // H1 names "A3" only inside a quoted string, so its cached value stays.
    QCOMPARE(wb.cell(f, QStringLiteral("H1")).text, QStringLiteral("A31"));
    // nothing on the other sheets reaches "01"
    QCOMPARE(wb.cell(QStringLiteral("FECHAMENTO"), QStringLiteral("B12")).number, 3996.0);
    QCOMPARE(wb.cell(QStringLiteral("02"), QStringLiteral("E9")).number, 3996.0);
    // openpyxl reads the result
    QMap<QString, QVariant> v;
    QString erro;
    QVERIFY2(Le_Com_Openpyxl(p, {"01!B2", "01!B3", "01!A3"}, &v, &erro), qPrintable(erro));
    QCOMPARE(v.value("01!B2").toString(), QStringLiteral("=A2*2"));
    QCOMPARE(v.value("01!B3").toString(), QStringLiteral("=A3*2"));
    QCOMPARE(v.value("01!A3").toDouble(), 10.0);
}
namespace {

// Builds a sheet part of exactly tamanho bytes by padding B2's inline text with 'y' between a
// fixed head and tail. tamanho must be at least the head and tail together.
QByteArray folhaComTexto(qint64 tamanho)
{
    const QByteArray antes = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<worksheet xmlns=\"http://schemas.openxmlformats.org/"
                             "spreadsheetml/2006/main\"><sheetData><row r=\"2\"><c r=\"B2\" t=\"inlineStr\"><is><t>";
    const QByteArray depois = "</t></is></c></row></sheetData></worksheet>";
    return antes + QByteArray(tamanho - antes.size() - depois.size(), 'y') + depois;
}

// The uncompressed size that the archive declares for a part, in its local and its central
// header, replaced.
void declaraTamanho(QByteArray &zip, const QByteArray &nome, quint32 tamanho)
{
    // The loop visits each place where the part name appears in the archive bytes.
    for (qsizetype k = zip.indexOf(nome); k >= 0; k = zip.indexOf(nome, k + 1)) {
        // In the ZIP format, a local header of 30 fixed bytes comes just before the name, with the
        // uncompressed size at offset 22. A central directory entry of 46 fixed bytes has the size
        // at offset 24. The signature check skips places where the name appears without a header
        // before it.
        for (const auto &[inicio, assinatura, campo] : {std::tuple{k - 30, 0x04034b50u, 22}, std::tuple{k - 46, 0x02014b50u, 24}}) {
            if (inicio < 0 || qFromLittleEndian<quint32>(zip.constData() + inicio) != assinatura)
                continue;
            // Only the declared size is overwritten, little-endian and in place. The compressed
            // data stays as it was, so the archive now misstates the part's size.
            qToLittleEndian(tamanho, zip.data() + inicio + campo);
        }
    }
}

} // namespace

void TstWorkbook::hostileFiles_data()
{
    QTest::addColumn<QString>("caso");
    QTest::addColumn<bool>("aceito");
    QTest::newRow("bomba") << "bomba" << false;
    QTest::newRow("tamanho declarado de 4 GB") << "mentira" << false;
    QTest::newRow("textos demais") << "textos" << false;
    QTest::newRow("o todo grande demais") << "todo" << false;
    QTest::newRow("parte logo abaixo do limite") << "abaixo" << true;
}

void TstWorkbook::hostileFiles()
{
    QFETCH(QString, caso);
    QFETCH(bool, aceito);
    const QString p = fixture(QStringLiteral("hostil.xlsx"));
    const QString mes03 = QStringLiteral("xl/worksheets/sheet4.xml");
    if (caso == QLatin1String("bomba")) {
        // a highly compressible sheet, twice the limit of a part
        QByteArray folha = "<worksheet xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\"><sheetData>";
        const QByteArray linha = "<row><c t=\"inlineStr\"><is><t>bomba</t></is></c></row>";
        // The repeat count makes the uncompressed sheet about twice WorkbookLimits::part in size,
        // while its repeated rows compress to very little.
        folha += linha.repeated(qsizetype(2 * WorkbookLimits::part / linha.size()));
        folha += "</sheetData></worksheet>";
        QVERIFY(Troca_Partes_Xlsx(p, {{mes03, folha}}));
    } else if (caso == QLatin1String("mentira")) {
        QFile f(p);
        QVERIFY(f.open(QIODevice::ReadOnly));
        QByteArray zip = f.readAll();
        f.close();
        // 0xFFFFFF00 is just under 4 GiB, which the row name calls 4 GB.
        declaraTamanho(zip, mes03.toUtf8(), 0xFFFFFF00u);
        QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(zip);
        f.close();
    } else if (caso == QLatin1String("textos")) {
        QByteArray sst = "<sst xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\">";
        // One shared string more than WorkbookLimits::sharedStrings.
        sst += QByteArray("<si><t>a</t></si>").repeated(qsizetype(WorkbookLimits::sharedStrings + 1));
        sst += "</sst>";
        QVERIFY(Troca_Partes_Xlsx(p, {{QStringLiteral("xl/sharedStrings.xml"), sst}}));
    } else if (caso == QLatin1String("todo")) {
        // parts each under the limit, more than the whole limit together
        const QByteArray folha = folhaComTexto(WorkbookLimits::part - 4096);
        QMap<QString, QByteArray> partes;
        // whole/part + 1 sheets, each 4096 bytes under the part limit, together exceed the limit
        // for the whole.
        for (int m = 1; m <= int(WorkbookLimits::whole / WorkbookLimits::part) + 1; ++m)
            partes.insert(QStringLiteral("xl/worksheets/sheet%1.xml").arg(m + 1), folha);
        QVERIFY(Troca_Partes_Xlsx(p, partes));
    } else {
        // 1024 bytes under the part limit must still be read.
        QVERIFY(Troca_Partes_Xlsx(p, {{mes03, folhaComTexto(WorkbookLimits::part - 1024)}}));
    }
    // The file's hash proves that neither reading nor refusing it changes the file.
    const QByteArray sha = Sha256_Arquivo(p);
    try {
        Workbook wb(p);
        // Reads a cell of every sheet, so that any limit that applies when a sheet is loaded is
        // reached.
        for (const QString &folha : wb.sheetNames())
            wb.cell(folha, QStringLiteral("B2"));
        QVERIFY2(aceito, "a hostile file was read");
        // When accepted, B2 of "03" holds every 'y' of the padding, uncut.
        QCOMPARE(wb.cell(QStringLiteral("03"), QStringLiteral("B2")).text.size(),
                 folhaComTexto(WorkbookLimits::part - 1024).count('y'));
    } catch (const WorkbookError &e) {
        QVERIFY2(!aceito, qPrintable(e.text()));
        QVERIFY2(e.text().contains(QStringLiteral("grande demais ou está danificada")), qPrintable(e.text()));
    }
    QCOMPARE(Sha256_Arquivo(p), sha);
}

void TstWorkbook::linksAndPermissions()
{
    const QString alvo = fixture(QStringLiteral("alvo.xlsx"));
    const QString link = m_dir.filePath(QStringLiteral("atalho.xlsx"));
    QFile::remove(link);
    QVERIFY(QFile::link(alvo, link));
    // Group read is set so the check can show that the save keeps the target's mode.
    const auto permissoes = QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup;
    QVERIFY(QFile::setPermissions(alvo, permissoes));
    {
        Workbook wb(link);
        wb.setNumber(QStringLiteral("03"), QStringLiteral("E4"), 42);
        wb.save();
    }
    // The save writes through to the target and leaves the link a symbolic link.
    QVERIFY(QFileInfo(link).isSymLink());
    QCOMPARE(Workbook(alvo).cell(QStringLiteral("03"), QStringLiteral("E4")).number, 42.0);
    // Qt's user flags describe the running user's access rather than stored mode bits, so they are
    // masked off before the comparison.
    const auto semUsuario = ~(QFile::ReadUser | QFile::WriteUser | QFile::ExeUser);
    QCOMPARE(QFile::permissions(alvo) & semUsuario, permissoes);
    // No temporary or backup file of the target's name is left beside it.
    QCOMPARE(QDir(m_dir.path()).entryList({QStringLiteral("alvo.xlsx*")}, QDir::Files), QStringList{"alvo.xlsx"});

    // a file without write permission is refused, through the link too
    QVERIFY(QFile::setPermissions(alvo, QFile::ReadOwner | QFile::ReadGroup));
    const QByteArray sha = Sha256_Arquivo(alvo);
    // Both the target and the link to it must be refused, and the file must stay unchanged.
    for (const QString &p : {alvo, link}) {
        Workbook wb(p);
        wb.setNumber(QStringLiteral("03"), QStringLiteral("E4"), 7);
        try {
            wb.save();
            QFAIL("a read-only workbook was written");
        } catch (const WorkbookError &e) {
            QVERIFY2(e.text().contains(QStringLiteral("protegida contra gravação")), qPrintable(e.text()));
        }
    }
    QCOMPARE(Sha256_Arquivo(alvo), sha);
    QCOMPARE(QFile::permissions(alvo) & semUsuario, QFile::ReadOwner | QFile::ReadGroup);
    QVERIFY(QFile::setPermissions(alvo, permissoes));
}

// A save killed in the middle leaves only a hidden file beside the workbook; the next save of
// the workbook removes it, and nothing of a like name that is not its own.
void TstWorkbook::saveSweepsWhatAKilledSaveLeft()
{
    QTemporaryDir dir;
    const QString p = QDir(dir.path()).filePath(QStringLiteral("termo.xlsx"));
    QVERIFY(Cria_Termo(p));
    // a user's copies of like names stay, the hidden name of an earlier version's save included
    const QStringList outros{QStringLiteral(".termo.xlsx.Ab12Cd"), QStringLiteral(".termo.xlsx.backup"),
                             QStringLiteral(".termo.xlsx.orvtmp-Ab12Cd.bak"), QStringLiteral("termo.xlsx.orvtmp-Zx81Zx")};
    for (const QString &n : outros + QStringList{QStringLiteral(".termo.xlsx.orvtmp-Ab12Cd")}) {
        QFile f(QDir(dir.path()).filePath(n));
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write("PK");
    }
    {
        Workbook wb(p);
        wb.setNumber(QStringLiteral("03"), QStringLiteral("E4"), 42);
        wb.save();
    }
    // The listing takes in hidden files and is sorted by name, so it shows exactly what the save
    // removed.
    QCOMPARE(QDir(dir.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot, QDir::Name),
             QStringList({QStringLiteral(".termo.xlsx.Ab12Cd"), QStringLiteral(".termo.xlsx.backup"),
                          QStringLiteral(".termo.xlsx.orvtmp-Ab12Cd.bak"), QStringLiteral("termo.xlsx"),
                          QStringLiteral("termo.xlsx.orvtmp-Zx81Zx")}));
    QCOMPARE(Workbook(p).cell(QStringLiteral("03"), QStringLiteral("E4")).number, 42.0);
}

// A save that the disk refuses says why, in Portuguese, and leaves the file as it was.
void TstWorkbook::saveFailuresSayWhy_data()
{
    QTest::addColumn<QString>("caso");
    QTest::addColumn<QString>("causa");
    QTest::newRow("disco cheio") << "cheio" << "disco cheio";
    QTest::newRow("somente leitura") << "leitura" << "somente leitura";
}

void TstWorkbook::saveFailuresSayWhy()
{
    QFETCH(QString, caso);
    QFETCH(QString, causa);
    // The 1 MiB tmpfs gives a disk that can be filled or made read-only. Where it cannot be
    // mounted, the case is skipped rather than failed.
    TmpFs fs(QStringLiteral("size=1m,mode=0755"));
    if (!fs.ok())
        QSKIP("no tmpfs can be mounted here");
    const QString p = fs.file(QStringLiteral("termo.xlsx"));
    QVERIFY(Cria_Termo(p));
    const QByteArray sha = Sha256_Arquivo(p);
    Workbook wb(p);
    wb.setNumber(QStringLiteral("03"), QStringLiteral("E4"), 42);
    // The disk fails only after the Workbook has read the file, so only the save meets the
    // failure.
    if (caso == QLatin1String("cheio"))
        fs.fill();
    else
        QVERIFY(fs.remountReadOnly());
    try {
        wb.save();
        QFAIL("saved");
    } catch (const WorkbookError &e) {
        // The whole message is fixed: the path in quotes, then the cause in Portuguese.
        QCOMPARE(e.text(), QStringLiteral("Não foi possível gravar a pasta de trabalho \"%1\": %2.").arg(p, causa));
    }
    QCOMPARE(Sha256_Arquivo(p), sha);
    // Only the filler file from the full-disk case may remain beside the workbook, and no
    // temporary file of the save is left.
    const QStringList arquivos = caso == QLatin1String("cheio") ? QStringList{"enchimento", "termo.xlsx"} : QStringList{"termo.xlsx"};
    QCOMPARE(QDir(fs.path()).entryList(QDir::Files | QDir::Hidden), arquivos);
}

QTEST_MAIN(TstWorkbook)
#include "tst_workbook.moc"
