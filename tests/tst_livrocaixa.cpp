// The cash-book window: save checks, save, list, edit, removal, totals, daily summary.
#include "Caixa.h"
#include "Descricoes.h"
#include "Funcoes.h"
#include "Lancamento.h"
#include "Kit.h"
#include "LivroCaixa.h"
#include "ProgramFolder.h"
#include "TestSupport.h"

#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPointer>
#include <QProcess>
#include <QPushButton>
#include <QRadioButton>
#include <QtTest>

namespace {

// March 2026 (the 1st is a Sunday), congregation 0012, with offices, tithers, offering
// descriptions and expense accounts as the support-table refresh leaves them.
void semeia(ProgramaTeste &t)
{
    // An error dialog here is a fault of the test's set-up or of the window: stop at once.
    t.dialogos().onAsk = [](const Msg::Request &r) {
        if (r.title.startsWith(QStringLiteral("<<<")))
            qFatal("error dialog: %s", qPrintable(r.prompt));
    };
    Grava_Ini_Padrao(Caminho_Ini());
    t.gravaParametros(12, QStringLiteral("C"), 3, 2026);
    Carrega_Parametros();
    Executa_SQL(QStringLiteral("INSERT INTO Cargos VALUES (1, 'CONGREGADO(A)', 'CG'), (2, 'MEMBRO(A)', 'MB'), "
                               "(3, 'PASTOR', 'PR')"));
    Executa_SQL(QStringLiteral("INSERT INTO Dizimos VALUES (1, 12, '12345678', 'MARIA DA SILVA', 2), "
                               "(2, 12, '00000000', 'JOSE SEM CARGO', 99), (3, 13, '1', 'DE OUTRA', 2)"));
    Executa_SQL(QStringLiteral("INSERT INTO Ofertas VALUES (1, 12, 'DOMINGO - CULTO DA FAMILIA'), "
                               "(2, 12, 'QUARTA - CULTO DE ORACAO'), (3, 12, '2026')"));
    Executa_SQL(QStringLiteral("INSERT INTO Saidas VALUES (45678, 12, 'ENERGIA ELETRICA'), (123, 12, 'AGUA')"));
}

template <typename T> T *filho(QWidget &w, const char *nome)
{
    T *c = w.findChild<T *>(QString::fromLatin1(nome));
    if (!c)
        qFatal("control %s missing", nome);
    return c;
}

// The month of an expense (AGUA 62,28, code 7) and an offering (OFERTA 10,00, code 8, the newest).
void semeiaAguaEOferta(ProgramaTeste &t)
{
    semeia(t);
    t.dialogos().onAsk = nullptr;
    Executa_SQL(QStringLiteral("INSERT INTO LivroCaixa VALUES (7, 12, 2026, 3, 2, 'S', 'AGUA CT:123', 6228), "
                               "(8, 12, 2026, 3, 9, 'O', 'OFERTA', 1000)"));
}

struct Tela {
    LivroCaixa &w;
    QLineEdit *dia, *valor, *entradas, *saidas, *saldo;
    QComboBox *historico;
    QListWidget *lista;
    QLabel *regs;
    explicit Tela(LivroCaixa &j)
        : w(j), dia(filho<QLineEdit>(j, "TxtDia")), valor(filho<QLineEdit>(j, "TxtValor")),
          entradas(filho<QLineEdit>(j, "TxtEntradas")), saidas(filho<QLineEdit>(j, "TxtSaidas")),
          saldo(filho<QLineEdit>(j, "TxtSaldo")), historico(filho<QComboBox>(j, "CboHistorico")),
          lista(filho<QListWidget>(j, "LstLivroCx")), regs(filho<QLabel>(j, "LblRegs"))
    {
    }
    void tipo(const char *opcao)
    {
        filho<QRadioButton>(w, opcao)->setChecked(true);
        const QString o = QString::fromLatin1(opcao);
        if (o == QLatin1String("OptOfertas"))
            w.OptOfertas_Click();
        else if (o == QLatin1String("OptDizimos"))
            w.OptDizimos_Click();
        else
            w.OptSaidas_Click();
    }
    // Picks the first item that begins with the text, as a click in the list would.
    void escolhe(const QString &inicio)
    {
        for (int i = 0; i < historico->count(); ++i)
            if (historico->itemText(i).startsWith(inicio)) {
                historico->setCurrentIndex(i);
                Q_EMIT historico->activated(i);
                return;
            }
        qFatal("no item %s", qPrintable(inicio));
    }
    void lanca(const QString &d, const QString &h, const QString &v)
    {
        dia->setText(d);
        historico->setEditText(h);
        valor->setText(v);
        w.CmdEnvia_Click();
    }
    QStringList linhas() const
    {
        QStringList out;
        for (int i = 0; i < lista->count(); ++i)
            out << lista->item(i)->text();
        return out;
    }
    int linhaCom(const QString &texto) const
    {
        for (int i = 0; i < lista->count(); ++i)
            if (lista->item(i)->text().contains(texto))
                return i;
        return -1;
    }
};

// Two cash-book windows open on the same month, as two instances of the program.
struct DuasJanelas {
    LivroCaixa um, outro;
    bool carregadas = (um.carrega(), outro.carrega(), true);
    Tela a{um}, b{outro};
};

QString celula(const QString &sql, const QVariantList &binds = {})
{
    const RecordSet rs = Abre_Consulta(sql, binds);
    return rs.eof() ? QStringLiteral("<none>") : rs.value(0).toString();
}

int conta(const QString &sql)
{
    return celula(sql).toInt();
}

} // namespace

class TstLivroCaixa : public QObject {
    Q_OBJECT
private slots:
    void verificacoes_data();
    void verificacoes();
    void gravacaoCompleta();
    void contaEscolhida();
    void carregaOrdenado();
    void valorColuna_data();
    void valorColuna();
    void prebenda_data();
    void prebenda();
    void diaDaSemana();
    void edicao();
    void remocao();
    void falhaNaGravacao();
    void edicaoEmDuasJanelas();
    void ultimoLancamentoEmOutraJanela_data();
    void ultimoLancamentoEmOutraJanela();
    void duasInstanciasGravando();
    void marcaDoMesDaLinha();
    void resumoDiario();
    void valorMaiorQueAColuna();
    void resumoPeloTeclado();
    void aberturaVazia();
    void aberturaComABaseOcupada();
    void teclas();
    void novoUsuario();
};

void TstLivroCaixa::verificacoes_data()
{
    QTest::addColumn<QString>("opcao");
    QTest::addColumn<QString>("dia");
    QTest::addColumn<QString>("historico");
    QTest::addColumn<QString>("valor");
    QTest::addColumn<QString>("conta"); // marker of a picked expense item
    QTest::addColumn<QString>("mensagem");
    const QString ok;
    QTest::newRow("no working month") << "OptOfertas" << "5" << "OFERTA" << "1,00" << "sem mes"
                                      << "Preencha Mês de Referência Corretamente.";
    QTest::newRow("empty day") << "OptOfertas" << "" << "OFERTA" << "1,00" << ok << "Preencha Dia Corretamente.";
    QTest::newRow("day 0") << "OptOfertas" << "0" << "OFERTA" << "1,00" << ok << "Dia inválido. Preencha corretamente.";
    QTest::newRow("day 32") << "OptOfertas" << "32" << "OFERTA" << "1,00" << ok << "Dia inválido. Preencha corretamente.";
    QTest::newRow("day -1") << "OptOfertas" << "-1" << "OFERTA" << "1,00" << ok << "Dia inválido. Preencha corretamente.";
    QTest::newRow("blank description") << "OptOfertas" << "5" << "   " << "1,00" << ok
                                       << "Preencha Descrição do Histórico Corretamente.";
    QTest::newRow("empty value") << "OptOfertas" << "5" << "OFERTA" << "" << ok << "Preencha Valor R$ Corretamente.";
    QTest::newRow("value 1.000.000,00") << "OptOfertas" << "5" << "OFERTA" << "1.000.000,00" << ok
                                        << "Valor fora do limite do Livro Caixa: informe um valor maior que -100.000,00 "
                                           "e menor que 1.000.000,00.";
    QTest::newRow("value -100.000,00") << "OptSaidas" << "5" << "LUZ CT:456" << "-100.000,00" << "CT:456"
                                       << "Valor fora do limite do Livro Caixa: informe um valor maior que -100.000,00 "
                                          "e menor que 1.000.000,00.";
    QTest::newRow("apostrophe") << "OptOfertas" << "5" << "D'AGUA" << "1,00" << ok
                                << "Para prosseguir retire apóstrofos (') do Histórico.";
    QTest::newRow("point after RI:") << "OptDizimos" << "5" << "ANA RI:1.234 MB" << "1,00" << ok
                                     << "Para prosseguir retire pontos (.) do Nº do RI.";
    QTest::newRow("RI too long for the column") << "OptDizimos" << "5" << "ANA RI:" + QString(44, QLatin1Char('1'))
                                                << "1,00" << ok
                                                << "O Nº do RI é longo demais: o Histórico do dízimo não cabe em 50 "
                                                   "caracteres. Verifique.";
    QTest::newRow("expense, nothing picked") << "OptSaidas" << "5" << "LUZ CT:456" << "1,00" << ok
                                             << "Para prosseguir é necessário o Nº da Conta (CT:\?\?\?) no Histórico.";
    // the list filled by the program picked nothing: not its first item (AGUA CT:123) either
    QTest::newRow("expense typed with the first item's account") << "OptSaidas" << "12" << "CONTA AGUA CT:123" << "10,00" << ok
                                             << "Para prosseguir é necessário o Nº da Conta (CT:\?\?\?) no Histórico.";
    QTest::newRow("expense typed with another account") << "OptSaidas" << "12" << "LUZ CT:45678" << "10,00" << ok
                                             << "Para prosseguir é necessário o Nº da Conta (CT:\?\?\?) no Histórico.";
    QTest::newRow("expense without CT:") << "OptSaidas" << "5" << "LUZ" << "1,00" << "CT:456"
                                         << "Para prosseguir é necessário o Nº da Conta (CT:\?\?\?) no Histórico.";
    QTest::newRow("expense, account changed") << "OptSaidas" << "5" << "LUZ CT:457" << "1,00" << "CT:456"
                                              << "A Conta CT:457 é Inválida para este Histórico. Verifique.";
}

