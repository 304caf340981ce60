// The sector and department windows: list lines, save checks in their order, edits that
// keep the stored row until the save, removals, month totals' consistency, remittances,
// agenda, departments and the carried balance of a department's month.
#include "Agenda.h"
#include "Departamentos.h"
#include "Funcoes.h"
#include "Igrejas.h"
#include "Movto_Deptos.h"
#include "Remessas.h"
#include "Setor.h"
#include "TestSupport.h"
#include "TotaisIgrejas.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QProcess>
#include <QRadioButton>
#include <QStyle>
#include <QtTest>

#include <memory>

namespace {

Money R(const char *texto)
{
    return *Money::parse(QString::fromUtf8(texto));
}

// Congregation 0012, a sector, working month March 2026; an error dialog fails the test
// unless the test expects one.
void prepara(ProgramaTeste &t, int mes = 3, int ano = 2026)
{
    Grava_Ini_Padrao(Caminho_Ini());
    t.gravaParametros(12, QStringLiteral("S"), mes, ano);
    Carrega_Parametros();
    Usuario = QStringLiteral("ANA");
    t.dialogos().onAsk = [](const Msg::Request &r) {
        if (r.title.startsWith(QStringLiteral("<<<")))
            QFAIL(qPrintable(QStringLiteral("error dialog: ") + r.prompt));
    };
}

QString celula(const QString &sql, const QVariantList &binds = {})
{
    const RecordSet rs = Abre_Consulta(sql, binds);
    return rs.eof() ? QStringLiteral("<none>") : rs.value(0).toString();
}

// The rows of a table as "a|b|c" texts, in the order asked.
QStringList tabela(const QString &sql)
{
    RecordSet rs = Abre_Consulta(sql);
    QStringList out;
    for (; !rs.eof(); rs.moveNext()) {
        QStringList c;
        for (int i = 0; i < rs.fields().size(); ++i)
            c << rs.value(i).toString();
        out << c.join(QLatin1Char('|'));
    }
    return out;
}

// The message of the last box asked since the count n (empty when none).
QString mensagem(ProgramaTeste &t, qsizetype antes)
{
    return t.dialogos().asked.size() > antes ? t.dialogos().asked.last().prompt : QString();
}

void seleciona(Kit::JanelaRegistro &w, int linha)
{
    w.lista()->setCurrentRow(linha);
}

void escolhe(QComboBox *c, const QString &texto)
{
    c->setCurrentIndex(c->findText(texto));
}

void regras()
{
    for (int i = 1; i <= 6; ++i)
        Executa_SQL(QStringLiteral("INSERT INTO TipoCalculo VALUES (?, ?)"), {i, QStringLiteral("Cálculo %1").arg(i, 2, 10, QLatin1Char('0'))});
}

// One row of each sector table, in March 2026 (the department's movements with their carried
// balance, when asked).
void semeiaRegistros(bool comSaldoAnterior)
{
    regras();
    Executa_SQL(QStringLiteral("INSERT INTO Departamentos VALUES (4, 12, 'JOVENS')"));
    Executa_SQL(QStringLiteral("INSERT INTO Igrejas VALUES (12, 7, 'CENTRO', 6)"));
    Executa_SQL(QStringLiteral("INSERT INTO TotIgrejas VALUES (3, 12, 7, 2026, 3, 100000, 50000, 0, 0, 0, 0)"));
    Executa_SQL(QStringLiteral("INSERT INTO Remessas VALUES (5, 12, 2026, 3, 12, 7700)"));
    Executa_SQL(QStringLiteral("INSERT INTO Agenda (CodIg, Ano, Mes, Dia, Descricao) VALUES (12, 2026, 3, 20, 'CEIA')"));
    Executa_SQL(QStringLiteral("INSERT INTO LancDeptos VALUES (1, 12, 2026, 3, 4, 9, 'E', 'OFERTA', 3000)"));
    if (comSaldoAnterior)
        Executa_SQL(QStringLiteral("INSERT INTO LancDeptos VALUES (2, 12, 2026, 3, 4, 1, 'E', 'SALDO ANTERIOR (02/2026)', 0)"));
}

// A record window of the sector by its name, loaded (the department's movements on its first
// department).
std::unique_ptr<Kit::JanelaRegistro> abreRegistro(const QString &janela)
{
    std::unique_ptr<Kit::JanelaRegistro> w;
    if (janela == QLatin1String("Departamentos"))
        w = std::make_unique<Departamentos>();
    else if (janela == QLatin1String("Igrejas"))
        w = std::make_unique<Igrejas>();
    else if (janela == QLatin1String("TotaisIgrejas"))
        w = std::make_unique<TotaisIgrejas>();
    else if (janela == QLatin1String("Remessas"))
        w = std::make_unique<Remessas>();
    else if (janela == QLatin1String("Agenda"))
        w = std::make_unique<Agenda>();
    else
        w = std::make_unique<Movto_Deptos>();
    w->carrega();
    if (auto *m = dynamic_cast<Movto_Deptos *>(w.get())) {
        m->CboDepto->setCurrentIndex(0);
        m->CboDepto_Click();
    }
    return w;
}

} // namespace

class TstSetor : public QObject {
    Q_OBJECT
private slots:
    void linhas();
    void saldoAnteriorCalculo();
    void igrejasRegras();
    void igrejasVerificacoes_data();
    void igrejasVerificacoes();
    void igrejasEdicao();
    void totaisVerificacoes_data();
    void totaisVerificacoes();
    void totaisEdicao();
    void totaisCabecalhos();
    void remessasDia_data();
    void remessasDia();
    void remessasTotalEEdicao();
    void remessasAoCentavo_data();
    void remessasAoCentavo();
    void agenda();
    void agendaDeOutroMes();
    void registroApagadoEmOutraJanela_data();
    void registroApagadoEmOutraJanela();
    void gravaNoMesListado_data();
    void gravaNoMesListado();
    void departamentos();
    void totaisDaMesmaIgrejaEmDuasJanelas();
    void recusaSemRelerALista();
    void fechaAposARecusa();
    void substituicaoQueNaoCompletou_data();
    void substituicaoQueNaoCompletou();
    void codigoListadoAoFechar();
    void mesQueNaoFoiLido();
    void igrejasNaoLidas();
    void movimentoComNulos();
    void movimentosDia_data();
    void movimentosDia();
    void movimentosEdicaoERemocao();
    void saldoAnterior_data();
    void saldoAnterior();
    void saldoAnteriorUmaVez();
    void saldoAnteriorDeOutraInstancia();
};

void TstSetor::linhas()
{
    QCOMPARE(Linha_Igreja(7, QStringLiteral("CENTRO"), 3), QStringLiteral("0007 CENTRO                         03"));
    QCOMPARE(Linha_Igreja(12, QString(35, QLatin1Char('X')), 6).size(), 38);
    TotaisIgreja t;
    t.nome = QStringLiteral("VILA");
    t.codCongrega = 45;
    t.entradas = R("1234,5");
    t.prebenda = R("-3");
    QCOMPARE(Linha_TotIgreja(t), QStringLiteral("VILA") + QString(27, QLatin1Char(' ')) + QStringLiteral("  1.234,50")
                                     + QStringLiteral("      0,00").repeated(4) + QStringLiteral("     -3,00") + QStringLiteral("     45"));
    QCOMPARE(Linha_Remessa(5, R("12,5")), QStringLiteral("05        12,50"));
    QCOMPARE(Linha_Agenda(9, QStringLiteral(" CULTO ")), QStringLiteral("09  CULTO ") + QString(33, QLatin1Char(' ')));
    const QString e = Linha_Depto(3, QStringLiteral("E"), QStringLiteral("OFERTA"), R("70"));
    const QString s = Linha_Depto(12, QStringLiteral("S"), QString(60, QLatin1Char('A')), R("-99.999,99"));
    QCOMPARE(e.size(), 76);
    QCOMPARE(s.size(), 76);
    QCOMPARE(e, QStringLiteral("03 E OFERTA") + QString(44, QLatin1Char(' ')) + QStringLiteral("     70,00       ----"));
    QCOMPARE(s.mid(0, 5), QStringLiteral("12 S "));
    QCOMPARE(s.mid(5, 50), QString(50, QLatin1Char('A')));
    QCOMPARE(s.mid(55), QStringLiteral("      ---- -99.999,99"));
    QVERIFY(Cabe_Em(R("999.999,99"), 10));
    QVERIFY(!Cabe_Em(R("1.000.000,00"), 10));
    QVERIFY(!Cabe_Em(R("-100.000,00"), 10));
    QVERIFY(Cabe_Em(R("9.999.999,99"), 12));
    // totals from the amounts: "S" exits, anything else entries
    const TotaisDepto td = Totais_Depto({{1, 1, QStringLiteral("E"), {}, R("100")}, {2, 2, QStringLiteral("S"), {}, R("125,50")},
                                         {3, 2, QStringLiteral("E"), {}, R("-10")}});
    QCOMPARE(td.entradas, R("90"));
    QCOMPARE(td.saldo(), R("-35,50"));
}

void TstSetor::saldoAnteriorCalculo()
{
    QCOMPARE(Mes_Anterior(1, 2026).mes, 12);
    QCOMPARE(Mes_Anterior(1, 2026).ano, 2025);
    QCOMPARE(Mes_Anterior(7, 2026).mes, 6);
    const Movimento e = Movimento_Saldo_Anterior({R("100"), R("30")}, {2, 2026});
    QCOMPARE(e.tipo, QStringLiteral("E"));
    QCOMPARE(e.valor, R("70"));
    QCOMPARE(e.dia, 1);
    QCOMPARE(e.historico, QStringLiteral("SALDO ANTERIOR (02/2026)"));
    const Movimento s = Movimento_Saldo_Anterior({R("100"), R("125,50")}, {12, 2025});
    QCOMPARE(s.tipo, QStringLiteral("S"));
    QCOMPARE(s.valor, R("25,50"));
    QCOMPARE(s.historico, QStringLiteral("SALDO ANTERIOR (12/2025)"));
    QCOMPARE(Movimento_Saldo_Anterior({}, {2, 2026}).tipo, QStringLiteral("E"));
}

void TstSetor::igrejasRegras()
{
    ProgramaTeste t;
    prepara(t);
    regras();
    Executa_SQL(QStringLiteral("INSERT INTO Igrejas VALUES (12, 12, 'VILA', 3), (12, 7, 'CENTRO', 6), (12, 9, 'VELHA', 0), (13, 1, 'OUTRA', 1)"));
    Igrejas w;
    w.carrega();
    QCOMPARE(w.CboTipo->count(), 6);
    QCOMPARE(w.CboTipo->itemText(0), QStringLiteral("Cálculo 01"));
    // sorted by code; only this congregation's rows
    QCOMPARE(w.lista()->linhas(), QStringList({Linha_Igreja(7, QStringLiteral("CENTRO"), 6), Linha_Igreja(9, QStringLiteral("VELHA"), 0),
                                               Linha_Igreja(12, QStringLiteral("VILA"), 3)}));
    QCOMPARE(w.LblRegs->text(), QStringLiteral("3 Registro(s)"));
    // a rule with no item in the rule box loads with no rule chosen, and its save stops there
    seleciona(w, 1);
    w.edita();
    QCOMPARE(w.TxtCodigo->text(), QStringLiteral("0009"));
    QCOMPARE(w.CboTipo->currentIndex(), -1);
    const auto n = t.dialogos().asked.size();
    QVERIFY(!w.salva());
    QCOMPARE(mensagem(t, n), QStringLiteral("Preencha Tipo de Cálculo Corretamente."));
}

