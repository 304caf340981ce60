// The statement workbook: the window's lines, totals and questions, and the fill of a
// workbook in the template's style, read back by the layer, by python3-openpyxl and, once,
// computed by LibreOffice.
#include "ExpTermo.h"
#include "Funcoes.h"
#include "JanelasExchange.h"
#include "Kit.h"
#include "Planilhas.h"
#include "Termo.h"
#include "TestSupport.h"
#include "Workbook.h"

#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMainWindow>
#include <QPushButton>
#include <QStandardPaths>
#include <QStatusBar>
#include <QTemporaryDir>
#include <QtTest>

class TstExpTermo : public QObject {
    Q_OBJECT
private slots:
    // Pauses are turned off once for the whole run, before any test's program is built.
    void initTestCase() { Define_Pausas(false); }
    void init();
    void cleanup();
    void linesAndTotals();
    void congregationOnlyAndNegativeBalance();
    void fillWritesTheMonth();
    void fillTwiceKeepsOneOwnRow();
    void amountWiderThanItsColumn();
    void fileListCaptionAndStatusLine();
    void boxesAndRemittances_data();
    void boxesAndRemittances();
    void refusals_data();
    void refusals();
    void totalsComputedByLibreOffice();
    void repeatedFillsReadByLibreOffice();
    void codesWithoutCachedValues_data();
    void codesWithoutCachedValues();
    void monthMovedWhileOpen();
    void monthNotRead_data();
    void monthNotRead();

private:
    // A fresh test program for each test, built in init and destroyed in cleanup, so no
    // parameters, rows or dialog answers carry over from one test to the next.
    std::unique_ptr<ProgramaTeste> m_p;
    // Every path handed to the open-spreadsheet hook, in order; an empty list proves that no
    // spreadsheet program was asked to open anything.
    QStringList m_abertas;
    // Path of the workbook under test; refusals points it at a copy it has altered, so the later
    // checks read that copy.
    QString m_termo;

    // Builds the month the tests share: congregation 12 of the given kind, March 2024 unless told
    // otherwise, three book entries, two congregations and their totals, and a new template
    // workbook. Amounts are stored in cents, so 200000 is 2.000,00 and lands in a cell as 2000.0.
    void prepara(int mes = 3, const QString &tipo = QStringLiteral("S"))
    {
        m_p->gravaParametros(12, tipo, mes, 2024, QStringLiteral("SETOR 1"), QStringLiteral("CENTRAL"));
        Grava_Ini_Padrao(Caminho_Ini());
        Carrega_Parametros();
        // Each ?1 becomes a plain ? bound by position, which is why the month is passed once for
        // every row.
        Executa_SQL(QStringLiteral("INSERT INTO LivroCaixa (Codigo, CodIg, Ano, Mes, Dia, Tipo, Historico, Valor) VALUES "
                                   "(1, 12, 2024, ?1, 3, 'S', 'LUZ CT:000501', 30000), "
                                   "(2, 12, 2024, ?1, 2, 'D', 'JOSE RI:00001234 PR', 50000), "
                                   "(3, 12, 2024, ?1, 1, 'O', 'CULTO', 100000)").replace(QStringLiteral("?1"), QStringLiteral("?")),
                    {mes, mes, mes});
        // Congregation 8's name is longer than the 38 columns of a line, so the list shows how
        // that column is cut.
        Executa_SQL(QStringLiteral("INSERT INTO Igrejas (CodIg, CodCongrega, Nome, Calculo) VALUES "
                                   "(12, 7, 'VILA NOVA', 1), (12, 8, 'JARDIM DAS FLORES DO SUL E DO NORTE', 6)"));
        Executa_SQL(QStringLiteral("INSERT INTO TotIgrejas (Codigo, CodIg, CodCongrega, Ano, Mes, Entradas, Saidas, Aluguel, "
                                   "Agua, Luz, Prebenda) VALUES (1, 12, 7, 2024, ?1, 200000, 50000, 10000, 2000, 3000, 4000), "
                                   "(2, 12, 8, 2024, ?1, 100001, 1000, 0, 0, 0, 0)").replace(QStringLiteral("?1"), QStringLiteral("?")),
                    {mes, mes});
        m_termo = m_p->arquivo(QStringLiteral("termo.xlsx"));
        // Removed first so that Cria_Termo writes a new file and never reuses a workbook left by
        // an earlier test.
        QFile::remove(m_termo);
        QVERIFY(Cria_Termo(m_termo));
    }
    // Rewrites only the working month of the parameters and reloads them; no rows are added, so a
    // test controls which months have data.
    void mudaMes(int mes)
    {
        m_p->gravaParametros(12, QStringLiteral("S"), mes, 2024, QStringLiteral("SETOR 1"), QStringLiteral("CENTRAL"));
        Carrega_Parametros();
    }
    // The sheets of workbooks as LibreOffice computes them, in one run: for each file (by its
    // base name), sheet -> rows of fields.
    QMap<QString, QMap<QString, QList<QStringList>>> csvLibreOffice(const QString &soffice, const QStringList &caminhos,
                                                                    const QString &perfil)
    {
        // Every CSV lands in this directory and is deleted with it when the function returns.
        QTemporaryDir saida;
        int codigo = -1;
        // One call for all the paths, so LibreOffice starts only once and reuses the given
        // profile. The exit code is read into codigo.
        executa(soffice,
                QStringList{QStringLiteral("-env:UserInstallation=file://") + perfil, QStringLiteral("--headless"),
                            QStringLiteral("--convert-to"),
                            QStringLiteral("csv:Text - txt - csv (StarCalc):44,34,76,1,,0,false,true,false,false,false,-1"),
                            QStringLiteral("--outdir"), saida.path()}
                    + caminhos,
                &codigo);
        QMap<QString, QMap<QString, QList<QStringList>>> arquivos;
        for (const QString &caminho : caminhos) {
            // The dash stops one base name from matching files of another, so "preenchido1-" never
            // takes the sheets of "preenchido10".
            const QString base = QFileInfo(caminho).completeBaseName() + QLatin1Char('-');
            for (const QString &nome : QDir(saida.path()).entryList({base + QStringLiteral("*.csv")})) {
                QFile f(QDir(saida.path()).filePath(nome));
                if (!f.open(QIODevice::ReadOnly))
                    continue;
                QList<QStringList> linhas;
                // Quotes are removed before splitting on commas. The final newline leaves an empty
                // last entry, which becomes a row with one empty field.
                for (const QByteArray &l : f.readAll().split('\n'))
                    linhas << QString::fromUtf8(l).remove(QLatin1Char('"')).split(QLatin1Char(','));
                // Files are named base-sheet.csv: the key drops the dash and the sheet drops
                // ".csv", so "preenchido2-03.csv" lands under "preenchido2" and "03".
                arquivos[base.chopped(1)].insert(nome.mid(base.size()).chopped(4), linhas);
            }
        }
        return arquivos;
    }
    // Each pair is a day and an amount in cents. Codes count up from 1, so a second call in the
    // same test would insert codes that are already taken.
    void remessas(const QList<std::pair<int, int>> &diaCentavos, int mes = 3)
    {
        int codigo = 1;
        for (const auto &[dia, cents] : diaCentavos)
            Executa_SQL(QStringLiteral("INSERT INTO Remessas (Codigo, CodIg, Ano, Mes, Dia, Valor) VALUES (?, 12, 2024, ?, ?, ?)"),
                        {codigo++, mes, dia, cents});
    }
    // Opens the window, picks the workbook and fills it with the two answers.
    std::unique_ptr<ExpTermo> preenche(const QStringList &respostas, bool *ok = nullptr)
    {
        // The window is built and loaded here, then returned, so the caller can still read its
        // fields after the fill.
        auto w = std::make_unique<ExpTermo>();
        w->carrega();
        // This click opens the frame that holds the file chooser before the file is chosen.
        w->CmdExcel->click();
        w->File_Termo->definePasta(QFileInfo(m_termo).absolutePath());
        const auto achados = w->File_Termo->arquivos()->findItems(QFileInfo(m_termo).fileName(), Qt::MatchExactly);
        // The file is picked from the list when the chooser shows it; otherwise its path is typed,
        // which reaches the same fill.
        if (!achados.isEmpty())
            w->File_Termo->arquivos()->setCurrentItem(achados.first());
        else
            w->TxtArq->setText(m_termo);
        // The answers to the questions the fill asks, in order: first the newspaper's cost, then
        // the system's.
        m_p->dialogos().inputs = respostas;
        const bool r = w->Transp_Excel();
        if (ok)
            *ok = r;
        return w;
    }
    // Runs a query and gives one string per row with its fields joined by '|'. For example, the
    // row 3, 150000, 30000 becomes "3|150000|30000", which keeps the expected values short.
    QStringList linhas(const QString &sql)
    {
        RecordSet rs = Abre_Consulta(sql);
        QStringList out;
        for (const auto &r : rs.rows()) {
            QStringList campos;
            for (const QVariant &v : r)
                campos << v.toString();
            out << campos.join(QLatin1Char('|'));
        }
        return out;
    }
};

