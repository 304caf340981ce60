// Key filters and field checks.
#include "Funcoes.h"
#include "Kit.h"
#include "TestSupport.h"

#include <QClipboard>
#include <QComboBox>
#include <QMenu>
#include <QPushButton>
#include <QLabel>
#include <QLineEdit>
#include <QtTest>

namespace {

// Types a text key by key, accented letters included.
void digita(QWidget *w, const QString &texto)
{
    // Each character goes out as a press and a release whose key code is Key_unknown and whose
    // text is the character itself, so a filter can only judge the key by the event's text; this
    // lets accented letters such as "í" reach the filter like any other key.
    for (QChar c : texto) {
        QKeyEvent press(QEvent::KeyPress, Qt::Key_unknown, Qt::NoModifier, QString(c));
        QApplication::sendEvent(w, &press);
        QKeyEvent release(QEvent::KeyRelease, Qt::Key_unknown, Qt::NoModifier, QString(c));
        QApplication::sendEvent(w, &release);
    }
}

} // namespace

// QtTest runs these private slots in the declared order, and each slot ending in _data feeds its
// rows to the slot of the same name without the suffix.
class TstFiltros : public QObject {
    Q_OBJECT
private slots:
    void filtraTecla_data();
    void filtraTecla();
    void typedKeys();
    void textoInteiro_data();
    void textoInteiro();
    void composicao();
    void limiteDigitacao_data();
    void limiteDigitacao();
    void enterNoBotao();
    void confereCampo_data();
    void confereCampo();
    void confereCampoMessage();
};

// Each row pairs the keys with the results position by position; for example in "V" the point
// becomes a comma, the letter and the blank give 0, and Backspace passes. Modes are matched by
// case, so "v" drops even Backspace, as an unknown mode does.
void TstFiltros::filtraTecla_data()
{
    QTest::addColumn<QString>("modo");
    QTest::addColumn<QString>("teclas");    // typed keys, "\b" Backspace
    QTest::addColumn<QString>("resultado"); // "0" for a dropped key
    QTest::newRow("V") << "V" << "12.-,a \b" << "12,-,00\b";
    QTest::newRow("I") << "I" << "1-,.a\b" << "1-000\b";
    QTest::newRow("M") << "M" << "açé1 \b\r" << "AÇÉ1 \b\r";
    QTest::newRow("A") << "A" << "a1ç\b" << "A1Ç\b";
    QTest::newRow("L") << "L" << "a1B\b" << "a0B\b";
    QTest::newRow("H") << "H" << "1:a\b" << "1:0\b";
    QTest::newRow("D") << "D" << "1/a\b" << "1/0\b";
    QTest::newRow("lower-case v is no mode") << "v" << "1\b" << "00";
    QTest::newRow("unknown mode") << "X" << "a\b" << "00";
}

void TstFiltros::filtraTecla()
{
    QFETCH(QString, modo);
    QFETCH(QString, teclas);
    QFETCH(QString, resultado);
    // Keys and results are compared by index, so both strings must be the same length.
    QCOMPARE(teclas.size(), resultado.size());
    for (int i = 0; i < teclas.size(); ++i) {
        // A "0" in the results means the filter returns 0, unless the key typed was itself '0', in
        // which case "0" is the kept character.
        const int esperado = resultado[i] == QLatin1Char('0') && teclas[i] != QLatin1Char('0') ? 0 : resultado[i].unicode();
        // The failure message names the mode and the key that went wrong.
        QVERIFY2(Filtra_Tecla(teclas[i].unicode(), modo) == esperado, qPrintable(modo + QLatin1Char(':') + teclas[i]));
    }
}

// With the "V" filter, "1x2.5" becomes "12,5": the x gives 0 and the point turns into a comma.
// Backspace still reaches the box and removes the 5.
void TstFiltros::typedKeys()
{
    QLineEdit valor;
    Instala_KeyPress(&valor, [](int k) { return Filtra_Tecla(k, QStringLiteral("V")); });
    QTest::keyClicks(&valor, QStringLiteral("1x2.5"));
    QCOMPARE(valor.text(), QStringLiteral("12,5"));
    QTest::keyClick(&valor, Qt::Key_Backspace);
    QCOMPARE(valor.text(), QStringLiteral("12,"));

    // An editable combo box filters the keys that reach its line edit; "dízimo" has 6 characters,
    // and the count of 6 shows the filter ran exactly once per character, accent included.
    QComboBox combo;
    combo.setEditable(true);
    int vistos = 0;
    Instala_KeyPress(&combo, [&](int k) {
        ++vistos;
        return Filtra_Tecla(k, QStringLiteral("M"));
    });
    digita(combo.lineEdit(), QStringLiteral("dízimo"));
    QCOMPARE(combo.currentText(), QStringLiteral("DÍZIMO"));
    QCOMPARE(vistos, 6);
}