void TstSetor::igrejasVerificacoes_data()
{
    QTest::addColumn<QString>("nome");
    QTest::addColumn<QString>("codigo");
    QTest::addColumn<int>("regra");
    QTest::addColumn<QString>("aviso");
    const QString ok;
    QTest::newRow("blank name") << "   " << "" << -1 << "Preencha Nome da Igreja / Localidade Corretamente.";
    QTest::newRow("empty code") << "CENTRO" << "" << -1 << "Preencha Código Oficial Corretamente.";
    QTest::newRow("code 0") << "CENTRO" << "0" << 2 << "Preencha Código Oficial Corretamente.";
    QTest::newRow("no rule") << "CENTRO" << "7" << -1 << "Preencha Tipo de Cálculo Corretamente.";
    QTest::newRow("five digits") << "CENTRO" << "10007" << 2
                                 << "O Código Oficial deve ser um número de 1 a 9999. Preencha corretamente.";
    QTest::newRow("not digits") << "CENTRO" << "7A" << 2 << "O Código Oficial deve ser um número de 1 a 9999. Preencha corretamente.";
    QTest::newRow("negative") << "CENTRO" << "-7" << 2 << "O Código Oficial deve ser um número de 1 a 9999. Preencha corretamente.";
    QTest::newRow("saved") << " CENTRO" << "7" << 2 << ok;
}

void TstSetor::igrejasVerificacoes()
{
    QFETCH(QString, nome);
    QFETCH(QString, codigo);
    QFETCH(int, regra);
    QFETCH(QString, aviso);
    ProgramaTeste t;
    prepara(t);
    regras();
    Igrejas w;
    w.carrega();
    w.TxtDescricao->setText(nome);
    w.TxtCodigo->setText(codigo);
    w.CboTipo->setCurrentIndex(regra);
    const auto n = t.dialogos().asked.size();
    w.CmdEnvia_Click();
    QCOMPARE(mensagem(t, n), aviso);
    if (aviso.isEmpty()) {
        QCOMPARE(tabela(QStringLiteral("SELECT CodIg, CodCongrega, Nome, Calculo FROM Igrejas")),
                 QStringList({QStringLiteral("12|7| CENTRO|3")}));
        QCOMPARE(w.lista()->linhas(), QStringList({QStringLiteral("0007  CENTRO                        03")}));
        QVERIFY(w.TxtDescricao->text().isEmpty());
    } else {
        QCOMPARE(celula(QStringLiteral("SELECT COUNT(*) FROM Igrejas")), QStringLiteral("0"));
        QCOMPARE(w.TxtDescricao->text(), nome);
    }
}

void TstSetor::igrejasEdicao()
{
    ProgramaTeste t;
    prepara(t);
    regras();
    Executa_SQL(QStringLiteral("INSERT INTO Igrejas VALUES (12, 7, 'CENTRO', 6), (12, 12, ?, 3)"), {QString(35, QLatin1Char('N'))});
    {
        Igrejas w;
        w.carrega();
        seleciona(w, 1);
        w.edita();
        QCOMPARE(w.TxtDescricao->text(), QString(30, QLatin1Char('N')));
        // the stored row stays while the fields hold it; closing without saving keeps it
        QCOMPARE(celula(QStringLiteral("SELECT COUNT(*) FROM Igrejas")), QStringLiteral("2"));
        t.dialogos().answers = {Msg::AnsNo};
        QVERIFY(w.close());
        QCOMPARE(t.dialogos().last().prompt, QStringLiteral("Existem dados em edição. Deseja Salvar ?"));
        QCOMPARE(t.dialogos().last().defaultButton, Msg::AnsYes);
    }
    QCOMPARE(celula(QStringLiteral("SELECT Nome FROM Igrejas WHERE CodCongrega = 12")), QString(35, QLatin1Char('N')));

    Igrejas w;
    w.carrega();
    seleciona(w, 1);
    w.edita();
    // a second double click over data in edition asks, No by default
    seleciona(w, 0);
    t.dialogos().answers = {Msg::AnsNo};
    w.edita();
    QCOMPARE(t.dialogos().last().prompt, QStringLiteral("Existem dados em edição. Confirma sobrepor ?"));
    QCOMPARE(t.dialogos().last().defaultButton, Msg::AnsNo);
    QCOMPARE(w.TxtCodigo->text(), QStringLiteral("0012"));
    // changing the code to one that is listed is refused, naming the congregation that has it,
    // with no question that could only fail again: the row stays, and so do the fields
    w.TxtCodigo->setText(QStringLiteral("7"));
    t.dialogos().asked.clear();
    QVERIFY(!w.salva());
    QCOMPARE(t.dialogos().asked.size(), 1);
    QCOMPARE(t.dialogos().last().prompt, QStringLiteral("O Código Oficial 0007 já pertence à igreja CENTRO.\rNada foi "
                                                        "gravado. A lista mostra agora os registros como estão gravados. "
                                                        "Os dados digitados continuam nos campos."));
    QCOMPARE(t.dialogos().last().buttons, Msg::Ok);
    QCOMPARE(celula(QStringLiteral("SELECT COUNT(*) FROM Igrejas")), QStringLiteral("2"));
    QCOMPARE(w.TxtCodigo->text(), QStringLiteral("7"));
    QCOMPARE(w.emEdicao(), QVariant(12));
    // a new code replaces the row (the name as cut to 30)
    w.TxtCodigo->setText(QStringLiteral("15"));
    QVERIFY(w.salva());
    QCOMPARE(tabela(QStringLiteral("SELECT CodCongrega, Nome FROM Igrejas ORDER BY 1")),
             QStringList({QStringLiteral("7|CENTRO"), QStringLiteral("15|") + QString(30, QLatin1Char('N'))}));
    QCOMPARE(w.lista()->count(), 2);
    QCOMPARE(w.lista()->ids(), QVector<QVariant>({7, 15}));
    // Delete: asks with the name, No by default; the row goes, then the line
    seleciona(w, 0);
    t.dialogos().answers = {Msg::AnsYes};
    w.removeSelecionado();
    QCOMPARE(t.dialogos().last().prompt, QStringLiteral("Deseja remover CENTRO ?"));
    QCOMPARE(t.dialogos().last().defaultButton, Msg::AnsNo);
    QCOMPARE(celula(QStringLiteral("SELECT COUNT(*) FROM Igrejas")), QStringLiteral("1"));
    QCOMPARE(w.LblRegs->text(), QStringLiteral("1 Registro(s)"));
}

void TstSetor::totaisVerificacoes_data()
{
    QTest::addColumn<bool>("escolhe");
    QTest::addColumn<QStringList>("valores");
    QTest::addColumn<QString>("aviso");
    const QString incorretos = Aviso_Valores();
    QTest::newRow("500/500/500 saves") << true << QStringList{"500", "500", "100", "100", "100", "200"} << QString();
    QTest::newRow("all zeros save") << true << QStringList{"0", "0", "0", "0", "0", "0"} << QString();
    QTest::newRow("expense over income") << true << QStringList{"500", "500,01", "0", "0", "0", "0"} << incorretos;
    QTest::newRow("rent over expense") << true << QStringList{"500", "0", "0,01", "0", "0", "0"} << incorretos;
    QTest::newRow("no congregation") << false << QStringList{"1", "1", "1", "1", "1", "1"}
                                     << "Preencha Igreja filiada ao Setor Corretamente.";
    QTest::newRow("empty box before the test") << true << QStringList{"500", "900", "", "0", "0", "0"}
                                               << "Preencha Aluguel R$ Corretamente.";
    QTest::newRow("too wide") << true << QStringList{"1000000", "0", "0", "0", "0", "0"}
                              << Aviso_Largura10(QStringLiteral("Entradas R$"));
}

void TstSetor::totaisVerificacoes()
{
    QFETCH(bool, escolhe);
    QFETCH(QStringList, valores);
    QFETCH(QString, aviso);
    ProgramaTeste t;
    prepara(t);
    Executa_SQL(QStringLiteral("INSERT INTO Igrejas VALUES (12, 7, 'CENTRO', 6)"));
    TotaisIgrejas w;
    w.carrega();
    QCOMPARE(w.CboMesAno->currentText(), QStringLiteral("MARÇO / 2026"));
    if (escolhe)
        w.CboIgreja->setCurrentIndex(0);
    const QList<QLineEdit *> caixas{w.TxtEntradas, w.TxtSaidas, w.TxtAluguel, w.TxtAgua, w.TxtLuz, w.TxtPrebenda};
    for (int i = 0; i < 6; ++i)
        caixas[i]->setText(valores[i]);
    const auto n = t.dialogos().asked.size();
    w.CmdEnvia_Click();
    QCOMPARE(mensagem(t, n), aviso);
    if (aviso.isEmpty()) {
        QCOMPARE(celula(QStringLiteral("SELECT Entradas || '|' || Saidas || '|' || Prebenda FROM TotIgrejas WHERE CodCongrega = 7 AND Ano = 2026 AND Mes = 3")),
                 QStringLiteral("%1|%2|%3").arg(R(valores[0].toUtf8()).cents()).arg(R(valores[1].toUtf8()).cents()).arg(R(valores[5].toUtf8()).cents()));
        QCOMPARE(w.lista()->count(), 1);
    } else {
        QCOMPARE(celula(QStringLiteral("SELECT COUNT(*) FROM TotIgrejas")), QStringLiteral("0"));
        if (aviso == Aviso_Valores()) {
            QCOMPARE(t.dialogos().last().buttons, Msg::Ok);
            QCOMPARE(t.dialogos().last().icon, Msg::Exclamation);
            QCOMPARE(w.TxtSaidas->text(), Money::parse(valores[1])->format()); // rewritten by the test
        }
    }
}

// Each column head stands over its amount column: it ends where the column's amounts end
// (right-aligned), and no two heads touch.
void TstSetor::totaisCabecalhos()
{
    ProgramaTeste t;
    prepara(t);
    Executa_SQL(QStringLiteral("INSERT INTO Igrejas VALUES (12, 7, 'CENTRO', 6)"));
    Executa_SQL(QStringLiteral("INSERT INTO TotIgrejas VALUES (3, 12, 7, 2026, 3, 10000000, 9000000, 100000, 200000, 300000, 400000)"));
    TotaisIgrejas w;
    w.carrega();
    w.show();
    QVERIFY(QTest::qWaitForWindowExposed(&w));
    QListWidgetItem *item = w.lista()->item(0);
    const QString linha = item->text();
    const QFontMetricsF fm(w.lista()->font());
    const int margem = w.lista()->style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, w.lista()) + 1;
    const QPoint origem = w.lista()->viewport()->mapTo(&w, w.lista()->visualItemRect(item).topLeft());
    int anterior = -1;
    for (int i = 1; i <= 6; ++i) {
        const auto *cab = w.findChild<QLabel *>(QStringLiteral("LblColuna%1").arg(i));
        QVERIFY(cab);
        const int fimDaColuna = 31 + 10 * i; // the amount's last character
        const double direita = origem.x() + margem + fm.horizontalAdvance(linha.left(fimDaColuna));
        const int textoDireita = cab->geometry().right() + 1 - cab->contentsMargins().right();
        QVERIFY2(qAbs(textoDireita - direita) <= 1.5,
                 qPrintable(QStringLiteral("%1: %2 against %3").arg(cab->text()).arg(textoDireita).arg(direita)));
        const int textoEsquerda = textoDireita - cab->fontMetrics().horizontalAdvance(cab->text());
        QVERIFY2(textoEsquerda > anterior, qPrintable(cab->text()));
        QVERIFY(textoEsquerda > direita - 10 * fm.horizontalAdvance(QLatin1Char('0'))); // within its column
        anterior = textoDireita;
    }
}