void TstExpTermo::init()
{
    // Each test gets a new program and the same user name.
    m_p = std::make_unique<ProgramaTeste>();
    Usuario = QStringLiteral("ANA");
    m_abertas.clear();
    // Records the paths instead of opening them, so no spreadsheet program starts during the
    // tests.
    Define_Abre_Planilha([this](const QString &c) { m_abertas << c; });
}

void TstExpTermo::cleanup()
{
    // The hook is removed before the program goes, so the lambda never outlives this test.
    Define_Abre_Planilha(nullptr);
    m_p.reset();
}

void TstExpTermo::linesAndTotals()
{
    prepara();
    // the three windows of the menu's "Dados" items that open from here
    Registra_Janelas_Exchange();
    // Registering the windows must leave a factory for each of these three names, and ExpTermo is
    // then built through its factory.
    for (const char *nome : {"ExpWeb", "ExpTermo", "Backup"})
        QVERIFY(Tem_Fabrica(QString::fromLatin1(nome)));
    std::unique_ptr<Janela> j(Cria_Janela(QStringLiteral("ExpTermo")));
    ExpTermo &w = *static_cast<ExpTermo *>(j.get());
    w.carrega();
    QStringList l;
    for (int i = 0; i < w.LstLivroCx->count(); ++i)
        l << w.LstLivroCx->item(i)->text();
    // Three book entries plus two congregation lines, each padded to 76 columns.
    QCOMPARE(l.size(), 5);
    for (const QString &s : l)
        QCOMPARE(s.size(), 76);
    // Book entries come first as O, D, S (offering, deposit, expense). The deposit's line carries
    // the day 02 and the PR taken from its description.
    QCOMPARE(l.at(0).left(1), QStringLiteral("O"));
    QCOMPARE(l.at(1).left(8), QStringLiteral("D 02 PR "));
    QCOMPARE(l.at(2).left(1), QStringLiteral("S"));
    // congregations by name, with code and rule cut to 38 columns, then the base
    QCOMPARE(l.at(3).left(55), QStringLiteral("I 01 JARDIM DAS FLORES DO SUL E DO NORTE(00      0,01  "));
    QCOMPARE(l.at(4), QStringLiteral("I 01 ") + QStringLiteral("VILA NOVA(0007~1)").leftJustified(38)
                          + QStringLiteral("  2.000,00    2.000,00     500,00"));
    // Income is 1.000,00 offering + 500,00 deposit + 2.000,00 from congregation 7 + 1.000,01 from
    // congregation 8 = 4.500,01. Expenses are 300,00 + 500,00 + 10,00 = 810,00, so the balance is
    // 3.690,01.
    QCOMPARE(w.TxtEntradas->text(), QStringLiteral("4.500,01"));
    QCOMPARE(w.TxtSaidas->text(), QStringLiteral("810,00"));
    QCOMPARE(w.TxtSaldo->text(), QStringLiteral("3.690,01"));
    QCOMPARE(w.LblRegs->text(), QStringLiteral("5 Registro(s)"));
    QVERIFY(w.CmdExcel->isEnabled());
    QVERIFY(w.Tem_Igreja());
    // With a positive balance the frame opens without a question, and Cmd_Fechar hides it again.
    w.CmdExcel->click();
    QVERIFY(!w.Fra_Igrejas->isHidden());
    QVERIFY(m_p->dialogos().asked.isEmpty());
    w.Cmd_Fechar->click();
    QVERIFY(w.Fra_Igrejas->isHidden());
}

void TstExpTermo::congregationOnlyAndNegativeBalance()
{
    // Kind "C" leaves out the congregation lines and disables the export. The expense goes up to
    // 9.999,00, so the balance is 1.500,00 − 9.999,00 = −8.499,00.
    prepara(3, QStringLiteral("C"));
    Executa_SQL(QStringLiteral("UPDATE LivroCaixa SET Valor = 999900 WHERE Tipo = 'S'"));
    ExpTermo w;
    w.carrega();
    QCOMPARE(w.LstLivroCx->count(), 3); // no congregation lines
    QVERIFY(!w.CmdExcel->isEnabled());
    QVERIFY(!w.Tem_Igreja());
    QCOMPARE(w.TxtSaldo->text(), QStringLiteral("-8.499,00"));

    // the negative balance blinks, and the export asks before the frame opens
    const QColor antes = w.TxtSaldo->palette().color(QPalette::Text);
    // The timer's slot is called directly: two ticks change the text colour and then restore it,
    // which is what the blinking means here.
    QMetaObject::invokeMethod(w.Timer->timer(), "timeout");
    QVERIFY(w.TxtSaldo->palette().color(QPalette::Text) != antes);
    QMetaObject::invokeMethod(w.Timer->timer(), "timeout");
    QCOMPARE(w.TxtSaldo->palette().color(QPalette::Text), antes);
    // The balance question defaults to No. Answering No keeps the frame closed, and Yes opens it.
    m_p->dialogos().answers = {Msg::AnsNo};
    w.CmdExcel_Click();
    QCOMPARE(m_p->dialogos().last().prompt, QStringLiteral("Saldo Irregular. Deseja Proseguir ?"));
    QCOMPARE(m_p->dialogos().last().defaultButton, Msg::AnsNo);
    QVERIFY(w.Fra_Igrejas->isHidden());
    m_p->dialogos().answers = {Msg::AnsYes};
    w.CmdExcel_Click();
    QVERIFY(!w.Fra_Igrejas->isHidden());

    w.TxtArq->setText(m_termo);
    // For this kind of congregation, the transfer only shows an information message that points to
    // the sector's congregations.
    w.Cmd_Transp->click();
    QCOMPARE(m_p->dialogos().last().prompt, QStringLiteral("Examine se foram lançados valores para 'Igrejas que compõe o Setor'"));
    QCOMPARE(m_p->dialogos().last().icon, Msg::Information);
}

