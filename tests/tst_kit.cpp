// The window kit across the program: the one text order (lists, combo boxes, the TV page),
// the first focus and the Tab order of every window, and the keyboard against the main menu.
#include "ExpWeb.h"
#include "Funcoes.h"
#include "JanelasExchange.h"
#include "JanelasLedger.h"
#include "JanelasSector.h"
#include "JanelasTithes.h"
#include "Kit.h"
#include "PrintJob.h"
#include "QtPrinterBackend.h"
#include "Principal.h"
#include "TestSupport.h"

#include <QCollator>
#include <QComboBox>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QTimer>
#include <QMdiSubWindow>
#include <QRadioButton>
#include <QRandomGenerator>
#include <QtTest>

namespace {

const QStringList kNomes = {"ÁLVARO", "ÂNGELA", "BRUNO", "ÉRICA", "JOÃO", "JOSÉ", "MARIA", "ZÉLIA"};

// The names in an order of their own.
QStringList embaralhados()
{
    return {kNomes[6], kNomes[3], kNomes[7], kNomes[0], kNomes[5], kNomes[2], kNomes[4], kNomes[1]};
}

void registra()
{
    static bool feito = false;
    if (feito)
        return;
    feito = true;
    Registra_Janelas_Core();
    Registra_Janelas_Ledger();
    Registra_Janelas_Tithes();
    Registra_Janelas_Sector();
    Registra_Janelas_Exchange();
}

// A record window over the rows of one table (the offering descriptions): enough of one for the
// kit to edit and remove.
class RegistroEmMemoria : public Kit::JanelaRegistro {
public:
    RegistroEmMemoria() : JanelaRegistro(QStringLiteral("RegistroEmMemoria"))
    {
        setLista(new Kit::ListaOrdenada(this, QStringLiteral("LstRegistros"), 0, 0, 3000, 3000));
    }
    QString campo; // what the fields hold

    // The stored rows become these (identity, line).
    static void guarda(const QMap<int, QString> &linhas)
    {
        Executa_SQL(QStringLiteral("DELETE FROM Ofertas"));
        for (auto it = linhas.cbegin(); it != linhas.cend(); ++it)
            Executa_SQL(QStringLiteral("INSERT INTO Ofertas VALUES (?, 12, ?)"), {it.key(), it.value()});
    }
    static QStringList guardadas()
    {
        QStringList l;
        for (RecordSet rs = Abre_Consulta(QStringLiteral("SELECT Descricao FROM Ofertas ORDER BY Codigo")); !rs.eof(); rs.moveNext())
            l << rs.text(QStringLiteral("Descricao"));
        return l;
    }
    // Reads the list again from the stored rows, as a reload of the month does.
    void leDeNovo()
    {
        esqueceRegistros();
        QVector<std::pair<QString, QVariant>> v;
        for (RecordSet rs = Abre_Consulta(QStringLiteral("SELECT Codigo, Descricao FROM Ofertas")); !rs.eof(); rs.moveNext()) {
            const qint64 id = rs.integer(QStringLiteral("Codigo"));
            v.append({rs.text(QStringLiteral("Descricao")), id});
            registra(id, RegistroLido{QStringLiteral("Ofertas"),
                                      {{QStringLiteral("Codigo"), id}, {QStringLiteral("Descricao"), rs.value(QStringLiteral("Descricao"))}}});
        }
        lista()->carrega(v);
    }

protected:
    std::optional<Gravado> Grava(const QVariant &) override { return std::nullopt; }
    bool Le(const QVariant &id) override
    {
        campo = lista()->itemDoId(id) ? lista()->itemDoId(id)->text() : QString();
        return true;
    }
    void Limpa_Campos() override { campo.clear(); }
    bool Dados_Em_Edicao() const override { return !campo.isEmpty(); }
};

// A program folder with a sector's parameters and a user, and every window registered.
void prepara(ProgramaTeste &t)
{
    Grava_Ini_Padrao(Caminho_Ini());
    t.gravaParametros(12, QStringLiteral("S"), 3, 2026);
    Carrega_Parametros();
    Usuario = QStringLiteral("ANA");
    registra();
}

// The main window loaded, shown and active.
bool mostra(PrincipalJanela &principal)
{
    principal.MDIForm_Load();
    principal.show();
    return QTest::qWaitForWindowActive(&principal);
}

// A program folder prepared as above, the main window shown, and one window opened in it.
struct ComJanela {
    explicit ComJanela(const QString &nome)
    {
        if (mostrada) {
            janela = principal.Abre(nome);
            QApplication::processEvents();
        }
    }
    ProgramaTeste t;
    bool preparada = (prepara(t), true);
    PrincipalJanela principal;
    bool mostrada = mostra(principal);
    QWidget *janela = nullptr; // null when it did not open
};

} // namespace

class TstKit : public QObject {
    Q_OBJECT
private slots:
    // This computer's print system is no part of these tests: with no scheduler running, the
    // printer choice lists the PDF file alone.
    void initTestCase() { QtPrinterBackend::schedulerProgram() = QStringLiteral("/nao-instalado/cupsd"); }
    void ordem();
    void ordemDasColunas_data();
    void ordemDasColunas();
    void ordemIgualAoColador();
    void ordemTab_data();
    void ordemTab();
    void teclasDaJanela();
    void opcaoEscolhidaEParadaDoTab_data();
    void opcaoEscolhidaEParadaDoTab();
    void setasNasOpcoes_data();
    void setasNasOpcoes();
    void escNasPerguntas_data();
    void escNasPerguntas();
    void teclaSelecionaALinha_data();
    void teclaSelecionaALinha();
    void setaQueLevaAoDia_data();
    void setaQueLevaAoDia();
    void teclaDaOpcaoJaEscolhida();
    void letraComumDoMenu();
    void altNaoDigita_data();
    void altNaoDigita();
    void ctrlF4Fecha();
    void caixaDoMes_data();
    void caixaDoMes();
    void qrCodeFicaEmSeuLugar();
    void listaLidaDuranteAPergunta();
};