void TstSetor::totaisEdicao()
{
    ProgramaTeste t;
    prepara(t);
    Executa_SQL(QStringLiteral("INSERT INTO Igrejas VALUES (12, 7, 'CENTRO', 6), (12, 5, 'ALTO', 1)"));
    Executa_SQL(QStringLiteral("INSERT INTO TotIgrejas VALUES (3, 12, 7, 2026, 3, 100000, 50000, 0, 0, 0, 0), "
                               "(4, 12, 5, 2026, 3, 100, 0, 0, 0, 0, 0), (5, 12, 7, 2026, 2, 1, 0, 0, 0, 0, 0)"));
    TotaisIgrejas w;
    w.carrega();
    QCOMPARE(w.lista()->count(), 2);
    QVERIFY(w.lista()->item(0)->text().startsWith(QStringLiteral("ALTO"))); // by name
    // a congregation already listed is refused before any field check
    w.CboIgreja->setCurrentIndex(w.CboIgreja->findText(QStringLiteral("CENTRO")));
    auto n = t.dialogos().asked.size();
    w.CmdEnvia_Click();
    QCOMPARE(mensagem(t, n), QStringLiteral("A Igreja selecionada já encontra-se na lista abaixo."));
    // the edited line is not a duplicate of itself: the save replaces its row
    w.CboIgreja->setCurrentIndex(-1);
    seleciona(w, 1);
    w.edita();
    QCOMPARE(w.CboIgreja->currentText(), QStringLiteral("CENTRO"));
    QCOMPARE(w.TxtEntradas->text(), QStringLiteral("1.000,00"));
    w.TxtSaidas->setText(QStringLiteral("600"));
    n = t.dialogos().asked.size();
    QVERIFY(w.salva());
    QCOMPARE(tabela(QStringLiteral("SELECT Codigo, CodCongrega, Mes, Saidas FROM TotIgrejas ORDER BY Codigo")),
             QStringList({QStringLiteral("4|5|3|0"), QStringLiteral("5|7|2|0"), QStringLiteral("6|7|3|60000")}));
    QCOMPARE(w.lista()->ids(), QVector<QVariant>({4, 6}));
    // Delete asks with "dia" and the name in 30
    seleciona(w, 0);
    t.dialogos().answers = {Msg::AnsNo};
    w.removeSelecionado();
    QCOMPARE(t.dialogos().last().prompt, QStringLiteral("Deseja remover dia ALTO") + QString(26, QLatin1Char(' ')) + QStringLiteral(" ?"));
    QCOMPARE(w.lista()->count(), 2);
}

void TstSetor::remessasDia_data()
{
    QTest::addColumn<QString>("dia");
    QTest::addColumn<QString>("aviso");
    QTest::newRow("empty") << "" << "Preencha Dia Corretamente.";
    QTest::newRow("0") << "0" << "Preencha Dia Corretamente.";
    QTest::newRow("00") << "00" << "Preencha Dia Corretamente.";
    QTest::newRow("-1") << "-1" << "Dia inválido. Preencha corretamente.";
    QTest::newRow("32") << "32" << "Dia inválido. Preencha corretamente.";
    QTest::newRow("31 in March") << "31" << "";
    QTest::newRow("5") << "5" << "";
}

void TstSetor::remessasDia()
{
    QFETCH(QString, dia);
    QFETCH(QString, aviso);
    ProgramaTeste t;
    prepara(t);
    Remessas w;
    w.carrega();
    w.TxtDia->setText(dia);
    w.TxtValor->setText(QStringLiteral("10"));
    const auto n = t.dialogos().asked.size();
    w.CmdEnvia_Click();
    QCOMPARE(mensagem(t, n), aviso);
    QCOMPARE(celula(QStringLiteral("SELECT COUNT(*) FROM Remessas")), aviso.isEmpty() ? QStringLiteral("1") : QStringLiteral("0"));
}

void TstSetor::remessasTotalEEdicao()
{
    ProgramaTeste t;
    prepara(t);
    Remessas w;
    w.carrega();
    QCOMPARE(w.TxtSaldo->text(), QStringLiteral("0,00"));
    QCOMPARE(w.LblRegs->text(), QStringLiteral(" Registro(s)"));
    const QStringList entradas[] = {{"10", "12,5"}, {"10", "3"}, {"2", "-1,25"}};
    for (const QStringList &e : entradas) {
        w.TxtDia->setText(e[0]);
        w.TxtValor->setText(e[1]);
        QVERIFY(w.salva());
    }
    QCOMPARE(w.lista()->linhas(), QStringList({QStringLiteral("02        -1,25"), QStringLiteral("10         3,00"),
                                               QStringLiteral("10        12,50")}));
    QCOMPARE(w.TxtSaldo->text(), QStringLiteral("14,25"));
    QCOMPARE(tabela(QStringLiteral("SELECT Codigo, Dia, Valor FROM Remessas ORDER BY Codigo")),
             QStringList({QStringLiteral("1|10|1250"), QStringLiteral("2|10|300"), QStringLiteral("3|2|-125")}));
    // an amount too wide for the list's column is refused
    w.TxtDia->setText(QStringLiteral("1"));
    w.TxtValor->setText(QStringLiteral("10000000"));
    QVERIFY(!w.salva());
    QVERIFY(t.dialogos().last().prompt.startsWith(QStringLiteral("Valor fora do limite")));
    w.TxtDia->clear();
    w.TxtValor->clear();
    // edit: stored again under a new code in the save's transaction
    seleciona(w, 2);
    w.edita();
    QCOMPARE(w.TxtValor->text(), QStringLiteral("12,50"));
    QCOMPARE(celula(QStringLiteral("SELECT COUNT(*) FROM Remessas")), QStringLiteral("3"));
    w.TxtValor->setText(QStringLiteral("20"));
    QVERIFY(w.salva());
    QCOMPARE(tabela(QStringLiteral("SELECT Codigo, Valor FROM Remessas ORDER BY Codigo")),
             QStringList({QStringLiteral("2|300"), QStringLiteral("3|-125"), QStringLiteral("4|2000")}));
    QCOMPARE(w.TxtSaldo->text(), QStringLiteral("21,75"));
    // removal asks with the line
    seleciona(w, 0);
    t.dialogos().answers = {Msg::AnsYes};
    w.removeSelecionado();
    QCOMPARE(t.dialogos().last().prompt, QStringLiteral("Deseja remover dia 02        -1,25 ?"));
    QCOMPARE(w.TxtSaldo->text(), QStringLiteral("23,00"));
    QCOMPARE(celula(QStringLiteral("SELECT SUM(Valor) FROM Remessas")), QStringLiteral("2300"));
}

void TstSetor::remessasAoCentavo_data()
{
    QTest::addColumn<QString>("digitado");
    QTest::addColumn<QString>("caixa");
    QTest::addColumn<qint64>("centavos");
    QTest::newRow("2.000.000,50") << "2000000,5" << "2.000.000,50" << qint64(200000050);
    QTest::newRow("9.999.999,99") << "9999999,99" << "9.999.999,99" << qint64(999999999);
    QTest::newRow("-99.999,99") << "-99999,99" << "-99.999,99" << qint64(-9999999);
    QTest::newRow("-123.456,78") << "-123456,78" << "-123.456,78" << qint64(-12345678);
    QTest::newRow("point typed as comma") << "1000000.01" << "1.000.000,01" << qint64(100000001);
}

// The amount box holds ten typed characters; what the program writes into it (the amount
// formatted when the box is left, a row taken back for an edit) is never cut.
void TstSetor::remessasAoCentavo()
{
    QFETCH(QString, digitado);
    QFETCH(QString, caixa);
    QFETCH(qint64, centavos);
    ProgramaTeste t;
    prepara(t);
    Remessas w;
    w.carrega();
    w.TxtDia->setText(QStringLiteral("5"));
    QTest::keyClicks(w.TxtValor, digitado);
    if (digitado.size() == 10)
        QTest::keyClicks(w.TxtValor, QStringLiteral("9")); // past the limit: dropped
    QCOMPARE(w.TxtValor->text(), QString(digitado).replace(QLatin1Char('.'), QLatin1Char(',')));
    QFocusEvent sai(QEvent::FocusOut, Qt::TabFocusReason);
    QApplication::sendEvent(w.TxtValor, &sai);
    QCOMPARE(w.TxtValor->text(), caixa);
    QVERIFY(w.salva());
    QCOMPARE(celula(QStringLiteral("SELECT Valor FROM Remessas")), QString::number(centavos));
    // the edit: only the day changed, the amount saved again to the cent
    seleciona(w, 0);
    w.edita();
    QCOMPARE(w.TxtValor->text(), caixa);
    w.TxtDia->setText(QStringLiteral("6"));
    QVERIFY(w.salva());
    QCOMPARE(tabela(QStringLiteral("SELECT Dia, Valor FROM Remessas")), QStringList{QStringLiteral("6|%1").arg(centavos)});
    QCOMPARE(w.TxtSaldo->text(), caixa);
}

void TstSetor::agenda()
{
    ProgramaTeste t;
    prepara(t);
    Agenda w;
    w.carrega();
    // stored as typed; two identical appointments are two lines
    for (int i = 0; i < 2; ++i) {
        w.TxtDia->setText(QStringLiteral("13"));
        w.TxtCompromisso->setText(QStringLiteral("  REUNIÃO "));
        QVERIFY(w.salva());
    }
    w.TxtDia->setText(QStringLiteral("2"));
    w.TxtCompromisso->setText(QString(40, QLatin1Char('C')));
    QVERIFY(w.salva());
    QCOMPARE(tabela(QStringLiteral("SELECT Dia, Descricao FROM Agenda ORDER BY rowid")),
             QStringList({QStringLiteral("13|  REUNIÃO "), QStringLiteral("13|  REUNIÃO "), QStringLiteral("2|") + QString(40, QLatin1Char('C'))}));
    QCOMPARE(w.lista()->item(0)->text(), QStringLiteral("02 ") + QString(40, QLatin1Char('C')));
    // removing one of the identical appointments removes exactly that row
    seleciona(w, 2);
    const QVariant id = Kit::ListaOrdenada::idDe(w.lista()->item(2));
    t.dialogos().answers = {Msg::AnsYes};
    w.removeSelecionado();
    QCOMPARE(t.dialogos().last().prompt, QStringLiteral("Deseja remover REUNIÃO ?"));
    QCOMPARE(tabela(QStringLiteral("SELECT rowid FROM Agenda WHERE Dia = 13")).size(), 1);
    QVERIFY(tabela(QStringLiteral("SELECT rowid FROM Agenda WHERE Dia = 13")).first() != id.toString());
    QCOMPARE(w.lista()->count(), 2);
    // a blank text stops at its check
    w.TxtDia->setText(QStringLiteral("4"));
    w.TxtCompromisso->setText(QStringLiteral("   "));
    QVERIFY(!w.salva());
    QCOMPARE(t.dialogos().last().prompt, QStringLiteral("Preencha Descrição do Compromisso Corretamente."));
    // an edit keeps the outer blanks and replaces the row
    w.TxtDia->clear();
    w.TxtCompromisso->clear();
    seleciona(w, 1);
    w.edita();
    QCOMPARE(w.TxtCompromisso->text(), QStringLiteral("  REUNIÃO "));
    w.TxtDia->setText(QStringLiteral("14"));
    QVERIFY(w.salva());
    QCOMPARE(tabela(QStringLiteral("SELECT Dia, Descricao FROM Agenda ORDER BY Dia")),
             QStringList({QStringLiteral("2|") + QString(40, QLatin1Char('C')), QStringLiteral("14|  REUNIÃO ")}));
    // a row gone behind the window's back is not removed twice: the removal says so, and the
    // line goes with its row
    Executa_SQL(QStringLiteral("DELETE FROM Agenda WHERE Dia = 14"));
    seleciona(w, 1);
    t.dialogos().answers = {Msg::AnsYes};
    w.removeSelecionado();
    QCOMPARE(t.dialogos().last().prompt, QStringLiteral("O registro selecionado foi alterado ou removido em outra janela ou "
                                                        "em outro programa. Nada foi removido. A lista mostra agora os "
                                                        "registros como estão gravados."));
    QCOMPARE(t.dialogos().last().icon, Msg::Exclamation);
    QCOMPARE(w.lista()->count(), 1);
    QCOMPARE(tabela(QStringLiteral("SELECT Dia FROM Agenda")), QStringList{QStringLiteral("2")});
}

