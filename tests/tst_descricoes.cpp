// The descriptions window: offering descriptions, tithers, expense accounts.
#include "Descricoes.h"
#include "Funcoes.h"
#include "TestSupport.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
#include <QtTest>

namespace {

// Seeds each test's data and parameters. Offerings are split between CodIg 12 and 13, and one of
// the two tithers has office 99, which is absent from Cargos.
void semeia(ProgramaTeste &t)
{
    // Every dialog goes through this hook, and one whose title starts with "<<<" aborts the run at
    // once.
    t.dialogos().onAsk = [](const Msg::Request &r) {
        if (r.title.startsWith(QStringLiteral("<<<")))
            qFatal("error dialog: %s", qPrintable(r.prompt));
    };
    Grava_Ini_Padrao(Caminho_Ini());
    t.gravaParametros(12, QStringLiteral("C"), 3, 2026);
    // The parameters written just before are loaded here, so the window sees CodIg 12 as the one
    // to list.
    Carrega_Parametros();
    // The user name shows in dialog titles, as in "Atenção ANA".
    Usuario = QStringLiteral("ANA");
    // Ten offices; the first and the ninth by number are CONGREGADO(A) and VISITANTE.
    Executa_SQL(QStringLiteral(
        "INSERT INTO Cargos VALUES (1, 'CONGREGADO(A)', 'CG'), (2, 'MEMBRO(A)', 'MB'), (3, 'PASTOR', 'PR'), "
        "(4, 'EVANGELISTA', 'EV'), (5, 'PRESBITERO', 'PB'), (6, 'DIACONO(NISA)', 'DC'), (7, 'COOPERADOR(A)', 'CP'), "
        "(8, 'MISSIONARIA', 'MS'), (9, 'VISITANTE', 'VI'), (10, 'AUXILIAR', 'AX')"));
    // Offering 3 belongs to CodIg 13, so the window never lists it, but it still counts in plain
    // COUNT(*) checks.
    Executa_SQL(QStringLiteral("INSERT INTO Ofertas VALUES (1, 12, 'DOMINGO - CULTO DA FAMILIA'), (2, 12, 'QUARTA - ORACAO'), "
                               "(3, 13, 'DE OUTRA IGREJA')"));
    Executa_SQL(QStringLiteral("INSERT INTO Dizimos VALUES (1, 12, '12345678', 'MARIA DA SILVA', 2), "
                               "(2, 12, '00000000', 'JOSE SEM CARGO', 99)"));
    // The expense accounts are listed AGUA first even though its code, 123, was inserted second.
    Executa_SQL(QStringLiteral("INSERT INTO Saidas VALUES (45678, 12, 'ENERGIA ELETRICA'), (123, 12, 'AGUA')"));
}

// Finds a child by type and object name. A missing control aborts with its name instead of
// returning null.
template <typename T> T *filho(QWidget &w, const char *nome)
{
    T *c = w.findChild<T *>(QString::fromLatin1(nome));
    if (!c)
        qFatal("control %s missing", nome);
    return c;
}

// Checks the option button, then runs Seta_Label, which updates labels, controls and list for the
// chosen option.
void escolhe(Descricoes &w, const char *opcao)
{
    filho<QRadioButton>(w, opcao)->setChecked(true);
    w.Seta_Label();
}

QStringList linhas(Descricoes &w)
{
    QStringList out;
    auto *l = filho<QListWidget>(w, "LstDescricao");
    for (int i = 0; i < l->count(); ++i)
        out << l->item(i)->text();
    return out;
}

// Returns the index of the first line containing texto, or -1. Passed to setCurrentRow, -1 leaves
// no row selected.
int linhaCom(Descricoes &w, const QString &texto)
{
    const QStringList l = linhas(w);
    for (int i = 0; i < l.size(); ++i)
        if (l[i].contains(texto))
            return i;
    return -1;
}

QString celula(const QString &sql)
{
    const RecordSet rs = Abre_Consulta(sql);
    return rs.eof() ? QStringLiteral("<none>") : rs.value(0).toString();
}

} // namespace