void TstKit::ordem()
{
    ProgramaTeste t;
    prepara(t);
    // the list: loaded at once and line by line
    QWidget pai;
    Kit::ListaOrdenada carregada(&pai, QStringLiteral("A"), 0, 0, 3000, 3000);
    QVector<std::pair<QString, QVariant>> linhas;
    for (const QString &n : embaralhados())
        linhas.append({n, n.size()});
    carregada.carrega(linhas);
    QCOMPARE(carregada.linhas(), kNomes);
    Kit::ListaOrdenada somada(&pai, QStringLiteral("B"), 0, 0, 3000, 3000);
    for (const QString &n : embaralhados())
        somada.adiciona(n, QVariant());
    QCOMPARE(somada.linhas(), kNomes);

    // a sorted combo box: the receipt and department items
    Executa_SQL(QStringLiteral("INSERT INTO Saidas VALUES (1, 12, 'LUZ'), (2, 12, 'ÁGUA E ESGOTO'), (3, 12, 'ALUGUEL'), "
                               "(4, 12, 'agua mineral')"));
    QComboBox c;
    Carrega_Combo(&c, QStringLiteral("SELECT Descricao FROM Saidas ORDER BY Codigo"), QStringLiteral("Descricao"), QString(),
                  {}, true);
    QStringList itens;
    for (int i = 0; i < c.count(); ++i)
        itens << c.itemText(i);
    QCOMPARE(itens, QStringList({"ÁGUA E ESGOTO", "agua mineral", "ALUGUEL", "LUZ"}));

    // the TV page lists the month's tithers in the list's order
    for (int i = 0; i < kNomes.size(); ++i)
        Executa_SQL(QStringLiteral("INSERT INTO LivroCaixa (Codigo, CodIg, Ano, Mes, Dia, Tipo, Historico, Valor) "
                                   "VALUES (?, 12, 2026, 3, 1, 'D', ?, 1000)"),
                    {i + 1, embaralhados()[i] + QStringLiteral(" RI:0000000%1 MB").arg(i)});
    ExpWeb w;
    w.carrega();
    QStringList pagina;
    for (const QString &l : Linhas_Pagina(w.LstExpWeb->linhas(), w.CboMesAno->currentText()))
        if (l.startsWith(QLatin1String("<li>")))
            pagina << l.mid(4).section(QLatin1Char(' '), 0, 0);
    QCOMPARE(pagina, kNomes);
}

void TstKit::ordemDasColunas_data()
{
    QTest::addColumn<QString>("antes");
    QTest::addColumn<QString>("depois");
    QTest::newRow("padded name") << "ANA      RI:1" << "ANA MARIA RI:2";
    QTest::newRow("shorter name") << "ANA" << "ANA MARIA";
    QTest::newRow("right-aligned amounts") << "02         3,00" << "02        12,50";
    QTest::newRow("negative amount") << "02         3,00" << "02        -1,25";
    QTest::newRow("amount widths") << "     999,99" << "   1.000,00";
    QTest::newRow("thousands") << "  99.999,99" << "1.000.000,00";
    QTest::newRow("day before description") << "D 09 ZÉLIA" << "D 10 ÁLVARO";
    QTest::newRow("kind before day") << "D 31 X" << "O 01 A";
    QTest::newRow("office code first") << "CG. ZÉLIA" << "MB. ÁLVARO";
    QTest::newRow("accent beside its letter") << "JOSE" << "JOSÉ";
    QTest::newRow("accent breaks ties only") << "JOSÉ A" << "JOSE B";
    QTest::newRow("cedilla") << "CAÇADOR" << "CASA";
    QTest::newRow("case ignored") << "ana b" << "ANA C";
    QTest::newRow("case ties are settled") << "ANA" << "ana";
    QTest::newRow("digits before letters") << "9 DE JULHO" << "ABC";
}

void TstKit::ordemDasColunas()
{
    QFETCH(QString, antes);
    QFETCH(QString, depois);
    QVERIFY(Kit::Compara_Texto(antes, depois) < 0);
    QVERIFY(Kit::Compara_Texto(depois, antes) > 0);
    QCOMPARE(Kit::Compara_Texto(antes, antes), 0);
}

// The short way through the ranks answers what the collator answers.
void TstKit::ordemIgualAoColador()
{
    QCollator col(QLocale(QLocale::Portuguese, QLocale::Brazil));
    col.setCaseSensitivity(Qt::CaseInsensitive);
    const QString alfabeto = QStringLiteral("AaBEeJOSsZÁáÂÃÇçÉéÍÓÕÚÜ 0159,.-:/&()ŁØ") + QChar(0x301);
    QRandomGenerator rng(19);
    const auto texto = [&] {
        QString s;
        const int n = int(rng.bounded(7));
        for (int i = 0; i < n; ++i)
            s += alfabeto.at(int(rng.bounded(alfabeto.size())));
        return s;
    };
    for (int i = 0; i < 30000; ++i) {
        QString a = texto(), b = texto();
        if (rng.bounded(2)) // a shared beginning, as the padded lines have
            b = a.left(int(rng.bounded(a.size() + 1))) + b;
        const int esperado = col.compare(a, b);
        const int sinal = Kit::Compara_Texto(a, b);
        if (esperado != 0)
            QVERIFY2((esperado < 0) == (sinal < 0), qPrintable(a + QStringLiteral(" | ") + b));
        else
            QVERIFY2((sinal < 0) == (a < b) && (sinal == 0) == (a == b), qPrintable(a + QStringLiteral(" | ") + b));
    }
}