// The agenda opened on December; the working month moved on to January in the parameters: the
// listed appointment is removed and edited as the line shows it, in the month the window lists.
void TstSetor::agendaDeOutroMes()
{
    ProgramaTeste t;
    prepara(t, 12, 2025);
    Executa_SQL(QStringLiteral("INSERT INTO Agenda (CodIg, Ano, Mes, Dia, Descricao) VALUES (12, 2025, 12, 20, 'CEIA'), "
                               "(12, 2025, 12, 24, 'NATAL')"));
    Agenda w;
    w.carrega();
    QCOMPARE(w.lista()->count(), 2);
    // the line under edit is out of the list until the save; a reload lists it again
    seleciona(w, 1);
    w.edita();
    QCOMPARE(w.lista()->count(), 1);
    w.Carrega_Lancamentos();
    QCOMPARE(w.lista()->count(), 2);
    QVERIFY(!w.emEdicao().isValid());
    QVERIFY(w.TxtCompromisso->text().isEmpty());
    Param(9) = QStringLiteral("1");
    Param(10) = QStringLiteral("2026");
    seleciona(w, 0);
    t.dialogos().answers = {Msg::AnsYes};
    w.removeSelecionado();
    QCOMPARE(tabela(QStringLiteral("SELECT Dia FROM Agenda")), QStringList{QStringLiteral("24")});
    QCOMPARE(w.lista()->count(), 1);
    // the edit replaces December's row in December, the month listed
    seleciona(w, 0);
    w.edita();
    w.TxtCompromisso->setText(QStringLiteral("NATAL EM FAMILIA"));
    QVERIFY(w.salva());
    QCOMPARE(tabela(QStringLiteral("SELECT Ano, Mes, Dia, Descricao FROM Agenda")),
             QStringList{QStringLiteral("2025|12|24|NATAL EM FAMILIA")});
    QCOMPARE(w.lista()->count(), 1);
    // leaving the month box reads the month again: January's, empty
    w.Carrega_Lancamentos();
    QCOMPARE(w.lista()->count(), 0);
}

// A row under edit that another window (or instance) removes, or changes keeping its code (a
// department renamed, an amount corrected, a removal followed by a new row under the freed
// code), is never brought back nor overwritten by the save: the save finds its own row gone
// before it takes a code, writes nothing and says so; the fields keep what was typed, a close
// answered Sim keeps the window open with them, and Gravar then saves them as a new row. A
// removal of such a row says so and removes nothing.
void TstSetor::registroApagadoEmOutraJanela_data()
{
    QTest::addColumn<QString>("janela");
    QTest::addColumn<QString>("tabela");
    QTest::addColumn<QString>("outro"); // what the other instance does
    QTest::addColumn<QString>("acao");  // what this window does then: gravar, fechar, remover
    const struct {
        const char *nome, *janela, *tabela, *troca;
    } janelas[] = {
        {"departamentos", "Departamentos", "Departamentos", "UPDATE Departamentos SET Descricao = 'MOCIDADE'"},
        {"igrejas", "Igrejas", "Igrejas", "UPDATE Igrejas SET Nome = 'CENTRO NOVO'"},
        {"totais das igrejas", "TotaisIgrejas", "TotIgrejas", "UPDATE TotIgrejas SET Entradas = 100100"},
        {"remessas", "Remessas", "Remessas", "UPDATE Remessas SET Valor = 7800"},
        {"agenda", "Agenda", "Agenda", "UPDATE Agenda SET Descricao = 'CEIA DO SENHOR'"},
        {"movimentos de departamento", "Movto_Deptos", "LancDeptos", "UPDATE LancDeptos SET Valor = 3100 WHERE Codigo = 1"},
    };
    for (const auto &j : janelas) {
        QTest::addRow("%s, removido", j.nome) << j.janela << j.tabela << QString() << "gravar";
        QTest::addRow("%s, trocado", j.nome) << j.janela << j.tabela << QString::fromUtf8(j.troca) << "gravar";
        QTest::addRow("%s, trocado, ao fechar", j.nome) << j.janela << j.tabela << QString::fromUtf8(j.troca) << "fechar";
        QTest::addRow("%s, trocado, removendo", j.nome) << j.janela << j.tabela << QString::fromUtf8(j.troca) << "remover";
    }
}

void TstSetor::registroApagadoEmOutraJanela()
{
    QFETCH(QString, janela);
    QFETCH(QString, tabela);
    QFETCH(QString, outro);
    QFETCH(QString, acao);
    ProgramaTeste t;
    prepara(t);
    semeiaRegistros(true);
    std::unique_ptr<Kit::JanelaRegistro> w = abreRegistro(janela);
    const auto linhaDe = [&](const QVariant &id) {
        for (int i = 0; i < w->lista()->count(); ++i)
            if (Kit::ListaOrdenada::idDe(w->lista()->item(i)) == id)
                return i;
        return -1;
    };
    const int linha = w->lista()->count() - 1; // the last line (the department's own movement)
    const QVariant id = Kit::ListaOrdenada::idDe(w->lista()->item(linha));
    const int linhasAntes = w->lista()->count();
    const QString todas = QStringLiteral("SELECT * FROM %1 ORDER BY rowid").arg(tabela);
    const QStringList antes = ::tabela(todas);
    if (acao != QLatin1String("remover")) {
        seleciona(*w, linha);
        w->edita();
        QCOMPARE(w->emEdicao(), id);
        QCOMPARE(w->lista()->count(), linhasAntes - 1);
    }
    // another instance removes the row, or changes it keeping its code
    if (outro.isEmpty() && tabela == QLatin1String("Igrejas"))
        Executa_SQL(QStringLiteral("DELETE FROM Igrejas"));
    else if (outro.isEmpty() && tabela == QLatin1String("Agenda"))
        Executa_SQL(QStringLiteral("DELETE FROM Agenda"));
    else if (outro.isEmpty())
        Executa_SQL(QStringLiteral("DELETE FROM %1 WHERE Codigo = ?").arg(tabela), {id});
    else
        Executa_SQL(outro);
    const QStringList depois = ::tabela(todas);
    QVERIFY(depois != antes);
    // the totals follow the list: the line under edit is out of both
    const auto totais = [&]() -> QString {
        if (auto *r = dynamic_cast<Remessas *>(w.get()))
            return r->TxtSaldo->text();
        if (auto *m = dynamic_cast<Movto_Deptos *>(w.get()))
            return m->TxtEntradas->text() + QLatin1Char('/') + m->TxtSaldo->text();
        return QString();
    };
    const QString semALinha = janela == QLatin1String("Remessas") ? QStringLiteral("0,00")
        : janela == QLatin1String("Movto_Deptos")                ? QStringLiteral("0,00/0,00")
                                                                 : QString();
    // the other instance's version, once listed
    const QString comAOutra = janela == QLatin1String("Remessas") ? QStringLiteral("78,00")
        : janela == QLatin1String("Movto_Deptos")                ? QStringLiteral("31,00/31,00")
                                                                 : QString();
    if (acao != QLatin1String("remover"))
        QCOMPARE(totais(), semALinha);
    t.dialogos().asked.clear();
    if (acao == QLatin1String("remover")) {
        seleciona(*w, linha);
        t.dialogos().answers = {Msg::AnsYes};
        w->removeSelecionado();
        QCOMPARE(t.dialogos().asked.size(), 2);
        QCOMPARE(t.dialogos().last().prompt, QStringLiteral("O registro selecionado foi alterado ou removido em outra "
                                                            "janela ou em outro programa. Nada foi removido. A lista mostra "
                                                            "agora os registros como estão gravados."));
        QCOMPARE(::tabela(todas), depois);
        // the row as stored now is listed again, and counts in the totals
        QVERIFY(linhaDe(id) >= 0);
        QCOMPARE(w->lista()->count(), linhasAntes);
        QCOMPARE(totais(), comAOutra);
        return;
    }
    if (acao == QLatin1String("fechar")) {
        t.dialogos().answers = {Msg::AnsYes};
        QVERIFY(!w->close());
        QCOMPARE(t.dialogos().asked.first().prompt, QStringLiteral("Existem dados em edição. Deseja Salvar ?"));
        QVERIFY(!w->fechada());
    } else {
        QVERIFY(!w->salva());
    }
    // Where one row holds one thing, the row listed now under the code (the congregation's
    // month) of the fields is the one the next Gravar offers to replace, naming it
    const bool umPorChave = tabela == QLatin1String("Igrejas") || tabela == QLatin1String("TotIgrejas");
    const QString registro = tabela == QLatin1String("Igrejas") ? QStringLiteral("o registro do Código Oficial 0007 (CENTRO NOVO)")
                                                                : QStringLiteral("o registro de CENTRO em 03/2026");
    QCOMPARE(t.dialogos().last().prompt,
             QStringLiteral("O registro em edição foi alterado ou removido em outra janela ou em outro programa.\r"
                            "Nada foi gravado. A lista mostra agora os registros como estão gravados. Os dados digitados "
                            "continuam nos campos: ")
                 + (umPorChave && !outro.isEmpty()
                        ? QStringLiteral("Gravar pergunta se eles substituem ") + registro
                            + QStringLiteral(", como está gravado agora.")
                        : QStringLiteral("Gravar os salva como um novo registro.")));
    QCOMPARE(t.dialogos().last().icon, Msg::Exclamation);
    QCOMPARE(::tabela(todas), depois);
    QVERIFY(!w->emEdicao().isValid());
    // the list shows the rows as stored now: the row removed is gone, the row changed is listed
    // as the other instance left it, and the totals follow
    if (outro.isEmpty()) {
        QCOMPARE(linhaDe(id), -1);
        QCOMPARE(totais(), semALinha);
    } else {
        QVERIFY(linhaDe(id) >= 0);
        QCOMPARE(w->lista()->count(), linhasAntes);
        QCOMPARE(totais(), comAOutra);
    }
    // Gravar: what the fields hold is saved as a new row, but for one that would repeat what is
    // stored (a congregation's code, a congregation's month): Gravar asks first whether it
    // replaces that row, as stored now
    const QStringList campos = Campos_Da_Janela(*w);
    t.dialogos().asked.clear();
    if (!outro.isEmpty() && umPorChave) {
        const QString pergunta = QStringLiteral("Substituir ") + registro
            + QStringLiteral(", como está gravado agora, pelos dados digitados ?");
        const bool fechar = acao == QLatin1String("fechar");
        // Não: nothing is written; Gravar keeps the fields, and a close answered Sim then
        // closes the window, as the user answered
        t.dialogos().answers = fechar ? QList<Msg::Answer>{Msg::AnsYes, Msg::AnsNo} : QList<Msg::Answer>{Msg::AnsNo};
        if (fechar)
            QVERIFY(w->close());
        else
            QVERIFY(!w->salva());
        QCOMPARE(t.dialogos().asked.size(), fechar ? 2 : 1);
        QCOMPARE(t.dialogos().last().prompt, pergunta);
        QCOMPARE(t.dialogos().last().buttons, Msg::YesNo);
        QCOMPARE(t.dialogos().last().defaultButton, Msg::AnsNo);
        QCOMPARE(::tabela(todas), depois);
        if (fechar) {
            QVERIFY(w->fechada());
            return;
        }
        QCOMPARE(Campos_Da_Janela(*w), campos);
        // Sim: the row as stored now gives way to what was typed, once
        t.dialogos().asked.clear();
        t.dialogos().answers = {Msg::AnsYes};
        QVERIFY(w->salva());
        QCOMPARE(t.dialogos().asked.size(), 1);
        QCOMPARE(t.dialogos().last().prompt, pergunta);
        QCOMPARE(::tabela(tabela == QLatin1String("Igrejas")
                              ? QStringLiteral("SELECT CodCongrega, Nome, Calculo FROM Igrejas")
                              : QStringLiteral("SELECT CodCongrega, Ano, Mes, Entradas, Saidas FROM TotIgrejas")),
                 QStringList{tabela == QLatin1String("Igrejas") ? QStringLiteral("7|CENTRO|6")
                                                                : QStringLiteral("7|2026|3|100000|50000")});
        QCOMPARE(w->lista()->count(), 1);
        return;
    }
    QVERIFY(w->salva());
    QCOMPARE(t.dialogos().asked.size(), 0);
    QCOMPARE(::tabela(todas).size(), depois.size() + 1);
    for (const QString &l : depois)
        QVERIFY2(::tabela(todas).contains(l), qPrintable(l));
    QCOMPARE(w->lista()->count(), ::tabela(todas).size());
}