class TstDescricoes : public QObject {
    Q_OBJECT
private slots:
    void abertura();
    void ofertas();
    void verificacoesDizimista_data();
    void verificacoesDizimista();
    void dizimistaComAspas();
    void regraDoCargo();
    void edicao();
    void edicaoAlteradaEmOutroPrograma_data();
    void edicaoAlteradaEmOutroPrograma();
    void remocao();
    void saidasNaoMudam();
    void pesquisa();
    void saidaComTexto();
    void cargosDuranteEdicao();
};

void TstDescricoes::abertura()
{
    ProgramaTeste t;
    semeia(t);
    Descricoes w;
    // Before carrega the count label has the "0 Registros" form, unlike the "n Registro(s)" form
    // written once the list loads.
    QCOMPARE(filho<QLabel>(w, "LblRegs")->text(), QStringLiteral("0 Registros"));
    w.carrega();
    QCOMPARE(w.windowTitle(), QStringLiteral(" Cadastro de Históricos"));
    QVERIFY(filho<QRadioButton>(w, "OptOfertas")->isChecked());
    QCOMPARE(filho<QLabel>(w, "LblText")->text(), QStringLiteral("Dia da Semana e Tipo de Culto"));
    QCOMPARE(filho<QLabel>(w, "LblList")->text(), QStringLiteral("Históricos para Ofertas"));
    QVERIFY(filho<QLineEdit>(w, "TxtRI")->isHidden());
    QVERIFY(filho<QComboBox>(w, "CboCargo")->isHidden());
    QVERIFY(filho<QCheckBox>(w, "ChkCargos")->isHidden());
    QVERIFY(filho<QPushButton>(w, "CmdEnvia")->isEnabled());
    // Only CodIg 12 offerings are listed.
    QCOMPARE(linhas(w), (QStringList{"DOMINGO - CULTO DA FAMILIA", "QUARTA - ORACAO"}));
    QCOMPARE(filho<QLabel>(w, "LblRegs")->text(), QStringLiteral("2 Registro(s)"));
    auto *cargo = filho<QComboBox>(w, "CboCargo");
    // The combo holds the ten offices as "NAME [ABBR]" with the office number as item data, so
    // position 8 is office 9. No item is selected until one is chosen.
    QCOMPARE(cargo->count(), 10);
    QCOMPARE(cargo->itemText(0), QStringLiteral("CONGREGADO(A) [CG]"));
    QCOMPARE(cargo->itemText(8), QStringLiteral("VISITANTE [VI]"));
    QCOMPARE(cargo->itemData(8).toInt(), 9);
    QCOMPARE(cargo->currentIndex(), -1);

    escolhe(w, "OptDizimos");
    QCOMPARE(filho<QLabel>(w, "LblText")->text(), QStringLiteral("Nome Completo da Pessoa"));
    QVERIFY(!filho<QLineEdit>(w, "TxtRI")->isHidden());
    QVERIFY(!filho<QCheckBox>(w, "ChkCargos")->isHidden());
    // A tither whose office is not listed is listed all the same.
    QCOMPARE(linhas(w), (QStringList{Linha_Dizimista(false, "", "JOSE SEM CARGO", "00000000", "99"),
                                     Linha_Dizimista(false, "", "MARIA DA SILVA", "12345678", "2")}));
    // Without offices a line is four spaces, the name, 37 spaces, the RI, two spaces, 11 spaces
    // and the office number, as Linha_Dizimista gives for MARIA.
    QCOMPARE(linhas(w)[1], QStringLiteral("    MARIA DA SILVA") + QString(37, QLatin1Char(' ')) + "12345678  "
                               + QString(11, QLatin1Char(' ')) + "2");
    filho<QCheckBox>(w, "ChkCargos")->setChecked(true);
    w.ChkCargos_Click();
    QCOMPARE(linhas(w), (QStringList{Linha_Dizimista(true, "", "JOSE SEM CARGO", "00000000", "99"),
                                     Linha_Dizimista(true, "MB", "MARIA DA SILVA", "12345678", "2")}));
    // With offices shown, the leading spaces become the abbreviation and a dot. The "." is alone
    // for office 99, which has no abbreviation.
    QVERIFY(linhas(w)[0].startsWith(".   JOSE"));
    QVERIFY(linhas(w)[1].startsWith("MB. MARIA"));
}