void TstExpTermo::fillWritesTheMonth()
{
    prepara();
    // Two remittances of 100,00 and 250,50 go into the first two dates of the TC box.
    remessas({{5, 10000}, {20, 25050}});
    // The parts are taken before the fill, so they can be compared byte for byte afterwards.
    const QMap<QString, QByteArray> antes = Partes_Xlsx(m_termo);
    bool ok = false;
    auto w = preenche({QStringLiteral("150,00"), QStringLiteral("150,00")}, &ok);
    QVERIFY(ok);
    QCOMPARE(m_abertas, QStringList{m_termo});
    QCOMPARE(m_p->dialogos().last().prompt, QStringLiteral("Rotina concluida com sucesso"));
    QCOMPARE(m_p->dialogos().last().title, QStringLiteral("Atenção"));
    const auto &pedidos = m_p->dialogos().asked;
    QCOMPARE(pedidos.at(0).prompt, QStringLiteral("Informe o Valor Pago do Jornal Tessim R$"));
    QCOMPARE(pedidos.at(0).title, QStringLiteral("Custo do Jornal Tessim"));
    QCOMPARE(pedidos.at(0).defaultText, QStringLiteral("0,00"));
    QCOMPARE(pedidos.at(1).title, QStringLiteral("Custo do Sistema Tarvex"));

    // the local rows: this congregation among the sector's, with the month of its list
    QCOMPARE(linhas("SELECT CodIg, CodCongrega, Nome, Calculo FROM Igrejas WHERE CodCongrega = 12"),
             QStringList{"12|12|CENTRAL|3"});
    // The fill adds a local row for this congregation: its own entries are 100000 + 50000 income
    // and 30000 expense, under the next free code 3, which the window then shows.
    QCOMPARE(linhas("SELECT Codigo, Entradas, Saidas, Aluguel, Agua, Luz, Prebenda FROM TotIgrejas WHERE CodCongrega = 12"),
             QStringList{"3|150000|30000|0|0|0|0"});
    QCOMPARE(w->TxtCodigo->text(), QStringLiteral("3"));

    // The same cells are checked twice, by the workbook layer and by openpyxl. An invalid QVariant
    // means the cell must be empty.
    const QStringList celulas{"FECHAMENTO!B11", "03!E4", "03!F4", "03!G4", "03!H4", "03!I4", "03!M4", "03!T4", "03!U4",
                              "03!E5", "03!M5", "03!E6", "03!F6", "03!M6", "03!E7", "03!X4", "03!X5", "03!X6", "03!X7",
                              "03!A5", "02!E4", "TC!E6", "TC!D45", "TC!I45", "TC!D47", "TC!I47", "TC!D49", "TC!I49",
                              "TC!D51", "TC!I51", "TC!D53", "TC!F73", "TC!F74", "DADOS!C17", "DADOS!E17", "DADOS!F17",
                              "DADOS!E16"};
    // Row 4 is congregation 7 (2000 in, 30 light, 100 rent, 20 water, 40 prebend, 500 out), row 5
    // congregation 8, row 6 this congregation and row 7 the template's 999 left alone. DADOS row
    // 17 (March + 14) holds the newspaper's answer as typed text and the system cost as a number.
    const QMap<QString, QVariant> esperado{
        {"FECHAMENTO!B11", "MARÇO"}, {"03!E4", 2000.0}, {"03!F4", 30.0}, {"03!G4", 100.0}, {"03!H4", 20.0},
        {"03!I4", 40.0}, {"03!M4", 500.0}, {"03!T4", QVariant()}, {"03!U4", QVariant()}, {"03!E5", 1000.01},
        {"03!M5", 10.0}, {"03!E6", 1500.0}, {"03!F6", 0.0}, {"03!M6", 300.0}, {"03!E7", 999.0}, {"03!X4", QVariant()},
        {"03!X5", QVariant()}, {"03!X6", QVariant()}, {"03!X7", QVariant()}, {"02!E4", 999.0}, {"TC!E6", "MARÇO"},
        {"TC!D45", "03/05/2024"}, {"TC!I45", 100.0}, {"TC!D47", "03/20/2024"}, {"TC!I47", 250.5}, {"TC!D49", QVariant()},
        {"TC!I49", QVariant()}, {"TC!D51", QVariant()}, {"TC!I51", QVariant()}, {"TC!D53", "ABAIXO DO QUADRO"},
        {"TC!F73", "Caso tenha dúvidas sobre a utilização do Lumedra acesse:"}, {"TC!F74", "https://www.orvalen.com.br/"},
        {"DADOS!C17", "10/03/2026"}, {"DADOS!E17", "150,00"}, {"DADOS!F17", 150.0}, {"DADOS!E16", 5.0}};

    // read back by the layer ...
    Workbook wb(m_termo);
    for (auto it = esperado.cbegin(); it != esperado.cend(); ++it) {
        const QString folha = it.key().section('!', 0, 0), celula = it.key().section('!', 1);
        const CellValue v = wb.cell(folha, celula);
        // Each expected type maps to one check: empty, a Number with the same double, or Text with
        // the same string.
        if (!it.value().isValid())
            QVERIFY2(v.isEmpty(), qPrintable(it.key()));
        else if (it.value().typeId() == QMetaType::Double)
            QVERIFY2(v.type == CellValue::Number && v.number == it.value().toDouble(), qPrintable(it.key()));
        else
            QVERIFY2(v.type == CellValue::Text && v.text == it.value().toString(), qPrintable(it.key() + " " + v.text));
    }
    // ... and by openpyxl
    QMap<QString, QVariant> lido;
    QString erro;
    QVERIFY2(Le_Com_Openpyxl(m_termo, celulas, &lido, &erro), qPrintable(erro));
    for (auto it = esperado.cbegin(); it != esperado.cend(); ++it) {
        if (!it.value().isValid())
            QVERIFY2(!lido.value(it.key()).isValid(), qPrintable(it.key()));
        else if (it.value().typeId() == QMetaType::Double)
            QVERIFY2(lido.value(it.key()).toDouble() == it.value().toDouble(), qPrintable(it.key()));
        else
            QVERIFY2(lido.value(it.key()).toString() == it.value().toString(), qPrintable(it.key()));
    }
    // A5 keeps its formula, which is how the fill finds congregation 8 in that row.
    QCOMPARE(lido.value("03!A5").toString(), QStringLiteral("=3+5")); // formulas stay formulas

    // every part but the workbook and its worksheets as it was
    const QMap<QString, QByteArray> depois = Partes_Xlsx(m_termo);
    // The fill must neither add nor drop a part, and only the workbook part and the sheets may
    // change; shared strings, styles and the rest must stay identical.
    QCOMPARE(depois.keys(), antes.keys());
    for (auto it = antes.cbegin(); it != antes.cend(); ++it)
        if (it.key() != QLatin1String("xl/workbook.xml") && !it.key().startsWith(QLatin1String("xl/worksheets/")))
            QVERIFY2(depois.value(it.key()) == it.value(), qPrintable(it.key()));
}