// A window of the month opened on March; the working month moved on to April in the parameters
// meanwhile: an edited row is saved back into March, the month the window lists, and leaving
// the month box reads the month again (April's).
void TstSetor::gravaNoMesListado_data()
{
    QTest::addColumn<QString>("janela");
    QTest::addColumn<QString>("tabela");
    QTest::newRow("totais das igrejas") << "TotaisIgrejas" << "TotIgrejas";
    QTest::newRow("remessas") << "Remessas" << "Remessas";
    QTest::newRow("agenda") << "Agenda" << "Agenda";
    QTest::newRow("movimentos de departamento") << "Movto_Deptos" << "LancDeptos";
}

void TstSetor::gravaNoMesListado()
{
    QFETCH(QString, janela);
    QFETCH(QString, tabela);
    ProgramaTeste t;
    prepara(t);
    semeiaRegistros(false);
    std::unique_ptr<Kit::JanelaRegistro> w = abreRegistro(janela);
    auto *m = dynamic_cast<Movto_Deptos *>(w.get());
    QCOMPARE(w->lista()->count(), 1);
    Param(9) = QStringLiteral("4"); // saved in the parameters window meanwhile
    seleciona(*w, 0);
    w->edita();
    QVERIFY(w->salva());
    QCOMPARE(::tabela(QStringLiteral("SELECT CodIg, Ano, Mes FROM %1").arg(tabela)), QStringList{QStringLiteral("12|2026|3")});
    QCOMPARE(w->lista()->count(), 1);
    const auto mesDaCaixa = [&] { return w->findChild<QComboBox *>(QStringLiteral("CboMesAno"))->currentText(); };
    QCOMPARE(mesDaCaixa(), QStringLiteral("MARÇO / 2026")); // the month listed, and saved into
    // the month read again is April's, the month of this instance's parameters, and the month
    // box names it (another instance moved the stored row on to May meanwhile)
    t.gravaParametros(12, QStringLiteral("S"), 5, 2026);
    if (m)
        m->CboDepto_Click();
    else if (auto *r = dynamic_cast<Remessas *>(w.get()))
        r->Carrega_Lancamentos();
    else if (auto *a = dynamic_cast<Agenda *>(w.get()))
        a->Carrega_Lancamentos();
    else {
        w = std::make_unique<TotaisIgrejas>(); // its month box takes no focus: opened again
        w->carrega();
    }
    QCOMPARE(w->lista()->count(), m ? 1 : 0); // a department's new month opens with its carried balance
    if (m)
        QCOMPARE(::tabela(QStringLiteral("SELECT Mes, Historico FROM LancDeptos WHERE Mes = 4")),
                 QStringList{QStringLiteral("4|SALDO ANTERIOR (03/2026)")});
    QCOMPARE(mesDaCaixa(), QStringLiteral("ABRIL / 2026"));
}

// Two windows (or two instances) each choose CENTRO for March: the first save stores it; the
// second, whose list never showed it, is refused, its list then shows CENTRO as stored, and
// nothing is stored twice: its next Gravar asks whether its values replace CENTRO's row as
// stored now (a close answered Sim too; Não keeps the window open with them).
void TstSetor::totaisDaMesmaIgrejaEmDuasJanelas()
{
    ProgramaTeste t;
    prepara(t);
    regras();
    Executa_SQL(QStringLiteral("INSERT INTO Igrejas VALUES (12, 7, 'CENTRO', 6), (12, 9, 'VILA', 3)"));
    TotaisIgrejas a, b;
    a.carrega();
    b.carrega();
    const auto digita = [](TotaisIgrejas &w, const QString &entradas) {
        w.CboIgreja->setCurrentIndex(w.CboIgreja->findData(7));
        w.TxtEntradas->setText(entradas);
        for (QLineEdit *e : {w.TxtSaidas, w.TxtAluguel, w.TxtAgua, w.TxtLuz, w.TxtPrebenda})
            e->setText(QStringLiteral("0,00"));
    };
    digita(a, QStringLiteral("100,00"));
    digita(b, QStringLiteral("200,00"));
    QVERIFY(a.salva());
    t.dialogos().asked.clear();
    QVERIFY(!b.salva());
    QCOMPARE(t.dialogos().asked.size(), 1);
    QCOMPARE(t.dialogos().last().prompt,
             QStringLiteral("A Igreja selecionada já tem valores gravados em 03/2026.\rNada foi gravado. A lista mostra "
                            "agora os registros como estão gravados. Os dados digitados continuam nos campos: Gravar "
                            "pergunta se eles substituem o registro de CENTRO em 03/2026, como está gravado agora."));
    QCOMPARE(tabela(QStringLiteral("SELECT CodCongrega, Entradas FROM TotIgrejas")), QStringList{QStringLiteral("7|10000")});
    QCOMPARE(b.lista()->count(), 1);
    QVERIFY(b.lista()->item(0)->text().contains(QStringLiteral("100,00")));
    QCOMPARE(b.TxtEntradas->text(), QStringLiteral("200,00"));
    const QString pergunta = QStringLiteral("Substituir o registro de CENTRO em 03/2026, como está gravado agora, pelos "
                                            "dados digitados ?");
    // the next Gravar asks; Não writes nothing, and the typed values stay
    t.dialogos().asked.clear();
    t.dialogos().answers = {Msg::AnsNo};
    QVERIFY(!b.salva());
    QCOMPARE(t.dialogos().asked.size(), 1);
    QCOMPARE(t.dialogos().last().prompt, pergunta);
    QCOMPARE(b.lista()->count(), 1);
    QCOMPARE(b.TxtEntradas->text(), QStringLiteral("200,00"));
    QCOMPARE(tabela(QStringLiteral("SELECT CodCongrega, Entradas FROM TotIgrejas")), QStringList{QStringLiteral("7|10000")});
    // Sim: CENTRO's one row holds what this window typed
    t.dialogos().asked.clear();
    t.dialogos().answers = {Msg::AnsYes};
    QVERIFY(b.salva());
    QCOMPARE(t.dialogos().asked.size(), 1);
    QCOMPARE(tabela(QStringLiteral("SELECT CodCongrega, Entradas FROM TotIgrejas")), QStringList{QStringLiteral("7|20000")});
    QCOMPARE(b.lista()->count(), 1);
    QVERIFY(b.lista()->item(0)->text().contains(QStringLiteral("200,00")));
}

// After a refusal, the fields changed to a congregation the list shows: the close answered Sim
// meets the list's own check, says it, and closes, storing nothing.
void TstSetor::fechaAposARecusa()
{
    ProgramaTeste t;
    prepara(t);
    regras();
    Executa_SQL(QStringLiteral("INSERT INTO Igrejas VALUES (12, 7, 'CENTRO', 6), (12, 9, 'VILA', 3)"));
    Executa_SQL(QStringLiteral("INSERT INTO TotIgrejas VALUES (3, 12, 7, 2026, 3, 100000, 50000, 0, 0, 0, 0), "
                               "(4, 12, 9, 2026, 3, 20000, 0, 0, 0, 0, 0)"));
    TotaisIgrejas w;
    w.carrega();
    seleciona(w, 1); // VILA
    w.edita();
    Executa_SQL(QStringLiteral("UPDATE TotIgrejas SET Entradas = 30000 WHERE Codigo = 4"));
    QVERIFY(!w.salva());
    w.CboIgreja->setCurrentIndex(w.CboIgreja->findData(7));
    t.dialogos().asked.clear();
    t.dialogos().answers = {Msg::AnsYes};
    QVERIFY(w.close());
    QVERIFY(w.fechada());
    QCOMPARE(t.dialogos().asked.size(), 2);
    QCOMPARE(t.dialogos().last().prompt, QStringLiteral("A Igreja selecionada já encontra-se na lista abaixo."));
    QCOMPARE(tabela(QStringLiteral("SELECT Codigo, Entradas FROM TotIgrejas ORDER BY Codigo")),
             (QStringList{QStringLiteral("3|100000"), QStringLiteral("4|30000")}));
}

// Where one row holds one thing, after a refusal the replacing question answered Sim takes the
// row as stored now; when that save does not complete (a check, the file busy or an error
// answered Não, the row changed again), the row is listed again as stored and no edit holds it:
// the next Gravar asks again while the fields name it, and a save that names another row stores
// that row beside it.
void TstSetor::substituicaoQueNaoCompletou_data()
{
    QTest::addColumn<QString>("janela");
    QTest::addColumn<QString>("falha");
    for (const char *j : {"Igrejas", "TotaisIgrejas"})
        for (const char *f : {"campo", "ocupada", "erro", "alterado de novo", "campo, ao fechar"})
            QTest::addRow("%s, %s", j, f) << QString::fromLatin1(j) << QString::fromLatin1(f);
}

