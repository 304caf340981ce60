// A read that was given up is no answer: with the file held by another program and the common
// dialog answered Não, the start-up, the windows that open on a read, the month box of a window
// and the controls that read a list or a record again say nothing of the data, print nothing,
// store nothing and change nothing that a window shows.
#include "Avisos.h"
#include "Departamentos.h"
#include "Descricoes.h"
#include "ExpTarvex.h"
#include "Funcoes.h"
#include "Igrejas.h"
#include "ImpDeptos.h"
#include "ImpLivroCx.h"
#include "LivroCaixa.h"
#include "Movto_Deptos.h"
#include "Parametr.h"
#include "PeriodoJanela.h"
#include "Principal.h"
#include "Recibo.h"
#include "TestSupport.h"

#include <QAbstractButton>
#include <QComboBox>
#include <QCryptographicHash>
#include <QFile>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QtTest>

#include <memory>

namespace {

// This is the title of the dialog that reports the database file held by another program. Every
// row except "mes" expects it as the first question.
const QString kOcupada = QStringLiteral("<<< Ocorrência de Erro 3187 >>>");

// SHA-256 of the whole file, or an empty array if it cannot be opened. Matching hashes before and
// after a case show that nothing was written.
QByteArray impressaoDigital(const QString &path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return QByteArray();
    return QCryptographicHash::hash(f.readAll(), QCryptographicHash::Sha256);
}

// What a window shows: each named control's place, whether it is shown and enabled, and its
// text, its choice, its items or its lines.
QStringList mostrado(const QWidget &janela)
{
    // Unnamed children and Qt's internal "qt_" children are skipped, so the snapshot depends only
    // on the window's own named controls.
    QStringList s;
    for (const QWidget *w : janela.findChildren<QWidget *>()) {
        if (w->objectName().isEmpty() || w->objectName().startsWith(QLatin1String("qt_")))
            continue;
        // Geometry is included, so a control that moved or was resized also counts as a change.
        const QRect g = w->geometry();
        QString l = QStringLiteral("%1 %2%3 %4,%5 %6x%7:")
                        .arg(w->objectName(), QLatin1String(w->isVisibleTo(&janela) ? "v" : "-"),
                             QLatin1String(w->isEnabled() ? "e" : "-"))
                        .arg(g.x())
                        .arg(g.y())
                        .arg(g.width())
                        .arg(g.height());
        // Each item's data is included along with its text, so a box reloaded with the same texts
        // but different keys still differs.
        if (const auto *c = qobject_cast<const QComboBox *>(w)) {
            l += QStringLiteral(" [%1] %2 |").arg(c->currentIndex()).arg(c->currentText());
            for (int i = 0; i < c->count(); ++i)
                l += QLatin1Char(' ') + c->itemText(i) + QLatin1Char('=') + c->itemData(i).toString();
        } else if (const auto *b = qobject_cast<const QAbstractButton *>(w)) {
            l += QLatin1Char(' ') + b->text() + QLatin1String(b->isChecked() ? " [x]" : " [ ]");
        } else if (const auto *e = qobject_cast<const QLineEdit *>(w)) {
            l += QLatin1Char(' ') + e->text();
        } else if (const auto *r = qobject_cast<const QLabel *>(w)) {
            l += QLatin1Char(' ') + r->text();
        } else if (const auto *lista = qobject_cast<const QListWidget *>(w)) {
            // Lists record the current row and each item's Qt::UserRole data, for the same reason
            // as the boxes.
            l += QStringLiteral(" [%1] |").arg(lista->currentRow());
            for (int i = 0; i < lista->count(); ++i)
                l += QLatin1Char(' ') + lista->item(i)->text() + QLatin1Char('=') + lista->item(i)->data(Qt::UserRole).toString();
        }
        s << l;
    }
    return s;
}

template <typename T>
T *controle(QWidget &w, const char *nome)
{
    // A missing name aborts the whole run with qFatal rather than returning null to a step.
    T *c = w.findChild<T *>(QString::fromLatin1(nome));
    if (!c)
        qFatal("no control %s", nome);
    return c;
}

// A control that reads a list or a record again: its window as it opens, what it is made to show
// first (the file free), and the change given up.
struct Controle {
    // Creates the window; the caller owns it. antes may be null. muda is the only step performed
    // while the file is held.
    std::function<Janela *()> janela;
    std::function<void(Janela &)> antes;
    std::function<void(Janela &)> muda;
};

// Built once, on the first call. The keys are the "caso" values of the data rows that exercise a
// control.
const QHash<QString, Controle> &controles()
{
    const auto clica = [](const char *nome) { return [nome](Janela &w) { controle<QAbstractButton>(w, nome)->click(); }; };
    // Only a key release, with no press, is sent straight to the CboHistorico box.
    const auto f5 = [](Janela &w) {
        QKeyEvent solta(QEvent::KeyRelease, Qt::Key_F5, Qt::NoModifier);
        QApplication::sendEvent(controle<QComboBox>(w, "CboHistorico"), &solta);
    };
    // If the text is not in the box, findText returns -1 and the box is left with no choice.
    const auto escolhe = [](const char *nome, const QString &texto) {
        return [nome, texto](Janela &w) {
            auto *c = controle<QComboBox>(w, nome);
            c->setCurrentIndex(c->findText(texto));
        };
    };
    // This selects the first item whose text contains the given text; the step fails if there is
    // none.
    const auto linha = [](const char *lista, const QString &texto) {
        return [lista, texto](Janela &w) {
            auto *l = controle<QListWidget>(w, lista);
            l->setCurrentItem(l->findItems(texto, Qt::MatchContains).value(0));
            QVERIFY(l->currentItem());
        };
    };
    // For a Movto_Deptos the Movto_Deptos members are used; any other window is cast to ImpDeptos.
    // After the choice is set, the window's click handler is called directly.
    const auto depto = [](const QString &nome) {
        return [nome](Janela &w) {
            if (auto *m = qobject_cast<Movto_Deptos *>(&w)) {
                m->CboDepto->setCurrentIndex(m->CboDepto->findText(nome));
                m->CboDepto_Click();
            } else {
                auto *i = static_cast<ImpDeptos *>(&w);
                i->CboDepto->setCurrentIndex(i->CboDepto->findText(nome));
                i->CboDepto_Click();
            }
        };
    };
    const auto recibo3 = [](Janela &w) { Seleciona_Combo(controle<QComboBox>(w, "CboRecibo"), 3); };
    static const QHash<QString, Controle> c{
        {QStringLiteral("Descricoes: Dízimos"), {[] { return new Descricoes; }, nullptr, clica("OptDizimos")}},
        {QStringLiteral("Descricoes: Saídas com texto"),
         {[] { return new Descricoes; },
          [](Janela &w) { controle<QLineEdit>(w, "TxtDescricao")->setText(QStringLiteral("SEXTA")); }, clica("OptSaidas")}},
        {QStringLiteral("Descricoes: Mostra Cargos"), {[] { return new Descricoes; }, clica("OptDizimos"), clica("ChkCargos")}},
        {QStringLiteral("LivroCaixa: Dízimos"),
         {[] { return new LivroCaixa; }, escolhe("CboHistorico", QStringLiteral("QUARTA - ORAÇÃO")), clica("OptDizimos")}},
        {QStringLiteral("LivroCaixa: F5"), {[] { return new LivroCaixa; }, nullptr, f5}},
        {QStringLiteral("LivroCaixa: edição"),
         {[] { return new LivroCaixa; }, linha("LstLivroCx", QStringLiteral("ANA")),
          [](Janela &w) { static_cast<LivroCaixa &>(w).LstLivroCx_DblClick(); }}},
        {QStringLiteral("Movto_Deptos: Saída"), {[] { return new Movto_Deptos; }, depto(QStringLiteral("JOVENS")), clica("OptSaida")}},
        {QStringLiteral("Movto_Deptos: F5"), {[] { return new Movto_Deptos; }, depto(QStringLiteral("JOVENS")), f5}},
        {QStringLiteral("Movto_Deptos: edição"),
         {[] { return new Movto_Deptos; },
          [=](Janela &w) {
              // The department is chosen first so that LstDeptos holds the JOVENS rows, among them
              // 'LANCHE CT:7'.
              depto(QStringLiteral("JOVENS"))(w);
              linha("LstDeptos", QStringLiteral("LANCHE"))(w);
          },
          [](Janela &w) { static_cast<Movto_Deptos &>(w).edita(); }}},
        {QStringLiteral("ImpDeptos: departamento"),
         {[] { return new ImpDeptos; }, depto(QStringLiteral("JOVENS")), depto(QStringLiteral("SENHORAS"))}},
        {QStringLiteral("ImpLivroCx: saldo anterior"),
         {[] { return new ImpLivroCx; }, nullptr,
          [](Janela &w) {
              controle<QLineEdit>(w, "TxtSalAnt")->setText(QStringLiteral("500"));
              static_cast<ImpLivroCx &>(w).TxtSalAnt_LostFocus();
          }}},
        {QStringLiteral("Recibo: número"), {[] { return new Recibo; }, recibo3, escolhe("CboRecibo", QStringLiteral("000005"))}},
        {QStringLiteral("Recibo: Novo"), {[] { return new Recibo; }, recibo3, clica("CmdNovo")}},
        {QStringLiteral("Recibo: Cópia"), {[] { return new Recibo; }, recibo3, clica("CmdCopia")}},
        {QStringLiteral("ExpTarvex: Validar"),
         {[] {
              // The cash book is emptied before the window is made. Validar is then clicked once
              // with the file free and once more with it held.
              Executa_SQL(QStringLiteral("DELETE FROM LivroCaixa"));
              return new ExpTarvex;
          },
          clica("CmdValida"), clica("CmdValida")}},
    };
    return c;
}

} // namespace