void TstDescricoes::ofertas()
{
    ProgramaTeste t;
    semeia(t);
    Descricoes w;
    w.carrega();
    auto *txt = filho<QLineEdit>(w, "TxtDescricao");
    txt->setText(QStringLiteral("   "));
    // Text of spaces only is refused with a message built from the label text. Nothing is written,
    // and the count stays 3 including CodIg 13's row.
    w.CmdEnvia_Click();
    QCOMPARE(t.dialogos().last().prompt, QStringLiteral("Preencha Dia da Semana e Tipo de Culto Corretamente."));
    QCOMPARE(t.dialogos().last().title, QStringLiteral("Atenção ANA"));
    QCOMPARE(celula(QStringLiteral("SELECT COUNT(*) FROM Ofertas")), QStringLiteral("3"));

    txt->setText(QStringLiteral(" SEXTA - CULTO JOVEM "));
    w.CmdEnvia_Click();
    // The new offering gets code 4, one past the highest in the table across both congregations.
    // Its text is stored with its spaces, and CodIg comes from the loaded parameters.
    QCOMPARE(celula(QStringLiteral("SELECT Descricao FROM Ofertas WHERE Codigo = 4")), QStringLiteral(" SEXTA - CULTO JOVEM "));
    QCOMPARE(celula(QStringLiteral("SELECT CodIg FROM Ofertas WHERE Codigo = 4")), QStringLiteral("12"));
    QCOMPARE(linhas(w)[0], QStringLiteral(" SEXTA - CULTO JOVEM "));
    // The list item carries the table code under Qt::UserRole. After the save the box is cleared
    // and the count label moves to 3.
    QCOMPARE(filho<QListWidget>(w, "LstDescricao")->item(0)->data(Qt::UserRole).toInt(), 4);
    QVERIFY(txt->text().isEmpty());
    QCOMPARE(filho<QLabel>(w, "LblRegs")->text(), QStringLiteral("3 Registro(s)"));
}

void TstDescricoes::verificacoesDizimista_data()
{
    QTest::addColumn<QString>("nome");
    QTest::addColumn<QString>("ri");
    QTest::addColumn<int>("cargo");
    QTest::addColumn<QString>("mensagem"); // empty: saved
    QTest::addColumn<int>("icone");
    // Each row gives name, RI, combo index, the expected message and its icon. An empty message
    // means the tither is saved with no dialog.
    QTest::newRow("no name") << " " << "1" << 2 << "Preencha Nome Completo da Pessoa Corretamente." << int(Msg::Exclamation);
    QTest::newRow("no RI") << "ANA" << "" << 2 << "Preencha Nº do R.I. Corretamente." << int(Msg::Exclamation);
    QTest::newRow("RI not a number") << "ANA" << "12A" << 2 << "Preencha Nº do R.I. Corretamente." << int(Msg::Exclamation);
    // An RI with a point gets an Information message, while a missing or non-numeric RI gets an
    // Exclamation.
    QTest::newRow("RI with a point") << "ANA" << "1.234" << 2 << "Informe Nº do R.I. somente com números"
                                     << int(Msg::Information);
    QTest::newRow("no office") << "ANA" << "1" << -1 << "Preencha Cargo Corretamente." << int(Msg::Exclamation);
    QTest::newRow("RI 12,5 passes") << "ANA" << "12,5" << 2 << "" << 0;
}

// With a message the test expects exactly one dialog, the table still at two rows, the typed name
// kept and the list unchanged. Without one it expects no dialog and a third row.
void TstDescricoes::verificacoesDizimista()
{
    QFETCH(QString, nome);
    QFETCH(QString, ri);
    QFETCH(int, cargo);
    QFETCH(QString, mensagem);
    QFETCH(int, icone);
    ProgramaTeste t;
    semeia(t);
    Descricoes w;
    w.carrega();
    escolhe(w, "OptDizimos");
    filho<QLineEdit>(w, "TxtDescricao")->setText(nome);
    filho<QLineEdit>(w, "TxtRI")->setText(ri);
    filho<QComboBox>(w, "CboCargo")->setCurrentIndex(cargo);
    w.CmdEnvia_Click();
    const QString gravados = celula(QStringLiteral("SELECT COUNT(*) FROM Dizimos"));
    if (mensagem.isEmpty()) {
        QCOMPARE(t.dialogos().asked.size(), 0);
        QCOMPARE(gravados, QStringLiteral("3"));
        return;
    }
    QCOMPARE(t.dialogos().asked.size(), 1);
    QCOMPARE(t.dialogos().last().prompt, mensagem);
    QCOMPARE(int(t.dialogos().last().icon), icone);
    QCOMPARE(gravados, QStringLiteral("2"));
    QCOMPARE(filho<QLineEdit>(w, "TxtDescricao")->text(), nome); // the fields keep their text
    QCOMPARE(linhas(w).size(), 2);
}