void TstSetor::substituicaoQueNaoCompletou()
{
    QFETCH(QString, janela);
    QFETCH(QString, falha);
    ProgramaTeste t;
    prepara(t);
    regras();
    t.dialogos().onAsk = nullptr; // the error dialogs are expected here
    const bool igrejas = janela == QLatin1String("Igrejas");
    Executa_SQL(QStringLiteral("INSERT INTO Igrejas VALUES (12, 9, 'VILA', 3), (12, 11, 'NORTE', 2)"));
    if (!igrejas)
        Executa_SQL(QStringLiteral("INSERT INTO Igrejas VALUES (12, 7, 'CENTRO', 6)"));
    std::unique_ptr<Kit::JanelaRegistro> w = abreRegistro(janela);
    auto *ig = dynamic_cast<Igrejas *>(w.get());
    auto *tot = dynamic_cast<TotaisIgrejas *>(w.get());
    const int listadasAntes = w->lista()->count();
    // what the treasurer types for a congregation (7, CENTRO), and for another one (NORTE: a new
    // code, 8, or the congregation 11 of the month totals)
    const auto digita = [&](int codigo) {
        if (ig) {
            ig->TxtDescricao->setText(codigo == 7 ? QStringLiteral("CENTRO A") : QStringLiteral("NORTE"));
            ig->TxtCodigo->setText(QString::number(codigo));
            ig->CboTipo->setCurrentIndex(ig->CboTipo->findData(1));
        } else {
            tot->CboIgreja->setCurrentIndex(tot->CboIgreja->findData(codigo));
            tot->TxtEntradas->setText(QStringLiteral("200,00"));
            for (QLineEdit *e : {tot->TxtSaidas, tot->TxtAluguel, tot->TxtAgua, tot->TxtLuz, tot->TxtPrebenda})
                e->setText(QStringLiteral("0,00"));
        }
    };
    const QString guardada = igrejas ? QStringLiteral("SELECT CodCongrega, Nome, Calculo FROM Igrejas ORDER BY CodCongrega")
                                     : QStringLiteral("SELECT CodCongrega, Entradas FROM TotIgrejas ORDER BY CodCongrega");
    // another instance stores CENTRO (its March) while this window has it typed
    digita(7);
    Executa_SQL(igrejas ? QStringLiteral("INSERT INTO Igrejas VALUES (12, 7, 'CENTRO', 6)")
                        : QStringLiteral("INSERT INTO TotIgrejas VALUES (3, 12, 7, 2026, 3, 10000, 0, 0, 0, 0, 0)"));
    QVERIFY(!w->salva());
    QVERIFY(t.dialogos().last().prompt.contains(QStringLiteral("Gravar pergunta se eles substituem")));
    QCOMPARE(w->lista()->count(), listadasAntes + 1);
    const QString pergunta = QStringLiteral("Substituir ")
        + (igrejas ? QStringLiteral("o registro do Código Oficial 0007 (CENTRO)") : QStringLiteral("o registro de CENTRO em 03/2026"))
        + QStringLiteral(", como está gravado agora, pelos dados digitados ?");

    // Sim to the question, and the save does not complete
    std::unique_ptr<BaseOcupada> outra;
    const bool campo = falha.startsWith(QLatin1String("campo"));
    const bool alterado = falha == QLatin1String("alterado de novo");
    if (campo && ig)
        ig->CboTipo->setCurrentIndex(-1);
    else if (campo)
        tot->TxtLuz->clear();
    else if (falha == QLatin1String("ocupada"))
        outra = std::make_unique<BaseOcupada>(t.arquivo(QStringLiteral("OrvLumedra.orv")), QStringLiteral("IMMEDIATE"));
    else if (falha == QLatin1String("erro"))
        Executa_SQL(QStringLiteral("CREATE TRIGGER falha BEFORE INSERT ON %1 BEGIN SELECT RAISE(ABORT, 'falha'); END")
                        .arg(igrejas ? QStringLiteral("Igrejas") : QStringLiteral("TotIgrejas")));
    else
        Executa_SQL(igrejas ? QStringLiteral("UPDATE Igrejas SET Nome = 'CENTRO NOVO' WHERE CodCongrega = 7")
                            : QStringLiteral("UPDATE TotIgrejas SET Entradas = 15000"));
    const QStringList gravadas = tabela(guardada);
    t.dialogos().asked.clear();
    if (falha.endsWith(QLatin1String("ao fechar"))) {
        // the close: Sim, Sim to the question, the check's message; the window closes and the
        // row it named stays as stored
        t.dialogos().answers = {Msg::AnsYes, Msg::AnsYes, Msg::AnsOk};
        QVERIFY(w->close());
        QCOMPARE(t.dialogos().asked.size(), 3);
        QCOMPARE(t.dialogos().asked[1].prompt, pergunta);
        QVERIFY(t.dialogos().last().prompt.startsWith(QStringLiteral("Preencha ")));
        QCOMPARE(tabela(guardada), gravadas);
        return;
    }
    t.dialogos().answers = {Msg::AnsYes, Msg::AnsNo};
    QVERIFY(!w->salva());
    QCOMPARE(t.dialogos().asked.first().prompt, pergunta);
    QCOMPARE(t.dialogos().asked.size(), 2);
    if (campo)
        QVERIFY(t.dialogos().last().prompt.startsWith(QStringLiteral("Preencha ")));
    else if (alterado)
        QVERIFY2(t.dialogos().last().prompt.startsWith(QStringLiteral("O registro em edição foi alterado ou removido"))
                     && t.dialogos().last().prompt.contains(QStringLiteral("Gravar pergunta se eles substituem")),
                 qPrintable(t.dialogos().last().prompt));
    else
        QVERIFY(t.dialogos().last().title.startsWith(QStringLiteral("<<< Ocorrência de Erro")));
    if (outra)
        outra->solta();
    if (falha == QLatin1String("erro"))
        Executa_SQL(QStringLiteral("DROP TRIGGER falha"));
    QCOMPARE(tabela(guardada), gravadas);
    // the row is listed again, as stored, and no edit holds it
    QVERIFY(!w->emEdicao().isValid());
    QCOMPARE(w->lista()->count(), listadasAntes + 1);
    const QString nomeGuardado = igrejas ? (alterado ? QStringLiteral("CENTRO NOVO") : QStringLiteral("CENTRO"))
                                         : (alterado ? QStringLiteral("150,00") : QStringLiteral("100,00"));
    bool listada = false;
    for (int i = 0; i < w->lista()->count(); ++i)
        listada = listada || w->lista()->item(i)->text().contains(nomeGuardado);
    QVERIFY(listada);
    // while the fields name it, the next Gravar asks again; Não stores nothing
    if (campo)
        digita(7);
    t.dialogos().asked.clear();
    t.dialogos().answers = {Msg::AnsNo};
    QVERIFY(!w->salva());
    QCOMPARE(t.dialogos().asked.size(), 1);
    QVERIFY(t.dialogos().last().prompt.startsWith(QStringLiteral("Substituir ")));
    QCOMPARE(tabela(guardada), gravadas);
    // another congregation typed: stored beside it, with no question
    digita(igrejas ? 8 : 11);
    t.dialogos().asked.clear();
    QVERIFY(w->salva());
    QCOMPARE(t.dialogos().asked.size(), 0);
    QStringList esperadas = gravadas;
    esperadas << (igrejas ? QStringLiteral("8|NORTE|1") : QStringLiteral("11|20000"));
    if (igrejas)
        std::sort(esperadas.begin(), esperadas.end(), [](const QString &a, const QString &b) {
            return a.section(QLatin1Char('|'), 0, 0).toInt() < b.section(QLatin1Char('|'), 0, 0).toInt();
        });
    QCOMPARE(tabela(guardada), esperadas);
    QCOMPARE(w->lista()->count(), listadasAntes + 2);
}

// A code the list shows, typed again: the close answered Sim says that the code is taken and
// that nothing was stored, and closes, as the list showed that row all along.
void TstSetor::codigoListadoAoFechar()
{
    ProgramaTeste t;
    prepara(t);
    regras();
    Executa_SQL(QStringLiteral("INSERT INTO Igrejas VALUES (12, 7, 'CENTRO', 6)"));
    Igrejas w;
    w.carrega();
    w.TxtDescricao->setText(QStringLiteral("OUTRA"));
    w.TxtCodigo->setText(QStringLiteral("7"));
    w.CboTipo->setCurrentIndex(w.CboTipo->findData(1));
    t.dialogos().asked.clear();
    t.dialogos().answers = {Msg::AnsYes};
    QVERIFY(w.close());
    QVERIFY(w.fechada());
    QCOMPARE(t.dialogos().asked.size(), 2);
    QCOMPARE(t.dialogos().last().prompt, QStringLiteral("O Código Oficial 0007 já pertence à igreja CENTRO.\rNada foi gravado."));
    QCOMPARE(tabela(QStringLiteral("SELECT CodCongrega, Nome FROM Igrejas")), QStringList{QStringLiteral("7|CENTRO")});
}

// A refusal whose list could not be read again (the read failed, answered Não) says nothing of
// the list, and promises nothing of the next Gravar; a close answered Sim keeps the window open.
void TstSetor::recusaSemRelerALista()
{
    ProgramaTeste t;
    prepara(t);
    regras();
    Executa_SQL(QStringLiteral("INSERT INTO Igrejas VALUES (12, 7, 'CENTRO', 6), (12, 9, 'VILA', 3)"));
    Executa_SQL(QStringLiteral("INSERT INTO TotIgrejas VALUES (3, 12, 7, 2026, 3, 100000, 50000, 0, 0, 0, 0)"));
    TotaisIgrejas w;
    w.carrega();
    const auto digita = [&](int igreja) {
        w.CboIgreja->setCurrentIndex(w.CboIgreja->findData(igreja));
        for (QLineEdit *e : {w.TxtEntradas, w.TxtSaidas, w.TxtAluguel, w.TxtAgua, w.TxtLuz, w.TxtPrebenda})
            e->setText(QStringLiteral("0,00"));
    };
    // another instance stores VILA's month; the list's read then fails (its names' table is
    // gone), so the list does not show it
    Executa_SQL(QStringLiteral("INSERT INTO TotIgrejas VALUES (4, 12, 9, 2026, 3, 100, 0, 0, 0, 0, 0)"));
    Executa_SQL(QStringLiteral("ALTER TABLE Igrejas RENAME TO IgrejasGuardadas"));
    t.dialogos().onAsk = nullptr; // the failed reads are expected
    digita(9);
    t.dialogos().asked.clear();
    t.dialogos().answers = {Msg::AnsNo, Msg::AnsOk};
    QVERIFY(!w.salva());
    QCOMPARE(t.dialogos().asked.size(), 2);
    QVERIFY(t.dialogos().asked.first().title.startsWith(QStringLiteral("<<< Ocorrência de Erro")));
    QCOMPARE(t.dialogos().last().prompt, QStringLiteral("A Igreja selecionada já tem valores gravados em 03/2026.\rNada foi "
                                                        "gravado. Os dados digitados continuam nos campos."));
    QCOMPARE(w.lista()->count(), 1);
    // the row under edit changed elsewhere, the list not read again
    Executa_SQL(QStringLiteral("ALTER TABLE IgrejasGuardadas RENAME TO Igrejas"));
    TotaisIgrejas v;
    v.carrega();
    QCOMPARE(v.lista()->count(), 2);
    seleciona(v, 0);
    v.edita();
    QVERIFY(v.emEdicao().isValid());
    Executa_SQL(QStringLiteral("UPDATE TotIgrejas SET Entradas = 100100 WHERE Codigo = 3"));
    Executa_SQL(QStringLiteral("ALTER TABLE Igrejas RENAME TO IgrejasGuardadas"));
    t.dialogos().asked.clear();
    t.dialogos().answers = {Msg::AnsNo, Msg::AnsOk};
    QVERIFY(!v.salva());
    QCOMPARE(t.dialogos().last().prompt, QStringLiteral("O registro em edição foi alterado ou removido em outra janela ou em "
                                                        "outro programa.\rNada foi gravado. Os dados digitados continuam "
                                                        "nos campos."));
    // the close answered Sim: refused again, the window stays open with what was typed
    t.dialogos().asked.clear();
    t.dialogos().answers = {Msg::AnsYes, Msg::AnsNo, Msg::AnsOk};
    QVERIFY(!v.close());
    QVERIFY(!v.fechada());
    QCOMPARE(t.dialogos().asked.size(), 3);
    QCOMPARE(v.TxtEntradas->text(), QStringLiteral("1.000,00"));
    QCOMPARE(tabela(QStringLiteral("SELECT Codigo, CodCongrega, Entradas FROM TotIgrejas ORDER BY Codigo")),
             (QStringList{QStringLiteral("3|7|100100"), QStringLiteral("4|9|100")}));
}

