// Key filters and field checks.
#include "Funcoes.h"
#include "TestSupport.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QtTest>

namespace {

// Types a text key by key, accented letters included.
void digita(QWidget *w, const QString &texto)
{
    for (QChar c : texto) {
        QKeyEvent press(QEvent::KeyPress, Qt::Key_unknown, Qt::NoModifier, QString(c));
        QApplication::sendEvent(w, &press);
        QKeyEvent release(QEvent::KeyRelease, Qt::Key_unknown, Qt::NoModifier, QString(c));
        QApplication::sendEvent(w, &release);
    }
}

} // namespace

class TstFiltros : public QObject {
    Q_OBJECT
private slots:
    void filtraTecla_data();
    void filtraTecla();
    void typedKeys();
    void confereCampo_data();
    void confereCampo();
    void confereCampoMessage();
};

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
    QCOMPARE(teclas.size(), resultado.size());
    for (int i = 0; i < teclas.size(); ++i) {
        const int esperado = resultado[i] == QLatin1Char('0') && teclas[i] != QLatin1Char('0') ? 0 : resultado[i].unicode();
        QVERIFY2(Filtra_Tecla(teclas[i].unicode(), modo) == esperado, qPrintable(modo + QLatin1Char(':') + teclas[i]));
    }
}

void TstFiltros::typedKeys()
{
    QLineEdit valor;
    Instala_KeyPress(&valor, [](int k) { return Filtra_Tecla(k, QStringLiteral("V")); });
    QTest::keyClicks(&valor, QStringLiteral("1x2.5"));
    QCOMPARE(valor.text(), QStringLiteral("12,5"));
    QTest::keyClick(&valor, Qt::Key_Backspace);
    QCOMPARE(valor.text(), QStringLiteral("12,"));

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
    QCOMPARE(Confere_Campo(&e, &rotulo, tipo, QStringLiteral("N")), passa);
    QVERIFY(t.dialogos().asked.isEmpty());
}

void TstFiltros::confereCampoMessage()
{
    ProgramaTeste t(false);
    Usuario = QStringLiteral("MARIA");
    QComboBox combo;
    combo.setEditable(true);
    combo.addItems({QStringLiteral("A"), QStringLiteral("B")});
    combo.setCurrentIndex(-1);
    combo.setEditText(QStringLiteral("typed"));
    QLabel rotulo(QStringLiteral("Descrição do Histórico"));
    QVERIFY(!Confere_Campo(&combo, &rotulo, QStringLiteral("L"), QStringLiteral("S")));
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