class TstLeituras : public QObject {
    Q_OBJECT
private slots:
    void leituraDesistida_data();
    void leituraDesistida();
};

void TstLeituras::leituraDesistida_data()
{
    QTest::addColumn<QString>("caso");
    // The "base" and "inicio" rows also expect an "Erro Interno" dialog after the busy one; "mes"
    // expects no dialog at all.
    QTest::addColumn<QStringList>("titulos"); // of what the treasurer is asked, in order
    QTest::newRow("início: a base de dados") << "base" << QStringList{kOcupada, QStringLiteral("Erro Interno")};
    QTest::newRow("início: os parâmetros") << "inicio" << QStringList{kOcupada, QStringLiteral("Erro Interno")};
    QTest::newRow("parâmetros do sistema") << "Parametr" << QStringList{kOcupada};
    QTest::newRow("igrejas do setor") << "Igrejas" << QStringList{kOcupada};
    QTest::newRow("departamentos") << "Departamentos" << QStringList{kOcupada};
    QTest::newRow("movimentos de departamento") << "Movto_Deptos" << QStringList{kOcupada};
    QTest::newRow("fechamento de departamentos") << "ImpDeptos" << QStringList{kOcupada};
    QTest::newRow("históricos") << "Descricoes" << QStringList{kOcupada};
    QTest::newRow("avisos para hoje") << "Avisos" << QStringList{kOcupada};
    QTest::newRow("mês de referência") << "mes" << QStringList{};
    // a control whose change reads a list or a record again: the window shows what it showed
    QTest::newRow("históricos: Dízimos, nada digitado") << "Descricoes: Dízimos" << QStringList{kOcupada};
    QTest::newRow("históricos: Saídas pelo teclado, com texto digitado") << "Descricoes: Saídas com texto" << QStringList{kOcupada};
    QTest::newRow("históricos: Mostra Cargos") << "Descricoes: Mostra Cargos" << QStringList{kOcupada};
    QTest::newRow("livro caixa: Dízimos") << "LivroCaixa: Dízimos" << QStringList{kOcupada};
    QTest::newRow("livro caixa: F5 no histórico") << "LivroCaixa: F5" << QStringList{kOcupada};
    QTest::newRow("livro caixa: edição de um dízimo") << "LivroCaixa: edição" << QStringList{kOcupada};
    QTest::newRow("movimentos de departamento: Saída") << "Movto_Deptos: Saída" << QStringList{kOcupada};
    QTest::newRow("movimentos de departamento: F5 no histórico") << "Movto_Deptos: F5" << QStringList{kOcupada};
    QTest::newRow("movimentos de departamento: edição de uma saída") << "Movto_Deptos: edição" << QStringList{kOcupada};
    QTest::newRow("fechamento de departamentos: outro departamento") << "ImpDeptos: departamento" << QStringList{kOcupada};
    QTest::newRow("fechamento do livro caixa: saldo anterior") << "ImpLivroCx: saldo anterior" << QStringList{kOcupada};
    QTest::newRow("recibo: outro número") << "Recibo: número" << QStringList{kOcupada};
    QTest::newRow("recibo: Novo") << "Recibo: Novo" << QStringList{kOcupada};
    QTest::newRow("recibo: Cópia") << "Recibo: Cópia" << QStringList{kOcupada};
    QTest::newRow("exportação: Validar") << "ExpTarvex: Validar" << QStringList{kOcupada};
}