// A month that could not be read (another program holds the file, answered Não) is never shown
// as an empty month: leaving the month box keeps the list, the month box and the fields as they
// were; a window whose opening could not read its month closes.
void TstSetor::mesQueNaoFoiLido()
{
    ProgramaTeste t;
    prepara(t);
    semeiaRegistros(false);
    t.dialogos().onAsk = nullptr;
    Remessas w;
    w.carrega();
    QCOMPARE(w.lista()->count(), 1);
    w.TxtDia->setText(QStringLiteral("05"));
    Param(9) = QStringLiteral("4");
    BaseOcupada outra(t.arquivo(QStringLiteral("OrvLumedra.orv")));
    QVERIFY(outra.ok());
    t.dialogos().answers = {Msg::AnsNo};
    t.dialogos().asked.clear();
    w.Carrega_Lancamentos();
    QCOMPARE(t.dialogos().asked.size(), 1);
    QCOMPARE(t.dialogos().last().title, QStringLiteral("<<< Ocorrência de Erro 3187 >>>"));
    QCOMPARE(w.lista()->count(), 1);
    QCOMPARE(w.TxtSaldo->text(), QStringLiteral("77,00"));
    QCOMPARE(w.CboMesAno->currentText(), QStringLiteral("MARÇO / 2026"));
    QCOMPARE(w.TxtDia->text(), QStringLiteral("05"));
    QCOMPARE(w.periodo().mes, QStringLiteral("3"));
    {
        Agenda a;
        t.dialogos().answers = {Msg::AnsNo};
        t.dialogos().asked.clear();
        a.carrega();
        QCOMPARE(t.dialogos().asked.size(), 1);
        QVERIFY(a.fechada());
    }
    outra.solta();
    // read once the file is free: April, named
    w.Carrega_Lancamentos();
    QCOMPARE(w.lista()->count(), 0);
    QCOMPARE(w.CboMesAno->currentText(), QStringLiteral("ABRIL / 2026"));
}

// The month totals' month read but not the sector's congregations (answered Não): the window
// closes, never offering an empty box of congregations.
void TstSetor::igrejasNaoLidas()
{
    ProgramaTeste t;
    prepara(t);
    t.dialogos().onAsk = nullptr;
    // the month holds no row, so its read never evaluates a name; the box's read does, and fails
    Executa_SQL(QStringLiteral("INSERT INTO Igrejas VALUES (12, 7, 'CENTRO', 6)"));
    Executa_SQL(QStringLiteral("ALTER TABLE Igrejas RENAME TO IgrejasGuardadas"));
    Executa_SQL(QStringLiteral("CREATE VIEW Igrejas AS SELECT CodIg, CodCongrega, Calculo, "
                               "CASE WHEN CodCongrega > 0 THEN abs(-9223372036854775808) END AS Nome FROM IgrejasGuardadas"));
    t.dialogos().answers = {Msg::AnsNo};
    TotaisIgrejas w;
    w.carrega();
    QCOMPARE(t.dialogos().asked.size(), 1);
    QVERIFY(t.dialogos().last().title.startsWith(QStringLiteral("<<< Ocorrência de Erro")));
    QVERIFY(w.fechada());
}

// A movement stored with a NULL day or amount (by another tool) is listed, and is edited and
// removed as any other: its row as read keeps the NULLs, so it is found, and the edit's save
// replaces it instead of adding a second row.
void TstSetor::movimentoComNulos()
{
    ProgramaTeste t;
    prepara(t);
    Executa_SQL(QStringLiteral("INSERT INTO Departamentos VALUES (4, 12, 'JOVENS')"));
    Executa_SQL(QStringLiteral("INSERT INTO LancDeptos VALUES (1, 12, 2026, 3, 4, NULL, 'E', 'OFERTA', 3000), "
                               "(2, 12, 2026, 3, 4, 9, 'E', 'CANTINA', NULL)"));
    Movto_Deptos w;
    w.carrega();
    w.CboDepto->setCurrentIndex(0);
    w.CboDepto_Click();
    QCOMPARE(w.lista()->count(), 2);
    const auto linhaCom = [&](const QString &texto) {
        for (int i = 0; i < w.lista()->count(); ++i)
            if (w.lista()->item(i)->text().contains(texto))
                return i;
        return -1;
    };
    seleciona(w, linhaCom(QStringLiteral("OFERTA")));
    w.edita();
    w.TxtDia->setText(QStringLiteral("07"));
    t.dialogos().asked.clear();
    QVERIFY(w.salva());
    QCOMPARE(t.dialogos().asked.size(), 0);
    QCOMPARE(tabela(QStringLiteral("SELECT Dia, Historico, Valor FROM LancDeptos ORDER BY Historico")),
             (QStringList{QStringLiteral("9|CANTINA|"), QStringLiteral("7|OFERTA|3000")}));
    seleciona(w, linhaCom(QStringLiteral("CANTINA")));
    t.dialogos().answers = {Msg::AnsYes};
    w.removeSelecionado();
    QCOMPARE(t.dialogos().asked.size(), 1);
    QCOMPARE(tabela(QStringLiteral("SELECT Historico FROM LancDeptos")), QStringList{QStringLiteral("OFERTA")});
    QCOMPARE(w.lista()->count(), 1);
}

void TstSetor::departamentos()
{
    ProgramaTeste t;
    prepara(t);
    Departamentos w;
    w.carrega();
    QCOMPARE(w.LblRegs->text(), QStringLiteral(" Registro(s)"));
    w.TxtDepto->setText(QStringLiteral("  "));
    QVERIFY(!w.salva());
    QCOMPARE(t.dialogos().last().prompt, QStringLiteral("Preencha Nome do Departamento Corretamente."));
    w.TxtDepto->setText(QStringLiteral(" JOVENS "));
    QVERIFY(w.salva());
    w.TxtDepto->setText(QStringLiteral("JOVENS"));
    QVERIFY(w.salva());
    QCOMPARE(tabela(QStringLiteral("SELECT Codigo, CodIg, Descricao FROM Departamentos ORDER BY Codigo")),
             QStringList({QStringLiteral("1|12|JOVENS"), QStringLiteral("2|12|JOVENS")}));
    QCOMPARE(w.lista()->item(0)->text(), QStringLiteral(" JOVENS ")); // as typed until reopened
    Executa_SQL(QStringLiteral("INSERT INTO LancDeptos VALUES (1, 12, 2026, 3, 1, 5, 'E', 'OFERTA', 1000)"));
    // renaming keeps the code, so the movements stay with the department; the line under edit
    // is out of the list until the save
    seleciona(w, 0);
    w.edita();
    QCOMPARE(w.TxtDepto->text(), QStringLiteral("JOVENS"));
    QCOMPARE(w.lista()->linhas(), QStringList{QStringLiteral("JOVENS")});
    QCOMPARE(w.LblRegs->text(), QStringLiteral("1 Registro(s)"));
    w.TxtDepto->setText(QStringLiteral("MOCIDADE"));
    seleciona(w, 0);
    t.dialogos().answers = {Msg::AnsNo};
    w.edita(); // asks "sobrepor" with Yes by default; No keeps everything
    QCOMPARE(t.dialogos().last().prompt, QStringLiteral("Existem dados em edição. Deseja sobrepor ?"));
    QCOMPARE(t.dialogos().last().defaultButton, Msg::AnsYes);
    QVERIFY(w.salva());
    QCOMPARE(tabela(QStringLiteral("SELECT Codigo, Descricao FROM Departamentos ORDER BY Codigo")),
             QStringList({QStringLiteral("1|MOCIDADE"), QStringLiteral("2|JOVENS")}));
    QCOMPARE(celula(QStringLiteral("SELECT CodDepto FROM LancDeptos")), QStringLiteral("1"));
    QCOMPARE(w.lista()->linhas(), QStringList({QStringLiteral("JOVENS"), QStringLiteral("MOCIDADE")}));
    // removal leaves the movements
    seleciona(w, 1);
    t.dialogos().answers = {Msg::AnsYes};
    w.removeSelecionado();
    QCOMPARE(t.dialogos().last().prompt, QStringLiteral("Deseja remover MOCIDADE ?"));
    QCOMPARE(celula(QStringLiteral("SELECT COUNT(*) FROM Departamentos")), QStringLiteral("1"));
    QCOMPARE(celula(QStringLiteral("SELECT COUNT(*) FROM LancDeptos")), QStringLiteral("1"));
}

void TstSetor::movimentosDia_data()
{
    QTest::addColumn<QString>("dia");
    QTest::addColumn<QString>("historico");
    QTest::addColumn<QString>("valor");
    QTest::addColumn<QString>("aviso");
    QTest::newRow("empty day") << "" << "X" << "1" << "Preencha Dia Corretamente.";
    QTest::newRow("minus") << "-" << "X" << "1" << "Preencha Dia Corretamente.";
    QTest::newRow("0") << "0" << "X" << "1" << "Dia inválido. Preencha corretamente.";
    QTest::newRow("32") << "32" << "X" << "1" << "Dia inválido. Preencha corretamente.";
    QTest::newRow("blank description") << "5" << "  " << "1" << "Preencha Descrição do Histórico Corretamente.";
    QTest::newRow("no value") << "5" << "X" << "" << "Preencha Valor R$ Corretamente.";
    QTest::newRow("too wide") << "5" << "X" << "1000000" << Aviso_Largura10(QStringLiteral("Valor R$"));
    QTest::newRow("zero saves") << "5" << "X" << "0" << "";
    QTest::newRow("31 saves") << "31" << "X" << "-3,5" << "";
}