// Every window opens with the focus on the first control of its Tab order, and Tab goes round
// that order and back to the first. Where the window's order is given whole, the round is
// exactly that order (read-only boxes in their places, nothing else); otherwise only its
// beginning is given. A group of options is one stop, at its chosen option; hidden and
// disabled controls are no stop.
void TstKit::ordemTab_data()
{
    QTest::addColumn<QString>("janela");
    QTest::addColumn<QStringList>("ordem");
    QTest::addColumn<bool>("inteira");
    const auto linha = [](const char *janela, const QStringList &ordem, bool inteira) {
        QTest::newRow(janela) << QString::fromLatin1(janela) << ordem << inteira;
    };
    linha("Parametr", {"TxtRazao", "TxtCodigo", "CboTipo", "TxtSetor", "TxtCongregacao", "CboMes", "TxtAno", "TxtBanco",
                       "TxtAgencia", "TxtConta", "CmdGrava"}, true);
    linha("Impressoras", {"CboPrinters"}, false);
    linha("LivroCaixa", {"TxtDia", "CboHistorico", "TxtValor", "CmdEnvia", "LstLivroCx"}, true);
    linha("Descricoes", {"TxtDescricao", "TxtRI", "CboCargo", "CmdEnvia", "LstDescricao", "OptOfertas", "OptDizimos",
                         "OptSaidas", "ChkCargos"}, true);
    linha("ImpLivroCx", {"TxtSalAnt"}, false);
    linha("Dizimistas", {"CboMesAno"}, false);
    linha("Recibo", {"CboRecibo", "TxtCodIgreja", "TxtTotal", "TxtEu", "TxtCpf", "TxtCongregacao", "CboTexto1", "Txt1Valor",
                     "CboTexto2", "Txt2Valor", "CboTexto3", "Txt3Valor", "CboTexto4", "Txt4Valor", "TxtDia", "TxtMes",
                     "TxtAno", "CmdImprime", "CmdNovo", "CmdCopia", "CmdGrava"}, true);
    linha("Envelope", {"LstEnvelope", "TxtAno", "ChkMarca", "OptAmarelo", "OptPardo", "OptTirinha", "TxtLeft", "TxtTop",
                       "CmdImprime", "ChkDesmarca"}, true);
    linha("Avisos", {"LstAvisos"}, false);
    linha("Agenda", {"TxtDia"}, false);
    linha("Departamentos", {"TxtDepto"}, false);
    linha("Igrejas", {"TxtDescricao", "TxtCodigo", "CboTipo"}, false);
    linha("Remessas", {"TxtDia"}, false);
    linha("TotaisIgrejas", {"CboIgreja", "TxtEntradas", "TxtSaidas", "TxtAluguel", "TxtAgua", "TxtLuz", "TxtPrebenda",
                            "CmdEnvia", "LstIgrejas"}, true);
    linha("Movto_Deptos", {"CboDepto", "TxtDia", "CboHistorico", "TxtValor", "CmdEnvia", "LstDeptos", "TxtEntradas",
                           "TxtSaidas", "TxtSaldo", "CboMesAno", "OptEntrada", "OptSaida"}, true);
    linha("ImpDeptos", {"CboDepto"}, false);
    linha("Transmit", {"TxtAnoI"}, false);
    linha("ExpWeb", {"CboMesAno"}, false);
    linha("Backup", {"LstBackup"}, false);
    linha("ExpTarvex", {"CboMesAno"}, false);
    linha("Atualizacoes", {"ChkAtualiza_1"}, false);
    linha("ExpTermo", {"CboMesAno"}, false);
    linha("Sobre", {"CmdAcesse"}, false);
}

void TstKit::ordemTab()
{
    QFETCH(QString, janela);
    QFETCH(QStringList, ordem);
    QFETCH(bool, inteira);
    ComJanela c(janela);
    QWidget *j = c.janela;
    QVERIFY(j);

    QStringList paradas; // the stops of the order as the window is now
    for (const QString &nome : ordem) {
        auto *w = j->findChild<QWidget *>(nome);
        QVERIFY2(w, qPrintable(nome));
        auto *opcao = qobject_cast<QRadioButton *>(w);
        if (w->isVisible() && w->isEnabled() && (!opcao || opcao->isChecked()))
            paradas << nome;
    }
    QWidget *primeiro = QApplication::focusWidget();
    QVERIFY(primeiro);
    QCOMPARE(primeiro->objectName(), paradas.first());
    QStringList volta{primeiro->objectName()};
    for (int i = 0; i < 40; ++i) {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        QWidget *f = QApplication::focusWidget();
        QVERIFY(f);
        if (f == primeiro)
            break;
        volta << f->objectName();
    }
    QVERIFY2(QApplication::focusWidget() == primeiro, qPrintable(QStringLiteral("no way back: ") + volta.join(u',')));
    if (inteira)
        QCOMPARE(volta, paradas);
    else
        QCOMPARE(volta.mid(0, paradas.size()), paradas);
}