void TstLivroCaixa::verificacoes()
{
    QFETCH(QString, opcao);
    QFETCH(QString, dia);
    QFETCH(QString, historico);
    QFETCH(QString, valor);
    QFETCH(QString, conta);
    QFETCH(QString, mensagem);
    ProgramaTeste t;
    semeia(t);
    Usuario = QStringLiteral("ANA");
    LivroCaixa w;
    w.carrega();
    Tela tela(w);
    tela.tipo(opcao.toLatin1().constData());
    // (an empty marker is left to the window: the state it reaches by itself is the one tested)
    if (conta == QLatin1String("sem mes"))
        filho<QComboBox>(w, "CboMesAno")->clear();
    else if (!conta.isEmpty())
        w.Conta_Historico = conta;
    t.dialogos().asked.clear();
    tela.lanca(dia, historico, valor);
    QCOMPARE(t.dialogos().asked.size(), 1);
    QCOMPARE(t.dialogos().last().prompt, mensagem);
    QCOMPARE(t.dialogos().last().icon, Msg::Exclamation);
    QCOMPARE(t.dialogos().last().title, QStringLiteral("Atenção ANA"));
    QCOMPARE(tela.historico->currentText(), historico);
    QCOMPARE(tela.valor->text(), valor);
    QCOMPARE(tela.lista->count(), 0);
    QCOMPARE(::conta(QStringLiteral("SELECT COUNT(*) FROM LivroCaixa")), 0);
}

void TstLivroCaixa::gravacaoCompleta()
{
    ProgramaTeste t;
    semeia(t);
    LivroCaixa w;
    w.carrega();
    Tela tela(w);

    // No transmission register yet: the save goes through all the same.
    tela.lanca(QStringLiteral("13"), QStringLiteral("DOMINGO - CULTO DA FAMILIA"), QStringLiteral("1.337,4"));
    QCOMPARE(t.dialogos().asked.size(), 0);
    QCOMPARE(tela.lista->count(), 1);

    Executa_SQL(QStringLiteral("Create Table Transmissao (Mes integer,Ano integer,Data Datetime,Usuario varchar(50))"));
    Executa_SQL(QStringLiteral("INSERT INTO Transmissao VALUES (3, 2026, '2026-03-09', 'ANA'), (2, 2026, '2026-02-28', 'ANA')"));

    tela.tipo("OptDizimos");
    tela.escolhe(QStringLiteral("MARIA"));
    QCOMPARE(tela.historico->currentText(), QStringLiteral("MARIA DA SILVA RI:12345678 MB"));
    tela.dia->setText(QStringLiteral("5"));
    tela.valor->setText(QStringLiteral("100"));
    w.CmdEnvia_Click();
    QCOMPARE(t.dialogos().asked.size(), 0);

    const RecordSet rs = Abre_Consulta(QStringLiteral("SELECT * FROM LivroCaixa WHERE Tipo = 'D'"));
    QCOMPARE(rs.recordCount(), 1);
    QCOMPARE(rs.integer("Codigo"), 2);
    QCOMPARE(rs.integer("CodIg"), 12);
    QCOMPARE(rs.integer("Ano"), 2026);
    QCOMPARE(rs.integer("Mes"), 3);
    QCOMPARE(rs.integer("Dia"), 5);
    QCOMPARE(rs.text("Historico"), QStringLiteral("MARIA DA SILVA RI:12345678 MB"));
    QCOMPARE(rs.integer("Valor"), 10000);
    QCOMPARE(celula(QStringLiteral("SELECT Valor FROM LivroCaixa WHERE Tipo = 'O'")), QStringLiteral("133740"));

    // The tithe sorts before the offering; the item carries the new code.
    QCOMPARE(tela.linhas(), (QStringList{Linha_Lancamento("D", 5, "MB MARIA DA SILVA RI:12345678", Money::fromCents(10000)),
                                         Linha_Lancamento("O", 13, "DOMINGO - CULTO DA FAMILIA", Money::fromCents(133740))}));
    QCOMPARE(tela.lista->item(0)->data(Qt::UserRole).toLongLong(), 2);
    QCOMPARE(tela.entradas->text(), QStringLiteral("1.437,40"));
    QCOMPARE(tela.saidas->text(), QStringLiteral("0,00"));
    QCOMPARE(tela.saldo->text(), QStringLiteral("1.437,40"));
    QCOMPARE(tela.regs->text(), QStringLiteral("2 Registro(s)"));
    // Fields cleared, the kind kept.
    QVERIFY(tela.dia->text().isEmpty());
    QVERIFY(tela.historico->currentText().isEmpty());
    QVERIFY(tela.valor->text().isEmpty());
    QCOMPARE(w.OfDzSd(), QStringLiteral("D"));
    // The month lost its transmission mark; the other month kept its own.
    QCOMPARE(conta(QStringLiteral("SELECT COUNT(*) FROM Transmissao WHERE Mes = 3")), 0);
    QCOMPARE(conta(QStringLiteral("SELECT COUNT(*) FROM Transmissao WHERE Mes = 2")), 1);

    // A typed tithe without RI nor office, and a tither without an office in the list.
    tela.lanca(QStringLiteral("6"), QStringLiteral("J. SOUZA"), QStringLiteral("0"));
    QCOMPARE(celula(QStringLiteral("SELECT Historico FROM LivroCaixa WHERE Codigo = 3")), QStringLiteral("J. SOUZA RI:00000000 CG"));
    QVERIFY(tela.linhaCom(QStringLiteral("D 06 CG J. SOUZA RI:00000000")) >= 0);
    tela.escolhe(QStringLiteral("JOSE"));
    QCOMPARE(tela.historico->currentText(), QStringLiteral("JOSE SEM CARGO RI:00000000"));
    QCOMPARE(tela.historico->count(), 2); // the tither of another congregation is not offered
}

void TstLivroCaixa::contaEscolhida()
{
    ProgramaTeste t;
    semeia(t);
    LivroCaixa w;
    w.carrega();
    Tela tela(w);
    tela.tipo("OptSaidas");
    QCOMPARE(tela.historico->itemText(0), QStringLiteral("AGUA CT:123"));
    tela.escolhe(QStringLiteral("ENERGIA"));
    QCOMPARE(w.Conta_Historico, QStringLiteral("CT:456"));
    tela.dia->setText(QStringLiteral("2"));
    tela.valor->setText(QStringLiteral("1.500,00"));
    w.CmdEnvia_Click();
    QCOMPARE(t.dialogos().asked.size(), 0);
    QCOMPARE(tela.linhas(), QStringList{Linha_Lancamento("S", 2, "ENERGIA ELETRICA CT:45678", Money::fromCents(150000))});
    QCOMPARE(tela.saldo->text(), QStringLiteral("-1.500,00"));
    // A typed expense passes when its marker is the one last picked.
    tela.lanca(QStringLiteral("3"), QStringLiteral("CONTA DE LUZ CT:456"), QStringLiteral("1"));
    QCOMPARE(t.dialogos().asked.size(), 0);
    QCOMPARE(tela.lista->count(), 2);
}