void TstExpTermo::fillTwiceKeepsOneOwnRow()
{
    prepara();
    bool ok = false;
    // The first fill creates the row, and the changes below must reach the same row on the second
    // fill.
    preenche({QStringLiteral("1"), QStringLiteral("2")}, &ok);
    QVERIFY(ok);
    Executa_SQL(QStringLiteral("UPDATE TotIgrejas SET Luz = 700 WHERE CodCongrega = 12"));
    Executa_SQL(QStringLiteral("UPDATE LivroCaixa SET Valor = 120000 WHERE Codigo = 3"));
    preenche({QStringLiteral("1"), QStringLiteral("2")}, &ok);
    QVERIFY(ok);
    QCOMPARE(linhas("SELECT COUNT(*) FROM Igrejas WHERE CodCongrega = 12"), QStringList{"1"});
    // The second fill rewrites income as 1.200,00 + 500,00 = 170000 cents and keeps the Luz that
    // was set by hand, which then shows in F6 as 7.0.
    QCOMPARE(linhas("SELECT Entradas, Saidas, Luz FROM TotIgrejas WHERE CodCongrega = 12"), QStringList{"170000|30000|700"});
    Workbook wb(m_termo);
    QCOMPARE(wb.cell(QStringLiteral("03"), QStringLiteral("E6")).number, 1700.0);
    QCOMPARE(wb.cell(QStringLiteral("03"), QStringLiteral("F6")).number, 7.0);
}

// An offering of 1.234.567,89 stored by another tool: its line shows ten columns of it, while
// the totals, this congregation's own month row and its cells take it whole, to the cent.
void TstExpTermo::amountWiderThanItsColumn()
{
    prepara();
    // 123456789 cents is 1.234.567,89, wider than the ten columns of a line's amount.
    Executa_SQL(QStringLiteral("UPDATE LivroCaixa SET Valor = 123456789 WHERE Tipo = 'O'"));
    {
        ExpTermo w;
        w.carrega();
        // income 1.234.567,89 + 500,00 + 2.000,00 + 1.000,01; expenses 300,00 + 500,00 + 10,00
        QCOMPARE(w.TxtEntradas->text(), QStringLiteral("1.238.067,90"));
        QCOMPARE(w.TxtSaidas->text(), QStringLiteral("810,00"));
        QCOMPARE(w.TxtSaldo->text(), QStringLiteral("1.237.257,90"));
    }
    bool ok = false;
    auto w = preenche({QStringLiteral("0,00"), QStringLiteral("0,00")}, &ok);
    QVERIFY(ok);
    // 123456789 + 50000 deposit = 123506789 cents, stored without loss. E6 therefore reads
    // 1235067.89.
    QCOMPARE(linhas("SELECT Entradas, Saidas FROM TotIgrejas WHERE CodCongrega = 12"), QStringList{"123506789|30000"});
    Workbook wb(m_termo);
    const CellValue e6 = wb.cell(QStringLiteral("03"), QStringLiteral("E6"));
    QCOMPARE(e6.type, CellValue::Number);
    QCOMPARE(e6.number, 1235067.89);
    QCOMPARE(wb.cell(QStringLiteral("03"), QStringLiteral("M6")).number, 300.0);
}

void TstExpTermo::fileListCaptionAndStatusLine()
{
    prepara();
    QMainWindow principal;
    // The main window's status bar gets the saved path. The struct's destructor clears the main
    // window on every way out of the test, including a failed QVERIFY.
    Define_Principal(&principal);
    struct Volta {
        ~Volta() { Define_Principal(nullptr); }
    } volta;
    bool ok = false;
    auto w = preenche({QStringLiteral("1"), QStringLiteral("2")}, &ok);
    QVERIFY(ok);
    // the main window's status line says where the filled workbook is, whether or not a
    // spreadsheet program opened it
    QCOMPARE(principal.statusBar()->currentMessage(),
             QStringLiteral("Termo de Constatação gravado no arquivo ") + QDir::toNativeSeparators(m_termo));

    // the file list's caption stands over the file list, below the folders
    w->show();
    // Geometry is only meaningful once the window has been shown and laid out.
    QVERIFY(QTest::qWaitForWindowExposed(w.get()));
    QLabel *rotulo = nullptr;
    for (QLabel *l : w->Fra_Igrejas->findChildren<QLabel *>())
        if (l->text() == QStringLiteral("Arquivo Excel do Termo de Constatação (XLS)"))
            rotulo = l;
    QVERIFY(rotulo && rotulo->isVisible());
    // Maps a widget's rectangle into the frame's coordinates, so the caption, folders and files
    // can be compared in one space.
    const auto no_quadro = [&](const QWidget *c) { return QRect(c->mapTo(w->Fra_Igrejas, QPoint()), c->size()); };
    const QRect r = no_quadro(rotulo), pastas = no_quadro(w->File_Termo->pastas()),
                arquivos = no_quadro(w->File_Termo->arquivos());
    QVERIFY(r.top() > pastas.bottom());
    QVERIFY(r.bottom() < arquivos.top());
    QCOMPARE(r.left(), arquivos.left());
}

void TstExpTermo::boxesAndRemittances_data()
{
    QTest::addColumn<int>("mes");
    QTest::addColumn<QStringList>("respostas");
    QTest::addColumn<int>("nRemessas");
    // Text answers are stored as typed, while the second answer becomes a number through
    // Valor_Num.
    QTest::addColumn<QString>("jornal"); // DADOS E of the month's row, "" when empty
    QTest::newRow("janeiro, sem remessas") << 1 << QStringList{"150,00", "0"} << 0 << "150,00";
    // An empty first answer, which is a cancelled box, still lets the fill go on and leaves the
    // cell empty.
    QTest::newRow("dezembro, primeira caixa cancelada") << 12 << QStringList{"", "3,5"} << 1 << "";
    QTest::newRow("cinco remessas") << 3 << QStringList{"abc", "-2"} << 5 << "abc";
}