void TstDescricoes::dizimistaComAspas()
{
    ProgramaTeste t;
    semeia(t);
    Descricoes w;
    w.carrega();
    escolhe(w, "OptDizimos");
    filho<QCheckBox>(w, "ChkCargos")->setChecked(true);
    w.ChkCargos_Click();
    // Names with double quotes, an apostrophe and SQL-like text are saved as typed, one after the
    // other, as codes 3 and 4, with no dialog.
    for (const QString &nome : {QStringLiteral("JOAO \"JOCA\" D'AVILA"), QStringLiteral("ANA'); DROP TABLE Dizimos; --")}) {
        filho<QLineEdit>(w, "TxtDescricao")->setText(nome);
        filho<QLineEdit>(w, "TxtRI")->setText(QStringLiteral("00001234"));
        // Combo position 2 holds office number 3, which is stored in Cargo and shown as PR in the
        // new line.
        filho<QComboBox>(w, "CboCargo")->setCurrentIndex(2); // PASTOR [PR]
        w.CmdEnvia_Click();
        QCOMPARE(t.dialogos().asked.size(), 0);
    }
    const RecordSet rs = Abre_Consulta(QStringLiteral("SELECT * FROM Dizimos WHERE Codigo = 3"));
    QCOMPARE(rs.text("Nome"), QStringLiteral("JOAO \"JOCA\" D'AVILA"));
    QCOMPARE(rs.text("RI"), QStringLiteral("00001234"));
    QCOMPARE(rs.integer("Cargo"), 3);
    QCOMPARE(rs.integer("CodIg"), 12);
    QCOMPARE(celula(QStringLiteral("SELECT COUNT(*) FROM Dizimos")), QStringLiteral("4"));
    QVERIFY(linhaCom(w, Linha_Dizimista(true, "PR", "JOAO \"JOCA\" D'AVILA", "00001234", "3")) >= 0);
}

void TstDescricoes::regraDoCargo()
{
    ProgramaTeste t;
    semeia(t);
    Descricoes w;
    w.carrega();
    escolhe(w, "OptDizimos");
    auto *ri = filho<QLineEdit>(w, "TxtRI");
    auto *cargo = filho<QComboBox>(w, "CboCargo");
    // When the office box loses focus, positions 0 and 8 (offices 1 and 9) set the RI to
    // "00000000". Positions 1 and 9 and no selection (-1) leave "555" as typed.
    const struct {
        int posicao;
        const char *ri;
    } casos[] = {{0, "00000000"}, {8, "00000000"}, {1, "555"}, {9, "555"}, {-1, "555"}};
    for (const auto &c : casos) {
        ri->setText(QStringLiteral("555"));
        cargo->setCurrentIndex(c.posicao);
        w.CboCargo_LostFocus();
        QCOMPARE(ri->text(), QString::fromLatin1(c.ri));
    }
}