void TstLivroCaixa::carregaOrdenado()
{
    ProgramaTeste t;
    semeia(t);
    Executa_SQL(QStringLiteral("INSERT INTO LivroCaixa VALUES (1, 12, 2026, 3, 1, 'S', 'AGUA CT:123', 3000), "
                               "(2, 12, 2026, 3, 20, 'O', 'OFERTA', 5000), (3, 12, 2026, 3, 28, 'D', 'ANA RI:1 PR', 10000), "
                               "(4, 12, 2026, 3, 2, 'D', 'BIA RI:2 MB', 100), (5, 12, 2026, 2, 2, 'O', 'FEVEREIRO', 100), "
                               "(6, 13, 2026, 3, 2, 'O', 'OUTRA IGREJA', 100)"));
    LivroCaixa w;
    w.carrega();
    Tela tela(w);
    QCOMPARE(tela.linhas(), (QStringList{Linha_Lancamento("D", 2, "MB BIA RI:2", Money::fromCents(100)),
                                         Linha_Lancamento("D", 28, "PR ANA RI:1", Money::fromCents(10000)),
                                         Linha_Lancamento("O", 20, "OFERTA", Money::fromCents(5000)),
                                         Linha_Lancamento("S", 1, "AGUA CT:123", Money::fromCents(3000))}));
    QCOMPARE(tela.lista->item(1)->data(Qt::UserRole).toLongLong(), 3);
    QCOMPARE(tela.entradas->text(), QStringLiteral("151,00"));
    QCOMPARE(tela.saidas->text(), QStringLiteral("30,00"));
    QCOMPARE(tela.saldo->text(), QStringLiteral("121,00"));
    QCOMPARE(tela.regs->text(), QStringLiteral("4 Registro(s)"));
}

void TstLivroCaixa::valorColuna_data()
{
    QTest::addColumn<QString>("coluna");
    QTest::newRow("amount") << "  1.234,56";
    QTest::newRow("largest") << "999.999,99";
    QTest::newRow("negative") << "-99.999,99";
    QTest::newRow("zero") << "      0,00";
    QTest::newRow("filler") << "      ----";
    QTest::newRow("blank") << "          ";
    QTest::newRow("one decimal") << "      12,5";
    QTest::newRow("three decimals") << "     1,235";
    QTest::newRow("whole") << "        12";
    QTest::newRow("cut wider amount") << "1.000.000,";
    QTest::newRow("plus sign") << "     +5,00";
    QTest::newRow("letters") << "      12A0";
    QTest::newRow("minus alone") << "         -";
}

void TstLivroCaixa::valorColuna()
{
    // The totals read a column as the general amount reading does.
    QFETCH(QString, coluna);
    const auto m = Money::parse(coluna);
    QCOMPARE(Valor_Coluna(coluna), m ? *m : Money());
}

void TstLivroCaixa::prebenda_data()
{
    QTest::addColumn<qint64>("entradas");
    QTest::addColumn<QString>("preset");
    QTest::newRow("5.432,10") << qint64(543210) << "543,00";
    QTest::newRow("999,94") << qint64(99994) << "99,00";
    QTest::newRow("999,96") << qint64(99996) << "100,00";
    QTest::newRow("1.000,00") << qint64(100000) << "100,00";
    QTest::newRow("1.000,05 half to even") << qint64(100005) << "100,00";
}

void TstLivroCaixa::prebenda()
{
    QFETCH(qint64, entradas);
    QFETCH(QString, preset);
    QCOMPARE(Preset_Prebenda(Money::fromCents(entradas)).format(), preset);

    ProgramaTeste t;
    semeia(t);
    Executa_SQL(QStringLiteral("INSERT INTO LivroCaixa VALUES (1, 12, 2026, 3, 1, 'O', 'OFERTA', ?)"), {entradas});
    LivroCaixa w;
    w.carrega();
    Tela tela(w);
    tela.tipo("OptSaidas");
    tela.historico->setEditText(QStringLiteral("PREBENDA PASTORAL"));
    w.CboHistorico_LostFocus();
    QCOMPARE(tela.valor->text(), preset);
    tela.valor->setText(QStringLiteral("7,00")); // a typed value stays
    w.CboHistorico_LostFocus();
    QCOMPARE(tela.valor->text(), QStringLiteral("7,00"));
    tela.valor->clear();
    tela.historico->setEditText(QStringLiteral("prebenda"));
    w.CboHistorico_LostFocus();
    QVERIFY(tela.valor->text().isEmpty());
}

void TstLivroCaixa::diaDaSemana()
{
    ProgramaTeste t;
    semeia(t);
    LivroCaixa w;
    w.carrega();
    Tela tela(w);
    const struct {
        const char *dia;
        const char *mostrado;
        const char *historico;
    } casos[] = {
        {"1", "01", "DOMINGO - CULTO DA FAMILIA"}, // Sunday
        {"4", "04", "QUARTA - CULTO DE ORACAO"},
        {"7", "07", "SÁBADO"}, // no Saturday item: the name itself
        {"0", "00", ""},
    };
    for (const auto &c : casos) {
        tela.historico->setCurrentIndex(-1);
        tela.historico->clearEditText();
        tela.dia->setText(QString::fromLatin1(c.dia));
        w.TxtDia_LostFocus();
        QCOMPARE(tela.dia->text(), QString::fromLatin1(c.mostrado));
        QCOMPARE(tela.historico->currentText(), QString::fromUtf8(c.historico));
    }
    // A description already there stays.
    tela.historico->setEditText(QStringLiteral("OFERTA ESPECIAL"));
    tela.dia->setText(QStringLiteral("1"));
    w.TxtDia_LostFocus();
    QCOMPARE(tela.historico->currentText(), QStringLiteral("OFERTA ESPECIAL"));
    // Not for tithes.
    tela.tipo("OptDizimos");
    tela.historico->clearEditText();
    w.TxtDia_LostFocus();
    QVERIFY(tela.historico->currentText().isEmpty());
    // A day that the month listed lacks preselects nothing (April, read again after the
    // working month moved on).
    tela.tipo("OptOfertas");
    Param(9) = QStringLiteral("4");
    w.Carrega_Lancamentos();
    tela.dia->setText(QStringLiteral("31"));
    w.TxtDia_LostFocus();
    QCOMPARE(tela.dia->text(), QStringLiteral("31"));
    QVERIFY(tela.historico->currentText().isEmpty());
}