// Text that arrives in one piece (a paste by keyboard or menu, an input method's commit, a key
// with AltGr) goes through the box's filter character by character, as if typed; a key with
// Alt is an access key and types nothing.
void TstFiltros::textoInteiro_data()
{
    // A filter longer than one letter that starts with M, such as "M46", becomes a combo box with
    // mode "M" and a cap of 46. "CPF" is a custom key filter; anything else is a plain mode on a
    // line edit.
    QTest::addColumn<QString>("filtro"); // a mode, "M" + a cap (a combo box), or "CPF"
    QTest::addColumn<QString>("inicial");
    QTest::addColumn<QString>("via");    // "ctrl+v", "shift+ins", "menu", "ime", "alt", "altgr"
    QTest::addColumn<QString>("texto");
    QTest::addColumn<QString>("esperado");
    // mudou says whether the marca callback must have run: an empty paste or an Alt access key
    // never reaches the filter, while a paste whose characters are all dropped still does.
    QTest::addColumn<bool>("mudou");
    // Strings of 45, 47 and 50 letters put the box just under its cap. For example, 45 plus the
    // pasted "bcd" under cap 46 keeps only "B"; under cap 49, 47 letters take "XY".
    const QString a45(45, QLatin1Char('A')), a47(47, QLatin1Char('A')), a50(50, QLatin1Char('A'));
    QTest::newRow("A") << "A" << "" << "ctrl+v" << "a1ç-" << "A1Ç-" << true;
    QTest::newRow("L drops digits") << "L" << "" << "ctrl+v" << "a1B2" << "aB" << true;
    QTest::newRow("M capitals") << "M" << "" << "shift+ins" << "joão ç" << "JOÃO Ç" << true;
    QTest::newRow("V point to comma") << "V" << "" << "ctrl+v" << "1.234,5a-" << "1,234,5-" << true;
    QTest::newRow("I day 12a") << "I" << "" << "ctrl+v" << "12a" << "12" << true;
    QTest::newRow("I line break") << "I" << "" << "menu" << "1\r\n2" << "12" << true;
    QTest::newRow("H") << "H" << "" << "menu" << "12:3x0" << "12:30" << true;
    QTest::newRow("D") << "D" << "" << "ctrl+v" << "1/2/2026 x" << "1/2/2026" << true;
    QTest::newRow("nothing to paste") << "M" << "AB" << "ctrl+v" << "" << "AB" << false;
    QTest::newRow("all dropped") << "I" << "1" << "ctrl+v" << "abc" << "1" << true;
    QTest::newRow("M dead tilde") << "M" << "JO" << "ime" << "ã" << "JOÃ" << true;
    QTest::newRow("V input method") << "V" << "" << "ime" << "1.5x" << "1,5" << true;
    QTest::newRow("I input method") << "I" << "" << "ime" << "é" << "" << true;
    QTest::newRow("M with Alt") << "M" << "" << "alt" << "a" << "" << false;
    QTest::newRow("I with AltGr") << "I" << "" << "altgr" << "/" << "" << true;
    QTest::newRow("cap 46") << "M46" << a45 << "ctrl+v" << "bcd" << a45 + "B" << true;
    QTest::newRow("cap 49 (48 and less typed)") << "M49" << a47 << "ctrl+v" << "xyz" << a47 + "XY" << true;
    QTest::newRow("cap 51") << "M51" << a50 << "ime" << "çé" << a50 + "Ç" << true;
    // The box is already at its cap of 46, so the "c" is refused; mudou is still true because the
    // filter saw the key.
    QTest::newRow("cap reached") << "M46" << a45 + "B" << "ctrl+v" << "c" << a45 + "B" << true;
    QTest::newRow("CPF") << "CPF" << "" << "ctrl+v" << "123.456.789-0a9" << "123.456.789-09" << true;
}