void TstDescricoes::edicao()
{
    ProgramaTeste t;
    semeia(t);
    // The window lives on the heap behind a QPointer, because it is closed partway and deleted at
    // the end.
    QPointer<Descricoes> w = new Descricoes;
    w->carrega();
    escolhe(*w, "OptDizimos");
    auto *lista = filho<QListWidget>(*w, "LstDescricao");
    lista->setCurrentRow(linhaCom(*w, "MARIA"));
    // The double click fills name and RI from the selected tither and picks the office whose
    // number is 2, MEMBRO(A).
    w->LstDescricao_DblClick();
    QCOMPARE(t.dialogos().asked.size(), 0);
    QCOMPARE(filho<QLineEdit>(*w, "TxtDescricao")->text(), QStringLiteral("MARIA DA SILVA"));
    QCOMPARE(filho<QLineEdit>(*w, "TxtRI")->text(), QStringLiteral("12345678"));
    QCOMPARE(filho<QComboBox>(*w, "CboCargo")->currentText(), QStringLiteral("MEMBRO(A) [MB]"));
    // The stored tither stays until the save; its line is out of the list meanwhile.
    QCOMPARE(lista->count(), 1);
    QCOMPARE(linhaCom(*w, "MARIA"), -1);
    QCOMPARE(celula(QStringLiteral("SELECT COUNT(*) FROM Dizimos WHERE Codigo = 1")), QStringLiteral("1"));

    // A double click with text in the box asks first (Yes the default); No changes nothing.
    t.dialogos().answers = {Msg::AnsNo};
    // Answers queued in t.dialogos().answers are given in order. This No keeps MARIA's data in the
    // fields.
    lista->setCurrentRow(linhaCom(*w, "JOSE"));
    w->LstDescricao_DblClick();
    QCOMPARE(t.dialogos().last().prompt, QStringLiteral("Existe dado em edição. Confirma sobrepor?"));
    QCOMPARE(t.dialogos().last().defaultButton, Msg::AnsYes);
    QCOMPARE(filho<QLineEdit>(*w, "TxtDescricao")->text(), QStringLiteral("MARIA DA SILVA"));

    // Saved: the corrected tither replaces the old one.
    filho<QLineEdit>(*w, "TxtDescricao")->setText(QStringLiteral("MARIA DA SILVA SANTOS"));
    // Saving inserts the corrected tither as code 3 and deletes code 1, so the list shows JOSE and
    // the new line.
    w->CmdEnvia_Click();
    QCOMPARE(celula(QStringLiteral("SELECT COUNT(*) FROM Dizimos WHERE Codigo = 1")), QStringLiteral("0"));
    QCOMPARE(celula(QStringLiteral("SELECT Nome FROM Dizimos WHERE Codigo = 3")), QStringLiteral("MARIA DA SILVA SANTOS"));
    QCOMPARE(lista->count(), 2);
    QVERIFY(linhaCom(*w, "MARIA DA SILVA SANTOS") >= 0);

    // A tither line without an office number leaves the office box empty.
    t.dialogos().answers = {};
    // The line is rewritten with an empty office number before the double click. No combo item
    // matches, so the index is -1.
    lista->setCurrentRow(linhaCom(*w, "JOSE"));
    lista->currentItem()->setText(Linha_Dizimista(false, "", "JOSE SEM CARGO", "00000000", ""));
    w->LstDescricao_DblClick();
    QCOMPARE(filho<QComboBox>(*w, "CboCargo")->currentIndex(), -1);

    // Taken into the fields, then the window closed without saving: the tither stays.
    t.dialogos().answers = {Msg::AnsNo};
    // Closing with data in the fields asks whether to save. No closes without writing, so JOSE,
    // code 2, is still stored though taken into the fields.
    w->close();
    QCOMPARE(t.dialogos().last().prompt, QStringLiteral("Existe dado em edição. Deseja Salvar?"));
    QCOMPARE(celula(QStringLiteral("SELECT COUNT(*) FROM Dizimos WHERE Codigo = 2")), QStringLiteral("1"));
    delete w;
}

// A description taken into the fields that another program changes meanwhile (the refresh
// rewrites a tither found by RI, another instance corrects an offering under its code): the
// save writes nothing and says so, the fields keep what was typed, and a close answered Sim
// keeps the window open with them.
void TstDescricoes::edicaoAlteradaEmOutroPrograma_data()
{
    QTest::addColumn<QString>("opcao");
    QTest::addColumn<QString>("linha");
    QTest::addColumn<QString>("outro");
    QTest::addColumn<QString>("tabela");
    QTest::addColumn<bool>("fechando");
    const QString dizimo = QStringLiteral("UPDATE Dizimos SET Nome = 'MARIA DA SILVA COSTA' WHERE Codigo = 1");
    const QString oferta = QStringLiteral("UPDATE Ofertas SET Descricao = 'QUARTA - CULTO DE ORACAO' WHERE Codigo = 2");
    QTest::newRow("dízimo") << "OptDizimos" << "MARIA" << dizimo << "Dizimos" << false;
    QTest::newRow("dízimo, ao fechar") << "OptDizimos" << "MARIA" << dizimo << "Dizimos" << true;
    QTest::newRow("oferta") << "OptOfertas" << "QUARTA" << oferta << "Ofertas" << false;
    QTest::newRow("oferta, ao fechar") << "OptOfertas" << "QUARTA" << oferta << "Ofertas" << true;
}

