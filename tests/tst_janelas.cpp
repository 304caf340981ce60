// Window, list and combo routines.
#include "Funcoes.h"
#include "TestSupport.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QListWidget>
#include <QRadioButton>
#include <QVBoxLayout>
#include <QtTest>

// Qt Test object: QTEST_MAIN at the end runs each private slot as one test case, in the order they
// are declared.
class TstJanelas : public QObject {
    Q_OBJECT
private slots:
    void selecionaCombo();
    void carregaCombo();
    void carregaComboNullCode();
    void limpaControles();
    void recolhe();
    void fechaOutrosForms();
    void abreLink();
};

void TstJanelas::selecionaCombo()
{
    QComboBox c;
    c.setEditable(true);
    // Item data values such as 12, 3 and 7 are separate from the item texts, so one lookup value
    // can match an item's data and another item's text.
    c.addItem(QStringLiteral("7 DE SETEMBRO"), 12);
    c.addItem(QStringLiteral("domingo - culto"), 3);
    c.addItem(QStringLiteral("SEGUNDA"), 7);
    Seleciona_Combo(&c, QStringLiteral("7"));
    QCOMPARE(c.currentIndex(), 2); // data 7, not the text beginning with 7
    Seleciona_Combo(&c, 99);
    QCOMPARE(c.currentIndex(), -1);
    Seleciona_Combo(&c, QStringLiteral("DOMINGO"));
    QCOMPARE(c.currentIndex(), 1); // prefix, any case
    // A text that begins no item leaves the index at -1, yet the editable box still shows that
    // text.
    Seleciona_Combo(&c, QStringLiteral("QUARTA"));
    QCOMPARE(c.currentIndex(), -1);
    QCOMPARE(c.currentText(), QStringLiteral("QUARTA"));
    // An empty string selects nothing, so it never matches any item by prefix.
    Seleciona_Combo(&c, QString());
    QCOMPARE(c.currentIndex(), -1);
}

void TstJanelas::carregaCombo()
{
    ProgramaTeste t;
    // Row 3 has a NULL description and row 4 belongs to CodIg 13, so only rows 1 and 2 should load
    // for 12; row 1 has spaces around its text, which the load trims.
    Executa_SQL(QStringLiteral("INSERT INTO Ofertas VALUES (1, 12, ' DOMINGO - CULTO '), (2, 12, 'SEGUNDA'), "
                               "(3, 12, NULL), (4, 13, 'OUTRA')"));
    // The single ? is bound to the {12} parameter list passed to each load below.
    const QString sql = QStringLiteral("SELECT Descricao, Codigo FROM Ofertas WHERE CodIg = ? ORDER BY Codigo");
    QComboBox c;
    c.setEditable(true);
    Carrega_Combo(&c, sql, QStringLiteral("Descricao"), QStringLiteral("Codigo"), {12});
    QCOMPARE(c.count(), 2); // the null text adds nothing
    QCOMPARE(c.itemText(0), QStringLiteral("DOMINGO - CULTO"));
    QCOMPARE(c.itemData(1).toInt(), 2);
    QCOMPARE(c.currentIndex(), -1); // first filling: nothing chosen
    c.setCurrentIndex(1);
    // Reloading with SEGUNDA chosen puts the same text back at index 1 instead of clearing the
    // choice.
    Carrega_Combo(&c, sql, QStringLiteral("Descricao"), QStringLiteral("Codigo"), {12});
    QCOMPARE(c.currentIndex(), 1); // the old text is chosen again
    // an earlier item that begins with the remembered text wins
    c.setCurrentIndex(-1);
    c.setEditText(QStringLiteral("DOMINGO"));
    // With an empty code field name, the items carry no data.
    Carrega_Combo(&c, sql, QStringLiteral("Descricao"), QString(), {12});
    QCOMPARE(c.currentIndex(), 0);
    QVERIFY(!c.itemData(0).isValid()); // no code field: no data
    // a sorted box: the first item that begins with the remembered text in the order it shows
    Executa_SQL(QStringLiteral("INSERT INTO Ofertas VALUES (5, 14, 'DOMINGO NOITE'), (6, 14, 'DOMINGO MANHA'), "
                               "(7, 14, 'DOMINGO - SANTA CEIA')"));
    QComboBox o;
    o.setEditable(true);
    o.setEditText(QStringLiteral("DOMINGO "));
    // The last argument asks for a sorted box, so item order comes from text comparison and not
    // from Codigo. The remembered "DOMINGO " begins all three row texts, and the first one in
    // shown order is chosen.
    Carrega_Combo(&o, sql, QStringLiteral("Descricao"), QString(), {14}, true);
    QCOMPARE(o.itemText(0), QStringLiteral("DOMINGO - SANTA CEIA"));
    QCOMPARE(o.currentText(), QStringLiteral("DOMINGO - SANTA CEIA"));
}