void TstFiltros::textoInteiro()
{
    QFETCH(QString, filtro);
    QFETCH(QString, inicial);
    QFETCH(QString, via);
    QFETCH(QString, texto);
    QFETCH(QString, esperado);
    QFETCH(bool, mudou);

    // mudado is set only through marca, which the filter under test receives.
    bool mudado = false;
    QComboBox combo;
    combo.setEditable(true);
    QLineEdit caixa;
    QWidget *box = &caixa;
    QLineEdit *linha = &caixa;
    const auto marca = [&] { mudado = true; };
    // filtro.mid(1).toInt() turns "M46" into the cap 46, and the text is then read from the
    // combo's own line edit.
    if (filtro.size() > 1 && filtro[0] == QLatin1Char('M')) {
        box = &combo;
        linha = combo.lineEdit();
        Kit::Filtro_Limitado(&combo, QStringLiteral("M"), filtro.mid(1).toInt(), marca);
    } else if (filtro == QLatin1String("CPF")) {
        // The custom filter keeps digits, point, minus and Backspace (8), returns 0 for anything
        // else, and calls marca for every key it is shown.
        Instala_KeyPress(&caixa, [&](int k) {
            marca();
            return (k >= '0' && k <= '9') || k == '.' || k == '-' || k == 8 ? k : 0;
        });
    } else {
        Kit::Filtro(&caixa, filtro, marca);
    }
    // end(false) puts the cursor after the initial text without selecting it, so new text is
    // appended rather than replacing it.
    linha->setText(inicial);
    linha->end(false);

    // The input-method commit goes to the box itself, which is the combo box in the capped rows.
    if (via == QLatin1String("ime")) {
        QInputMethodEvent e;
        e.setCommitString(texto);
        QApplication::sendEvent(box, &e);
    } else if (via == QLatin1String("alt") || via == QLatin1String("altgr")) {
        // Plain Alt is an access key, while Ctrl+Alt stands for AltGr here. Only a press is sent,
        // and the text rides on that event.
        const auto mods = via == QLatin1String("alt") ? Qt::AltModifier : (Qt::ControlModifier | Qt::AltModifier);
        QKeyEvent press(QEvent::KeyPress, Qt::Key_unknown, mods, texto);
        QApplication::sendEvent(box, &press);
    } else {
        // The three paste routes all read the clipboard, so it is filled before any of them runs.
        QGuiApplication::clipboard()->setText(texto);
        if (via == QLatin1String("ctrl+v"))
            QTest::keyClick(box, Qt::Key_V, Qt::ControlModifier);
        else if (via == QLatin1String("shift+ins"))
            QTest::keyClick(box, Qt::Key_Insert, Qt::ShiftModifier);
        else {
            // A mouse context-menu event at (2,2) opens the line edit's standard menu. The visible
            // top-level QMenu is then found, and its action named "edit-paste" is triggered.
            QContextMenuEvent e(QContextMenuEvent::Mouse, QPoint(2, 2), linha->mapToGlobal(QPoint(2, 2)));
            QApplication::sendEvent(linha, &e);
            QMenu *menu = nullptr;
            for (QWidget *w : QApplication::topLevelWidgets())
                if (auto *m = qobject_cast<QMenu *>(w); m && m->isVisible())
                    menu = m;
            QVERIFY(menu);
            QAction *colar = menu->findChild<QAction *>(QStringLiteral("edit-paste"));
            QVERIFY(colar);
            colar->trigger();
            // The menu is closed so it does not stay open across rows.
            menu->close();
        }
    }
    QCOMPARE(linha->text(), esperado);
    QCOMPARE(mudado, mudou);
}

// The limit governs typing and pasting only. For example, with limit 10, "2000000,505" loses its
// last 5; a pasted "9.999.999,99" becomes "9,999,999," after its points turn into commas and it is
// cut at 10 characters.
void TstFiltros::limiteDigitacao_data()
{
    QTest::addColumn<QString>("modo");
    QTest::addColumn<int>("limite");
    QTest::addColumn<QString>("programa"); // text set by the program
    QTest::addColumn<QString>("via");      // "keys", "ctrl+v", "ime", "all+ctrl+v" (over a selection of all)
    QTest::addColumn<QString>("texto");    // "\b" Backspace
    QTest::addColumn<QString>("esperado");
    QTest::newRow("V typed to the limit") << "V" << 10 << "" << "keys" << "2000000,505" << "2000000,50";
    QTest::newRow("V set longer, kept") << "V" << 10 << "2.000.000,50" << "keys" << "" << "2.000.000,50";
    // Text set by the program may exceed the limit; no key is then accepted, yet Backspace still
    // removes one character.
    QTest::newRow("V set longer, no key more") << "V" << 10 << "-123.456,78" << "keys" << "9" << "-123.456,78";
    QTest::newRow("V set longer, Backspace") << "V" << 10 << "-123.456,78" << "keys" << "\b" << "-123.456,7";
    QTest::newRow("V paste") << "V" << 10 << "" << "ctrl+v" << "9.999.999,99" << "9,999,999,";
    QTest::newRow("V paste over all") << "V" << 10 << "9.999.999,99" << "all+ctrl+v" << "12,5" << "12,5";
    QTest::newRow("I day") << "I" << 2 << "" << "keys" << "123" << "12";
    QTest::newRow("I day set") << "I" << 2 << "-05" << "keys" << "" << "-05";
    QTest::newRow("no mode") << "" << 8 << "" << "keys" << "12345678x" << "12345678";
    QTest::newRow("no mode, set") << "" << 8 << "1234567890" << "keys" << "" << "1234567890";
    QTest::newRow("M input method") << "M" << 4 << "" << "ime" << "joão" << "JOÃO";
    // "ABC" under limit 4 has room for one more character, so only "Ç" of the committed "çé" goes
    // in.
    QTest::newRow("M input method past it") << "M" << 4 << "ABC" << "ime" << "çé" << "ABCÇ";
}