void TstDescricoes::edicaoAlteradaEmOutroPrograma()
{
    QFETCH(QString, opcao);
    QFETCH(QString, linha);
    QFETCH(QString, outro);
    QFETCH(QString, tabela);
    QFETCH(bool, fechando);
    ProgramaTeste t;
    semeia(t);
    Descricoes w;
    w.carrega();
    // The row data gives each option as text, and escolhe needs a const char*.
    escolhe(w, qPrintable(opcao));
    auto *lista = filho<QListWidget>(w, "LstDescricao");
    lista->setCurrentRow(linhaCom(w, qPrintable(linha)));
    w.LstDescricao_DblClick();
    auto *texto = filho<QLineEdit>(w, "TxtDescricao");
    // Appending " X" makes the typed text differ from both the stored and the changed values.
    texto->setText(texto->text() + QStringLiteral(" X"));
    const QString digitado = texto->text();
    // Changes the row under the window, as another program would, after it was taken into the
    // fields.
    Executa_SQL(outro);
    // Code:CodIg pairs of all rows, compared before and after to show that the refused save
    // neither inserts nor deletes anything.
    const QString todas = QStringLiteral("SELECT group_concat(Codigo || ':' || CodIg, ',') FROM %1").arg(tabela);
    const QString antes = celula(todas);
    t.dialogos().asked.clear();
    if (fechando) {
        t.dialogos().answers = {Msg::AnsYes};
        // A close answered Yes tries the save, which is refused, so close() returns false and the
        // window stays open with the typed fields.
        QVERIFY(!w.close());
        QCOMPARE(t.dialogos().asked.first().prompt, QStringLiteral("Existe dado em edição. Deseja Salvar?"));
        QVERIFY(!w.fechada());
    } else {
        w.CmdEnvia_Click();
    }
    QVERIFY(t.dialogos().last().prompt.startsWith(QStringLiteral("O registro em edição foi alterado ou removido em outra janela "
                                                                 "ou em outro programa.\rNada foi gravado.")));
    QCOMPARE(celula(todas), antes);
    QCOMPARE(texto->text(), digitado);
    // After the refused save no code is under edit any more, so the next save stores the fields as
    // a new row.
    QCOMPARE(w.codigoEmEdicao(), 0);
    // Gravar saves what was typed as a new description; the other program's stays
    t.dialogos().asked.clear();
    // With the edit dropped, the save passes without a dialog.
    w.CmdEnvia_Click();
    QCOMPARE(t.dialogos().asked.size(), 0);
    // CodIg 12 now has three rows: the two seeded, one of them as the other program left it, and
    // the new one.
    QCOMPARE(celula(QStringLiteral("SELECT COUNT(*) FROM %1 WHERE CodIg = 12").arg(tabela)), QStringLiteral("3"));
}

void TstDescricoes::remocao()
{
    ProgramaTeste t;
    semeia(t);
    Descricoes w;
    w.carrega();
    auto *lista = filho<QListWidget>(w, "LstDescricao");
    lista->setCurrentRow(0);
    t.dialogos().answers = {Msg::AnsNo};
    // The Delete key asks first, with No as the default button. This No keeps both lines and both
    // rows.
    w.LstDescricao_KeyUp(Qt::Key_Delete);
    QCOMPARE(t.dialogos().last().prompt, QStringLiteral("Deseja remover DOMINGO - CULTO DA FAMILIA ?"));
    QCOMPARE(t.dialogos().last().defaultButton, Msg::AnsNo);
    QCOMPARE(lista->count(), 2);
    t.dialogos().answers = {Msg::AnsYes};
    // The Yes removes the selected offering from the table and the list and updates the count
    // label.
    w.LstDescricao_KeyUp(Qt::Key_Delete);
    QCOMPARE(linhas(w), QStringList{"QUARTA - ORACAO"});
    QCOMPARE(celula(QStringLiteral("SELECT COUNT(*) FROM Ofertas WHERE CodIg = 12")), QStringLiteral("1"));
    QCOMPARE(filho<QLabel>(w, "LblRegs")->text(), QStringLiteral("1 Registro(s)"));
}