void TstExpTermo::boxesAndRemittances()
{
    QFETCH(int, mes);
    QFETCH(QStringList, respostas);
    QFETCH(int, nRemessas);
    QFETCH(QString, jornal);
    prepara(mes);
    QList<std::pair<int, int>> r;
    // Remittance i falls on day i with i*1000 cents, so it shows as i*10,00.
    for (int i = 1; i <= nRemessas; ++i)
        r << std::pair{i, i * 1000};
    remessas(r, mes);
    bool ok = false;
    preenche(respostas, &ok);
    QVERIFY(ok);
    Workbook wb(m_termo);
    // Each month has its DADOS row at month + 14: January 15, March 17, December 26.
    const QString linha = QString::number(mes + 14);
    QCOMPARE(wb.cell(QStringLiteral("DADOS"), "C" + linha).text, QStringLiteral("10/03/2026"));
    QCOMPARE(wb.cell(QStringLiteral("DADOS"), "E" + linha).text, jornal);
    QCOMPARE(wb.cell(QStringLiteral("DADOS"), "F" + linha).number, Valor_Num(respostas.at(1)));
    // The cell holding 5 is checked in row 16 for January and in row 15 for every other month.
    QCOMPARE(wb.cell(QStringLiteral("DADOS"), "E" + QString::number(mes == 1 ? 16 : 15)).number, 5.0);
    const QString m = QStringLiteral("%1").arg(mes, 2, 10, QLatin1Char('0'));
    // The box has four slots, on rows 45, 47, 49 and 51. Its date text starts with the month, and
    // an unused slot stays empty.
    for (int i = 0; i < 4; ++i) {
        const QString d = "D" + QString::number(45 + 2 * i), v = "I" + QString::number(45 + 2 * i);
        if (i < nRemessas) {
            QCOMPARE(wb.cell(QStringLiteral("TC"), d).text, m + QStringLiteral("/%1/2024").arg(i + 1, 2, 10, QLatin1Char('0')));
            QCOMPARE(wb.cell(QStringLiteral("TC"), v).number, (i + 1) * 10.0);
        } else {
            QVERIFY(wb.cell(QStringLiteral("TC"), d).isEmpty());
            QVERIFY(wb.cell(QStringLiteral("TC"), v).isEmpty());
        }
    }
    // nothing below the box
    QCOMPARE(wb.cell(QStringLiteral("TC"), QStringLiteral("D53")).text, QStringLiteral("ABAIXO DO QUADRO"));
    const auto &pedidos = m_p->dialogos().asked;
    // With five remittances one does not fit, and the warning is the request just before the final
    // success message.
    if (nRemessas > 4)
        QVERIFY2(pedidos.at(pedidos.size() - 2).prompt.contains(QStringLiteral("1 remessa(s) do mês não foram lançadas")),
                 qPrintable(pedidos.at(pedidos.size() - 2).prompt));
    QCOMPARE(pedidos.last().prompt, QStringLiteral("Rotina concluida com sucesso"));
}

void TstExpTermo::refusals_data()
{
    QTest::addColumn<QString>("arquivo");
    QTest::addColumn<QStringList>("respostas");
    QTest::addColumn<QString>("mensagem");
    // This count shows whether a refusal comes before or after the two cost questions.
    QTest::addColumn<int>("custos"); // the cost questions asked before the refusal
    QTest::newRow("planilha .xls") << "termo.xls" << QStringList{} << "deve ser uma pasta de trabalho .xlsx" << 0;
    // An empty name makes the test type the folder's path, which is not a file.
    QTest::newRow("pasta em vez de arquivo") << "" << QStringList{} << "Arquivo não encontrado." << 0;
    QTest::newRow("custo do sistema não numérico") << "termo.xlsx" << QStringList{"10", "dez reais"} << "Tipo Incompatível." << 2;
    QTest::newRow("segunda caixa cancelada") << "termo.xlsx" << QStringList{"10", ""} << "Tipo Incompatível." << 2;
    // the workbook's own refusals come before the two costs are asked
    QTest::newRow(".xlsx que não é planilha") << "falso.xlsx" << QStringList{"1", "1"} << "Não foi possível ler" << 0;
    QTest::newRow("somente leitura") << "protegido.xlsx" << QStringList{"1", "1"} << "protegida contra gravação" << 0;
    QTest::newRow("folha de outro mês grande demais") << "grande.xlsx" << QStringList{"1", "1"} << "grande demais" << 0;
    QTest::newRow("sem a planilha TC") << "semtc.xlsx" << QStringList{"1", "1"}
                                       << "A pasta de trabalho não tem a planilha \"TC\"." << 0;
    // a part with a DOCTYPE (and its entities) was written by no spreadsheet program
    QTest::newRow("DOCTYPE na planilha do mês") << "doctype:xl/worksheets/sheet4.xml" << QStringList{"1", "1"}
                                                << "a parte xl/worksheets/sheet4.xml traz uma declaração DOCTYPE" << 0;
    QTest::newRow("DOCTYPE nos textos") << "doctype:xl/sharedStrings.xml" << QStringList{"1", "1"}
                                        << "a parte xl/sharedStrings.xml traz uma declaração DOCTYPE" << 0;
    QTest::newRow("DOCTYPE na pasta de trabalho") << "doctype:xl/workbook.xml" << QStringList{"1", "1"}
                                                  << "a parte xl/workbook.xml traz uma declaração DOCTYPE" << 0;
}

void TstExpTermo::refusals()
{
    QFETCH(QString, arquivo);
    QFETCH(QStringList, respostas);
    QFETCH(QString, mensagem);
    QFETCH(int, custos);
    prepara();
    // .xls copies the real workbook under that name; the .xlsx copy takes the database file
    // instead.
    if (arquivo == QLatin1String("termo.xls") || arquivo == QLatin1String("falso.xlsx")) {
        const QString p = m_p->arquivo(arquivo);
        QFile::copy(arquivo == QLatin1String("falso.xlsx") ? m_p->arquivo(QStringLiteral("OrvLumedra.orv")) : m_termo, p);
        m_termo = p;
    } else if (arquivo == QLatin1String("grande.xlsx")) {
        // the sheet of January inflates past the limit of a part
        const QString p = m_p->arquivo(arquivo);
        QFile::copy(m_termo, p);
        const QByteArray linha = "<row><c t=\"inlineStr\"><is><t>x</t></is></c></row>";
        const QByteArray folha = "<worksheet xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\"><sheetData>"
            + linha.repeated(qsizetype(WorkbookLimits::part / linha.size() + 1)) + "</sheetData></worksheet>";
        QVERIFY(Troca_Partes_Xlsx(p, {{QStringLiteral("xl/worksheets/sheet2.xml"), folha}}));
        m_termo = p;
    } else if (arquivo == QLatin1String("semtc.xlsx")) {
        const QString p = m_p->arquivo(arquivo);
        QFile::copy(m_termo, p);
        QByteArray livro = Partes_Xlsx(p).value(QStringLiteral("xl/workbook.xml"));
        QVERIFY(livro.contains("name=\"TC\""));
        // Renaming the sheet in the workbook part leaves the file valid but without a sheet named
        // TC.
        QVERIFY(Troca_Partes_Xlsx(p, {{QStringLiteral("xl/workbook.xml"), livro.replace("name=\"TC\"", "name=\"TX\"")}}));
        m_termo = p;
    } else if (arquivo.startsWith(QLatin1String("doctype:"))) {
        const QString parte = arquivo.section(QLatin1Char(':'), 1);
        const QString p = m_p->arquivo(QStringLiteral("doctype.xlsx"));
        QFile::copy(m_termo, p);
        QByteArray xml = Partes_Xlsx(p).value(parte);
        QVERIFY(xml.startsWith("<?xml"));
        // The declaration goes right after the XML declaration and defines entities.
        xml.insert(xml.indexOf("?>") + 2, "\n<!DOCTYPE x [<!ENTITY lol4 \"lol\"><!ENTITY lol5 \"&lol4;&lol4;\">]>");
        // In shared strings each text also uses an entity, so that part's content depends on the
        // declaration.
        if (parte.endsWith(QLatin1String("sharedStrings.xml")))
            xml.replace("<t>", "<t>&lol5;");
        QVERIFY(Troca_Partes_Xlsx(p, {{parte, xml}}));
        m_termo = p;
    } else if (arquivo == QLatin1String("protegido.xlsx")) {
        const QString p = m_p->arquivo(arquivo);
        QFile::copy(m_termo, p);
        // Read-only for everyone, so a write must fail. The later read of the file still works.
        QVERIFY(QFile::setPermissions(p, QFile::ReadOwner | QFile::ReadGroup | QFile::ReadOther));
        m_termo = p;
    }
    // The bytes before the attempt, to prove later that the refused file is left exactly as it
    // was.
    const QByteArray antes = [&] {
        QFile f(m_termo);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }();
    auto w = std::make_unique<ExpTermo>();
    w->carrega();
    w->TxtArq->setText(arquivo.isEmpty() ? m_p->pasta() : m_termo);
    m_p->dialogos().inputs = respostas;
    // The error dialog offers a retry, and No gives up, which is what makes Transp_Excel return
    // false.
    m_p->dialogos().answers = {Msg::AnsNo}; // the error dialog: give up
    QVERIFY(!w->Transp_Excel());
    bool achou = false;
    for (const Msg::Request &r : m_p->dialogos().asked)
        achou = achou || r.prompt.contains(mensagem);
    QVERIFY2(achou, qPrintable(m_p->dialogos().last().prompt));
    // Counts the input questions that were asked, to pin whether the refusal came before or after
    // the costs.
    int perguntas = 0;
    for (const Msg::Request &r : m_p->dialogos().asked)
        perguntas += r.isInput;
    QCOMPARE(perguntas, custos);
    QVERIFY(m_abertas.isEmpty());
    // A refused fill stores no row for this congregation in either table.
    QCOMPARE(linhas("SELECT COUNT(*) FROM Igrejas WHERE CodCongrega = 12"), QStringList{"0"});
    QCOMPARE(linhas("SELECT COUNT(*) FROM TotIgrejas WHERE CodCongrega = 12"), QStringList{"0"});
    QFile f(m_termo);
    QVERIFY(f.open(QIODevice::ReadOnly));
    QCOMPARE(f.readAll(), antes);
    // Only termo.xlsx matches, plus termo.xls in the .xls case, so the refused fill leaves no
    // extra file named after the workbook in the folder.
    QCOMPARE(QDir(m_p->pasta()).entryList(QDir::Files).filter(QStringLiteral("termo")).size(), arquivo == QLatin1String("termo.xls") ? 2 : 1);
}