// An option chosen by its access key, a click or the program is its group's one stop of Tab, and
// the key gives it the focus, where the window's Tab order holds the options; where it leaves
// them out (the cash book) the option is chosen, the focus goes where the option's own step
// sends it, and no option is ever a stop of Tab.
void TstKit::opcaoEscolhidaEParadaDoTab_data()
{
    QTest::addColumn<QString>("janela");
    QTest::addColumn<QString>("acao"); // a letter for Alt with it, "clique" or "programa"
    QTest::addColumn<QString>("opcao");
    QTest::addColumn<QString>("foco");   // after the choice
    QTest::addColumn<QString>("parada"); // the option Tab stops at; none when empty
    QTest::newRow("descriptions, Alt+D") << "Descricoes" << "D" << "OptDizimos" << "OptDizimos" << "OptDizimos";
    QTest::newRow("descriptions, Alt+S") << "Descricoes" << "S" << "OptSaidas" << "OptSaidas" << "OptSaidas";
    QTest::newRow("department moves, Alt+S") << "Movto_Deptos" << "S" << "OptSaida" << "TxtDia" << "OptSaida";
    QTest::newRow("department moves, the edit's choice") << "Movto_Deptos" << "programa" << "OptSaida" << ""
                                                         << "OptSaida";
    QTest::newRow("cash book, Alt+D") << "LivroCaixa" << "D" << "OptDizimos" << "TxtDia" << "";
    QTest::newRow("cash book, a click") << "LivroCaixa" << "clique" << "OptSaidas" << "TxtDia" << "";
    QTest::newRow("envelopes, the program's choice") << "Envelope" << "programa" << "OptTirinha" << "" << "OptTirinha";
}

void TstKit::opcaoEscolhidaEParadaDoTab()
{
    QFETCH(QString, janela);
    QFETCH(QString, acao);
    QFETCH(QString, opcao);
    QFETCH(QString, foco);
    QFETCH(QString, parada);
    ComJanela c(janela);
    QWidget *j = c.janela;
    QVERIFY(j);
    auto *alvo = j->findChild<QRadioButton *>(opcao);
    QVERIFY(alvo && !alvo->isChecked());
    const auto tab = [] {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        return QApplication::focusWidget();
    };
    // where the options are a stop, Tab goes to the chosen one first
    if (!parada.isEmpty())
        for (int i = 0; i < 40 && !qobject_cast<QRadioButton *>(QApplication::focusWidget()); ++i)
            QVERIFY(tab());

    if (acao == QLatin1String("clique"))
        QTest::mouseClick(alvo, Qt::LeftButton, {}, QPoint(8, alvo->height() / 2));
    else if (acao == QLatin1String("programa"))
        alvo->setChecked(true);
    else
        QTest::keyClick(QApplication::focusWidget(), Qt::Key(acao.at(0).unicode()), Qt::AltModifier);
    QApplication::processEvents();
    QVERIFY(alvo->isChecked());
    QVERIFY(!c.principal.menuBar()->activeAction());
    if (!foco.isEmpty())
        QCOMPARE(QApplication::focusWidget()->objectName(), foco);

    // two rounds of Tab: the options it stops at
    QStringList paradas;
    QWidget *inicio = QApplication::focusWidget();
    for (int volta = 0, i = 0; volta < 2 && i < 80; ++i) {
        QWidget *f = tab();
        QVERIFY(f);
        if (f == inicio)
            ++volta;
        if (qobject_cast<QRadioButton *>(f) && !paradas.contains(f->objectName()))
            paradas << f->objectName();
    }
    QCOMPARE(paradas, parada.isEmpty() ? QStringList() : QStringList{parada});
}

// The arrow keys step through an option group in its order, not by the places on the screen,
// round from the last to the first; the option stepped to is chosen and has the focus.
void TstKit::setasNasOpcoes_data()
{
    QTest::addColumn<QString>("teclas"); // D right, E left, B down, C up
    QTest::addColumn<int>("modificador");
    QTest::addColumn<QString>("escolhida");
    const int nenhum = Qt::NoModifier, shift = Qt::ShiftModifier;
    QTest::newRow("direita") << "D" << nenhum << "OptPardo";
    QTest::newRow("duas vezes") << "DD" << nenhum << "OptTirinha";
    QTest::newRow("volta ao começo") << "DDD" << nenhum << "OptAmarelo";
    QTest::newRow("esquerda, da primeira à última") << "E" << nenhum << "OptTirinha";
    QTest::newRow("para baixo") << "B" << nenhum << "OptPardo";
    QTest::newRow("para baixo e para cima") << "BC" << nenhum << "OptAmarelo";
    // Shift takes the same steps; Ctrl and Alt take none
    QTest::newRow("Shift direita") << "D" << shift << "OptPardo";
    QTest::newRow("Shift volta ao começo") << "DDD" << shift << "OptAmarelo";
    QTest::newRow("Shift esquerda") << "E" << shift << "OptTirinha";
    QTest::newRow("Shift para baixo") << "B" << shift << "OptPardo";
    QTest::newRow("Ctrl direita") << "D" << int(Qt::ControlModifier) << "OptAmarelo";
    QTest::newRow("Ctrl para baixo") << "B" << int(Qt::ControlModifier) << "OptAmarelo";
    QTest::newRow("Alt direita") << "D" << int(Qt::AltModifier) << "OptAmarelo";
    QTest::newRow("Alt para cima") << "C" << int(Qt::AltModifier) << "OptAmarelo";
}