void TstLivroCaixa::edicao()
{
    ProgramaTeste t;
    semeia(t);
    Executa_SQL(QStringLiteral("INSERT INTO LivroCaixa VALUES (7, 12, 2026, 3, 5, 'D', 'MARIA DA SILVA RI:12345678 MB', 25050), "
                               "(8, 12, 2026, 3, 9, 'O', '2026', 1000), (9, 12, 2026, 3, 9, 'S', 'AGUA CT:123', 500)"));
    QPointer<LivroCaixa> w = new LivroCaixa;
    w->carrega();
    Tela tela(*w);
    const QStringList antes = tela.linhas();

    // The tithe line back in the fields and out of the list (the totals without it); the stored
    // entry stays until the save.
    tela.lista->setCurrentRow(0);
    w->LstLivroCx_DblClick();
    QCOMPARE(t.dialogos().asked.size(), 0);
    QCOMPARE(w->OfDzSd(), QStringLiteral("D"));
    QCOMPARE(tela.dia->text(), QStringLiteral("05"));
    QCOMPARE(tela.historico->currentText(), QStringLiteral("MARIA DA SILVA RI:12345678 MB"));
    QVERIFY(tela.historico->currentIndex() >= 0); // the tither's item
    QCOMPARE(tela.valor->text(), QStringLiteral("250,50"));
    QCOMPARE(tela.linhas(), antes.mid(1));
    QCOMPARE(tela.entradas->text(), QStringLiteral("10,00"));
    QCOMPARE(tela.regs->text(), QStringLiteral("2 Registro(s)"));
    QCOMPARE(conta(QStringLiteral("SELECT COUNT(*) FROM LivroCaixa WHERE Codigo = 7")), 1);

    // A second double click with a description typed asks; No leaves everything.
    t.dialogos().answers = {Msg::AnsNo};
    tela.lista->setCurrentRow(1);
    w->LstLivroCx_DblClick();
    QVERIFY(!t.dialogos().asked.isEmpty());
    QCOMPARE(t.dialogos().last().prompt, QStringLiteral("Existem dados em edição. Confirma sobrepor?"));
    QCOMPARE(t.dialogos().last().defaultButton, Msg::AnsNo);
    QCOMPARE(tela.historico->currentText(), QStringLiteral("MARIA DA SILVA RI:12345678 MB"));
    QCOMPARE(tela.linhas(), antes.mid(1));

    // Saved with a new value: the entry is replaced under a new code, in one step.
    tela.valor->setText(QStringLiteral("300,00"));
    w->CmdEnvia_Click();
    QCOMPARE(conta(QStringLiteral("SELECT COUNT(*) FROM LivroCaixa WHERE Codigo = 7")), 0);
    QCOMPARE(celula(QStringLiteral("SELECT Valor FROM LivroCaixa WHERE Codigo = 10")), QStringLiteral("30000"));
    QCOMPARE(tela.lista->count(), 3);
    QCOMPARE(tela.lista->item(0)->data(Qt::UserRole).toLongLong(), 10);
    QCOMPARE(tela.entradas->text(), QStringLiteral("310,00"));

    // A numeric offering description comes back as its exact text.
    tela.lista->setCurrentRow(1);
    w->LstLivroCx_DblClick();
    QCOMPARE(w->OfDzSd(), QStringLiteral("O"));
    QCOMPARE(tela.historico->currentText(), QStringLiteral("2026"));
    QCOMPARE(tela.valor->text(), QStringLiteral("10,00"));
    const QString oferta = antes.at(1);
    QVERIFY(!tela.linhas().contains(oferta));

    // An expense takes back its account marker; the offering's edit, given up, is listed again.
    t.dialogos().answers = {Msg::AnsYes};
    tela.lista->setCurrentRow(1);
    w->LstLivroCx_DblClick();
    QCOMPARE(w->OfDzSd(), QStringLiteral("S"));
    QCOMPARE(w->Conta_Historico, QStringLiteral("CT:123"));
    QCOMPARE(tela.valor->text(), QStringLiteral("5,00"));
    QCOMPARE(tela.lista->count(), 2);
    QVERIFY(tela.linhas().contains(oferta));
    QVERIFY(!tela.linhas().contains(antes.at(2)));
    QCOMPARE(tela.entradas->text(), QStringLiteral("310,00"));
    QCOMPARE(tela.saidas->text(), QStringLiteral("0,00"));

    // Closing without saving keeps the original entry.
    t.dialogos().answers = {Msg::AnsNo};
    w->close();
    QVERIFY(!t.dialogos().asked.isEmpty());
    QCOMPARE(t.dialogos().last().prompt, QStringLiteral("Existem dados em edição. Deseja Salvar ?"));
    QCOMPARE(t.dialogos().last().defaultButton, Msg::AnsYes);
    QCOMPARE(conta(QStringLiteral("SELECT COUNT(*) FROM LivroCaixa WHERE Codigo = 9")), 1);
    QCOMPARE(conta(QStringLiteral("SELECT COUNT(*) FROM LivroCaixa")), 3);
    delete w;
}

void TstLivroCaixa::remocao()
{
    ProgramaTeste t;
    semeia(t);
    Executa_SQL(QStringLiteral("INSERT INTO LivroCaixa VALUES (1, 12, 2026, 3, 5, 'O', 'OFERTA', 5000), "
                               "(2, 12, 2026, 3, 6, 'S', 'AGUA CT:123', 1000)"));
    Executa_SQL(QStringLiteral("Create Table Transmissao (Mes integer,Ano integer,Data Datetime,Usuario varchar(50))"));
    Executa_SQL(QStringLiteral("INSERT INTO Transmissao VALUES (3, 2026, '2026-03-09', 'ANA')"));
    LivroCaixa w;
    w.carrega();
    Tela tela(w);
    tela.lista->setCurrentRow(0);
    t.dialogos().answers = {Msg::AnsNo};
    w.LstLivroCx_KeyUp(Qt::Key_Delete);
    QVERIFY(!t.dialogos().asked.isEmpty());
    QCOMPARE(t.dialogos().last().prompt, QStringLiteral("Deseja remover O 05 OFERTA ?"));
    QCOMPARE(t.dialogos().last().defaultButton, Msg::AnsNo);
    QCOMPARE(tela.lista->count(), 2);
    QCOMPARE(conta(QStringLiteral("SELECT COUNT(*) FROM LivroCaixa")), 2);
    QCOMPARE(conta(QStringLiteral("SELECT COUNT(*) FROM Transmissao")), 1);

    t.dialogos().answers = {Msg::AnsYes};
    w.LstLivroCx_KeyUp(Qt::Key_Delete);
    QCOMPARE(tela.linhas(), QStringList{Linha_Lancamento("S", 6, "AGUA CT:123", Money::fromCents(1000))});
    QCOMPARE(conta(QStringLiteral("SELECT COUNT(*) FROM LivroCaixa")), 1);
    QCOMPARE(conta(QStringLiteral("SELECT COUNT(*) FROM Transmissao")), 0);
    QCOMPARE(tela.saldo->text(), QStringLiteral("-10,00"));
    QCOMPARE(tela.regs->text(), QStringLiteral("1 Registro(s)"));

    // Other keys, or no line selected: nothing asked.
    const int perguntas = t.dialogos().asked.size();
    w.LstLivroCx_KeyUp(Qt::Key_A);
    tela.lista->clearSelection();
    w.LstLivroCx_KeyUp(Qt::Key_Delete);
    QCOMPARE(t.dialogos().asked.size(), perguntas);
}

void TstLivroCaixa::falhaNaGravacao()
{
    ProgramaTeste t;
    semeia(t);
    t.dialogos().onAsk = nullptr;
    Executa_SQL(QStringLiteral("INSERT INTO LivroCaixa VALUES (7, 12, 2026, 3, 5, 'O', 'OFERTA', 5000)"));
    Executa_SQL(QStringLiteral("Create Table Transmissao (Mes integer,Ano integer,Data Datetime,Usuario varchar(50))"));
    Executa_SQL(QStringLiteral("INSERT INTO Transmissao VALUES (3, 2026, '2026-03-09', 'ANA')"));
    LivroCaixa w;
    w.carrega();
    Tela tela(w);
    tela.lista->setCurrentRow(0);
    w.LstLivroCx_DblClick();
    tela.valor->setText(QStringLiteral("60,00"));
    // The disk refuses every new entry from now on.
    Executa_SQL(QStringLiteral("CREATE TRIGGER recusa BEFORE INSERT ON LivroCaixa BEGIN SELECT RAISE(ABORT, 'disco cheio'); END"));
    t.dialogos().answers = {Msg::AnsNo};
    w.CmdEnvia_Click();
    QVERIFY(!t.dialogos().asked.isEmpty());
    QVERIFY(t.dialogos().last().title.startsWith(QStringLiteral("<<< Ocorrência de Erro")));
    // Nothing changed: the original entry, the month's mark; the edit stays open (its line out
    // of the list) and the fields keep it.
    QCOMPARE(tela.linhas(), QStringList());
    QCOMPARE(celula(QStringLiteral("SELECT Valor FROM LivroCaixa WHERE Codigo = 7")), QStringLiteral("5000"));
    QCOMPARE(conta(QStringLiteral("SELECT COUNT(*) FROM LivroCaixa")), 1);
    QCOMPARE(conta(QStringLiteral("SELECT COUNT(*) FROM Transmissao")), 1);
    QCOMPARE(tela.valor->text(), QStringLiteral("60,00"));
    QCOMPARE(tela.entradas->text(), QStringLiteral("0,00"));
    QCOMPARE(w.codigoEmEdicao(), 7);

    // Once the disk takes it again, the same save goes through.
    Executa_SQL(QStringLiteral("DROP TRIGGER recusa"));
    w.CmdEnvia_Click();
    QCOMPARE(conta(QStringLiteral("SELECT COUNT(*) FROM LivroCaixa")), 1);
    QCOMPARE(celula(QStringLiteral("SELECT Valor FROM LivroCaixa")), QStringLiteral("6000"));
    QCOMPARE(conta(QStringLiteral("SELECT COUNT(*) FROM Transmissao")), 0);
    QCOMPARE(tela.entradas->text(), QStringLiteral("60,00"));

    // A removal the disk refuses leaves the line; the line goes only after the row went.
    Executa_SQL(QStringLiteral("CREATE TRIGGER fica BEFORE DELETE ON LivroCaixa BEGIN SELECT RAISE(ABORT, 'disco cheio'); END"));
    tela.lista->setCurrentRow(0);
    t.dialogos().answers = {Msg::AnsYes, Msg::AnsNo};
    QTest::keyClick(tela.lista, Qt::Key_Delete);
    QVERIFY(!t.dialogos().asked.isEmpty());
    QVERIFY(t.dialogos().last().title.startsWith(QStringLiteral("<<< Ocorrência de Erro")));
    QCOMPARE(tela.lista->count(), 1);
    QCOMPARE(conta(QStringLiteral("SELECT COUNT(*) FROM LivroCaixa")), 1);
    Executa_SQL(QStringLiteral("DROP TRIGGER fica"));
    t.dialogos().answers = {Msg::AnsYes};
    QTest::keyClick(tela.lista, Qt::Key_Delete);
    QCOMPARE(tela.lista->count(), 0);
    QCOMPARE(conta(QStringLiteral("SELECT COUNT(*) FROM LivroCaixa")), 0);
    QCOMPARE(tela.regs->text(), QStringLiteral(" Registro(s)"));
}