void TstExpTermo::totalsComputedByLibreOffice()
{
    const QString soffice = QStandardPaths::findExecutable(QStringLiteral("soffice"));
    if (soffice.isEmpty())
        QSKIP("libreoffice is not installed");
    prepara();
    bool ok = false;
    preenche({QStringLiteral("1"), QStringLiteral("1")}, &ok);
    QVERIFY(ok);
    QTemporaryDir perfil, saida;
    int codigo = -1;
    // A plain conversion to CSV, read here as the workbook's first sheet, with its formulas
    // computed by LibreOffice.
    executa(soffice, {QStringLiteral("-env:UserInstallation=file://") + perfil.path(), QStringLiteral("--headless"),
                      QStringLiteral("--convert-to"), QStringLiteral("csv"), QStringLiteral("--outdir"), saida.path(), m_termo},
            &codigo);
    QCOMPARE(codigo, 0);
    QFile csv(QDir(saida.path()).filePath(QStringLiteral("termo.csv")));
    QVERIFY(csv.open(QIODevice::ReadOnly));
    const QList<QByteArray> linhasCsv = csv.readAll().split('\n');
    // Rows 12 and 13 must exist before they are indexed.
    QVERIFY(linhasCsv.size() > 13);
    auto valor = [&](int linha) {
        QByteArray b = linhasCsv.at(linha - 1);
        b = b.mid(b.indexOf(',') + 1); // column B
        // Quotes and thousands commas are stripped, so a value written as "5,499.01" becomes
        // 5499.01.
        b.replace('"', "").replace(",", "");
        return b.trimmed().toDouble();
    };
    // 2.000,00 + 1.000,01 + 1.500,00 filled, and the 999,00 of the row the fill leaves alone
    QCOMPARE(valor(12), 5499.01);
    QCOMPARE(valor(13), 5499.01);
}