void TstKit::setasNasOpcoes()
{
    QFETCH(QString, teclas);
    QFETCH(int, modificador);
    QFETCH(QString, escolhida);
    ComJanela c(QStringLiteral("Envelope"));
    QVERIFY(c.janela);
    auto *amarelo = c.janela->findChild<QRadioButton *>(QStringLiteral("OptAmarelo"));
    QVERIFY(amarelo && amarelo->isChecked());
    amarelo->setFocus(Qt::TabFocusReason);
    QApplication::processEvents();
    QCOMPARE(QApplication::focusWidget(), amarelo);
    for (const QChar t : teclas) {
        const Qt::Key tecla = t == QLatin1Char('D') ? Qt::Key_Right : t == QLatin1Char('E') ? Qt::Key_Left
                            : t == QLatin1Char('B') ? Qt::Key_Down : Qt::Key_Up;
        QTest::keyClick(QApplication::focusWidget(), tecla, Qt::KeyboardModifiers(modificador));
    }
    auto *alvo = c.janela->findChild<QRadioButton *>(escolhida);
    QVERIFY(alvo && alvo->isChecked());
    QCOMPARE(QApplication::focusWidget(), alvo);
}

// Esc and the close box never answer a Yes/No question (only a button does); a box with
// Cancel answers Cancel to Esc, and an OK-only box closes with it.
void TstKit::escNasPerguntas_data()
{
    QTest::addColumn<int>("botoes");
    QTest::addColumn<bool>("escFecha");
    QTest::addColumn<int>("resposta"); // after Esc, or after the click on the first button
    QTest::newRow("Sim e Não") << int(Msg::YesNo) << false << int(Msg::AnsYes);
    QTest::newRow("Sim, Não e Cancelar") << int(Msg::YesNoCancel) << true << int(Msg::AnsCancel);
    QTest::newRow("OK e Cancelar") << int(Msg::OkCancel) << true << int(Msg::AnsCancel);
    QTest::newRow("OK") << int(Msg::Ok) << true << int(Msg::AnsOk);
}

void TstKit::escNasPerguntas()
{
    QFETCH(int, botoes);
    QFETCH(bool, escFecha);
    QFETCH(int, resposta);
    bool abertaDepoisDoEsc = false, abertaDepoisDoClose = false;
    QTimer::singleShot(0, [&] {
        auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
        QVERIFY(box);
        QVERIFY(QTest::qWaitForWindowExposed(box));
        QTest::keyClick(box, Qt::Key_Escape);
        QApplication::processEvents();
        abertaDepoisDoEsc = box->isVisible();
        if (!abertaDepoisDoEsc)
            return;
        box->close();
        QApplication::processEvents();
        abertaDepoisDoClose = box->isVisible();
        if (abertaDepoisDoClose)
            box->buttons().constFirst()->click(); // "Sim"
    });
    Msg::WidgetService real;
    Msg::Request r;
    r.prompt = QStringLiteral("Existem dados em edição. Deseja Salvar ?");
    r.title = QStringLiteral("Atenção ANA");
    r.buttons = Msg::Buttons(botoes);
    r.icon = Msg::Question;
    r.defaultButton = Msg::AnsYes;
    const Msg::Answer a = real.ask(r);
    QCOMPARE(abertaDepoisDoEsc, !escFecha);
    QCOMPARE(abertaDepoisDoClose, !escFecha);
    QCOMPARE(int(a), resposta);
}

// A list's line under the focus is selected by a key that reaches it or cannot move from it,
// so that Delete then asks to remove it; a list with one line selects it on Down.
void TstKit::teclaSelecionaALinha_data()
{
    QTest::addColumn<int>("linhas");
    QTest::addColumn<int>("tecla");
    QTest::addColumn<QString>("selecionada");
    QTest::newRow("uma linha, Down") << 1 << int(Qt::Key_Down) << "ANA";
    QTest::newRow("uma linha, Up") << 1 << int(Qt::Key_Up) << "ANA";
    QTest::newRow("uma linha, Home") << 1 << int(Qt::Key_Home) << "ANA";
    QTest::newRow("uma linha, End") << 1 << int(Qt::Key_End) << "ANA";
    QTest::newRow("uma linha, PageUp") << 1 << int(Qt::Key_PageUp) << "ANA";
    QTest::newRow("uma linha, PageDown") << 1 << int(Qt::Key_PageDown) << "ANA";
    QTest::newRow("duas linhas, Up na primeira") << 2 << int(Qt::Key_Up) << "ANA";
    QTest::newRow("duas linhas, Down") << 2 << int(Qt::Key_Down) << "BRUNO";
    QTest::newRow("duas linhas, End") << 2 << int(Qt::Key_End) << "BRUNO";
}

void TstKit::teclaSelecionaALinha()
{
    QFETCH(int, linhas);
    QFETCH(int, tecla);
    QFETCH(QString, selecionada);
    ProgramaTeste t;
    prepara(t);
    RegistroEmMemoria w;
    QMap<int, QString> guardadas{{1, QStringLiteral("ANA")}};
    if (linhas > 1)
        guardadas.insert(2, QStringLiteral("BRUNO"));
    RegistroEmMemoria::guarda(guardadas);
    w.leDeNovo();
    auto *simples = Kit::Lista(&w, QStringLiteral("LstSimples"), 3000, 0, 3000, 3000);
    for (const QString &l : guardadas)
        simples->addItem(l);
    w.show();
    QVERIFY(QTest::qWaitForWindowActive(&w));
    for (QListWidget *lista : {static_cast<QListWidget *>(w.lista()), simples}) {
        lista->setFocus(Qt::TabFocusReason);
        QApplication::processEvents();
        QVERIFY(lista->currentItem());
        QVERIFY(!lista->currentItem()->isSelected());
        QTest::keyClick(lista, Qt::Key(tecla));
        QVERIFY2(lista->currentItem() && lista->currentItem()->isSelected(), qPrintable(lista->objectName()));
        QCOMPARE(lista->currentItem()->text(), selecionada);
        QCOMPARE(lista->selectedItems().size(), 1);
    }
    // Delete now asks for the line reached
    t.dialogos().answers = {Msg::AnsYes};
    QTest::keyClick(w.lista(), Qt::Key_Delete);
    QCOMPARE(t.dialogos().last().prompt, QStringLiteral("Deseja remover ") + selecionada + QStringLiteral(" ?"));
    QVERIFY(!RegistroEmMemoria::guardadas().contains(selecionada));
}