// One entry under edit in two windows: the first save replaces it, the second is refused (the
// row it was to replace is gone) and stores nothing; the fields keep what was typed, and a new
// save stores them as a new entry. An entry removed in one window and saved from another is
// refused the same way, never brought back.
void TstLivroCaixa::edicaoEmDuasJanelas()
{
    ProgramaTeste t;
    semeiaAguaEOferta(t);
    DuasJanelas j;
    LivroCaixa &um = j.um, &outro = j.outro;
    Tela &a = j.a, &b = j.b;
    const auto edita = [](Tela &tela, const QString &texto, const QString &valor) {
        tela.lista->setCurrentRow(tela.linhaCom(texto));
        tela.w.LstLivroCx_DblClick();
        tela.valor->setText(valor);
    };
    edita(a, QStringLiteral("AGUA"), QStringLiteral("70,00"));
    edita(b, QStringLiteral("AGUA"), QStringLiteral("80,00"));
    um.CmdEnvia_Click();
    QCOMPARE(t.dialogos().asked.size(), 0);
    outro.CmdEnvia_Click();
    QCOMPARE(t.dialogos().asked.size(), 1);
    QCOMPARE(t.dialogos().last().prompt,
             QStringLiteral("O registro em edição foi alterado ou removido em outra janela ou em outro programa.\r"
                            "Nada foi gravado. A lista mostra agora os registros como estão gravados. Os dados digitados "
                            "continuam nos campos: Gravar os salva como um novo registro."));
    QCOMPARE(t.dialogos().last().icon, Msg::Exclamation);
    QCOMPARE(celula(QStringLiteral("SELECT group_concat(Valor) FROM LivroCaixa WHERE Tipo = 'S'")), QStringLiteral("7000"));
    QCOMPARE(b.valor->text(), QStringLiteral("80,00"));
    QCOMPARE(b.historico->currentText(), QStringLiteral("AGUA CT:123"));
    QCOMPARE(outro.codigoEmEdicao(), 0);
    // the list shows the entry as the other window stored it, and the totals count it
    QVERIFY(b.lista->item(b.linhaCom(QStringLiteral("AGUA")))->text().endsWith(QStringLiteral("70,00")));
    QCOMPARE(b.saidas->text(), QStringLiteral("70,00"));
    // Saved again, by the treasurer's choice, with the other's entry in sight: a new entry.
    t.dialogos().asked.clear();
    outro.CmdEnvia_Click();
    QCOMPARE(t.dialogos().asked.size(), 0);
    QCOMPARE(conta(QStringLiteral("SELECT COUNT(*) FROM LivroCaixa WHERE Tipo = 'S'")), 2);
    QCOMPARE(b.saidas->text(), QStringLiteral("150,00"));

    // Removed in one window while the other had it under edit.
    edita(b, QStringLiteral("OFERTA"), QStringLiteral("15,00"));
    a.lista->setCurrentRow(a.linhaCom(QStringLiteral("OFERTA")));
    t.dialogos().answers = {Msg::AnsYes};
    um.LstLivroCx_KeyUp(Qt::Key_Delete);
    QCOMPARE(conta(QStringLiteral("SELECT COUNT(*) FROM LivroCaixa WHERE Tipo = 'O'")), 0);
    t.dialogos().asked.clear();
    outro.CmdEnvia_Click();
    QCOMPARE(t.dialogos().asked.size(), 1);
    QVERIFY(t.dialogos().last().prompt.startsWith(QStringLiteral("O registro em edição foi alterado ou removido")));
    QCOMPARE(conta(QStringLiteral("SELECT COUNT(*) FROM LivroCaixa WHERE Tipo = 'O'")), 0);
}

// The entry just typed (the newest, the highest code) taken back to be corrected while another
// window removes it, or removes it and saves a new entry that takes the freed code: the save
// finds its own row gone before it takes a code, writes nothing and says so; the other's entry
// stays. Closing the window and answering Sim keeps the window open with what was typed, as the
// message promises; Gravar then saves it as a new entry.
void TstLivroCaixa::ultimoLancamentoEmOutraJanela_data()
{
    QTest::addColumn<bool>("outroGrava");
    QTest::addColumn<bool>("fechando");
    QTest::newRow("removido") << false << false;
    QTest::newRow("removido e código tomado") << true << false;
    QTest::newRow("removido, ao fechar") << false << true;
    QTest::newRow("código tomado, ao fechar") << true << true;
}

void TstLivroCaixa::ultimoLancamentoEmOutraJanela()
{
    QFETCH(bool, outroGrava);
    QFETCH(bool, fechando);
    ProgramaTeste t;
    semeiaAguaEOferta(t);
    DuasJanelas j;
    LivroCaixa &um = j.um, &outro = j.outro;
    Tela &a = j.a, &b = j.b;
    a.lista->setCurrentRow(a.linhaCom(QStringLiteral("OFERTA")));
    um.LstLivroCx_DblClick();
    QCOMPARE(um.codigoEmEdicao(), 8);
    a.valor->setText(QStringLiteral("15,00"));
    // the other window removes it (and saves a new entry, which takes code 8 again)
    b.lista->setCurrentRow(b.linhaCom(QStringLiteral("OFERTA")));
    t.dialogos().answers = {Msg::AnsYes};
    outro.LstLivroCx_KeyUp(Qt::Key_Delete);
    if (outroGrava) {
        b.dia->setText(QStringLiteral("11"));
        b.historico->setEditText(QStringLiteral("OFERTA DO OUTRO"));
        b.valor->setText(QStringLiteral("33,00"));
        outro.CmdEnvia_Click();
    }
    const QStringList guardado = outroGrava
        ? QStringList{QStringLiteral("7|AGUA CT:123|6228"), QStringLiteral("8|OFERTA DO OUTRO|3300")}
        : QStringList{QStringLiteral("7|AGUA CT:123|6228")};
    const auto tabela = [] {
        QStringList l;
        for (RecordSet rs = Abre_Consulta(QStringLiteral("SELECT Codigo, Historico, Valor FROM LivroCaixa ORDER BY Codigo"));
             !rs.eof(); rs.moveNext())
            l << QStringLiteral("%1|%2|%3").arg(rs.text(QStringLiteral("Codigo")), rs.text(QStringLiteral("Historico")),
                                                rs.text(QStringLiteral("Valor")));
        return l;
    };
    QCOMPARE(tabela(), guardado);

    t.dialogos().asked.clear();
    if (fechando) {
        t.dialogos().answers = {Msg::AnsYes};
        QVERIFY(!um.close());
        QCOMPARE(t.dialogos().asked.first().prompt, QStringLiteral("Existem dados em edição. Deseja Salvar ?"));
        QVERIFY(!um.fechada());
    } else {
        um.CmdEnvia_Click();
    }
    QVERIFY(!t.dialogos().asked.isEmpty());
    QCOMPARE(t.dialogos().last().prompt,
             QStringLiteral("O registro em edição foi alterado ou removido em outra janela ou em outro programa.\r"
                            "Nada foi gravado. A lista mostra agora os registros como estão gravados. Os dados digitados "
                            "continuam nos campos: Gravar os salva como um novo registro."));
    QCOMPARE(tabela(), guardado);
    QCOMPARE(a.dia->text(), QStringLiteral("09"));
    QCOMPARE(a.historico->currentText(), QStringLiteral("OFERTA"));
    QCOMPARE(a.valor->text(), QStringLiteral("15,00"));
    QCOMPARE(um.codigoEmEdicao(), 0);
    // the list shows the entries as stored now (the other's new one among them), and the
    // totals follow it
    QCOMPARE(a.linhaCom(QStringLiteral("OFERTA DO OUTRO")) >= 0, outroGrava);
    QCOMPARE(a.entradas->text(), outroGrava ? QStringLiteral("33,00") : QStringLiteral("0,00"));
    QCOMPARE(a.saidas->text(), QStringLiteral("62,28"));

    // Gravar: a new entry, the other's kept
    t.dialogos().asked.clear();
    um.CmdEnvia_Click();
    QCOMPARE(t.dialogos().asked.size(), 0);
    QCOMPARE(tabela(), guardado + QStringList{QStringLiteral("%1|OFERTA|1500").arg(outroGrava ? 9 : 8)});
    QCOMPARE(a.entradas->text(), outroGrava ? QStringLiteral("48,00") : QStringLiteral("15,00"));
    if (fechando) {
        QVERIFY(um.close()); // nothing in edition now: closes
        QVERIFY(um.fechada());
    }
}