void TstDescricoes::saidasNaoMudam()
{
    ProgramaTeste t;
    semeia(t);
    Descricoes w;
    w.carrega();
    escolhe(w, "OptSaidas");
    QCOMPARE(filho<QLabel>(w, "LblText")->text(), QStringLiteral("Descreva a Despesa"));
    QCOMPARE(filho<QLabel>(w, "LblList")->text(), QStringLiteral("Históricos para Saídas"));
    // The send button is disabled for expense accounts. Double click and Delete are refused with
    // the same Information message.
    QVERIFY(!filho<QPushButton>(w, "CmdEnvia")->isEnabled());
    QCOMPARE(linhas(w), (QStringList{"AGUA", "ENERGIA ELETRICA"}));
    auto *lista = filho<QListWidget>(w, "LstDescricao");
    lista->setCurrentRow(1);
    w.LstDescricao_DblClick();
    QCOMPARE(t.dialogos().last().prompt, QStringLiteral("Este Histórico não pode ser modificado"));
    QCOMPARE(t.dialogos().last().icon, Msg::Information);
    QVERIFY(filho<QLineEdit>(w, "TxtDescricao")->text().isEmpty());
    t.dialogos().answers = {Msg::AnsYes};
    w.LstDescricao_KeyUp(Qt::Key_Delete);
    QCOMPARE(t.dialogos().last().prompt, QStringLiteral("Este Histórico não pode ser modificado"));
    QCOMPARE(lista->count(), 2);
    filho<QLineEdit>(w, "TxtDescricao")->setText(QStringLiteral("NOVA CONTA"));
    // The handler is called directly despite the disabled button, and still nothing is written:
    // Saidas stays at two rows.
    w.CmdEnvia_Click();
    QCOMPARE(celula(QStringLiteral("SELECT COUNT(*) FROM Saidas")), QStringLiteral("2"));
    // Leaving the expense accounts with text typed asks nothing.
    const int perguntas = t.dialogos().asked.size();
    w.Opt_MouseDown();
    QCOMPARE(t.dialogos().asked.size(), perguntas);
}

void TstDescricoes::pesquisa()
{
    ProgramaTeste t;
    semeia(t);
    // Adds offerings 100 to 111, named "OFERTA A" to "OFERTA L", so the search has several similar
    // lines to choose among.
    for (int i = 0; i < 12; ++i)
        Executa_SQL(QStringLiteral("INSERT INTO Ofertas VALUES (?, 12, ?)"),
                    {100 + i, QStringLiteral("OFERTA %1").arg(QChar('A' + i))});
    Descricoes w;
    w.carrega();
    auto *lista = filho<QListWidget>(w, "LstDescricao");
    auto *txt = filho<QLineEdit>(w, "TxtDescricao");
    txt->setText(QStringLiteral("ofe"));
    // The search ignores case: "ofe" selects OFERTA A, the first such line.
    w.TxtDescricao_KeyUp();
    QCOMPARE(lista->currentItem()->text(), QStringLiteral("OFERTA A"));
    txt->setText(QStringLiteral("QUA"));
    w.TxtDescricao_KeyUp();
    QCOMPARE(lista->currentItem()->text(), QStringLiteral("QUARTA - ORACAO"));
    txt->setText(QStringLiteral("XYZ")); // nothing found: the selection stays
    w.TxtDescricao_KeyUp();
    QCOMPARE(lista->currentItem()->text(), QStringLiteral("QUARTA - ORACAO"));

    // Tithers are searched by name, whatever the office shown before it.
    escolhe(w, "OptDizimos");
    // Showing offices puts "MB. " before MARIA's name, which the name search passes over.
    filho<QCheckBox>(w, "ChkCargos")->setChecked(true);
    w.ChkCargos_Click();
    txt->setText(QStringLiteral("mar"));
    w.TxtDescricao_KeyUp();
    QVERIFY(lista->currentItem()->text().startsWith(QStringLiteral("MB. MARIA")));
}