// An arrow key in the department movements' options: the option stepped to is chosen, its step
// sends the focus to the day, and the focus stays there, so the digits typed next are the day.
void TstKit::setaQueLevaAoDia_data()
{
    QTest::addColumn<int>("modificador");
    QTest::newRow("sem Shift") << int(Qt::NoModifier);
    QTest::newRow("Shift ainda preso depois de Shift+Tab") << int(Qt::ShiftModifier);
}

void TstKit::setaQueLevaAoDia()
{
    QFETCH(int, modificador);
    ComJanela c(QStringLiteral("Movto_Deptos"));
    QVERIFY(c.janela);
    auto *entrada = c.janela->findChild<QRadioButton *>(QStringLiteral("OptEntrada"));
    auto *saida = c.janela->findChild<QRadioButton *>(QStringLiteral("OptSaida"));
    auto *dia = c.janela->findChild<QLineEdit *>(QStringLiteral("TxtDia"));
    QVERIFY(entrada && saida && dia && entrada->isChecked());
    // Shift+Tab from the first control comes back round to the group's stop
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Backtab, Qt::ShiftModifier);
    QCOMPARE(QApplication::focusWidget(), entrada);
    QTest::keyClick(entrada, Qt::Key_Right, Qt::KeyboardModifiers(modificador));
    QApplication::processEvents();
    QVERIFY(saida->isChecked());
    QCOMPARE(QApplication::focusWidget(), dia);
    dia->clear();
    QTest::keyClicks(QApplication::focusWidget(), QStringLiteral("12"));
    QCOMPARE(dia->text(), QStringLiteral("12"));
}

// The access key of the option already chosen only moves the focus: the text typed stays, no
// question is asked and the list is not read again.
void TstKit::teclaDaOpcaoJaEscolhida()
{
    ComJanela c(QStringLiteral("Descricoes"));
    QVERIFY(c.janela);
    auto *ofertas = c.janela->findChild<QRadioButton *>(QStringLiteral("OptOfertas"));
    auto *texto = c.janela->findChild<QLineEdit *>(QStringLiteral("TxtDescricao"));
    QVERIFY(ofertas && texto && ofertas->isChecked());
    QCOMPARE(QApplication::focusWidget(), texto);
    QTest::keyClicks(texto, QStringLiteral("ABC"));
    QCOMPARE(texto->text(), QStringLiteral("ABC"));
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_O, Qt::AltModifier);
    QApplication::processEvents();
    QVERIFY(ofertas->isChecked());
    QCOMPARE(QApplication::focusWidget(), ofertas);
    QCOMPARE(texto->text(), QStringLiteral("ABC"));
    QVERIFY(c.t.dialogos().asked.isEmpty());
}

// Alt with an access key of the active window goes to the window's control, not to the menu.
void TstKit::teclasDaJanela()
{
    ProgramaTeste t;
    prepara(t);
    PrincipalJanela principal;
    QVERIFY(mostra(principal));
    const auto opcao = [](QWidget *w, const char *nome) { return w->findChild<QRadioButton *>(QLatin1String(nome)); };
    QWidget *livro = principal.Abre(QStringLiteral("LivroCaixa"));
    QVERIFY(livro);
    QApplication::processEvents();
    QWidget *dia = livro->findChild<QLineEdit *>(QStringLiteral("TxtDia"));
    QCOMPARE(QApplication::focusWidget(), dia);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_D, Qt::AltModifier);
    QVERIFY(opcao(livro, "OptDizimos")->isChecked());
    QCOMPARE(QApplication::focusWidget(), dia);
    QVERIFY(!principal.menuBar()->activeAction());
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_S, Qt::AltModifier);
    QVERIFY(opcao(livro, "OptSaidas")->isChecked());

    QWidget *desc = principal.Abre(QStringLiteral("Descricoes"));
    QVERIFY(desc);
    QApplication::processEvents();
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_D, Qt::AltModifier);
    QVERIFY(opcao(desc, "OptDizimos")->isChecked());
    QVERIFY(!principal.menuBar()->activeAction());
    // with no feature window active, the main menu has its keys
    principal.area()->setActiveSubWindow(nullptr);
    principal.setFocus();
    QApplication::processEvents();
    QTest::keyClick(&principal, Qt::Key_D, Qt::AltModifier);
    QVERIFY(principal.menuBar()->activeAction());
    QCOMPARE(principal.menuBar()->activeAction()->text(), QStringLiteral("&Dados"));
}

namespace {

// Where a key of the user goes: the open menu, or the focused control.
QWidget *alvoDaTecla(QWidget *principal)
{
    if (QWidget *popup = QApplication::activePopupWidget())
        return popup;
    return QApplication::focusWidget() ? QApplication::focusWidget() : principal;
}

} // namespace