namespace {

// Saves n offerings through the window, each answered No at an error dialog; the error
// dialogs shown.
int gravaOfertas(LivroCaixa &w, Msg::ScriptedService &dialogos, int n)
{
    Tela tela(w);
    int erros = 0;
    for (int i = 0; i < n; ++i) {
        const qsizetype antes = dialogos.asked.size();
        dialogos.answers = {Msg::AnsNo};
        tela.lanca(QStringLiteral("5"), QStringLiteral("OFERTA %1").arg(i), QStringLiteral("1,00"));
        erros += int(dialogos.asked.size() - antes);
    }
    return erros;
}

constexpr int kOfertasPorInstancia = 150;

} // namespace

// Two instances of the program saving on one folder at the same moment: every save takes its
// code inside its own write transaction, so none clashes with the other's (3022) and every
// entry is stored once.
void TstLivroCaixa::duasInstanciasGravando()
{
    ProgramaTeste t;
    semeia(t);
    t.dialogos().onAsk = nullptr;
    LivroCaixa w;
    w.carrega();
    QProcess outra;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("ORV_GRAVA_OFERTAS"), t.pasta());
    outra.setProcessEnvironment(env);
    outra.start(QCoreApplication::applicationFilePath(), {});
    QVERIFY(outra.waitForStarted());
    QVERIFY(outra.waitForReadyRead(30000)); // the other instance is ready: both go
    outra.readLine();
    const int erros = gravaOfertas(w, t.dialogos(), kOfertasPorInstancia);
    QVERIFY(outra.waitForFinished(120000));
    const QString saida = QString::fromLatin1(outra.readAll()).trimmed();
    QCOMPARE(outra.exitCode(), 0);
    QCOMPARE(erros, 0);
    QCOMPARE(saida, QStringLiteral("0"));
    QCOMPARE(conta(QStringLiteral("SELECT COUNT(*) FROM LivroCaixa")), 2 * kOfertasPorInstancia);
    QCOMPARE(conta(QStringLiteral("SELECT COUNT(DISTINCT Codigo) FROM LivroCaixa")), 2 * kOfertasPorInstancia);
}

// A save or a removal takes the transmission mark away from the month of the rows it writes or
// removes: the cash book opened on March, the working month moved on to April meanwhile. The
// window saves into the month it lists, never a row out of its list.
void TstLivroCaixa::marcaDoMesDaLinha()
{
    ProgramaTeste t;
    semeiaAguaEOferta(t);
    Executa_SQL(QStringLiteral("Create Table Transmissao (Mes integer,Ano integer,Data Datetime,Usuario varchar(50))"));
    const auto marcas = [] {
        return celula(QStringLiteral("SELECT group_concat(Mes, ',') FROM (SELECT Mes FROM Transmissao ORDER BY Mes)"));
    };
    Executa_SQL(QStringLiteral("INSERT INTO Transmissao VALUES (2, 2026, '2026-03-01', 'ANA'), (3, 2026, '2026-04-01', 'ANA'), "
                               "(4, 2026, '2026-05-01', 'ANA')"));
    LivroCaixa w;
    w.carrega();
    Tela tela(w);
    Param(9) = QStringLiteral("4"); // saved in the parameters window meanwhile

    // The March entry edited and saved: it stays in March, which loses its mark.
    tela.lista->setCurrentRow(tela.linhaCom(QStringLiteral("AGUA")));
    w.LstLivroCx_DblClick();
    tela.valor->setText(QStringLiteral("70,00"));
    w.CmdEnvia_Click();
    QCOMPARE(t.dialogos().asked.size(), 0);
    QCOMPARE(celula(QStringLiteral("SELECT Mes || ':' || Valor FROM LivroCaixa WHERE Tipo = 'S'")), QStringLiteral("3:7000"));
    QCOMPARE(marcas(), QStringLiteral("2,4"));
    QVERIFY(tela.linhaCom(QStringLiteral("AGUA")) >= 0);
    // a new entry goes to March too
    tela.tipo("OptOfertas");
    tela.dia->setText(QStringLiteral("10"));
    tela.historico->setEditText(QStringLiteral("OFERTA NOVA"));
    tela.valor->setText(QStringLiteral("5,00"));
    w.CmdEnvia_Click();
    QCOMPARE(celula(QStringLiteral("SELECT Mes FROM LivroCaixa WHERE Historico = 'OFERTA NOVA'")), QStringLiteral("3"));

    // March marked again; its offering removed from the same window: March loses the mark.
    Executa_SQL(QStringLiteral("INSERT INTO Transmissao VALUES (3, 2026, '2026-04-02', 'ANA')"));
    tela.lista->setCurrentRow(tela.linhaCom(QStringLiteral("OFERTA")));
    t.dialogos().answers = {Msg::AnsYes};
    w.LstLivroCx_KeyUp(Qt::Key_Delete);
    QCOMPARE(conta(QStringLiteral("SELECT COUNT(*) FROM LivroCaixa WHERE Historico = 'OFERTA'")), 0);
    QCOMPARE(marcas(), QStringLiteral("2,4"));
}

void TstLivroCaixa::resumoDiario()
{
    ProgramaTeste t;
    semeia(t);
    Executa_SQL(QStringLiteral(
        "INSERT INTO LivroCaixa VALUES (1, 12, 2026, 3, 13, 'D', 'ANA (PIX) RI:1 MB', 100000), "
        "(2, 12, 2026, 3, 13, 'D', 'BIA RI:2 MB', 30940), (3, 12, 2026, 3, 13, 'O', 'OFERTA (MAQ)', 2800), "
        "(4, 12, 2026, 3, 2, 'S', 'AGUA CT:123', 50000), (5, 12, 2026, 3, 20, 'O', 'ESTORNO', -100), "
        "(6, 12, 2026, 3, 21, 'D', 'CARLA (pix) RI:3 MB', 67260), (7, 12, 2026, 2, 13, 'D', 'FEV RI:4 MB', 999)"));
    LivroCaixa w;
    w.carrega();
    auto *cmd = filho<QPushButton>(w, "CmdOk");
    auto *fra = filho<QGroupBox>(w, "FraResumo");
    auto *resumo = filho<QListWidget>(w, "LstResumo");
    QCOMPARE(fra->x(), 13380 / 15);
    w.CmdOk_Click();
    QCOMPARE(cmd->text(), QStringLiteral("Fechar"));
    QCOMPARE(fra->x(), 7400 / 15);
    QStringList linhas;
    for (int i = 0; i < resumo->count(); ++i)
        linhas << resumo->item(i)->text();
    // income 2.009,00, expenses 500,00, PIX 1.000,00, MAQ 28,00; the small (pix) counts as DIN
    QCOMPARE(linhas, (QStringList{
                         "13     1.309,40       28,00    1.337,40",
                         "21       672,60        0,00      672,60",
                         "",
                         "PIX    1.000,00    OBS:  Para calcular",
                         "MAQ       28,00    PIX ou MAQ é neces-",
                         "DIN      981,00    sário,  após o nome",
                         "     ----------    do dizimista, digi-",
                         "DEV      481,00    tar  (PIX) ou (MAQ)",
                         "                   entre parentesis ",
                     }));
    w.CmdOk_Click();
    QCOMPARE(cmd->text(), QStringLiteral("Resumo"));
    QCOMPARE(fra->x(), 13380 / 15);

    // The offering of day 13 taken back to be corrected: still stored, but out of the list and
    // of every figure of the summary, the day's sums as much as MAQ (balance 1.481,00).
    Tela tela(w);
    tela.lista->setCurrentRow(tela.linhaCom(QStringLiteral("OFERTA (MAQ)")));
    w.LstLivroCx_DblClick();
    QCOMPARE(w.codigoEmEdicao(), 3);
    w.CmdOk_Click();
    linhas.clear();
    for (int i = 0; i < resumo->count(); ++i)
        linhas << resumo->item(i)->text();
    QCOMPARE(linhas.mid(0, 6), (QStringList{
                                   "13     1.309,40        0,00    1.309,40",
                                   "21       672,60        0,00      672,60",
                                   "",
                                   "PIX    1.000,00    OBS:  Para calcular",
                                   "MAQ        0,00    PIX ou MAQ é neces-",
                                   "DIN      981,00    sário,  após o nome",
                               }));
    QCOMPARE(linhas.at(7), QStringLiteral("DEV      481,00    tar  (PIX) ou (MAQ)"));
    w.CmdOk_Click();

    // A month without tithes and offerings: the closing block alone, in zeros.
    QCOMPARE(Linhas_Resumo({}, {}, {}, Money()).mid(0, 2),
             (QStringList{"", "PIX        0,00    OBS:  Para calcular"}));
}