// One workbook written by LibreOffice, whose codes are formulas (=A4+1), filled month after
// month and a month again, as a sector keeps it through the year.
void TstExpTermo::repeatedFillsReadByLibreOffice()
{
    const QString soffice = QStandardPaths::findExecutable(QStringLiteral("soffice"));
    if (soffice.isEmpty())
        QSKIP("libreoffice is not installed");
    prepara();
    // One profile is shared by the first conversion and the final batch, so LibreOffice sets up
    // its profile only once.
    QTemporaryDir perfil; // one LibreOffice profile for every conversion
    {
        QTemporaryDir saida;
        const QString modelo = m_p->arquivo(QStringLiteral("modelo.xlsx"));
        // The template with formula codes is saved again by LibreOffice, so the file has
        // LibreOffice's layout and cached values.
        QVERIFY(Cria_Termo_Formulas(modelo));
        int codigo = -1;
        executa(soffice, {QStringLiteral("-env:UserInstallation=file://") + perfil.path(), QStringLiteral("--headless"),
                          QStringLiteral("--convert-to"), QStringLiteral("xlsx"), QStringLiteral("--outdir"), saida.path(), modelo},
                &codigo);
        QCOMPARE(codigo, 0);
        QFile::remove(m_termo);
        QVERIFY(QFile::copy(QDir(saida.path()).filePath(QStringLiteral("modelo.xlsx")), m_termo));
    }
    // April: congregation 7 and 14 have totals, 8 has none; this congregation's own month
    Executa_SQL(QStringLiteral("INSERT INTO TotIgrejas (Codigo, CodIg, CodCongrega, Ano, Mes, Entradas, Saidas, Aluguel, Agua, "
                               "Luz, Prebenda) VALUES (10, 12, 7, 2024, 4, 300000, 70000, 0, 0, 0, 0), "
                               "(11, 12, 14, 2024, 4, 50000, 1000, 0, 0, 0, 0)"));
    Executa_SQL(QStringLiteral("INSERT INTO LivroCaixa (Codigo, CodIg, Ano, Mes, Dia, Tipo, Historico, Valor) VALUES "
                               "(10, 12, 2024, 4, 2, 'O', 'CULTO', 80000)"));

    struct Linha {
        QString e, m, n; // ENTRADAS, SAIDAS and the row's =E-M as LibreOffice shows them
    };
    struct Mes {
        QList<Linha> linhas; // rows 4 to 7
        QString total;       // E9
    };
    // After each fill: the cached values, read by the layer, and a copy for LibreOffice.
    QStringList copias;
    QList<QMap<QString, Mes>> esperados;
    // After each fill: the cached values that must survive, the formula cells that must lose
    // theirs, and a copy for the final batch together with its expected figures.
    auto confere = [&](const QMap<QString, Mes> &meses) {
        Workbook wb(m_termo);
        // what no written cell reaches keeps its cached value; the codes keep theirs
        QCOMPARE(wb.cell(QStringLiteral("FECHAMENTO"), QStringLiteral("B14")).number, 3996.0);
        QCOMPARE(wb.cell(QStringLiteral("05"), QStringLiteral("E9")).number, 3996.0);
        QCOMPARE(wb.cell(QStringLiteral("05"), QStringLiteral("Y1")).number, 14.0);
        QCOMPARE(wb.cell(QStringLiteral("DADOS"), QStringLiteral("G16")).number, 11.0);
        for (const QString &m : {QStringLiteral("03"), QStringLiteral("04")}) {
            QCOMPARE(wb.cell(m, QStringLiteral("A5")).number, 8.0);
            QCOMPARE(wb.cell(m, QStringLiteral("A7")).number, 14.0);
            QVERIFY(wb.cell(m, QStringLiteral("A7")).formula);
        }
        // and what a written cell reaches has none, so that it is computed on opening
        QVERIFY(wb.cell(QStringLiteral("03"), QStringLiteral("E9")).isEmpty());
        copias << m_p->arquivo(QStringLiteral("preenchido%1.xlsx").arg(copias.size() + 1));
        QVERIFY(QFile::copy(m_termo, copias.last()));
        esperados << meses;
    };
    bool ok = false;
    preenche({QStringLiteral("1"), QStringLiteral("1")}, &ok);
    QVERIFY(ok);
    // March: 2000 − 500, 1000.01 − 10, 1500 − 300, and row 7 empty, so it shows 0. The total is
    // 4500.01.
    const Mes marco{{{"2000", "500", "1500"}, {"1000.01", "10", "990.01"}, {"1500", "300", "1200"}, {"", "", "0"}},
                    QStringLiteral("4500.01")};
    confere({{QStringLiteral("03"), marco}});

    mudaMes(4);
    preenche({QStringLiteral("1"), QStringLiteral("1")}, &ok);
    QVERIFY(ok);
    // April: congregation 7 gives 3000 − 700, congregation 8 is empty, this congregation is 800 −
    // 0 and congregation 14 is 500 − 10. The total is 4300.
    const Mes abril{{{"3000", "700", "2300"}, {"", "", "0"}, {"800", "0", "800"}, {"500", "10", "490"}}, QStringLiteral("4300")};
    confere({{QStringLiteral("03"), marco}, {QStringLiteral("04"), abril}});

    mudaMes(3);
    Executa_SQL(QStringLiteral("UPDATE TotIgrejas SET Entradas = 250000 WHERE CodCongrega = 7 AND Mes = 3"));
    preenche({QStringLiteral("1"), QStringLiteral("1")}, &ok);
    QVERIFY(ok);
    // Refilling March changes only congregation 7: 2500 − 500 = 2000, and the total rises by 500
    // to 5000.01, while April stays as filled.
    Mes marcoDeNovo = marco;
    marcoDeNovo.linhas[0] = {"2500", "500", "2000"};
    marcoDeNovo.total = QStringLiteral("5000.01");
    confere({{QStringLiteral("03"), marcoDeNovo}, {QStringLiteral("04"), abril}});

    // LibreOffice's figures after each fill: every row filled, the new totals
    const auto csv = csvLibreOffice(soffice, copias, perfil.path());
    for (int k = 0; k < copias.size(); ++k) {
        const auto folhas = csv.value(QFileInfo(copias[k]).completeBaseName());
        for (auto it = esperados[k].cbegin(); it != esperados[k].cend(); ++it) {
            const QString onde = QStringLiteral("preenchimento %1, folha %2").arg(k + 1).arg(it.key());
            QVERIFY2(folhas.contains(it.key()), qPrintable(onde));
            const QList<QStringList> &l = folhas.value(it.key());
            for (int i = 0; i < it->linhas.size(); ++i) {
                // CSV rows start at 0, so index 3 + i is sheet row 4 + i. Fields 4, 12 and 13 are
                // columns E, M and N.
                const QStringList c = l.value(3 + i);
                const Linha &e = it->linhas[i];
                QVERIFY2(c.value(4) == e.e && c.value(12) == e.m && c.value(13) == e.n,
                         qPrintable(onde + QStringLiteral(", linha %1: ").arg(4 + i) + c.join(',')));
            }
            // Row index 8, field 4, is E9.
            QVERIFY2(l.value(8).value(4) == it->total, qPrintable(onde + QStringLiteral(", total: ") + l.value(8).join(',')));
        }
        QCOMPARE(folhas.value(QStringLiteral("FECHAMENTO")).value(13).value(1), QStringLiteral("3996")); // ='02'!E9
    }
}

void TstExpTermo::codesWithoutCachedValues_data()
{
    // An empty value keeps the template's codes; otherwise A6 on sheet 03 is replaced by the given
    // formula.
    QTest::addColumn<QString>("a6"); // the code of row 6, when it is not the template's =A5+4
    QTest::newRow("formas simples") << QString();
    QTest::newRow("soma sem valor") << QStringLiteral("=SUM(A4:A5)");
}

// A workbook saved by openpyxl holds no cached value of any formula.
void TstExpTermo::codesWithoutCachedValues()
{
    QFETCH(QString, a6);
    prepara();
    const QString modelo = m_p->arquivo(QStringLiteral("modelo.xlsx"));
    QVERIFY(Cria_Termo_Formulas(modelo));
    QMap<QString, QString> celulas;
    if (!a6.isEmpty())
        celulas.insert(QStringLiteral("03!A6"), a6);
    QString erro;
    QFile::remove(m_termo);
    // The model is saved through openpyxl, so no formula in it keeps a cached value, and the fill
    // must work out the codes itself.
    QVERIFY2(Regrava_Com_Openpyxl(modelo, m_termo, celulas, &erro), qPrintable(erro));
    // The file's hash, to prove that a refused fill leaves it untouched.
    const QByteArray sha = Sha256_Arquivo(m_termo);
    bool ok = false;
    preenche({QStringLiteral("1"), QStringLiteral("1")}, &ok);
    if (a6.isEmpty()) {
        QVERIFY(ok);
        Workbook wb(m_termo);
        QCOMPARE(wb.cell(QStringLiteral("03"), QStringLiteral("E4")).number, 2000.0);
        // The codes are worked out from the formulas: A4 is 7, so =A4+1 gives 8 and =A5+4 gives
        // 12.
        QCOMPARE(wb.cell(QStringLiteral("03"), QStringLiteral("E5")).number, 1000.01); // =A4+1
        QCOMPARE(wb.cell(QStringLiteral("03"), QStringLiteral("E6")).number, 1500.0);  // =A5+4, this congregation
        QVERIFY(wb.cell(QStringLiteral("03"), QStringLiteral("E7")).isEmpty());        // =A6+2, no totals
        return;
    }
    // A6 = SUM(A4:A5) is a formula the fill cannot work out without a cached value, so it refuses
    // the workbook.
    QVERIFY(!ok);
    const QString msg = m_p->dialogos().last().prompt;
    QVERIFY2(msg.contains(QStringLiteral("A célula A6 da planilha \"03\"")) && msg.contains(QStringLiteral("salve-a e tente novamente"))
                 && msg.contains(QStringLiteral("Nada foi gravado.")),
             qPrintable(msg));
    QCOMPARE(Sha256_Arquivo(m_termo), sha);
    // The refusal comes before either cost question is asked.
    for (const Msg::Request &r : m_p->dialogos().asked)
        QVERIFY2(!r.isInput, qPrintable(r.prompt)); // refused before the costs were asked
    QCOMPARE(linhas("SELECT COUNT(*) FROM TotIgrejas WHERE CodCongrega = 12"), QStringList{"0"});
    QVERIFY(m_abertas.isEmpty());
}