// Limits hold typing and pasting; text that the program sets is never cut.
void TstFiltros::limiteDigitacao()
{
    QFETCH(QString, modo);
    QFETCH(int, limite);
    QFETCH(QString, programa);
    QFETCH(QString, via);
    QFETCH(QString, texto);
    QFETCH(QString, esperado);
    QWidget pai;
    // The box is built with the given mode and limit; the geometry numbers play no part in the
    // check.
    QLineEdit *e = Kit::Caixa(&pai, QStringLiteral("Caixa"), 0, 0, 1500, 405, modo, limite);
    e->setText(programa);
    // Text set by the program must come back whole before any key is sent.
    QCOMPARE(e->text(), programa);
    if (via == QLatin1String("keys")) {
        for (QChar c : texto) {
            // A '\b' in the row means a real Backspace key; every other character is typed as
            // text.
            if (c == QLatin1Char('\b'))
                QTest::keyClick(e, Qt::Key_Backspace);
            else
                digita(e, QString(c));
        }
    } else if (via == QLatin1String("ime")) {
        QInputMethodEvent ie;
        ie.setCommitString(texto);
        QApplication::sendEvent(e, &ie);
    } else {
        // An "all" prefix selects the whole text, so the paste replaces it instead of adding to
        // it.
        if (via.startsWith(QLatin1String("all")))
            e->selectAll();
        QGuiApplication::clipboard()->setText(texto);
        QTest::keyClick(e, Qt::Key_V, Qt::ControlModifier);
    }
    QCOMPARE(e->text(), esperado);
}

// A dead key under X11 compose or IBus: the composition is shown as it goes, the committed
// letter is filtered.
void TstFiltros::composicao()
{
    QLineEdit e;
    Kit::Filtro(&e, QStringLiteral("M"));
    QTest::keyClicks(&e, QStringLiteral("jo"));
    // A pre-edit event with "~" and no attributes only shows the composition; nothing is committed
    // yet.
    QInputMethodEvent til(QStringLiteral("~"), {});
    QApplication::sendEvent(&e, &til);
    QInputMethodEvent a;
    // The committed "ã" goes through the "M" filter and arrives as "Ã".
    a.setCommitString(QStringLiteral("ã"));
    QApplication::sendEvent(&e, &a);
    QTest::keyClicks(&e, QStringLiteral("o"));
    QCOMPARE(e.text(), QStringLiteral("JOÃO"));
    // A cut is a Backspace over the selection: the box's filter sees it.
    int teclas = 0;
    QLineEdit dia;
    Instala_KeyPress(&dia, [&](int k) {
        ++teclas;
        return Filtra_Tecla(k, QStringLiteral("I"));
    });
    dia.setText(QStringLiteral("12"));
    dia.selectAll();
    // Ctrl+X over the whole selection empties the box. The filter is called once, and the cut text
    // still lands on the clipboard.
    QTest::keyClick(&dia, Qt::Key_X, Qt::ControlModifier);
    QCOMPARE(dia.text(), QString());
    QCOMPARE(teclas, 1);
    QCOMPARE(QGuiApplication::clipboard()->text(), QStringLiteral("12"));
}