// An offering of 1.234.567,89 stored by another tool: its line shows ten columns of it, but the
// totals, the daily summary and the edit's amount box take it whole, as stored; its save is
// refused as too wide, and the row stays.
void TstLivroCaixa::valorMaiorQueAColuna()
{
    ProgramaTeste t;
    semeia(t);
    Executa_SQL(QStringLiteral("INSERT INTO LivroCaixa VALUES (1, 12, 2026, 3, 5, 'O', 'OFERTA (PIX)', 123456789), "
                               "(2, 12, 2026, 3, 6, 'S', 'AGUA CT:123', 10000)"));
    LivroCaixa w;
    w.carrega();
    Tela tela(w);
    QCOMPARE(tela.lista->count(), 2);
    QCOMPARE(tela.entradas->text(), QStringLiteral("1.234.567,89"));
    QCOMPARE(tela.saidas->text(), QStringLiteral("100,00"));
    QCOMPARE(tela.saldo->text(), QStringLiteral("1.234.467,89"));
    w.CmdOk_Click();
    auto *resumo = filho<QListWidget>(w, "LstResumo");
    QStringList linhas;
    for (int i = 0; i < resumo->count(); ++i)
        linhas << resumo->item(i)->text();
    // PIX 1.234.567,89; DEV = 1.234.467,89 - 1.234.567,89
    QCOMPARE(linhas.mid(0, 8), (QStringList{
                                   "05         0,001.234.567,891.234.567,89",
                                   "",
                                   "PIX1.234.567,89    OBS:  Para calcular",
                                   "MAQ        0,00    PIX ou MAQ é neces-",
                                   "DIN        0,00    sário,  após o nome",
                                   "     ----------    do dizimista, digi-",
                                   "DEV     -100,00    tar  (PIX) ou (MAQ)",
                                   "                   entre parentesis ",
                               }));
    w.CmdOk_Click();
    tela.lista->setCurrentRow(tela.linhaCom(QStringLiteral("OFERTA")));
    w.LstLivroCx_DblClick();
    QCOMPARE(tela.valor->text(), QStringLiteral("1.234.567,89"));
    QCOMPARE(tela.entradas->text(), QStringLiteral("0,00"));
    t.dialogos().asked.clear();
    w.CmdEnvia_Click();
    QCOMPARE(t.dialogos().asked.size(), 1);
    QVERIFY(t.dialogos().last().prompt.startsWith(QStringLiteral("Valor fora do limite do Livro Caixa")));
    QCOMPARE(celula(QStringLiteral("SELECT Valor FROM LivroCaixa WHERE Codigo = 1")), QStringLiteral("123456789"));
}

// The summary covers the right of the window where it always did; the button that opens it
// stays on top of it, so that it closes it again (clicked, or with the keys once it has the
// focus). No caption of the totals row is hidden under its box.
void TstLivroCaixa::resumoPeloTeclado()
{
    ProgramaTeste t;
    semeia(t);
    LivroCaixa w;
    w.carrega();
    w.show();
    auto *cmd = filho<QPushButton>(w, "CmdOk");
    auto *fra = filho<QGroupBox>(w, "FraResumo");
    cmd->setFocus();
    QTest::keyClick(cmd, Qt::Key_Return);
    QCOMPARE(fra->geometry(), QRect(7400 / 15, 150 / 15, 5865 / 15, 6045 / 15));
    QCOMPARE(cmd->text(), QStringLiteral("Fechar"));
    QVERIFY(fra->geometry().contains(cmd->geometry()));
    QCOMPARE(w.childAt(cmd->geometry().center()), cmd);
    QVERIFY(fra->isVisible());
    QTest::keyClick(cmd, Qt::Key_Space);
    QCOMPARE(fra->x(), 13380 / 15);
    QVERIFY(!fra->isVisible()); // its list takes no Tab while out of sight
    QCOMPARE(cmd->text(), QStringLiteral("Resumo"));
    QTest::keyClick(cmd, Qt::Key_Enter, Qt::KeypadModifier);
    QCOMPARE(cmd->text(), QStringLiteral("Fechar"));
    QTest::mouseClick(cmd, Qt::LeftButton);
    QCOMPARE(cmd->text(), QStringLiteral("Resumo"));

    for (const char *par : {"Label4:TxtEntradas", "Label5:TxtSaidas", "Label6:TxtSaldo"}) {
        const QStringList nomes = QString::fromLatin1(par).split(QLatin1Char(':'));
        auto *r = w.findChild<QLabel *>(nomes[0]);
        auto *e = w.findChild<QLineEdit *>(nomes[1]);
        QVERIFY(r && e);
        QVERIFY2(r->geometry().right() < e->x(), par);
        QVERIFY2(r->width() >= r->fontMetrics().horizontalAdvance(r->text()), par);
    }
}

// Another program holds the file while the window opens: one question for the opening, and
// answered Não the window closes, never showing an empty month as the month's entries.
void TstLivroCaixa::aberturaComABaseOcupada()
{
    ProgramaTeste t;
    semeiaAguaEOferta(t);
    BaseOcupada outra(t.arquivo(QStringLiteral("OrvLumedra.orv")));
    QVERIFY(outra.ok());
    {
        LivroCaixa w;
        t.dialogos().answers = {Msg::AnsNo, Msg::AnsNo, Msg::AnsNo, Msg::AnsNo};
        t.dialogos().asked.clear();
        w.carrega();
        t.dialogos().answers.clear();
        QCOMPARE(t.dialogos().asked.size(), 1);
        QCOMPARE(t.dialogos().last().title, QStringLiteral("<<< Ocorrência de Erro 3187 >>>"));
        QVERIFY(w.fechada());
    }
    outra.solta();
    LivroCaixa w;
    w.carrega();
    QVERIFY(!w.fechada());
    QCOMPARE(Tela(w).lista->count(), 2);
}

void TstLivroCaixa::aberturaVazia()
{
    ProgramaTeste t;
    semeia(t);
    LivroCaixa w;
    QCOMPARE(filho<QLabel>(w, "LblRegs")->text(), QStringLiteral("0 Registros"));
    w.carrega();
    Tela tela(w);
    QCOMPARE(w.windowTitle(), QStringLiteral(" Lançamento de Livro Caixa"));
    QCOMPARE(filho<QComboBox>(w, "CboMesAno")->currentText(), QStringLiteral("MARÇO / 2026"));
    QCOMPARE(w.OfDzSd(), QStringLiteral("O"));
    QCOMPARE(tela.historico->count(), 3);
    QCOMPARE(tela.historico->itemText(0), QStringLiteral("2026")); // sorted as text
    QCOMPARE(tela.lista->count(), 0);
    QCOMPARE(tela.entradas->text(), QStringLiteral("0,00"));
    QCOMPARE(tela.saldo->text(), QStringLiteral("0,00"));
    QCOMPARE(tela.regs->text(), QStringLiteral(" Registro(s)"));
    QCOMPARE(Kit::Texto_Registros(1500), QStringLiteral("1.500 Registro(s)"));
}

void TstLivroCaixa::teclas()
{
    ProgramaTeste t;
    semeia(t);
    LivroCaixa w;
    w.carrega();
    w.show();
    QVERIFY(QTest::qWaitForWindowExposed(&w));
    Tela tela(w);
    tela.historico->setFocus();
    QTest::keyClicks(QApplication::focusWidget(), QStringLiteral("oferta's"));
    QCOMPARE(tela.historico->currentText(), QStringLiteral("OFERTA'S"));
    // Typing stops at 49 characters; Backspace then takes the last one.
    tela.historico->setEditText(QString(47, QLatin1Char('A')));
    QTest::keyClicks(QApplication::focusWidget(), QStringLiteral("bcdef"));
    QCOMPARE(tela.historico->currentText(), QString(47, QLatin1Char('A')) + QStringLiteral("BC"));
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Backspace);
    QCOMPARE(tela.historico->currentText(), QString(47, QLatin1Char('A')) + QStringLiteral("B"));
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Backspace);
    QCOMPARE(tela.historico->currentText(), QString(47, QLatin1Char('A')));

    tela.valor->setFocus();
    QTest::keyClicks(QApplication::focusWidget(), QStringLiteral("12x34.5"));
    QCOMPARE(tela.valor->text(), QStringLiteral("1234,5"));
    tela.dia->setFocus(); // leaving the value formats it
    QCOMPARE(tela.valor->text(), QStringLiteral("1.234,50"));
    QTest::keyClicks(QApplication::focusWidget(), QStringLiteral("a9,1"));
    QCOMPARE(tela.dia->text(), QStringLiteral("91"));
    w.close();
}