void TstSetor::movimentosDia()
{
    QFETCH(QString, dia);
    QFETCH(QString, historico);
    QFETCH(QString, valor);
    QFETCH(QString, aviso);
    ProgramaTeste t;
    prepara(t, 2);
    Executa_SQL(QStringLiteral("INSERT INTO Departamentos VALUES (1, 12, 'JOVENS')"));
    Executa_SQL(QStringLiteral("INSERT INTO LancDeptos VALUES (1, 12, 2026, 2, 1, 1, 'E', 'SALDO ANTERIOR (01/2026)', 0)"));
    Movto_Deptos w;
    w.carrega();
    // no department chosen: the department check
    w.TxtDia->setText(dia);
    w.CboHistorico->setEditText(historico);
    w.TxtValor->setText(valor);
    auto n = t.dialogos().asked.size();
    QVERIFY(!w.salva());
    QCOMPARE(mensagem(t, n), QStringLiteral("Preencha Departamento Corretamente."));
    w.CboDepto->setCurrentIndex(0);
    w.CboDepto_Click();
    QCOMPARE(w.lista()->count(), 1);
    w.TxtDia->setText(dia);
    w.CboHistorico->setEditText(historico);
    w.TxtValor->setText(valor);
    n = t.dialogos().asked.size();
    w.CmdEnvia_Click();
    QCOMPARE(mensagem(t, n), aviso);
    QCOMPARE(celula(QStringLiteral("SELECT COUNT(*) FROM LancDeptos")), aviso.isEmpty() ? QStringLiteral("2") : QStringLiteral("1"));
}

void TstSetor::movimentosEdicaoERemocao()
{
    ProgramaTeste t;
    prepara(t);
    Executa_SQL(QStringLiteral("INSERT INTO Departamentos VALUES (4, 12, 'JOVENS')"));
    Executa_SQL(QStringLiteral("INSERT INTO Ofertas VALUES (1, 12, 'OFERTA DE CULTO'), (2, 12, 'OFERTA ESPECIAL')"));
    Executa_SQL(QStringLiteral("INSERT INTO Saidas VALUES (45678, 12, 'LANCHE')"));
    Executa_SQL(QStringLiteral("INSERT INTO LancDeptos VALUES (1, 12, 2026, 3, 4, 9, 'S', 'LANCHE CT:45678', 3000), "
                               "(2, 12, 2026, 3, 4, 1, 'E', 'SALDO ANTERIOR (02/2026)', 10000), "
                               "(3, 12, 2026, 3, 4, 9, 'E', '123', 500)"));
    Movto_Deptos w;
    w.carrega();
    QCOMPARE(w.CboHistorico->count(), 2);
    w.CboDepto->setCurrentIndex(0);
    w.CboDepto_Click();
    QCOMPARE(w.lista()->ids(), QVector<QVariant>({2, 3, 1})); // by day, entries before exits
    QCOMPARE(w.TxtEntradas->text(), QStringLiteral("105,00"));
    QCOMPARE(w.TxtSaidas->text(), QStringLiteral("30,00"));
    QCOMPARE(w.TxtSaldo->text(), QStringLiteral("75,00"));
    // the exit: its option, the expense accounts' list, its description
    seleciona(w, 2);
    w.edita();
    QVERIFY(w.OptSaida->isChecked());
    QCOMPARE(w.CboHistorico->itemText(0), QStringLiteral("LANCHE CT:45678"));
    QCOMPARE(w.CboHistorico->currentText(), QStringLiteral("LANCHE CT:45678"));
    QCOMPARE(w.TxtValor->text(), QStringLiteral("30,00"));
    w.TxtValor->setText(QStringLiteral("40"));
    QVERIFY(w.salva());
    QCOMPARE(tabela(QStringLiteral("SELECT Codigo, Tipo, Valor FROM LancDeptos WHERE Tipo = 'S'")), QStringList({QStringLiteral("4|S|4000")}));
    QCOMPARE(w.TxtSaldo->text(), QStringLiteral("65,00"));
    // a description that reads as a number comes back as stored
    seleciona(w, 1);
    w.edita();
    QVERIFY(w.OptEntrada->isChecked());
    QCOMPARE(w.CboHistorico->currentText(), QStringLiteral("123"));
    // closing the window over an edit and answering No keeps the stored row
    t.dialogos().answers = {Msg::AnsNo};
    QVERIFY(w.close());
    QCOMPARE(celula(QStringLiteral("SELECT COUNT(*) FROM LancDeptos")), QStringLiteral("3"));
}

void TstSetor::saldoAnterior_data()
{
    QTest::addColumn<int>("mes");
    QTest::addColumn<QString>("linhas"); // earlier movements "ano/mes tipo valor;..."
    QTest::addColumn<QString>("esperado"); // the carried line's kind, value and description
    QTest::addColumn<bool>("pisca");
    QTest::newRow("normal month") << 3 << "2026/2 E 100;2026/2 S 30" << "E|7000|SALDO ANTERIOR (02/2026)" << false;
    QTest::newRow("negative month") << 3 << "2026/2 E 100;2026/2 S 125,50" << "S|2550|SALDO ANTERIOR (02/2026)" << true;
    QTest::newRow("empty history") << 3 << "" << "E|0|SALDO ANTERIOR (02/2026)" << false;
    QTest::newRow("January") << 1 << "2025/12 E 80;2025/11 E 5" << "E|8000|SALDO ANTERIOR (12/2025)" << false;
    QTest::newRow("skipped month") << 3 << "2025/12 E 50;2025/12 S 20" << "E|3000|SALDO ANTERIOR (02/2026)" << false;
    QTest::newRow("other department") << 3 << "2026/2 E 100 9" << "E|0|SALDO ANTERIOR (02/2026)" << false;
}

void TstSetor::saldoAnterior()
{
    QFETCH(int, mes);
    QFETCH(QString, linhas);
    QFETCH(QString, esperado);
    QFETCH(bool, pisca);
    ProgramaTeste t;
    prepara(t, mes);
    Executa_SQL(QStringLiteral("INSERT INTO Departamentos VALUES (4, 12, 'JOVENS')"));
    int cod = 100;
    for (const QString &l : linhas.split(QLatin1Char(';'), Qt::SkipEmptyParts)) {
        const QStringList p = l.split(QLatin1Char(' '));
        const QStringList am = p[0].split(QLatin1Char('/'));
        Executa_SQL(QStringLiteral("INSERT INTO LancDeptos VALUES (?, 12, ?, ?, ?, 3, ?, 'X', ?)"),
                    {cod++, am[0].toInt(), am[1].toInt(), p.size() > 3 ? p[3].toInt() : 4, p[1], R(p[2].toUtf8()).cents()});
    }
    Movto_Deptos w;
    w.carrega();
    w.CboDepto->setCurrentIndex(0);
    w.CboDepto_Click();
    QCOMPARE(tabela(QStringLiteral("SELECT Tipo, Valor, Historico FROM LancDeptos WHERE Ano = 2026 AND Mes = %1 AND CodDepto = 4").arg(mes)),
             QStringList({esperado}));
    QCOMPARE(celula(QStringLiteral("SELECT Dia FROM LancDeptos WHERE Historico LIKE 'SALDO%'")), QStringLiteral("1"));
    QCOMPARE(w.lista()->count(), 1);
    QVERIFY(w.lista()->item(0)->text().startsWith(QStringLiteral("01 ") + esperado.left(1) + QStringLiteral(" SALDO ANTERIOR")));
    QVERIFY(w.CboHistorico->currentText().isEmpty()); // the fields were emptied by the save
    // the negative balance blinks: yellow, black, yellow
    const auto cor = [&] { return w.TxtSaldo->palette().color(QPalette::Text); };
    QCOMPARE(cor(), QColor(Kit::Amarelo));
    w.Timer_Timer();
    QCOMPARE(cor() == QColor(Qt::black), pisca);
    w.Timer_Timer();
    QCOMPARE(cor(), QColor(Kit::Amarelo));
}

void TstSetor::saldoAnteriorUmaVez()
{
    ProgramaTeste t;
    prepara(t);
    Executa_SQL(QStringLiteral("INSERT INTO Departamentos VALUES (4, 12, 'JOVENS'), (5, 12, 'SENHORAS')"));
    Executa_SQL(QStringLiteral("INSERT INTO LancDeptos VALUES (1, 12, 2026, 2, 4, 3, 'E', 'X', 1000)"));
    Movto_Deptos w;
    w.carrega();
    escolhe(w.CboDepto, QStringLiteral("JOVENS"));
    w.CboDepto_Click();
    escolhe(w.CboDepto, QStringLiteral("SENHORAS"));
    w.CboDepto_Click();
    escolhe(w.CboDepto, QStringLiteral("JOVENS"));
    w.CboDepto_Click();
    QCOMPARE(tabela(QStringLiteral("SELECT CodDepto, Valor FROM LancDeptos WHERE Mes = 3 ORDER BY CodDepto")),
             QStringList({QStringLiteral("4|1000"), QStringLiteral("5|0")}));
    // every line removed: the next choice posts it again
    seleciona(w, 0);
    t.dialogos().answers = {Msg::AnsYes};
    w.removeSelecionado();
    QCOMPARE(w.TxtSaldo->text(), QStringLiteral("0,00"));
    w.CboDepto_Click();
    QCOMPARE(celula(QStringLiteral("SELECT COUNT(*) FROM LancDeptos WHERE Mes = 3 AND CodDepto = 4")), QStringLiteral("1"));
}

// Another instance opens the same department's empty month a moment before this one and posts
// its carried balance: this window, which read the month empty, finds it filled in its save's
// transaction and lists what the other stored, posting nothing of its own.
void TstSetor::saldoAnteriorDeOutraInstancia()
{
    ProgramaTeste t;
    prepara(t);
    Executa_SQL(QStringLiteral("INSERT INTO Departamentos VALUES (4, 12, 'JOVENS')"));
    Executa_SQL(QStringLiteral("INSERT INTO LancDeptos VALUES (1, 12, 2026, 2, 4, 3, 'E', 'X', 1000)"));
    Movto_Deptos w;
    w.carrega();
    escolhe(w.CboDepto, QStringLiteral("JOVENS"));
    // the other instance holds its save open (its carried balance written, not yet committed)
    // and commits a moment later, while this window waits to post its own
    QProcess outra;
    outra.start(QStringLiteral("/usr/bin/sqlite3"), {Caminho_Banco()});
    QVERIFY(outra.waitForStarted());
    outra.write("BEGIN IMMEDIATE;\n"
                "INSERT INTO LancDeptos VALUES (50, 12, 2026, 3, 4, 1, 'E', 'SALDO ANTERIOR (02/2026)', 1000);\n"
                "SELECT 'pronto';\n.shell sleep 1\nCOMMIT;\n");
    outra.closeWriteChannel();
    while (!outra.readAllStandardOutput().contains("pronto"))
        QVERIFY(outra.waitForReadyRead(60000));
    w.CboDepto_Click();
    QVERIFY(outra.waitForFinished(60000));
    QCOMPARE(outra.exitCode(), 0);
    QCOMPARE(tabela(QStringLiteral("SELECT Codigo, Historico FROM LancDeptos WHERE Mes = 3")),
             QStringList{QStringLiteral("50|SALDO ANTERIOR (02/2026)")});
    QCOMPARE(w.lista()->count(), 1);
    QCOMPARE(w.TxtSaldo->text(), QStringLiteral("10,00"));
    QCOMPARE(w.CboHistorico->currentText(), QString());
}

QTEST_MAIN(TstSetor)
#include "tst_setor.moc"