// "&Bases de Apoio" and "So&bre o Sistema" share B: each Alt+B moves to the next of them (the
// menu opens, the command is highlighted) and none runs by itself, whichever window is active;
// Enter runs the highlighted command, Escape takes the highlight off.
void TstKit::letraComumDoMenu()
{
    ProgramaTeste t;
    prepara(t);
    PrincipalJanela principal;
    QVERIFY(mostra(principal));
    QMenuBar *barra = principal.menuBar();
    auto *menuBases = principal.findChild<QMenu *>(QStringLiteral("Cad_Apoio"));
    QVERIFY(menuBases);
    QAction *bases = menuBases->menuAction();
    QAction *sobre = principal.item(QStringLiteral("Sobre_Sis"));
    const auto tecla = [&](int k, Qt::KeyboardModifiers m = Qt::NoModifier) {
        QTest::keyClick(alvoDaTecla(&principal), Qt::Key(k), m);
        QApplication::processEvents();
    };
    for (const char *janela : {"", "LivroCaixa", "Recibo", "Movto_Deptos"}) {
        if (*janela)
            QVERIFY(principal.Abre(QString::fromLatin1(janela)));
        QApplication::processEvents();
        QWidget *foco = QApplication::focusWidget();
        for (int volta = 0; volta < 2; ++volta) {
            tecla(Qt::Key_B, Qt::AltModifier);
            QCOMPARE(barra->activeAction(), bases);
            QTRY_VERIFY(menuBases->isVisible());
            QCOMPARE(menuBases->activeAction(), principal.item(QStringLiteral("Par_Sis")));
            tecla(Qt::Key_B, Qt::AltModifier);
            QCOMPARE(barra->activeAction(), sobre);
            QTRY_VERIFY(!menuBases->isVisible());
        }
        QVERIFY(!principal.Janela_Aberta(QStringLiteral("Sobre")));
        QVERIFY(!principal.Janela_Aberta(QStringLiteral("Atualizacoes")));
        tecla(Qt::Key_Escape);
        QVERIFY(!barra->activeAction());
        QCOMPARE(QApplication::focusWidget(), foco);
        QVERIFY(!principal.Janela_Aberta(QStringLiteral("Sobre")));
    }
    // Enter runs the command the letter highlighted
    tecla(Qt::Key_B, Qt::AltModifier);
    tecla(Qt::Key_B, Qt::AltModifier);
    tecla(Qt::Key_Return);
    QVERIFY(principal.Janela_Aberta(QStringLiteral("Sobre")));
    QVERIFY(!barra->activeAction());
    // a letter of one entry alone opens it at once, as before
    tecla(Qt::Key_D, Qt::AltModifier);
    QCOMPARE(barra->activeAction(), principal.findChild<QMenu *>(QStringLiteral("Expor"))->menuAction());
}

// Alt with a letter that no control of the active window and no menu underlines types nothing,
// in a box with a key filter, in one with only a length, and in a list box of choices; a key
// with AltGr still types.
void TstKit::altNaoDigita_data()
{
    QTest::addColumn<QString>("janela");
    QTest::addColumn<QString>("caixa");
    QTest::addColumn<int>("modificadores");
    QTest::addColumn<QString>("esperado");
    QTest::newRow("cash-book description") << "LivroCaixa" << "CboHistorico" << int(Qt::AltModifier) << "";
    QTest::newRow("with Shift too") << "LivroCaixa" << "CboHistorico" << int(Qt::AltModifier | Qt::ShiftModifier) << "";
    QTest::newRow("envelope year") << "Envelope" << "TxtAno" << int(Qt::AltModifier) << "2026";
    QTest::newRow("department list") << "Movto_Deptos" << "CboDepto" << int(Qt::AltModifier) << "";
    QTest::newRow("AltGr types") << "LivroCaixa" << "CboHistorico" << int(Qt::GroupSwitchModifier) << "X";
}

void TstKit::altNaoDigita()
{
    QFETCH(QString, janela);
    QFETCH(QString, caixa);
    QFETCH(int, modificadores);
    QFETCH(QString, esperado);
    ProgramaTeste t;
    prepara(t);
    Executa_SQL(QStringLiteral("INSERT INTO Departamentos VALUES (1, 12, 'ALFA'), (2, 12, 'XAVANTES')"));
    PrincipalJanela principal;
    QVERIFY(mostra(principal));
    QWidget *j = principal.Abre(janela);
    QVERIFY(j);
    auto *w = j->findChild<QWidget *>(caixa);
    QVERIFY(w);
    w->setFocus();
    QApplication::processEvents();
    if (auto *e = qobject_cast<QLineEdit *>(w))
        e->end(false);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_X, Qt::KeyboardModifiers(modificadores));
    QCOMPARE(Kit::Texto_Da_Caixa(w), esperado);
    QVERIFY(!principal.menuBar()->activeAction());
}