// The window opened on November while the parameters window of this instance moves the working
// month to December (and the congregation's kind to "C"): the fill is November's, in the
// workbook and in this congregation's own month row, and the export button stays as it opened.
void TstExpTermo::monthMovedWhileOpen()
{
    prepara(11);
    remessas({{5, 10000}}, 11);
    // December data that a fill of the wrong month would pick up: a remittance of 999,00,
    // congregation 7's 7.000,00 and an offering of 77,00.
    Executa_SQL(QStringLiteral("INSERT INTO Remessas (Codigo, CodIg, Ano, Mes, Dia, Valor) VALUES (9, 12, 2024, 12, 9, 99900)"));
    Executa_SQL(QStringLiteral("INSERT INTO TotIgrejas (Codigo, CodIg, CodCongrega, Ano, Mes, Entradas, Saidas, Aluguel, Agua, "
                               "Luz, Prebenda) VALUES (9, 12, 7, 2024, 12, 700000, 0, 0, 0, 0, 0)"));
    Executa_SQL(QStringLiteral("INSERT INTO LivroCaixa (Codigo, CodIg, Ano, Mes, Dia, Tipo, Historico, Valor) VALUES "
                               "(9, 12, 2024, 12, 2, 'O', 'NATAL', 7700)"));
    ExpTermo w;
    w.carrega();
    QCOMPARE(w.CboMesAno->currentText(), QStringLiteral("NOVEMBRO / 2024"));
    // Another part of the program moves the working month and the kind after the window has
    // loaded.
    m_p->gravaParametros(12, QStringLiteral("C"), 12, 2024, QStringLiteral("SETOR 1"), QStringLiteral("CENTRAL"));
    Carrega_Parametros();
    w.TxtArq->setText(m_termo);
    m_p->dialogos().inputs = {QStringLiteral("1"), QStringLiteral("2")};
    // The fill goes ahead even though the kind is now "C", because the window keeps the state it
    // loaded.
    QVERIFY(w.Transp_Excel());

    // November's income 1.000,00 + 500,00 and expense 300,00
    QCOMPARE(linhas("SELECT Ano, Mes, Entradas, Saidas FROM TotIgrejas WHERE CodCongrega = 12"),
             QStringList{"2024|11|150000|30000"});
    Workbook wb(m_termo);
    const auto celula = [&](const char *ref) {
        const QString r = QString::fromLatin1(ref);
        return wb.cell(r.section(QLatin1Char('!'), 0, 0), r.section(QLatin1Char('!'), 1));
    };
    QCOMPARE(celula("FECHAMENTO!B11").text, QStringLiteral("NOVEMBRO"));
    QCOMPARE(celula("TC!E6").text, QStringLiteral("NOVEMBRO"));
    QCOMPARE(celula("11!E4").number, 2000.0); // congregation 7 in November
    QCOMPARE(celula("11!E6").number, 1500.0); // this congregation
    QCOMPARE(celula("11!M6").number, 300.0);
    QCOMPARE(celula("12!E4").number, 999.0); // December's sheet as it was
    // Only November's single remittance of 100,00 reaches the box, on day 5.
    QCOMPARE(celula("TC!D45").text, QStringLiteral("11/05/2024"));
    QCOMPARE(celula("TC!I45").number, 100.0);
    QVERIFY(celula("TC!D47").isEmpty());
    // The system's answer of 2 lands in November's row, 25 (11 + 14), and December's row 26 holds
    // something else.
    QCOMPARE(celula("DADOS!F25").number, 2.0);
    QCOMPARE(celula("DADOS!F26").number, 6.0);
    // The button keeps the state it had at loading, although the parameters now name a kind that
    // disables it.
    QVERIFY(w.CmdExcel->isEnabled());
}

void TstExpTermo::monthNotRead_data()
{
    QTest::addColumn<bool>("abertura"); // the window's opening, else the fill
    QTest::addColumn<QString>("danificada"); // a table damaged; none: another program holds the file
    // The error number expected in the title of the error dialog.
    QTest::addColumn<int>("erro");
    QTest::newRow("opening, file held") << true << QString() << 3187;
    // the entries read, the sector's lines not: a month read in part
    QTest::newRow("opening, sector totals damaged") << true << QStringLiteral("TotIgrejas") << 3049;
    QTest::newRow("fill, file held") << false << QString() << 3187;
    QTest::newRow("fill, remittances damaged") << false << QStringLiteral("Remessas") << 3049;
}

// A read given up (the common dialog answered Não) is never taken for a month without lines:
// the window closes at its opening, and the fill stores nothing, writes no workbook and says
// nothing more.
void TstExpTermo::monthNotRead()
{
    QFETCH(bool, abertura);
    QFETCH(QString, danificada);
    QFETCH(int, erro);
    prepara();
    remessas({{5, 10000}});
    const QByteArray termo = [&] {
        QFile f(m_termo);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }();
    // The workbook must exist before the test, so comparing it afterwards means something.
    QVERIFY(!termo.isEmpty());
    const QString banco = m_p->arquivo(QStringLiteral("OrvLumedra.orv"));
    // The local rows before the attempt, compared after a failed fill to prove that nothing was
    // stored.
    const QStringList antes = linhas("SELECT * FROM TotIgrejas") + linhas("SELECT * FROM Igrejas");

    ExpTermo w;
    // For the fill case, the window is loaded while the database can still be read, and only the
    // fill then meets the failure.
    if (!abertura) {
        w.carrega();
        QVERIFY(!w.fechada());
        w.CmdExcel->click();
        w.TxtArq->setText(m_termo);
    }
    std::unique_ptr<BaseOcupada> outra;
    if (danificada.isEmpty()) {
        // Another handle holds the database file, so reading from it fails.
        outra = std::make_unique<BaseOcupada>(banco);
        QVERIFY(outra->ok());
    } else {
        QVERIFY(Danifica_Tabela(banco, danificada));
    }
    m_p->dialogos().asked.clear();
    // Every error dialog is answered No, which gives up the read instead of retrying.
    m_p->dialogos().answers = {Msg::AnsNo, Msg::AnsNo, Msg::AnsNo, Msg::AnsNo};
    m_p->dialogos().inputs = {QStringLiteral("1"), QStringLiteral("2")};
    // In the opening case, carrega is called for the first time on an unreadable database.
    if (abertura)
        w.carrega();
    else
        QVERIFY(!w.Transp_Excel());
    m_p->dialogos().answers.clear();
    // The hold is released before the checks below, which read the database again.
    outra.reset();

    // one question, the error's, and nothing after it
    const auto &pedidos = m_p->dialogos().asked;
    // Opening asks only the error. The fill asks two questions first and then shows the error as
    // the third request.
    QCOMPARE(pedidos.size(), abertura ? 1 : 3);
    QCOMPARE(pedidos.last().title, QStringLiteral("<<< Ocorrência de Erro %1 >>>").arg(erro));
    QCOMPARE(w.fechada(), abertura);
    // Only the fill case reads the rows back; the window of the opening case closed without
    // filling anything.
    if (!abertura)
        QCOMPARE(linhas("SELECT * FROM TotIgrejas") + linhas("SELECT * FROM Igrejas"), antes);
    QFile f(m_termo);
    QVERIFY(f.open(QIODevice::ReadOnly));
    QVERIFY(f.readAll() == termo);
    QVERIFY(m_abertas.isEmpty());
}

QTEST_MAIN(TstExpTermo)
#include "tst_exptermo.moc"