namespace {

void clica(QWidget *w)
{
    QTest::mouseClick(w, Qt::LeftButton, {}, QPoint(8, w->height() / 2));
}

void digita(QWidget *w, const QString &texto)
{
    w->setFocus();
    QTest::keyClicks(QApplication::focusWidget(), texto);
}

void duploClique(QListWidget *l, int linha)
{
    const QRect r = l->visualItemRect(l->item(linha));
    QTest::mouseClick(l->viewport(), Qt::LeftButton, {}, r.center());
    QTest::mouseDClick(l->viewport(), Qt::LeftButton, {}, r.center());
}

} // namespace

// A new treasurer's first month, with mouse and keyboard: two tithers and an offering
// description registered, a tithe, an offering and an expense entered, one corrected by
// double click, one removed with Delete; totals and daily summary agree with the entries.
void TstLivroCaixa::novoUsuario()
{
    ProgramaTeste t;
    t.dialogos().onAsk = [](const Msg::Request &r) {
        if (r.title.startsWith(QStringLiteral("<<<")))
            qFatal("error dialog: %s", qPrintable(r.prompt));
    };
    Grava_Ini_Padrao(Caminho_Ini());
    t.gravaParametros(12, QStringLiteral("C"), 3, 2026);
    Carrega_Parametros();
    Usuario = QStringLiteral("ANA");
    // What the support-table refresh leaves: offices and expense accounts.
    Executa_SQL(QStringLiteral("INSERT INTO Cargos VALUES (1, 'CONGREGADO(A)', 'CG'), (2, 'MEMBRO(A)', 'MB'), "
                               "(3, 'PASTOR', 'PR')"));
    Executa_SQL(QStringLiteral("INSERT INTO Saidas VALUES (45678, 12, 'ENERGIA ELETRICA'), (123, 12, 'AGUA')"));

    {
        Descricoes d;
        d.carrega();
        d.show();
        QVERIFY(QTest::qWaitForWindowExposed(&d));
        digita(filho<QLineEdit>(d, "TxtDescricao"), QStringLiteral("domingo - culto da familia"));
        clica(filho<QPushButton>(d, "CmdEnvia"));
        clica(filho<QRadioButton>(d, "OptDizimos"));
        QVERIFY(filho<QRadioButton>(d, "OptDizimos")->isChecked());
        const struct {
            const char *nome, *ri;
            int cargo;
        } pessoas[] = {{"maria da silva", "12345678", 1}, {"joao souza", "", 0}};
        for (const auto &p : pessoas) {
            digita(filho<QLineEdit>(d, "TxtDescricao"), QString::fromLatin1(p.nome));
            digita(filho<QLineEdit>(d, "TxtRI"), QString::fromLatin1(p.ri));
            auto *cargo = filho<QComboBox>(d, "CboCargo");
            cargo->setFocus();
            cargo->setCurrentIndex(p.cargo);
            clica(filho<QPushButton>(d, "CmdEnvia")); // leaving the office box applies its rule
        }
        QCOMPARE(t.dialogos().asked.size(), 0);
        QCOMPARE(celula(QStringLiteral("SELECT RI FROM Dizimos WHERE Nome = 'JOAO SOUZA'")), QStringLiteral("00000000"));
        QCOMPARE(filho<QListWidget>(d, "LstDescricao")->count(), 2);
        d.close();
    }

    QPointer<LivroCaixa> w = new LivroCaixa;
    w->carrega();
    w->show();
    QVERIFY(QTest::qWaitForWindowExposed(w));
    Tela tela(*w);
    // An offering on Sunday the 1st: leaving the day picks the Sunday description.
    digita(tela.dia, QStringLiteral("1"));
    digita(tela.valor, QStringLiteral("150.5")); // the point types a comma
    QCOMPARE(tela.historico->currentText(), QStringLiteral("DOMINGO - CULTO DA FAMILIA"));
    clica(filho<QPushButton>(*w, "CmdEnvia"));
    // A tithe picked from the tithers.
    clica(filho<QRadioButton>(*w, "OptDizimos"));
    digita(tela.dia, QStringLiteral("1"));
    tela.historico->setFocus();
    tela.escolhe(QStringLiteral("MARIA"));
    digita(tela.valor, QStringLiteral("200"));
    clica(filho<QPushButton>(*w, "CmdEnvia"));
    // An expense picked from the accounts.
    clica(filho<QRadioButton>(*w, "OptSaidas"));
    digita(tela.dia, QStringLiteral("3"));
    tela.historico->setFocus();
    tela.escolhe(QStringLiteral("AGUA"));
    digita(tela.valor, QStringLiteral("80"));
    clica(filho<QPushButton>(*w, "CmdEnvia"));
    QCOMPARE(t.dialogos().asked.size(), 0);
    QCOMPARE(tela.linhas(), (QStringList{Linha_Lancamento("D", 1, "MB MARIA DA SILVA RI:12345678", Money::fromCents(20000)),
                                         Linha_Lancamento("O", 1, "DOMINGO - CULTO DA FAMILIA", Money::fromCents(15050)),
                                         Linha_Lancamento("S", 3, "AGUA CT:123", Money::fromCents(8000))}));
    QCOMPARE(tela.saldo->text(), QStringLiteral("270,50"));

    // The tithe was 250,00: double click, correct the value, save.
    duploClique(tela.lista, 0);
    QCOMPARE(tela.valor->text(), QStringLiteral("200,00"));
    tela.valor->clear();
    digita(tela.valor, QStringLiteral("250"));
    clica(filho<QPushButton>(*w, "CmdEnvia"));
    QCOMPARE(t.dialogos().asked.size(), 0);
    QCOMPARE(tela.lista->item(0)->text(), Linha_Lancamento("D", 1, "MB MARIA DA SILVA RI:12345678", Money::fromCents(25000)));
    QCOMPARE(celula(QStringLiteral("SELECT COUNT(*) FROM LivroCaixa")), QStringLiteral("3"));

    // The expense goes: Delete on its line, Yes.
    t.dialogos().answers = {Msg::AnsYes};
    clica(tela.lista->viewport());
    tela.lista->setCurrentRow(2);
    QTest::keyClick(tela.lista, Qt::Key_Delete);
    QVERIFY(!t.dialogos().asked.isEmpty());
    QCOMPARE(t.dialogos().last().prompt, QStringLiteral("Deseja remover S 03 AGUA CT:123 ?"));
    QCOMPARE(tela.lista->count(), 2);
    QCOMPARE(tela.entradas->text(), QStringLiteral("400,50"));
    QCOMPARE(tela.saidas->text(), QStringLiteral("0,00"));
    QCOMPARE(tela.saldo->text(), QStringLiteral("400,50"));
    QCOMPARE(tela.regs->text(), QStringLiteral("2 Registro(s)"));

    clica(filho<QPushButton>(*w, "CmdOk"));
    auto *resumo = filho<QListWidget>(*w, "LstResumo");
    QCOMPARE(resumo->item(0)->text(), QStringLiteral("01       250,00      150,50      400,50"));
    QCOMPARE(resumo->item(4)->text(), QStringLiteral("DIN      400,50    sário,  após o nome"));
    QCOMPARE(resumo->item(6)->text(), QStringLiteral("DEV      400,50    tar  (PIX) ou (MAQ)"));
    w->close();
    delete w;
}

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    // the other instance of duasInstanciasGravando: the same window on the test's folder
    if (const QString pasta = qEnvironmentVariable("ORV_GRAVA_OFERTAS"); !pasta.isEmpty()) {
        ProgramaTeste t(false);
        ProgramFolder::setPath(pasta);
        Carrega_Parametros();
        LivroCaixa w;
        w.carrega();
        printf("pronta\n");
        fflush(stdout);
        printf("%d\n", gravaOfertas(w, t.dialogos(), kOfertasPorInstancia));
        return 0;
    }
    TstLivroCaixa teste;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&teste, argc, argv);
}
#include "tst_livrocaixa.moc"