void TstLeituras::leituraDesistida()
{
    QFETCH(QString, caso);
    QFETCH(QStringList, titulos);
    ProgramaTeste t;
    // The seeded rows all use congregation 12 and March 2026, the same values written to the
    // parameters. That is why the month box must read MARÇO / 2026.
    Grava_Ini_Padrao(Caminho_Ini());
    t.gravaParametros(12, QStringLiteral("S"), 3, 2026);
    Usuario = QStringLiteral("ANA");
    for (const char *sql :
         {"INSERT INTO TipoCalculo VALUES (1, 'Cálculo 1')", "INSERT INTO Igrejas VALUES (12, 7, 'CENTRO', 1)",
          "INSERT INTO Departamentos VALUES (4, 12, 'JOVENS'), (5, 12, 'SENHORAS')",
          "INSERT INTO LancDeptos VALUES (1, 12, 2026, 3, 4, 2, 'E', 'OFERTA DOS JOVENS', 5000), "
          "(2, 12, 2026, 3, 4, 3, 'S', 'LANCHE CT:7', 2000), (3, 12, 2026, 3, 5, 4, 'E', 'BAZAR', 7000)",
          "INSERT INTO Ofertas VALUES (1, 12, 'DOMINGO - CULTO'), (2, 12, 'QUARTA - ORAÇÃO')",
          "INSERT INTO Cargos VALUES (1, 'PASTOR', 'PR'), (2, 'MEMBRO', 'MB')",
          "INSERT INTO Dizimos VALUES (1, 12, '00000001', 'ANA', 2), (2, 12, '00000002', 'BRUNO', 1)",
          "INSERT INTO Saidas VALUES (7, 12, 'LANCHE'), (9, 12, 'ALUGUEL')",
          "INSERT INTO LivroCaixa VALUES (1, 12, 2026, 3, 1, 'O', 'DOMINGO - CULTO', 10000), "
          "(2, 12, 2026, 3, 4, 'D', 'ANA RI:00000001 MB', 5000)",
          "INSERT INTO Recibos VALUES (3, 12, 'JOSÉ PEREIRA', '111.444.777-35', 'SETOR 1 / CENTRO', 'LANCHE', ' ', ' ', ' ', "
          "12345, 0, 0, 0, 2026, 3, 2), (5, 12, 'MARIA', ' ', 'SETOR 1 / CENTRO', 'ALUGUEL', ' ', ' ', ' ', 50000, 0, 0, 0, "
          "2026, 3, 6)"})
        Executa_SQL(QString::fromUtf8(sql));
    // For "base" and "inicio" the read of the parameters is the step under test itself, so only
    // the other cases load them beforehand.
    if (caso != QLatin1String("inicio") && caso != QLatin1String("base"))
        QVERIFY(Carrega_Parametros());
    const QString banco = t.arquivo(QStringLiteral("OrvLumedra.orv"));

    // a control's window is opened, and made to show what the row wants, while the file is free
    const auto passo = controles().constFind(caso);
    std::unique_ptr<Janela> janela;
    QStringList antesDoControle;
    // A control's window is opened, shown and loaded while the file is free, and must not close.
    // After antes runs, the snapshot is taken and the recorded dialogs are cleared. Only questions
    // asked during the held read are then compared.
    if (passo != controles().constEnd()) {
        janela.reset(passo->janela());
        janela->show();
        janela->carrega();
        QVERIFY(!janela->fechada());
        if (passo->antes)
            passo->antes(*janela);
        antesDoControle = mostrado(*janela);
        t.dialogos().asked.clear();
    }
    // The fingerprint is taken after all setup writes and before the file is held.
    const QByteArray antes = impressaoDigital(banco);

    // From here until outra is reset, the database file is held. The check fails if the hold could
    // not be taken.
    auto outra = std::make_unique<BaseOcupada>(banco);
    QVERIFY(outra->ok());
    // The first dialog is answered Não, which gives up the read; any dialog after it is answered
    // Ok.
    t.dialogos().answers = {Msg::AnsNo, Msg::AnsOk};
    if (caso == QLatin1String("base")) {
        // the start-up's look at the database, given up, ends the start with a word
        QVERIFY(!Passos_Iniciais());
        QVERIFY(t.dialogos().last().prompt.contains(QStringLiteral("Não foi possível abrir a base de dados")));
    } else if (caso == QLatin1String("inicio")) {
        // the program does not run on parameters it could not read
        PrincipalJanela principal;
        // Loading must fail, and parameter 1 must stay empty.
        QVERIFY(!principal.MDIForm_Load());
        QVERIFY(Param(1).isEmpty());
        QVERIFY(t.dialogos().last().prompt.contains(QStringLiteral("Não foi possível ler os parâmetros")));
    } else if (caso == QLatin1String("mes")) {
        // the box is named from the period alone
        QComboBox caixa;
        // This is the one case that must ask nothing while the file is held.
        Mostra_Periodo(&caixa, PeriodoJanela::Le());
        QCOMPARE(caixa.currentText(), QStringLiteral("MARÇO / 2026"));
    } else if (janela) {
        // the option, the box, the headings, the list and its count, the fields: as they were
        passo->muda(*janela);
        QVERIFY(!janela->fechada());
        QCOMPARE(mostrado(*janela), antesDoControle);
    } else {
        // the window closes, asking nothing more: its empty boxes or lists would pass for a
        // program without parameters, a sector without congregations, no departments, no
        // descriptions, a day without appointments
        const QHash<QString, std::function<Janela *()>> janelas{
            {QStringLiteral("Parametr"), [] { return new Parametr; }},
            {QStringLiteral("Igrejas"), [] { return new Igrejas; }},
            {QStringLiteral("Departamentos"), [] { return new Departamentos; }},
            {QStringLiteral("Movto_Deptos"), [] { return new Movto_Deptos; }},
            {QStringLiteral("ImpDeptos"), [] { return new ImpDeptos; }},
            {QStringLiteral("Descricoes"), [] { return new Descricoes; }},
            {QStringLiteral("Avisos"), [] { return new Avisos; }},
        };
        // A plain window whose first read is given up must close itself during carrega.
        std::unique_ptr<Janela> w(janelas.value(caso)());
        w->carrega();
        QVERIFY(w->fechada());
    }
    QStringList perguntados;
    for (const Msg::Request &r : t.dialogos().asked)
        perguntados << r.title;
    QCOMPARE(perguntados, titulos);
    // The hold is released before the fingerprint is compared. Then no printout may exist and the
    // file's bytes must be unchanged.
    outra.reset();
    QVERIFY(t.impressos().isEmpty());
    QCOMPARE(impressaoDigital(banco), antes); // nothing stored
}

// Unlike the other test, this one creates windows, so it needs a full application.
QTEST_MAIN(TstLeituras)
#include "tst_leituras.moc"