void TstDescricoes::saidaComTexto()
{
    ProgramaTeste t;
    semeia(t);
    Descricoes w;
    w.carrega();
    auto *txt = filho<QLineEdit>(w, "TxtDescricao");
    txt->setText(QStringLiteral("SABADO - CULTO"));
    t.dialogos().answers = {Msg::AnsNo};
    // Changing option with text in the box asks whether to save. No clears the box without
    // writing.
    w.Opt_MouseDown();
    QCOMPARE(t.dialogos().last().prompt, QStringLiteral("Existe dado em edição. Deseja Salvar?"));
    QVERIFY(txt->text().isEmpty());
    QCOMPARE(celula(QStringLiteral("SELECT COUNT(*) FROM Ofertas")), QStringLiteral("3"));

    txt->setText(QStringLiteral("SABADO - CULTO"));
    t.dialogos().answers = {Msg::AnsYes};
    // Yes saves the text as a new offering first: Ofertas goes to 4 rows and the line is listed.
    w.Opt_MouseDown();
    QCOMPARE(celula(QStringLiteral("SELECT COUNT(*) FROM Ofertas")), QStringLiteral("4"));
    QVERIFY(linhaCom(w, "SABADO - CULTO") >= 0);
}

// "Mostra Cargos" ticked while a tither is under edit: the list is read again in the new form
// with the tither still out of it (its row stays stored until the save replaces it); the save
// lists the new line alone, and that line is removed as any other.
void TstDescricoes::cargosDuranteEdicao()
{
    ProgramaTeste t;
    semeia(t);
    Descricoes w;
    w.carrega();
    escolhe(w, "OptDizimos");
    auto *lista = filho<QListWidget>(w, "LstDescricao");
    // The row is chosen by its full line in the form without offices, the form shown before the
    // box is ticked.
    lista->setCurrentRow(linhaCom(w, Linha_Dizimista(false, QString(), "MARIA DA SILVA", "12345678", "2")));
    w.LstDescricao_DblClick();
    QCOMPARE(w.codigoEmEdicao(), 1);
    // While MARIA is under edit only JOSE is listed.
    QCOMPARE(linhas(w).size(), 1);
    filho<QCheckBox>(w, "ChkCargos")->setChecked(true);
    w.ChkCargos_Click();
    QCOMPARE(linhas(w), QStringList{Linha_Dizimista(true, QString(), "JOSE SEM CARGO", "00000000", "99")});
    filho<QLineEdit>(w, "TxtDescricao")->setText(QStringLiteral("MARIA DA SILVA SOUZA"));
    // The save lists the new line after JOSE, with the MB abbreviation now that offices are shown.
    // Of the table's rows only JOSE and the new name remain.
    w.CmdEnvia_Click();
    QCOMPARE(t.dialogos().asked.size(), 0);
    const QString nova = Linha_Dizimista(true, "MB", "MARIA DA SILVA SOUZA", "12345678", "2");
    QCOMPARE(linhas(w), (QStringList{Linha_Dizimista(true, QString(), "JOSE SEM CARGO", "00000000", "99"), nova}));
    QCOMPARE(celula(QStringLiteral("SELECT group_concat(Nome, '|') FROM Dizimos")),
             QStringLiteral("JOSE SEM CARGO|MARIA DA SILVA SOUZA"));
    lista->setCurrentRow(linhaCom(w, nova));
    t.dialogos().answers = {Msg::AnsYes};
    // The saved line is removed like any other: one confirmation, answered Yes, removes its row.
    w.LstDescricao_KeyUp(Qt::Key_Delete);
    QCOMPARE(t.dialogos().asked.size(), 1);
    QVERIFY(t.dialogos().last().prompt.startsWith(QStringLiteral("Deseja remover")));
    QCOMPARE(celula(QStringLiteral("SELECT group_concat(Nome, '|') FROM Dizimos")), QStringLiteral("JOSE SEM CARGO"));
    QCOMPARE(linhas(w).size(), 1);

    // unticked during another edit: the tither stays out of the list read again
    lista->setCurrentRow(0);
    // Row 0 is now JOSE, code 2. Unticking reloads the list without him, so it is empty.
    w.LstDescricao_DblClick();
    QCOMPARE(w.codigoEmEdicao(), 2);
    filho<QCheckBox>(w, "ChkCargos")->setChecked(false);
    w.ChkCargos_Click();
    QCOMPARE(linhas(w).size(), 0);
}

QTEST_MAIN(TstDescricoes)
#include "tst_descricoes.moc"
