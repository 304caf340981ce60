// The statement workbook layer against workbooks written by libxlsxwriter, read back by the
// layer itself and by python3-openpyxl.
#include "Planilhas.h"
#include "Workbook.h"

#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QtTest>

class TstWorkbook : public QObject {
    Q_OBJECT
private slots:
    void reads();
    void refusesWhatIsNoWorkbook();
    void writesInOrderAndReadsBack();
    void keepsOtherPartsAndDropsCachedValues_data();
    void keepsOtherPartsAndDropsCachedValues();

private:
    QTemporaryDir m_dir;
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
    QStringList esperadas{QStringLiteral("FECHAMENTO")};
    for (int m = 1; m <= 12; ++m)
        esperadas << QStringLiteral("%1").arg(m, 2, 10, QLatin1Char('0'));
    esperadas << QStringLiteral("TC") << QStringLiteral("DADOS");
    QCOMPARE(wb.sheetNames(), esperadas);

    const CellValue a4 = wb.cell(QStringLiteral("03"), QStringLiteral("A4"));
    QCOMPARE(a4.type, CellValue::Number);
    QCOMPARE(a4.number, 7.0);
    QVERIFY(!a4.formula);
    const CellValue a5 = wb.cell(QStringLiteral("03"), QStringLiteral("A5"));
    QCOMPARE(a5.type, CellValue::Number); // the cached value of =3+5
    QCOMPARE(a5.number, 8.0);
    QVERIFY(a5.formula);
    const CellValue a6 = wb.cell(QStringLiteral("03"), QStringLiteral("A6"));
    QCOMPARE(a6.type, CellValue::Text);
    QCOMPARE(a6.text, QStringLiteral("0012"));
    QCOMPARE(wb.cell(QStringLiteral("03"), QStringLiteral("A7")).text, QStringLiteral("TOTAL"));
    QVERIFY(wb.cell(QStringLiteral("03"), QStringLiteral("A8")).isEmpty());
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
    for (const QString &p : {texto, m_dir.filePath(QStringLiteral("nao-existe.xlsx"))}) {
        try {
            Workbook wb(p);
            QFAIL("opened");
        } catch (const WorkbookError &e) {
            QVERIFY2(e.text().startsWith(QStringLiteral("Não foi possível ler a pasta de trabalho")), qPrintable(e.text()));
        }
    }
    QCOMPARE(QFile(texto).size(), qint64(strlen("isto não é uma planilha")));
}

void TstWorkbook::writesInOrderAndReadsBack()
{
    const QString p = fixture(QStringLiteral("escreve.xlsx"));
    {
        Workbook wb(p);
        wb.setNumber(QStringLiteral("03"), QStringLiteral("E4"), 1234.56);
        wb.setNumber(QStringLiteral("03"), QStringLiteral("F4"), -50);
        wb.clear(QStringLiteral("03"), QStringLiteral("G4"));
        wb.clear(QStringLiteral("03"), QStringLiteral("A5")); // a formula goes too
        wb.setText(QStringLiteral("03"), QStringLiteral("C4"), QStringLiteral("entre B e E"));
        wb.setText(QStringLiteral("03"), QStringLiteral("Z4"), QStringLiteral(" <&> "));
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
    QCOMPARE(wb.cell(QStringLiteral("03"), QStringLiteral("H4")).number, 999.0);

    // rows and cells stand in the order of their addresses; an emptied cell keeps its style
    const QByteArray xml = Partes_Xlsx(p).value(QStringLiteral("xl/worksheets/sheet4.xml"));
    QStringList linhas, celulas4;
    for (const auto &m : QRegularExpression(QStringLiteral("<row r=\"(\\d+)\"")).globalMatch(QString::fromUtf8(xml)))
        linhas << m.captured(1);
    QCOMPARE(linhas, QStringList({"2", "3", "4", "5", "6", "7", "9", "100"}));
    const QString linha4 = QString::fromUtf8(xml).section(QStringLiteral("<row r=\"4\""), 1).section(QStringLiteral("</row>"), 0, 0);
    for (const auto &m : QRegularExpression(QStringLiteral("<c r=\"([A-Z]+)4\"")).globalMatch(linha4))
        celulas4 << m.captured(1);
    QCOMPARE(celulas4.mid(0, 5), QStringList({"A", "B", "C", "E", "F"}));
    QCOMPARE(celulas4.mid(celulas4.size() - 2), QStringList({"X", "Z"}));
    QVERIFY2(QRegularExpression(QStringLiteral("<c r=\"G4\" s=\"\\d+\"/>")).match(QString::fromUtf8(xml)).hasMatch(), xml.constData());

    QMap<QString, QVariant> v;
    QString erro;
    QVERIFY2(Le_Com_Openpyxl(p, {"03!E4", "03!F4", "03!G4", "03!C4", "03!Z4", "03!B100", "03!D2", "03!H4", "03!E9"}, &v, &erro),
             qPrintable(erro));
    QCOMPARE(v.value("03!E4").toDouble(), 1234.56);
    QCOMPARE(v.value("03!F4").toDouble(), -50.0);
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
    const QMap<QString, QByteArray> antes = Partes_Xlsx(p);
    QCOMPARE(antes.contains(QStringLiteral("xl/calcChain.xml")), cadeia);
    {
        Workbook wb(p);
        wb.setNumber(QStringLiteral("03"), QStringLiteral("E4"), 1);
        wb.save();
    }
    const QMap<QString, QByteArray> depois = Partes_Xlsx(p);
    QVERIFY(!depois.contains(QStringLiteral("xl/calcChain.xml")));
    for (auto it = antes.cbegin(); it != antes.cend(); ++it) {
        const QString &nome = it.key();
        if (nome == QLatin1String("xl/workbook.xml") || nome.startsWith(QLatin1String("xl/worksheets/"))
            || nome == QLatin1String("xl/calcChain.xml"))
            continue;
        if (cadeia && (nome == QLatin1String("xl/_rels/workbook.xml.rels") || nome == QLatin1String("[Content_Types].xml"))) {
            QVERIFY(!depois.value(nome).contains("calcChain"));
            QVERIFY(depois.value(nome).size() < it.value().size());
            continue;
        }
        QVERIFY2(depois.value(nome) == it.value(), qPrintable(nome));
    }
    QCOMPARE(depois.size(), antes.size() - (cadeia ? 1 : 0));
    QVERIFY(depois.value(QStringLiteral("xl/workbook.xml")).contains("fullCalcOnLoad=\"1\""));
    const QRegularExpression comCache(QStringLiteral("</f>\\s*<v>"));
    for (auto it = depois.cbegin(); it != depois.cend(); ++it)
        if (it.key().startsWith(QLatin1String("xl/worksheets/")))
            QVERIFY2(!comCache.match(QString::fromUtf8(it.value())).hasMatch(), qPrintable(it.key()));
    // the formulas themselves stay
    QVERIFY(depois.value(QStringLiteral("xl/worksheets/sheet1.xml")).contains("<f>SUM('03'!E4:E7)</f>"));
    Workbook wb(p);
    const CellValue a5 = wb.cell(QStringLiteral("01"), QStringLiteral("A5"));
    QVERIFY(a5.formula);
    QVERIFY(a5.isEmpty());
}

QTEST_MAIN(TstWorkbook)
#include "tst_workbook.moc"