void TstFiltros::enterNoBotao()
{
    // Kit::Teclado_Botoes is called before the keys; afterwards Return, keypad Enter and Space
    // each click a focused button.
    Kit::Teclado_Botoes();
    QWidget janela;
    auto *b = new QPushButton(QStringLiteral("Gravar"), &janela);
    auto *e = new QLineEdit(&janela);
    int cliques = 0;
    QObject::connect(b, &QPushButton::clicked, [&] { ++cliques; });
    QTest::keyClick(b, Qt::Key_Return);
    QTest::keyClick(b, Qt::Key_Enter, Qt::KeypadModifier);
    QTest::keyClick(b, Qt::Key_Space);
    QCOMPARE(cliques, 3);
    // A disabled button takes no click from Return, so the count stays at 3.
    b->setEnabled(false);
    QTest::keyClick(b, Qt::Key_Return);
    QCOMPARE(cliques, 3);
    // Enter elsewhere is left alone.
    bool enter = false;
    // A line edit still gets its own returnPressed.
    QObject::connect(e, &QLineEdit::returnPressed, [&] { enter = true; });
    QTest::keyClick(e, Qt::Key_Return);
    QVERIFY(enter);
}

// The rows show the rules per kind. "T" fails on blanks only; "N" fails when empty or with a minus
// inside; "0" needs at least one, so "0,50" fails. "D" needs a real date; "H" allows 00:00 to
// 23:59 or empty; "%" allows up to 100; an unknown kind passes.
void TstFiltros::confereCampo_data()
{
    QTest::addColumn<QString>("tipo");
    QTest::addColumn<QString>("texto");
    QTest::addColumn<bool>("passa");
    QTest::newRow("T blanks only") << "T" << "   " << false;
    QTest::newRow("T text") << "T" << " a " << true;
    QTest::newRow("N empty") << "N" << "" << false;
    QTest::newRow("N amount") << "N" << "1.234,56" << true;
    QTest::newRow("N two minus signs") << "N" << "1-2" << false;
    QTest::newRow("0 letter first") << "0" << "a1" << false;
    QTest::newRow("0 below one with comma") << "0" << "0,50" << false;
    QTest::newRow("0 one or more") << "0" << "1,00" << true;
    QTest::newRow("0 empty") << "0" << "" << false;
    QTest::newRow("D date") << "D" << "10/03/2026" << true;
    QTest::newRow("D not a date") << "D" << "31/02/2026" << false;
    QTest::newRow("H hour") << "H" << "23:59" << true;
    QTest::newRow("H 24") << "H" << "24:00" << false;
    QTest::newRow("H empty passes") << "H" << "" << true;
    QTest::newRow("% 100") << "%" << "100" << true;
    QTest::newRow("% 101") << "%" << "101" << false;
    QTest::newRow("unknown kind") << "Z" << "" << true;
}

void TstFiltros::confereCampo()
{
    QFETCH(QString, tipo);
    QFETCH(QString, texto);
    QFETCH(bool, passa);
    ProgramaTeste t(false);
    QLineEdit e;
    e.setText(texto);
    QLabel rotulo(QStringLiteral("Campo"));
    // With "N" as the fourth argument, no dialog may be asked even when the check fails, as the
    // next line requires.
    QCOMPARE(Confere_Campo(&e, &rotulo, tipo, QStringLiteral("N")), passa);
    QVERIFY(t.dialogos().asked.isEmpty());
}

void TstFiltros::confereCampoMessage()
{
    ProgramaTeste t(false);
    // The title of the message includes Usuario.
    Usuario = QStringLiteral("MARIA");
    QComboBox combo;
    combo.setEditable(true);
    combo.addItems({QStringLiteral("A"), QStringLiteral("B")});
    // No item is chosen, but text has been typed in the edit; the "L" check fails on this.
    combo.setCurrentIndex(-1);
    combo.setEditText(QStringLiteral("typed"));
    QLabel rotulo(QStringLiteral("Descrição do Histórico"));
    QVERIFY(!Confere_Campo(&combo, &rotulo, QStringLiteral("L"), QStringLiteral("S")));
    // With "S", a failure shows one Ok message with an exclamation icon, naming the label's text.
    const Msg::Request &r = t.dialogos().last();
    QCOMPARE(r.prompt, QStringLiteral("Preencha Descrição do Histórico Corretamente."));
    QCOMPARE(r.title, QStringLiteral("Atenção MARIA"));
    QCOMPARE(r.icon, Msg::Exclamation);
    QCOMPARE(r.buttons, Msg::Ok);
    // "D" on a combo box is not tested
    QVERIFY(Confere_Campo(&combo, &rotulo, QStringLiteral("D"), QStringLiteral("S")));
    QCOMPARE(t.dialogos().asked.size(), 1);
}

QTEST_MAIN(TstFiltros)
#include "tst_filtros.moc"