// Ctrl+F4 closes the active child window through its closing step, also where the platform
// binds the child windows' Close to another key (Ctrl+W on X11, as here made).
void TstKit::ctrlF4Fecha()
{
    ProgramaTeste t;
    prepara(t);
    PrincipalJanela principal;
    QVERIFY(mostra(principal));
    for (const char *nome : {"Parametr", "Movto_Deptos"}) {
        QWidget *j = principal.Abre(QString::fromLatin1(nome));
        QVERIFY(j);
        auto *sub = qobject_cast<QMdiSubWindow *>(j->parentWidget());
        for (QAction *a : sub->systemMenu()->actions())
            if (a->shortcuts().contains(QKeySequence(Qt::CTRL | Qt::Key_F4)))
                a->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_W));
        QApplication::processEvents();
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_F4, Qt::ControlModifier);
        QApplication::processEvents();
        QVERIFY2(!principal.Janela_Aberta(QString::fromLatin1(nome)), nome);
    }
    // through the closing step: the parameters ask about what was typed
    auto *param = principal.Abre(QStringLiteral("Parametr"));
    QVERIFY(param);
    QApplication::processEvents();
    QTest::keyClicks(QApplication::focusWidget(), QStringLiteral("x"));
    t.dialogos().answers = {Msg::AnsNo};
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_F4, Qt::ControlModifier);
    QApplication::processEvents();
    QCOMPARE(t.dialogos().last().prompt, QStringLiteral("Deseja Salvar Parâmetros ?"));
    QVERIFY(!principal.Janela_Aberta(QStringLiteral("Parametr")));

    // the QR code, with no title bar and no closing step, stays where it is, active or not
    principal.Posiciona_QRCode();
    QWidget *qr = principal.Janela_Aberta(QStringLiteral("QRCode"));
    QVERIFY(qr);
    principal.area()->setActiveSubWindow(qobject_cast<QMdiSubWindow *>(qr->parentWidget()));
    QApplication::processEvents();
    QCOMPARE(principal.area()->activeSubWindow()->widget(), qr);
    QTest::keyClick(QApplication::focusWidget() ? QApplication::focusWidget() : &principal, Qt::Key_F4,
                    Qt::ControlModifier);
    QApplication::processEvents();
    QVERIFY(principal.Janela_Aberta(QStringLiteral("QRCode")));
}

// The month box of the tithers' list and of the export is one kind of box: one line that shows
// the working month and takes no typing.
void TstKit::caixaDoMes_data()
{
    QTest::addColumn<QString>("janela");
    QTest::newRow("tithers") << "Dizimistas";
    QTest::newRow("export") << "ExpTarvex";
}

void TstKit::caixaDoMes()
{
    QFETCH(QString, janela);
    ComJanela c(janela);
    QWidget *j = c.janela;
    QVERIFY(j);
    auto *mes = j->findChild<QComboBox *>(QStringLiteral("CboMesAno"));
    QVERIFY(mes);
    QVERIFY(mes->isEditable() && mes->lineEdit()->isReadOnly());
    QCOMPARE(mes->currentText(), QStringLiteral("MARÇO / 2026"));
    mes->setFocus();
    QTest::keyClicks(mes->lineEdit(), QStringLiteral("X"));
    QTest::keyClick(mes->lineEdit(), Qt::Key_Backspace);
    QCOMPARE(mes->currentText(), QStringLiteral("MARÇO / 2026"));
}

// A window that closes hands the activation to the window under it, never to the QR code.
void TstKit::qrCodeFicaEmSeuLugar()
{
    ProgramaTeste t;
    prepara(t);
    PrincipalJanela principal;
    QVERIFY(mostra(principal));
    principal.Posiciona_QRCode();
    QWidget *livro = principal.Abre(QStringLiteral("LivroCaixa"));
    QWidget *desc = principal.Abre(QStringLiteral("Descricoes"));
    QVERIFY(livro && desc);
    QApplication::processEvents();
    desc->parentWidget()->close();
    QApplication::processEvents();
    QMdiSubWindow *ativa = principal.area()->activeSubWindow();
    QVERIFY(ativa);
    QCOMPARE(ativa->widget(), livro);
    // stacked under the cash book, as it was
    const QList<QMdiSubWindow *> ordem = principal.area()->subWindowList(QMdiArea::StackingOrder);
    QCOMPARE(ordem.last()->widget(), livro);
}

// The list is read again while the edit's or the removal's question is open, and the chosen
// line is no longer in it: the answer touches no other row.
void TstKit::listaLidaDuranteAPergunta()
{
    ProgramaTeste t;
    prepara(t);
    RegistroEmMemoria w;
    const QMap<int, QString> linhas{{1, QStringLiteral("ANA")}, {2, QStringLiteral("BRUNO")}, {3, QStringLiteral("CARLOS")}};
    // the line of BRUNO is chosen; while the question is open, BRUNO goes and the list is read again
    const auto escolheBruno = [&] {
        RegistroEmMemoria::guarda(linhas);
        w.leDeNovo();
        w.lista()->setCurrentRow(1);
        QCOMPARE(w.lista()->currentItem()->text(), QStringLiteral("BRUNO"));
        t.dialogos().answers = {Msg::AnsYes};
        t.dialogos().onAsk = [&](const Msg::Request &) {
            Executa_SQL(QStringLiteral("DELETE FROM Ofertas WHERE Codigo = 2"));
            w.leDeNovo();
        };
    };

    escolheBruno();
    w.removeSelecionado();
    QCOMPARE(t.dialogos().last().prompt, QStringLiteral("Deseja remover BRUNO ?"));
    QCOMPARE(RegistroEmMemoria::guardadas(), (QStringList{"ANA", "CARLOS"}));
    QCOMPARE(w.lista()->linhas(), (QStringList{"ANA", "CARLOS"}));

    escolheBruno();
    w.campo = QStringLiteral("DIGITADO");
    w.edita();
    QCOMPARE(t.dialogos().last().prompt, QStringLiteral("Existem dados em edição. Confirma sobrepor?"));
    QCOMPARE(w.campo, QStringLiteral("DIGITADO"));
    QVERIFY(!w.emEdicao().isValid());
    t.dialogos().onAsk = {};
}

QTEST_MAIN(TstKit)
#include "tst_kit.moc"