void TstJanelas::carregaComboNullCode()
{
    ProgramaTeste t;
    Executa_SQL(QStringLiteral("INSERT INTO Saidas VALUES (1, 12, 'LUZ')"));
    // The queued No answers the error box raised by the null code; the next check reads that box's
    // title.
    t.dialogos().answers = {Msg::AnsNo};
    QComboBox c;
    Carrega_Combo(&c, QStringLiteral("SELECT Descricao, NULL AS Codigo FROM Saidas"), QStringLiteral("Descricao"),
                  QStringLiteral("Codigo"));
    QCOMPARE(t.dialogos().last().title, QStringLiteral("<<< Ocorrência de Erro 94 >>>"));
    QCOMPARE(c.count(), 0);
}

void TstJanelas::limpaControles()
{
    QWidget w;
    // Widgets added to this layout are reparented to w, so they are deleted with it at the end of
    // the test.
    auto *lay = new QVBoxLayout(&w);
    auto *e = new QLineEdit(QStringLiteral("x"));
    auto *c = new QComboBox;
    c->setEditable(true);
    c->addItems({QStringLiteral("A"), QStringLiteral("B")});
    c->setCurrentIndex(1);
    auto *r1 = new QRadioButton;
    auto *r2 = new QRadioButton;
    r1->setChecked(true);
    auto *l = new QListWidget;
    l->addItems({QStringLiteral("1"), QStringLiteral("2")});
    auto *k = new QCheckBox;
    k->setChecked(true);
    // Each pointer is cast to QWidget so the braced list has one element type.
    for (QWidget *x : {static_cast<QWidget *>(e), static_cast<QWidget *>(c), static_cast<QWidget *>(r1),
                       static_cast<QWidget *>(r2), static_cast<QWidget *>(l), static_cast<QWidget *>(k)})
        lay->addWidget(x);
    Limpa_Controles(&w);
    QCOMPARE(e->text(), QString());
    QCOMPARE(c->currentIndex(), -1);
    QCOMPARE(c->currentText(), QString());
    QCOMPARE(c->count(), 2); // combo items stay
    QVERIFY(!r1->isChecked() && !r2->isChecked());
    QCOMPARE(l->count(), 0); // list items go
    QVERIFY(k->isChecked()); // check boxes are left alone
}

void TstJanelas::recolhe()
{
    // The heights fall by 100 from the start value: 3000, 2900, … 0 is 31 values, and 3050 goes
    // down to 50.
    const QVector<int> a = Alturas_Recolhe(3000);
    QCOMPARE(a.size(), 31);
    QCOMPARE(a.first(), 3000);
    QCOMPARE(a[1], 2900);
    QCOMPARE(a.last(), 0);
    QCOMPARE(Alturas_Recolhe(3050).last(), 50);

    QWidget w;
    w.resize(300, 200);
    // Recolhe_Form works on a visible window and should leave it at most 7 pixels tall.
    w.show();
    Recolhe_Form(&w);
    QVERIFY(w.height() <= 7);
}

void TstJanelas::fechaOutrosForms()
{
    QWidget a, b, qr, principal;
    a.setObjectName(QStringLiteral("Parametr"));
    b.setObjectName(QStringLiteral("LivroCaixa"));
    qr.setObjectName(QStringLiteral("QRCode"));
    principal.setObjectName(QStringLiteral("Principal"));
    for (QWidget *w : {&a, &b, &qr, &principal}) {
        w->show();
        // Fecha_Outros_Forms can only act on windows that were registered first. It keeps the
        // named one, QRCode and Principal, and hides the rest.
        Registra_Janela(w);
    }
    Fecha_Outros_Forms(QStringLiteral("Parametr"));
    QVERIFY(a.isVisible());
    QVERIFY(!b.isVisible());
    QVERIFY(qr.isVisible());
    QVERIFY(principal.isVisible());
}

void TstJanelas::abreLink()
{
    // Abre_Link is expected to refuse local files, script URLs, bare program paths and an https
    // URL with no host.
    QVERIFY(!Abre_Link(QStringLiteral("file:///etc/passwd")));
    QVERIFY(!Abre_Link(QStringLiteral("javascript:alert(1)")));
    QVERIFY(!Abre_Link(QStringLiteral("/usr/bin/xterm")));
    QVERIFY(!Abre_Link(QStringLiteral("https://")));
}

QTEST_MAIN(TstJanelas)
#include "tst_janelas.moc"
