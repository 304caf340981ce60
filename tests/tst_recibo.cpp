// Single payment receipts: checks, the sixteen parameters, the save, and the printout over
// the picture of the blank receipt form (recorder and one PDF).
#include "Clock.h"
#include "Funcoes.h"
#include "JanelasTithes.h"
#include "Principal.h"
#include "PrintJob.h"
#include "ProgramFolder.h"
#include "QtPrinterBackend.h"
#include "Recibo.h"
#include "Recibos.h"
#include "TestSupport.h"

#include <QComboBox>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QMdiSubWindow>
#include <QProcess>
#include <QPushButton>
#include <QRegularExpression>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QStyleOptionTitleBar>
#include <QtTest>

using Item = RecorderBackend::Item;

namespace {

void preparaParam(ProgramaTeste &t)
{
    Grava_Ini_Padrao(Caminho_Ini());
    t.gravaParametros(12, QStringLiteral("C"), 3, 2026);
    Param(1) = QStringLiteral("0012");
    Param(3) = QStringLiteral("SETOR 1");
    Param(4) = QStringLiteral("CENTRAL");
    Param(9) = QStringLiteral("3");
    Param(10) = QStringLiteral("2026");
    Usuario = QStringLiteral("ANA");
}

CamposRecibo completo()
{
    CamposRecibo c = Campos_Novos(QDate(2026, 3, 10));
    c.codIgreja = QStringLiteral("0012");
    c.congregacao = QStringLiteral("SETOR 1 / CENTRAL");
    c.escolhido = true;
    c.numero = 7;
    c.textoNumero = Numero_Recibo(7);
    c.eu = QStringLiteral("JOSÉ PEREIRA");
    c.cpf = QStringLiteral("529.982.247-25");
    c.texto[0] = QStringLiteral("CONSERTO DO TELHADO");
    c.valor[0] = QStringLiteral("1.234,50");
    c.valor[2] = QStringLiteral("10,00");
    c.total = Total_Recibo(c.valor);
    return c;
}

void copiaRecibo(ProgramaTeste &t)
{
    QVERIFY(QFile::copy(QStringLiteral(ORV_SOURCE_DIR "/resources/recibo.png"), t.arquivo(QStringLiteral("recibo.orv"))));
}

// The middle of a child window's close box, in the frame's coordinates.
QPoint caixaDeFechar(QMdiSubWindow *sub)
{
    QStyleOptionTitleBar o;
    o.initFrom(sub);
    o.subControls = QStyle::SC_All;
    o.titleBarFlags = sub->windowFlags();
    o.titleBarState = sub->windowState() | Qt::WindowActive;
    o.state |= QStyle::State_Active;
    const int borda = sub->style()->pixelMetric(QStyle::PM_MdiSubWindowFrameWidth, nullptr, sub);
    o.rect = QRect(borda, borda, sub->width() - 2 * borda,
                   sub->style()->pixelMetric(QStyle::PM_TitleBarHeight, &o, sub) - borda);
    return sub->style()->subControlRect(QStyle::CC_TitleBar, &o, QStyle::SC_TitleBarCloseButton, sub).center();
}

} // namespace

class TstRecibo : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() { installFontSubstitutes(); }
    void valores();
    void conferencias_data();
    void conferencias();
    void parametrosESalva();
    void textosImpressos();
    void totalLargo();
    void impressoAusente();
    void pdf();
    void janelaNovoGravaCopia();
    void janelaSemParametros();
    void contasNaoLidas();
    void valorRecusadoAoSair();
    void fechaComCaixaRecusada_data();
    void fechaComCaixaRecusada();
    void umCliqueFechaDepoisDaRecusa();
    void numeroTomado_data();
    void numeroTomado();
    void listaAtualizaOProprio();
    void copiaComNumeroTomado();
    void alteradoEmOutroLugar_data();
    void alteradoEmOutroLugar();
    void fechaSemMudanca_data();
    void fechaSemMudanca();
    void copiaDeAlterado_data();
    void copiaDeAlterado();
    void ocupadaNao();
    void recusaDoLido_data();
    void recusaDoLido();
};

void TstRecibo::valores()
{
    QCOMPARE(Formata_Valor_Recibo(QStringLiteral("1234,5")), QStringLiteral("1.234,50"));
    QCOMPARE(Formata_Valor_Recibo(QString()), QString());
    QCOMPARE(Formata_Valor_Recibo(QStringLiteral("1,2,3")), QStringLiteral("1,2,3"));
    const QString v[4] = {QStringLiteral("1.234,50"), QString(), QStringLiteral("x"), QStringLiteral("0,5")};
    QCOMPARE(Total_Recibo(v), QStringLiteral("1.235,00"));
    QCOMPARE(Valor_Recibo(QString())->cents(), 0);
    QVERIFY(!Valor_Recibo(QStringLiteral("-")));
    QCOMPARE(Numero_Recibo(123456789), QStringLiteral("123456789"));
}

void TstRecibo::conferencias_data()
{
    QTest::addColumn<QString>("caso");
    QTest::addColumn<QString>("mensagem"); // empty: passes
    QTest::addColumn<int>("resposta");     // to the CPF question, 0 when not asked
    QTest::newRow("nothing chosen") << "semNumero" << "Informe Recibo Nº corretamente." << 0;
    QTest::newRow("code 0000") << "codigo" << "Informe Código corretamente." << 0;
    QTest::newRow("payee and church empty") << "vazios" << "Informe Nome do beneficiário corretamente." << 0;
    QTest::newRow("church empty") << "igreja" << "Informe corretamente o Nome da Igreja que paga." << 0;
    QTest::newRow("blanks pass") << "brancos" << "" << 0;
    QTest::newRow("empty day") << "dia" << "Informe Dia corretamente." << 0;
    QTest::newRow("no month name") << "mes" << "Informe Mês corretamente." << 0;
    QTest::newRow("empty year") << "ano" << "Informe Ano corretamente." << 0;
    QTest::newRow("31 of April") << "abril" << "Informe Dia corretamente." << 0;
    QTest::newRow("amount no number") << "valor" << "Informe Valor do item 3 corretamente." << 0;
    QTest::newRow("empty CPF, No") << "cpfNao" << "O Nº do CPF é inválido. Prossegue assim mesmo?" << int(Msg::AnsNo);
    QTest::newRow("empty CPF, Yes") << "cpfSim" << "O Nº do CPF é inválido. Prossegue assim mesmo?" << int(Msg::AnsYes);
}

void TstRecibo::conferencias()
{
    QFETCH(QString, caso);
    QFETCH(QString, mensagem);
    QFETCH(int, resposta);
    ProgramaTeste t;
    Usuario = QStringLiteral("ANA");
    CamposRecibo c = completo();
    if (caso == QLatin1String("semNumero"))
        c.escolhido = false;
    else if (caso == QLatin1String("codigo"))
        c.codIgreja = QStringLiteral("0000");
    else if (caso == QLatin1String("vazios"))
        c.eu.clear(), c.congregacao.clear();
    else if (caso == QLatin1String("igreja"))
        c.congregacao.clear();
    else if (caso == QLatin1String("brancos"))
        c.eu = QStringLiteral("  "), c.congregacao = QStringLiteral(" ");
    else if (caso == QLatin1String("dia"))
        c.dia.clear();
    else if (caso == QLatin1String("mes"))
        c.mes = QStringLiteral("MARCO");
    else if (caso == QLatin1String("ano"))
        c.ano.clear();
    else if (caso == QLatin1String("abril"))
        c.dia = QStringLiteral("31"), c.mes = QStringLiteral("ABRIL");
    else if (caso == QLatin1String("valor"))
        c.valor[2] = QStringLiteral("1,2,3");
    else if (caso.startsWith(QLatin1String("cpf")))
        c.cpf.clear();
    if (resposta)
        t.dialogos().answers = {Msg::Answer(resposta)};
    const bool passa = mensagem.isEmpty() || resposta == Msg::AnsYes;
    QCOMPARE(Confere_Recibo(c), passa);
    QCOMPARE(t.dialogos().asked.size(), mensagem.isEmpty() ? 0 : 1);
    if (!mensagem.isEmpty()) {
        const Msg::Request &r = t.dialogos().last();
        QCOMPARE(r.prompt, mensagem);
        QCOMPARE(r.title, QStringLiteral("Atenção ANA"));
        QCOMPARE(r.icon, resposta ? Msg::Question : Msg::Information);
        if (resposta)
            QCOMPARE(r.defaultButton, Msg::AnsNo);
    }
}

void TstRecibo::parametrosESalva()
{
    ProgramaTeste t;
    preparaParam(t);
    CamposRecibo c = completo();
    c.cpf.clear();
    QCOMPARE(Parametros_Recibo(c),
             (QStringList{"7", "0012", "JOSÉ PEREIRA", " ", "SETOR 1 / CENTRAL", "CONSERTO DO TELHADO", " ", " ", " ",
                          "1.234,50", "0,00", "10,00", "0,00", "2026", "03", "10"}));
    RegistroLido gravado;
    QCOMPARE(Salva_Recibo(c, &gravado), 7); // insert
    c.novo = false;                          // stored now: saved again it updates its row as saved
    c.lido = gravado;
    c.eu = QStringLiteral("JOSÉ P. DA SILVA");
    QCOMPARE(Salva_Recibo(c), 7);
    RecordSet rs = Abre_Consulta(QStringLiteral("SELECT Codigo, CodIg, eu, CPF, Valor1, Valor3, Ano, Mes, Dia FROM Recibos"));
    QCOMPARE(rs.recordCount(), 1);
    QCOMPARE(rs.integer(QStringLiteral("Codigo")), 7);
    QCOMPARE(rs.integer(QStringLiteral("CodIg")), 12);
    QCOMPARE(rs.text(QStringLiteral("eu")), QStringLiteral("JOSÉ P. DA SILVA"));
    QCOMPARE(rs.text(QStringLiteral("CPF")), QStringLiteral(" "));
    QCOMPARE(rs.integer(QStringLiteral("Valor1")), 123450);
    QCOMPARE(rs.integer(QStringLiteral("Valor3")), 1000);
    QCOMPARE(rs.integer(QStringLiteral("Mes")), 3);
    // read back as the window shows it
    RecordSet lido = Abre_Proc(QStringLiteral("ProcPesqRecibos"), {QStringLiteral("7")});
    const CamposRecibo g = Campos_Gravados(lido);
    QCOMPARE(g.codIgreja, QStringLiteral("0012"));
    QCOMPARE(g.total, QStringLiteral("1.244,50"));
    QCOMPARE(g.valor[1], QStringLiteral("0,00"));
    QCOMPARE(g.texto[1], QStringLiteral(" "));
    QCOMPARE(g.mes, QStringLiteral("MARÇO"));
    QCOMPARE(g.dia, QStringLiteral("10"));

    // the copy: a new number and today's date, without leading zeros; numbers past 32767
    const QStringList p = Parametros_Copia(c, 40000, QDate(2027, 1, 5));
    QCOMPARE(p[0], QStringLiteral("40000"));
    QCOMPARE(p.mid(13), (QStringList{"2027", "1", "5"}));
    Executa_Proc(QStringLiteral("ProcInsRecibo"), p);
    QCOMPARE(Abre_Proc(QStringLiteral("ProcProximoRecibos"), {}).integer(QStringLiteral("Proximo")), 40001);
    QCOMPARE(Abre_Proc(QStringLiteral("ProcPesqRecibos2"), {QStringLiteral("0012")}).recordCount(), 2);
}

void TstRecibo::textosImpressos()
{
    ProgramaTeste t;
    copiaRecibo(t);
    CamposRecibo c = completo();
    c.cpf = QStringLiteral("52998224725");
    c.mes = QStringLiteral("MAIO");
    c.congregacao = QString(105, QLatin1Char('C'));
    QVERIFY(Imprime_Recibo(c));
    QStringList tx;
    int imagens = 0;
    for (const Item &i : t.impressos()) {
        if (i.kind == Item::Image) {
            ++imagens;
            QCOMPARE(QRectF(i.x, i.y, i.w, i.h), QRectF(5, 5, 200, 143));
            QVERIFY(i.text.endsWith(QStringLiteral("recibo.orv")));
        }
        if (i.kind == Item::Text)
            tx << QStringLiteral("%1 %2 [%3] %4").arg(i.x).arg(i.y).arg(i.text).arg(i.size);
    }
    QCOMPARE(imagens, 1);
    const QStringList esperado = {
        "46 44.5 [000007] 14",
        "108 44.5 [0012] 14",
        "156 44.5 [    1.244,50] 14",
        "25 54.5 [JOSÉ PEREIRA] 14",
        "150 54.5 [   52998224725   ] 14",
        "17 67.5 [" + QString(100, QLatin1Char('C')) + "] 14",
        "22 77 [CONSERTO DO TELHADO" + QString(31, QLatin1Char(' ')) + "] 14",
        "156 77 [    1.234,50] 14",
        "22 84 [" + QString(50, QLatin1Char(' ')) + "] 14",
        "156 84 [            ] 14",
        "22 91.5 [" + QString(50, QLatin1Char(' ')) + "] 14",
        "156 91.5 [       10,00] 14",
        "22 99 [" + QString(50, QLatin1Char(' ')) + "] 14",
        "156 99 [            ] 14",
        "68 117.5 [10] 14",
        "87 117.5 [    MAIO     ] 14",
        "136 117.5 [2026] 14",
        "168 142 [Orvalen Zuvururu] 7",
    };
    QCOMPARE(tx, esperado);
    QCOMPARE(t.impressos().last().kind, Item::End);
    c.mes = QStringLiteral("FEVEREIRO");
    QCOMPARE(Textos_Recibo(c)[15].texto, QStringLiteral("  FEVEREIRO  "));
    c.mes = QStringLiteral("NOVEMBRO");
    QCOMPARE(Textos_Recibo(c)[15].texto, QStringLiteral("  NOVEMBRO   "));
}

// Error 53 for a missing picture: Yes loads it again (now there) and prints; No prints nothing.
// The widest total, four items of 9.999.999,99, prints whole, growing to the left of its
// twelve columns; the job carries the receipt's number.
void TstRecibo::totalLargo()
{
    ProgramaTeste t;
    copiaRecibo(t);
    CamposRecibo c = completo();
    for (QString &v : c.valor)
        v = QStringLiteral("9.999.999,99");
    c.total = Total_Recibo(c.valor);
    QVERIFY(Imprime_Recibo(c));
    QStringList valores;
    for (const Item &i : t.impressos())
        if (i.kind == Item::Text && i.x > 150 && i.y > 40 && i.y < 100)
            valores << QStringLiteral("%1 %2 [%3]").arg(i.x, 0, 'f', 2).arg(i.y).arg(i.text);
    // the total one character of 14 points (2.963 mm) further left, ending where its column ends
    QCOMPARE(valores, (QStringList{"153.04 44.5 [39.999.999,96]", "156.00 77 [9.999.999,99]", "156.00 84 [9.999.999,99]",
                                   "156.00 91.5 [9.999.999,99]", "156.00 99 [9.999.999,99]"}));
    QCOMPARE(t.impressos().first().kind, Item::Begin);
    QCOMPARE(t.impressos().first().text, QStringLiteral("Recibo 000007"));
}

void TstRecibo::impressoAusente()
{
    ProgramaTeste t;
    t.dialogos().answers = {Msg::AnsNo};
    QVERIFY(!Imprime_Recibo(completo()));
    QCOMPARE(t.dialogos().last().title, QStringLiteral("<<< Ocorrência de Erro 53 >>>"));
    for (const Item &i : t.impressos())
        QVERIFY(i.kind != Item::Text && i.kind != Item::End);
    QVERIFY(!Printer().started());

    t.gravador();
    t.dialogos().answers = {Msg::AnsYes};
    t.dialogos().onAsk = [&](const Msg::Request &) { copiaRecibo(t); };
    QVERIFY(Imprime_Recibo(completo()));
    QCOMPARE(t.impressos().last().kind, Item::End);
}

void TstRecibo::pdf()
{
    ProgramaTeste t;
    copiaRecibo(t);
    const QString pdf = t.arquivo(QStringLiteral("recibo.pdf"));
    Printer().setFactory([pdf] { return QtPrinterBackend::forPdf(pdf); });
    CamposRecibo c = completo();
    QVERIFY(Imprime_Recibo(c));
    int code = -1;
    const QString info = executa(QStringLiteral("pdfinfo"), {pdf}, &code);
    QVERIFY2(info.contains(QRegularExpression(QStringLiteral("Pages:\\s+1\\n"))), qPrintable(info));
    const QString html = executa(QStringLiteral("pdftotext"), {QStringLiteral("-bbox"), pdf, QStringLiteral("-")}, &code);
    QCOMPARE(code, 0);
    auto onde = [&](const QString &palavra) {
        const QRegularExpression re(QStringLiteral("xMin=\"([0-9.]+)\" yMin=\"([0-9.]+)\"[^>]*>%1<").arg(QRegularExpression::escape(palavra)));
        const auto m = re.match(html);
        return m.hasMatch() ? QPointF(m.captured(1).toDouble() * 25.4 / 72, m.captured(2).toDouble() * 25.4 / 72) : QPointF(-1, -1);
    };
    const struct {
        QString palavra;
        double x, y;
    } esperados[] = {
        {QStringLiteral("000007"), 46, 44.5},
        {QStringLiteral("1.244,50"), 156 + 4 * 2.963, 44.5},
        {QStringLiteral("JOSÉ"), 25, 54.5},
        {QStringLiteral("CONSERTO"), 22, 77},
        {QStringLiteral("2026"), 136, 117.5},
        {QStringLiteral("Orvalen"), 168, 142},
    };
    for (const auto &e : esperados) {
        const QPointF p = onde(e.palavra);
        QVERIFY2(qAbs(p.x() - e.x) < 0.6 && p.y() >= e.y - 0.3 && p.y() < e.y + 1.5,
                 qPrintable(QStringLiteral("%1: %2, %3").arg(e.palavra).arg(p.x()).arg(p.y())));
    }
    const QString fonts = executa(QStringLiteral("pdffonts"), {pdf}, &code);
    QVERIFY2(fonts.contains(QStringLiteral("LiberationMono")), qPrintable(fonts));
}

namespace {

template <typename T> T *controle(QWidget *w, const char *nome)
{
    T *c = w->findChild<T *>(QString::fromLatin1(nome));
    if (!c)
        qFatal("no control %s", nome);
    return c;
}

// The receipt window opened in the shown main window, with a new receipt whose payee is PEDRO;
// null when it did not open.
Recibo *reciboNovo(PrincipalJanela &principal)
{
    static bool registrado = false;
    if (!registrado) {
        Registra_Janelas_Tithes();
        registrado = true;
    }
    principal.show();
    if (!QTest::qWaitForWindowActive(&principal))
        return nullptr;
    auto *w = qobject_cast<Recibo *>(principal.Abre(QStringLiteral("Recibo")));
    if (w) {
        w->CmdNovo_Click();
        QTest::keyClicks(controle<QLineEdit>(w, "TxtEu"), QStringLiteral("pedro"));
    }
    return w;
}

QStringList numeros(QComboBox *c)
{
    QStringList l;
    for (int i = 0; i < c->count(); ++i)
        l << c->itemText(i);
    return l;
}

const char *const kOutraInstancia = "ORV_OUTRO_RECIBO";

// The other instance's part: the receipt window on the test's program folder, a new receipt
// for "OUTRA INSTÂNCIA" saved with the save button; its number on one line, and 0 when it was
// "Salvo com Sucesso".
int outraInstancia(const QString &pasta)
{
    ProgramaTeste t(false);
    t.dialogos().onAsk = [](const Msg::Request &r) {
        if (r.title.startsWith(QStringLiteral("<<<")))
            qFatal("error dialog: %s", qPrintable(r.prompt));
    };
    ProgramFolder::setPath(pasta);
    Carrega_Parametros();
    Recibo w;
    w.carrega();
    w.CmdNovo_Click();
    controle<QLineEdit>(&w, "TxtEu")->setText(QStringLiteral("OUTRA INSTÂNCIA"));
    controle<QLineEdit>(&w, "TxtCpf")->setText(QStringLiteral("529.982.247-25"));
    w.CmdGrava_Click();
    printf("%s\n", qPrintable(w.Campos().textoNumero));
    return t.dialogos().asked.size() == 1 && t.dialogos().last().prompt == QLatin1String("Salvo com Sucesso") ? 0 : 1;
}

// Another instance of the program, a process of its own on the test's program folder, saves a
// new receipt in its receipt window: the number it took, or nothing when it failed.
QString outraInstanciaSalva(const ProgramaTeste &t)
{
    QProcess outra;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QString::fromLatin1(kOutraInstancia), t.pasta());
    outra.setProcessEnvironment(env);
    outra.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    outra.start(QCoreApplication::applicationFilePath(), {});
    if (!outra.waitForFinished(120000) || outra.exitStatus() != QProcess::NormalExit || outra.exitCode() != 0)
        return QString();
    return QString::fromLatin1(outra.readAllStandardOutput()).trimmed();
}

// The eu of the stored receipt of that number (nothing when none).
QString beneficiario(int numero)
{
    const RecordSet rs = Abre_Consulta(QStringLiteral("SELECT eu FROM Recibos WHERE Codigo = ?"), {numero});
    return rs.eof() ? QString() : rs.text(QStringLiteral("eu"));
}

int recibos()
{
    return int(Abre_Consulta(QStringLiteral("SELECT COUNT(*) AS n FROM Recibos")).integer(QStringLiteral("n")));
}

QStringList perguntas(const Msg::ScriptedService &d)
{
    QStringList l;
    for (const Msg::Request &r : d.asked)
        l << r.prompt;
    return l;
}

// The receipt window opened on a program folder that holds receipt 3 of the congregation.
Recibo *janelaComRecibo3(ProgramaTeste &t)
{
    preparaParam(t);
    CamposRecibo velho = completo();
    velho.numero = 3;
    Salva_Recibo(velho);
    auto *w = new Recibo;
    w->show();
    w->carrega();
    return w;
}

} // namespace

// The window as a treasurer uses it: new receipt, save (insert, then update), two clicks on
// "Novo", the copy dated today, and the save on close.
void TstRecibo::janelaNovoGravaCopia()
{
    ProgramaTeste t(true, QDateTime(QDate(2026, 3, 10), QTime(9, 0)));
    preparaParam(t);
    Executa_SQL(QStringLiteral("INSERT INTO Saidas VALUES (5, 12, 'ÁGUA'), (3, 12, 'LUZ'), (9, 12, 'ALUGUEL')"));
    // receipt 3 of this congregation and 7 of another one
    CamposRecibo velho = completo();
    velho.numero = 3;
    velho.dia = QStringLiteral("2");
    velho.mes = QStringLiteral("JANEIRO");
    Salva_Recibo(velho);
    Executa_SQL(QStringLiteral("INSERT INTO Recibos (Codigo, CodIg, eu, CPF, Congrega, Despesa1, Despesa2, Despesa3, "
                               "Despesa4, Valor1, Valor2, Valor3, Valor4, Ano, Mes, Dia) VALUES "
                               "(7, 13, 'X', ' ', 'Y', ' ', ' ', ' ', ' ', 0, 0, 0, 0, 2026, 1, 1)"));
    auto *w = new Recibo;
    w->show();
    w->carrega();
    auto *cbo = controle<QComboBox>(w, "CboRecibo");
    QCOMPARE(numeros(cbo), QStringList{QStringLiteral("000003")});
    QCOMPARE(cbo->currentIndex(), -1);
    QCOMPARE(controle<QLineEdit>(w, "TxtEu")->text(), QString()); // nothing chosen, nothing shown
    QCOMPARE(controle<QComboBox>(w, "CboTexto1")->itemText(0), QStringLiteral("ÁGUA")); // sorted, the accent beside its letter
    QCOMPARE(controle<QComboBox>(w, "CboTexto4")->count(), 3);

    // nothing chosen: the first check, nothing saved
    w->CmdGrava_Click();
    QCOMPARE(t.dialogos().last().prompt, QStringLiteral("Informe Recibo Nº corretamente."));
    w->CmdCopia_Click();
    QCOMPARE(t.dialogos().last().prompt, QStringLiteral("Informe Recibo Nº corretamente."));

    // "Novo" twice proposes one number, shown once, with the defaults
    w->CmdNovo_Click();
    w->CmdNovo_Click();
    QCOMPARE(numeros(cbo), (QStringList{QStringLiteral("000003"), QStringLiteral("000008")}));
    QCOMPARE(cbo->currentText(), QStringLiteral("000008"));
    QCOMPARE(controle<QLineEdit>(w, "TxtCodIgreja")->text(), QStringLiteral("0012"));
    QCOMPARE(controle<QLineEdit>(w, "TxtTotal")->text(), QStringLiteral("0,00"));
    QCOMPARE(controle<QLineEdit>(w, "TxtCongregacao")->text(), QStringLiteral("SETOR 1 / CENTRAL"));
    QCOMPARE(controle<QLineEdit>(w, "TxtDia")->text(), QStringLiteral("10"));
    QCOMPARE(controle<QLineEdit>(w, "TxtMes")->text(), QStringLiteral("MARÇO"));
    QCOMPARE(controle<QLineEdit>(w, "TxtAno")->text(), QStringLiteral("2026"));
    QCOMPARE(controle<QLineEdit>(w, "TxtEu")->text(), QString());

    // typed as a user would: capitals, amounts formatted on leaving the box
    controle<QLineEdit>(w, "TxtEu")->setFocus();
    QTest::keyClicks(controle<QLineEdit>(w, "TxtEu"), QStringLiteral("pedro"));
    QCOMPARE(controle<QLineEdit>(w, "TxtEu")->text(), QStringLiteral("PEDRO"));
    QTest::keyClicks(controle<QLineEdit>(w, "TxtCpf"), QStringLiteral("529.982.247-25x"));
    QCOMPARE(controle<QLineEdit>(w, "TxtCpf")->text(), QStringLiteral("529.982.247-25"));
    auto *valor = controle<QLineEdit>(w, "Txt1Valor");
    QTest::keyClicks(valor, QStringLiteral("1234.5"));
    w->TxtValor_LostFocus(0);
    QCOMPARE(valor->text(), QStringLiteral("1.234,50"));
    QCOMPARE(controle<QLineEdit>(w, "TxtTotal")->text(), QStringLiteral("1.234,50"));
    auto *item = controle<QComboBox>(w, "CboTexto2");
    item->setFocus();
    QTest::keyClicks(item, QString(50, QLatin1Char('a')));
    QCOMPARE(item->currentText(), QString(46, QLatin1Char('A')));
    QTest::keyClick(item, Qt::Key_Backspace);
    QCOMPARE(item->currentText().size(), 46); // not even Backspace at the cap

    // the save inserts; saved again it updates the same number
    w->CmdGrava_Click();
    QCOMPARE(t.dialogos().last().prompt, QStringLiteral("Salvo com Sucesso"));
    QCOMPARE(t.dialogos().last().title, QStringLiteral("OK ANA"));
    controle<QLineEdit>(w, "TxtEu")->setText(QStringLiteral("PEDRO ALVES"));
    w->CmdGrava_Click();
    RecordSet rs = Abre_Consulta(QStringLiteral("SELECT eu, Valor1, Despesa2 FROM Recibos WHERE Codigo = 8"));
    QCOMPARE(rs.recordCount(), 1);
    QCOMPARE(rs.text(QStringLiteral("eu")), QStringLiteral("PEDRO ALVES"));
    QCOMPARE(rs.integer(QStringLiteral("Valor1")), 123450);
    QCOMPARE(Abre_Consulta(QStringLiteral("SELECT COUNT(*) AS n FROM Recibos")).integer(QStringLiteral("n")), 3);

    // the copy of 000003 goes to the next free number, 9, dated today
    Clock::setFixed(QDateTime(QDate(2026, 4, 2), QTime(8, 0)));
    Seleciona_Combo(cbo, 3);
    controle<QLineEdit>(w, "TxtEu")->setText(QStringLiteral("NÃO COPIADO")); // not saved: not copied
    t.dialogos().asked.clear();
    w->CmdCopia_Click();
    QCOMPARE(t.dialogos().asked.size(), 1);
    QCOMPARE(t.dialogos().last().prompt,
             QStringLiteral("O Recibo Nº 000003 foi copiado para o Recibo Nº 000009 com a data de hoje"));
    QCOMPARE(cbo->currentText(), QStringLiteral("000009"));
    QCOMPARE(controle<QLineEdit>(w, "TxtEu")->text(), QStringLiteral("JOSÉ PEREIRA"));
    QCOMPARE(controle<QLineEdit>(w, "TxtDia")->text(), QStringLiteral("2"));
    QCOMPARE(controle<QLineEdit>(w, "TxtMes")->text(), QStringLiteral("ABRIL"));
    QCOMPARE(numeros(cbo), (QStringList{QStringLiteral("000003"), QStringLiteral("000008"), QStringLiteral("000009")}));
    rs = Abre_Consulta(QStringLiteral("SELECT eu, Valor1, Dia, Mes FROM Recibos WHERE Codigo = 3"));
    QCOMPARE(rs.integer(QStringLiteral("Mes")), 1); // the original stays as it was

    // closing saves the shown receipt silently, without checks
    t.dialogos().asked.clear();
    controle<QLineEdit>(w, "TxtEu")->setText(QString());
    w->close();
    QVERIFY(t.dialogos().asked.isEmpty());
    rs = Abre_Consulta(QStringLiteral("SELECT eu FROM Recibos WHERE Codigo = 9"));
    QCOMPARE(rs.text(QStringLiteral("eu")), QStringLiteral(" "));
}

// Without a parameters row the code is "0000": the save is refused and closing saves nothing.
void TstRecibo::janelaSemParametros()
{
    ProgramaTeste t;
    Param(1) = QStringLiteral("0000");
    Param(3) = QStringLiteral("NADA CONSTA");
    Param(4) = QStringLiteral("NADA CONSTA");
    auto *w = new Recibo;
    w->show();
    w->carrega();
    w->CmdNovo_Click();
    QCOMPARE(controle<QLineEdit>(w, "TxtCodIgreja")->text(), QStringLiteral("0000"));
    controle<QLineEdit>(w, "TxtEu")->setText(QStringLiteral("ANA"));
    w->CmdGrava_Click();
    QCOMPARE(t.dialogos().last().prompt, QStringLiteral("Informe Código corretamente."));
    t.dialogos().answers = {Msg::AnsNo};
    t.dialogos().asked.clear();
    w->CmdImprime_Click();
    QCOMPARE(t.dialogos().asked.size(), 1);
    w->close();
    QCOMPARE(Abre_Consulta(QStringLiteral("SELECT COUNT(*) AS n FROM Recibos")).integer(QStringLiteral("n")), 0);
}

// The numbers read but not the expense accounts of the item boxes (answered Não): the window
// closes, so that no receipt is typed among item lists that pass for a congregation without
// accounts.
void TstRecibo::contasNaoLidas()
{
    ProgramaTeste t;
    Grava_Ini_Padrao(Caminho_Ini());
    t.gravaParametros(12, QStringLiteral("C"), 3, 2026);
    Carrega_Parametros();
    Executa_SQL(QStringLiteral("ALTER TABLE Saidas RENAME TO SaidasGuardadas"));
    t.dialogos().answers = {Msg::AnsNo};
    Recibo w;
    w.carrega();
    QCOMPARE(t.dialogos().asked.size(), 1);
    QVERIFY(t.dialogos().last().title.startsWith(QStringLiteral("<<< Ocorrência de Erro")));
    QVERIFY(w.fechada());
}

// An amount box left with what is no amount of a receipt ("-5") is refused there, so that the
// total always counts what the boxes show; and the buttons' captions are not cut.
void TstRecibo::valorRecusadoAoSair()
{
    ProgramaTeste t;
    preparaParam(t);
    auto *w = new Recibo;
    w->show();
    w->carrega();
    QApplication::setActiveWindow(w);
    QVERIFY(QTest::qWaitForWindowActive(w));
    w->CmdNovo_Click();
    auto *v1 = controle<QLineEdit>(w, "Txt1Valor");
    auto *v2 = controle<QLineEdit>(w, "Txt2Valor");
    auto *total = controle<QLineEdit>(w, "TxtTotal");
    v1->setFocus();
    QTest::keyClicks(v1, QStringLiteral("10"));
    v2->setFocus(); // leaves the first box
    QCOMPARE(v1->text(), QStringLiteral("10,00"));
    QCOMPARE(total->text(), QStringLiteral("10,00"));
    t.dialogos().asked.clear();
    QTest::keyClicks(v2, QStringLiteral("-5"));
    controle<QLineEdit>(w, "TxtEu")->setFocus(); // leaves the second one
    QTRY_COMPARE(t.dialogos().asked.size(), 1);
    QCOMPARE(t.dialogos().last().prompt, QStringLiteral("Informe Valor do item 2 corretamente."));
    QCOMPARE(v2->text(), QStringLiteral("-5"));
    QVERIFY(v2->hasFocus());
    QCOMPARE(v2->selectedText(), QStringLiteral("-5")); // typing replaces it
    QCOMPARE(total->text(), QStringLiteral("10,00"));
    // corrected, it is taken and counted
    v2->setText(QStringLiteral("5"));
    QVERIFY(w->TxtValor_LostFocus(1));
    QCOMPARE(v2->text(), QStringLiteral("5,00"));
    QCOMPARE(total->text(), QStringLiteral("15,00"));

    // every button as wide as its picture and caption, none over another or over the title
    const QRect titulo = controle<QLabel>(w, "LblTitulo")->geometry();
    QRect antes = titulo;
    for (const char *nome : {"CmdNovo", "CmdCopia", "CmdGrava", "CmdImprime"}) {
        auto *b = controle<QPushButton>(w, nome);
        QVERIFY2(b->width() >= b->sizeHint().width(), nome);
        QVERIFY2(b->x() > antes.right() && b->geometry().right() < w->width(), nome);
        antes = b->geometry();
    }
    delete w;
}

// Closing the window, or the program, with a box the table cannot take: the box's message, the
// focus back in that box and the window open, never the common error dialog; once the box is
// mended the close stores the receipt as typed.
void TstRecibo::fechaComCaixaRecusada_data()
{
    QTest::addColumn<QString>("caixa");
    QTest::addColumn<QString>("texto");
    QTest::addColumn<QString>("mensagem");
    QTest::addColumn<QString>("emenda");
    QTest::newRow("negative amount") << "Txt2Valor" << "-5" << "Informe Valor do item 2 corretamente." << "5";
    QTest::newRow("two commas") << "Txt3Valor" << "1,2,3" << "Informe Valor do item 3 corretamente." << "";
    QTest::newRow("no day") << "TxtDia" << "" << "Informe Dia corretamente." << "10";
    QTest::newRow("no month name") << "TxtMes" << "MARCO" << "Informe Mês corretamente." << "ABRIL";
}

void TstRecibo::fechaComCaixaRecusada()
{
    QFETCH(QString, caixa);
    QFETCH(QString, texto);
    QFETCH(QString, mensagem);
    QFETCH(QString, emenda);
    ProgramaTeste t(true, QDateTime(QDate(2026, 4, 10), QTime(9, 0)));
    preparaParam(t);
    int encerrado = 0;
    Define_Encerramento([&] { ++encerrado; });
    PrincipalJanela principal;
    auto *w = reciboNovo(principal);
    QVERIFY(w);
    auto *sub = qobject_cast<QMdiSubWindow *>(w->parentWidget());
    QVERIFY(sub);
    auto *v1 = controle<QLineEdit>(w, "Txt1Valor");
    v1->setFocus();
    QTest::keyClicks(v1, QStringLiteral("10"));
    auto *alvo = controle<QLineEdit>(w, qPrintable(caixa));
    alvo->setFocus();
    alvo->selectAll();
    if (texto.isEmpty())
        QTest::keyClick(alvo, Qt::Key_Backspace);
    else
        QTest::keyClicks(alvo, texto); // the focus stays in the box: the close comes first
    QCOMPARE(alvo->text(), texto);
    QCOMPARE(QApplication::focusWidget(), alvo);
    const auto recibos = [] {
        return Abre_Consulta(QStringLiteral("SELECT COUNT(*) AS n FROM Recibos")).integer(QStringLiteral("n"));
    };

    for (const bool programa : {false, true}) {
        t.dialogos().asked.clear();
        t.dialogos().answers = {Msg::AnsNo}; // an error dialog would not be answered Yes for ever
        alvo->deselect();
        if (programa)
            QVERIFY(!principal.close());
        else
            QVERIFY(!sub->close());
        QApplication::processEvents();
        QCOMPARE(t.dialogos().asked.size(), 1); // no error dialog, no question to leave
        QCOMPARE(t.dialogos().last().prompt, mensagem);
        QVERIFY(w->isVisible());
        QCOMPARE(QApplication::focusWidget(), alvo);
        QCOMPARE(alvo->selectedText(), alvo->text());
        QCOMPARE(recibos(), 0);
        QCOMPARE(encerrado, 0);
    }

    alvo->setText(emenda);
    t.dialogos().asked.clear();
    QVERIFY(sub->close());
    QVERIFY(t.dialogos().asked.isEmpty());
    RecordSet rs = Abre_Consulta(QStringLiteral("SELECT eu, Valor1, Dia, Mes FROM Recibos"));
    QCOMPARE(rs.recordCount(), 1);
    QCOMPARE(rs.text(QStringLiteral("eu")), QStringLiteral("PEDRO"));
    QCOMPARE(rs.integer(QStringLiteral("Valor1")), 1000);
    QCOMPARE(rs.integer(QStringLiteral("Mes")), 4);
    Define_Encerramento({});
}

// A click on the close box refuses "-5" with its message; with 5 typed in its place, one more
// click on the close box, the mouse not moved since (the message box opened over it), saves
// the receipt and closes the window.
void TstRecibo::umCliqueFechaDepoisDaRecusa()
{
    ProgramaTeste t(true, QDateTime(QDate(2026, 4, 10), QTime(9, 0)));
    preparaParam(t);
    PrincipalJanela principal;
    QPointer<Recibo> w = reciboNovo(principal);
    QVERIFY(w);
    QPointer<QMdiSubWindow> sub = qobject_cast<QMdiSubWindow *>(w->parentWidget());
    QVERIFY(sub);
    auto *v1 = controle<QLineEdit>(w, "Txt1Valor");
    v1->setFocus();
    QTest::keyClicks(v1, QStringLiteral("-5"));

    const QPoint fechar = caixaDeFechar(sub);
    QTest::mouseMove(sub, fechar);
    QTest::mouseClick(sub, Qt::LeftButton, {}, fechar);
    QTRY_COMPARE(t.dialogos().asked.size(), 1);
    QCOMPARE(t.dialogos().last().prompt, QStringLiteral("Informe Valor do item 1 corretamente."));
    QVERIFY(w && w->isVisible());
    QCOMPARE(QApplication::focusWidget(), v1);
    // what the message box did to the frame when it opened under the mouse
    QEvent saida(QEvent::Leave);
    QCoreApplication::sendEvent(sub, &saida);

    QTest::keyClicks(v1, QStringLiteral("5")); // over the selected "-5"
    QCOMPARE(v1->text(), QStringLiteral("5"));
    t.dialogos().asked.clear();
    QTest::mouseClick(sub, Qt::LeftButton, {}, fechar);
    QTRY_VERIFY(!w);
    QVERIFY(t.dialogos().asked.isEmpty());
    RecordSet rs = Abre_Consulta(QStringLiteral("SELECT eu, Valor1 FROM Recibos"));
    QCOMPARE(rs.recordCount(), 1);
    QCOMPARE(rs.text(QStringLiteral("eu")), QStringLiteral("PEDRO"));
    QCOMPARE(rs.integer(QStringLiteral("Valor1")), 500);
}

// A new receipt whose proposed number another instance of the program stored before this one
// was saved, by the save button, the print button's save or the close's silent save (a blank
// receipt): that receipt stays as it was, this one takes the next free number, the list shows it
// and the user is told, before anything is printed. Saved again, it updates its own row.
void TstRecibo::numeroTomado_data()
{
    QTest::addColumn<QString>("como");
    QTest::newRow("save") << "salva";
    QTest::newRow("print") << "imprime";
    QTest::newRow("close, blank") << "fecha";
}

void TstRecibo::numeroTomado()
{
    QFETCH(QString, como);
    ProgramaTeste t;
    copiaRecibo(t);
    auto *w = janelaComRecibo3(t);
    w->CmdNovo_Click();
    auto *cbo = controle<QComboBox>(w, "CboRecibo");
    QCOMPARE(cbo->currentText(), QStringLiteral("000004"));
    if (como != QLatin1String("fecha")) {
        controle<QLineEdit>(w, "TxtEu")->setText(QStringLiteral("PEDRO"));
        controle<QLineEdit>(w, "TxtCpf")->setText(QStringLiteral("529.982.247-25"));
    }
    QCOMPARE(outraInstanciaSalva(t), QStringLiteral("000004"));

    const QString aviso = QStringLiteral("O Recibo Nº 000004 foi gravado em outra janela ou em outro programa enquanto "
                                         "este era preenchido.\rEste recibo foi salvo como Recibo Nº 000005.");
    t.dialogos().asked.clear();
    qsizetype impressosNoAviso = -1;
    t.dialogos().onAsk = [&](const Msg::Request &r) {
        if (r.prompt == aviso)
            impressosNoAviso = t.impressos().size();
    };
    if (como == QLatin1String("salva")) {
        w->CmdGrava_Click();
        QCOMPARE(perguntas(t.dialogos()), QStringList{aviso});
    } else if (como == QLatin1String("imprime")) {
        t.dialogos().answers = {Msg::AnsYes};
        w->CmdImprime_Click();
        QCOMPARE(perguntas(t.dialogos()),
                 (QStringList{QStringLiteral("Prepare a Impressora com papel A4. Tudo OK ?"), aviso}));
        QVERIFY(!t.impressos().isEmpty());
        QCOMPARE(t.impressos().first().text, QStringLiteral("Recibo 000005"));
        const auto numero = std::find_if(t.impressos().cbegin(), t.impressos().cend(),
                                         [](const Item &i) { return i.kind == Item::Text; });
        QVERIFY(numero != t.impressos().cend());
        QCOMPARE(numero->text, QStringLiteral("000005"));
    } else {
        QVERIFY(w->close());
        QCOMPARE(perguntas(t.dialogos()), QStringList{aviso});
    }
    QCOMPARE(t.dialogos().last().title, QStringLiteral("Atenção ANA"));
    QCOMPARE(impressosNoAviso, 0);
    QCOMPARE(beneficiario(4), QStringLiteral("OUTRA INSTÂNCIA"));
    QCOMPARE(beneficiario(5), como == QLatin1String("fecha") ? QStringLiteral(" ") : QStringLiteral("PEDRO"));
    QCOMPARE(recibos(), 3);
    if (como == QLatin1String("fecha"))
        return;
    QCOMPARE(cbo->currentText(), QStringLiteral("000005"));
    QCOMPARE(cbo->currentData().toLongLong(), 5);

    t.dialogos().asked.clear();
    controle<QLineEdit>(w, "TxtEu")->setText(QStringLiteral("PEDRO ALVES"));
    w->CmdGrava_Click();
    QCOMPARE(perguntas(t.dialogos()), QStringList{QStringLiteral("Salvo com Sucesso")});
    QCOMPARE(beneficiario(5), QStringLiteral("PEDRO ALVES"));
    QCOMPARE(beneficiario(4), QStringLiteral("OUTRA INSTÂNCIA"));
    QCOMPARE(recibos(), 3);
    delete w;
}

// A receipt chosen from the list and edited updates its own row, by the save button and by the
// close, while another instance stores new receipts.
void TstRecibo::listaAtualizaOProprio()
{
    ProgramaTeste t;
    auto *w = janelaComRecibo3(t);
    Seleciona_Combo(controle<QComboBox>(w, "CboRecibo"), 3);
    auto *eu = controle<QLineEdit>(w, "TxtEu");
    QCOMPARE(eu->text(), QStringLiteral("JOSÉ PEREIRA"));
    eu->setText(QStringLiteral("JOSÉ P. DA SILVA"));
    QCOMPARE(outraInstanciaSalva(t), QStringLiteral("000004"));
    t.dialogos().asked.clear();
    w->CmdGrava_Click();
    QCOMPARE(perguntas(t.dialogos()), QStringList{QStringLiteral("Salvo com Sucesso")});
    QCOMPARE(beneficiario(3), QStringLiteral("JOSÉ P. DA SILVA"));

    eu->setText(QStringLiteral("JOSÉ DA SILVA"));
    QCOMPARE(outraInstanciaSalva(t), QStringLiteral("000005"));
    t.dialogos().asked.clear();
    QVERIFY(w->close());
    QVERIFY(t.dialogos().asked.isEmpty());
    QCOMPARE(beneficiario(3), QStringLiteral("JOSÉ DA SILVA"));
    QCOMPARE(beneficiario(4), QStringLiteral("OUTRA INSTÂNCIA"));
    QCOMPARE(recibos(), 3);
}

// The copy takes its number inside its own save: another instance that stores the number the
// copy proposed, right before the copy is stored, leaves it the next one, with no error.
void TstRecibo::copiaComNumeroTomado()
{
    ProgramaTeste t(true, QDateTime(QDate(2026, 4, 2), QTime(8, 0)));
    auto *w = janelaComRecibo3(t); // dated 10/03/2026
    auto *cbo = controle<QComboBox>(w, "CboRecibo");
    auto *proposto = controle<QLineEdit>(w, "TxtCodigo");
    Seleciona_Combo(cbo, 3);
    // the copy proposes 4, then chooses 3 again to copy it: the other instance saves then
    QString daOutra;
    QObject::connect(cbo, &QComboBox::currentIndexChanged, cbo, [&] {
        if (daOutra.isEmpty() && proposto->text() == QLatin1String("4") && cbo->currentData().toLongLong() == 3)
            daOutra = outraInstanciaSalva(t);
    });
    t.dialogos().asked.clear();
    t.dialogos().answers = {Msg::AnsYes, Msg::AnsNo}; // an error dialog: once again, then give up
    w->CmdCopia_Click();
    QCOMPARE(daOutra, QStringLiteral("000004"));
    QCOMPARE(perguntas(t.dialogos()),
             QStringList{QStringLiteral("O Recibo Nº 000003 foi copiado para o Recibo Nº 000005 com a data de hoje")});
    QCOMPARE(cbo->currentText(), QStringLiteral("000005"));
    QCOMPARE(controle<QLineEdit>(w, "TxtMes")->text(), QStringLiteral("ABRIL"));
    QCOMPARE(numeros(cbo), (QStringList{QStringLiteral("000003"), QStringLiteral("000004"), QStringLiteral("000005")}));
    QCOMPARE(beneficiario(4), QStringLiteral("OUTRA INSTÂNCIA"));
    QCOMPARE(beneficiario(5), QStringLiteral("JOSÉ PEREIRA"));
    QCOMPARE(recibos(), 3);
    delete w;
}

namespace {

// Another program corrects receipt 3 to BETO CORRIGIDO, 99,00 (and leaves an item NULL).
void outroCorrige()
{
    Executa_SQL(QStringLiteral("UPDATE Recibos SET eu = 'BETO CORRIGIDO', Valor1 = 9900, Valor3 = 0, Despesa2 = NULL "
                               "WHERE Codigo = 3"));
}

// Receipt n as stored: payee, CPF, the four amounts in cents and the second item ("NULL").
QString linha(int n)
{
    const RecordSet rs = Abre_Consulta(QStringLiteral("SELECT eu, CPF, Valor1, Valor2, Valor3, Valor4, "
                                                      "COALESCE(Despesa2, 'NULL') AS d2 FROM Recibos WHERE Codigo = ?"),
                                       {n});
    if (rs.eof())
        return QString();
    return QStringList{rs.text(QStringLiteral("eu")), rs.text(QStringLiteral("CPF")), rs.text(QStringLiteral("Valor1")),
                       rs.text(QStringLiteral("Valor2")), rs.text(QStringLiteral("Valor3")), rs.text(QStringLiteral("Valor4")),
                       rs.text(QStringLiteral("d2"))}
        .join(QLatin1Char('|'));
}

const QString kCorrigido = QStringLiteral("BETO CORRIGIDO|529.982.247-25|9900|0|0|0|NULL");

} // namespace

// Receipt 3 shown (and perhaps saved) here, changed or removed by another program, then saved
// here, printed or the window closed with only its CPF changed: nothing is written or printed,
// the other's row stays, the user is told, and the boxes keep what was typed as a new receipt
// under the next free number, which the next save stores once.
void TstRecibo::alteradoEmOutroLugar_data()
{
    QTest::addColumn<QString>("como");
    QTest::addColumn<bool>("removido");
    QTest::addColumn<bool>("salvoAntes"); // "Salvo com Sucesso" before the other's change
    QTest::newRow("save") << "salva" << false << false;
    QTest::newRow("print") << "imprime" << false << false;
    QTest::newRow("close") << "fecha" << false << false;
    QTest::newRow("save after a save") << "salva" << false << true;
    QTest::newRow("save, removed") << "salva" << true << false;
}

void TstRecibo::alteradoEmOutroLugar()
{
    QFETCH(QString, como);
    QFETCH(bool, removido);
    QFETCH(bool, salvoAntes);
    ProgramaTeste t;
    copiaRecibo(t);
    auto *w = janelaComRecibo3(t);
    auto *cbo = controle<QComboBox>(w, "CboRecibo");
    auto *cpf = controle<QLineEdit>(w, "TxtCpf");
    Seleciona_Combo(cbo, 3);
    QString guardado = kCorrigido;
    if (salvoAntes) {
        cpf->setText(QStringLiteral("111.444.777-35"));
        w->CmdGrava_Click();
        QCOMPARE(t.dialogos().last().prompt, QStringLiteral("Salvo com Sucesso"));
        guardado.replace(QStringLiteral("529.982.247-25"), QStringLiteral("111.444.777-35"));
        cpf->setText(QStringLiteral("529.982.247-25"));
    } else {
        cpf->setText(QStringLiteral("111.444.777-35"));
    }
    const QString digitado = cpf->text();
    if (removido)
        Executa_SQL(QStringLiteral("DELETE FROM Recibos WHERE Codigo = 3"));
    else
        outroCorrige();

    t.dialogos().asked.clear();
    t.gravador();
    const QString proximo = removido ? QStringLiteral("000001") : QStringLiteral("000004");
    QString recusa = QStringLiteral("O Recibo Nº 000003 foi alterado ou removido em outra janela ou em outro programa. ")
        + (como == QLatin1String("imprime") ? QStringLiteral("Nada foi gravado nem impresso.") : QStringLiteral("Nada foi gravado."))
        + QStringLiteral("\rOs dados digitados continuam nos campos, agora como Recibo Nº ") + proximo
        + QStringLiteral(": Salva, Imprime ou o fechamento desta janela os gravam como um novo recibo com esse número.");
    if (!removido)
        recusa += QStringLiteral("\rO Recibo Nº 000003 como está gravado agora é mostrado ao escolhê-lo na lista.");
    if (como == QLatin1String("salva")) {
        w->CmdGrava_Click();
        QCOMPARE(perguntas(t.dialogos()), QStringList{recusa});
    } else if (como == QLatin1String("imprime")) {
        t.dialogos().answers = {Msg::AnsYes};
        w->CmdImprime_Click();
        QCOMPARE(perguntas(t.dialogos()), (QStringList{QStringLiteral("Prepare a Impressora com papel A4. Tudo OK ?"), recusa}));
        QVERIFY(t.impressos().isEmpty());
    } else {
        QVERIFY(!w->close());
        QCOMPARE(perguntas(t.dialogos()), QStringList{recusa});
    }
    QCOMPARE(t.dialogos().last().icon, Msg::Information);
    QCOMPARE(linha(3), removido ? QString() : guardado);
    QCOMPARE(recibos(), removido ? 0 : 1);
    // the boxes as typed, under the number proposed; the list as stored, with it
    QCOMPARE(cbo->currentText(), proximo);
    QCOMPARE(controle<QLineEdit>(w, "TxtEu")->text(), QStringLiteral("JOSÉ PEREIRA"));
    QCOMPARE(cpf->text(), digitado);
    QCOMPARE(controle<QLineEdit>(w, "Txt1Valor")->text(), QStringLiteral("1.234,50"));
    QCOMPARE(controle<QLineEdit>(w, "TxtTotal")->text(), QStringLiteral("1.244,50"));
    QCOMPARE(numeros(cbo), removido ? QStringList{proximo} : (QStringList{QStringLiteral("000003"), proximo}));

    t.dialogos().asked.clear();
    w->CmdGrava_Click();
    QCOMPARE(perguntas(t.dialogos()), QStringList{QStringLiteral("Salvo com Sucesso")});
    QCOMPARE(linha(proximo.toInt()), QStringLiteral("JOSÉ PEREIRA|") + digitado + QStringLiteral("|123450|0|1000|0| "));
    QCOMPARE(linha(3), removido ? QString() : guardado);
    QCOMPARE(recibos(), removido ? 1 : 2);
    QVERIFY(w->close());
    QCOMPARE(recibos(), removido ? 1 : 2);
}

// A receipt whose boxes hold what was read, or last saved, is not written by the close: the row
// that another program stored meanwhile stays as it is, a NULL item too, and nothing is said.
void TstRecibo::fechaSemMudanca_data()
{
    QTest::addColumn<bool>("salvoAntes");
    QTest::newRow("chosen from the list") << false;
    QTest::newRow("just saved") << true;
}

void TstRecibo::fechaSemMudanca()
{
    QFETCH(bool, salvoAntes);
    ProgramaTeste t;
    auto *w = janelaComRecibo3(t);
    Seleciona_Combo(controle<QComboBox>(w, "CboRecibo"), 3);
    if (salvoAntes) {
        controle<QLineEdit>(w, "TxtCpf")->setText(QStringLiteral("111.444.777-35"));
        w->CmdGrava_Click();
        QCOMPARE(t.dialogos().last().prompt, QStringLiteral("Salvo com Sucesso"));
        Executa_SQL(QStringLiteral("UPDATE Recibos SET CPF = '529.982.247-25' WHERE Codigo = 3"));
    }
    outroCorrige();
    t.dialogos().asked.clear();
    QVERIFY(w->close());
    QVERIFY(t.dialogos().asked.isEmpty());
    QCOMPARE(linha(3), kCorrigido);
}

// Cópia of receipt 3 changed by another program copies it as stored now; of receipt 3 removed by
// it, copies nothing (not the defaults of a receipt under its name) and says so.
void TstRecibo::copiaDeAlterado_data()
{
    QTest::addColumn<bool>("removido");
    QTest::newRow("changed") << false;
    QTest::newRow("removed") << true;
}

void TstRecibo::copiaDeAlterado()
{
    QFETCH(bool, removido);
    ProgramaTeste t(true, QDateTime(QDate(2026, 4, 2), QTime(8, 0)));
    auto *w = janelaComRecibo3(t);
    auto *cbo = controle<QComboBox>(w, "CboRecibo");
    Seleciona_Combo(cbo, 3);
    controle<QLineEdit>(w, "TxtEu")->setText(QStringLiteral("NÃO COPIADO"));
    if (removido)
        Executa_SQL(QStringLiteral("DELETE FROM Recibos WHERE Codigo = 3"));
    else
        outroCorrige();
    t.dialogos().asked.clear();
    w->CmdCopia_Click();
    if (removido) {
        QCOMPARE(perguntas(t.dialogos()),
                 QStringList{QStringLiteral("O Recibo Nº 000003 foi removido em outra janela ou em outro programa. Nada foi copiado.")});
        QCOMPARE(recibos(), 0);
        QCOMPARE(cbo->currentIndex(), -1);
        QCOMPARE(controle<QLineEdit>(w, "TxtEu")->text(), QString());
        QVERIFY(w->close());
        QCOMPARE(recibos(), 0);
        return;
    }
    QCOMPARE(perguntas(t.dialogos()),
             QStringList{QStringLiteral("O Recibo Nº 000003 foi copiado para o Recibo Nº 000004 com a data de hoje")});
    QCOMPARE(linha(4), QStringLiteral("BETO CORRIGIDO|529.982.247-25|9900|0|0|0| "));
    QCOMPARE(linha(3), kCorrigido);
    QCOMPARE(cbo->currentText(), QStringLiteral("000004"));
    QCOMPARE(controle<QLineEdit>(w, "TxtEu")->text(), QStringLiteral("BETO CORRIGIDO"));
    QCOMPARE(controle<QLineEdit>(w, "TxtMes")->text(), QStringLiteral("ABRIL"));
    QVERIFY(w->close());
    QCOMPARE(recibos(), 2);
}

// The file busy with another program's save ("ocupada ... Continua Tentando ?" answered Não): a
// save leaves the boxes as typed and the next save stores them once, a stored receipt and a new
// one alike. A receipt that could not be read when chosen leaves the one shown chosen, under its
// own number and as typed: the close stores it there, and nothing under the number clicked.
void TstRecibo::ocupadaNao()
{
    ProgramaTeste t;
    auto *w = janelaComRecibo3(t);
    auto *cbo = controle<QComboBox>(w, "CboRecibo");
    auto *eu = controle<QLineEdit>(w, "TxtEu");
    QSqlDatabase outra = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("outra"));
    outra.setDatabaseName(t.arquivo(QStringLiteral("OrvLumedra.orv")));
    QVERIFY(outra.open());
    const auto ocupadaAoSalvar = [&] {
        QVERIFY(QSqlQuery(outra).exec(QStringLiteral("BEGIN IMMEDIATE")));
        t.dialogos().asked.clear();
        t.dialogos().answers = {Msg::AnsNo};
        w->CmdGrava_Click();
        QCOMPARE(t.dialogos().asked.size(), 1);
        QVERIFY2(t.dialogos().last().prompt.contains(QStringLiteral("ocupada")), qPrintable(t.dialogos().last().prompt));
        QVERIFY(t.dialogos().last().prompt.endsWith(QStringLiteral("Continua Tentando ?")));
        QVERIFY(QSqlQuery(outra).exec(QStringLiteral("ROLLBACK")));
        t.dialogos().asked.clear();
        w->CmdGrava_Click();
        QCOMPARE(perguntas(t.dialogos()), QStringList{QStringLiteral("Salvo com Sucesso")});
    };

    Seleciona_Combo(cbo, 3);
    controle<QLineEdit>(w, "TxtCpf")->setText(QStringLiteral("111.444.777-35"));
    ocupadaAoSalvar();
    QCOMPARE(linha(3), QStringLiteral("JOSÉ PEREIRA|111.444.777-35|123450|0|1000|0| "));

    w->CmdNovo_Click();
    eu->setText(QStringLiteral("PEDRO"));
    controle<QLineEdit>(w, "TxtCpf")->setText(QStringLiteral("529.982.247-25"));
    ocupadaAoSalvar();
    QCOMPARE(cbo->currentText(), QStringLiteral("000004"));
    QCOMPARE(linha(4), QStringLiteral("PEDRO|529.982.247-25|0|0|0|0| "));
    QCOMPARE(recibos(), 2);

    // receipt 4 edited, then 3 chosen while the file is held
    eu->setText(QStringLiteral("PEDRO ALVES"));
    QVERIFY(QSqlQuery(outra).exec(QStringLiteral("BEGIN EXCLUSIVE")));
    t.dialogos().asked.clear();
    t.dialogos().answers = {Msg::AnsNo};
    Seleciona_Combo(cbo, 3);
    QCOMPARE(t.dialogos().asked.size(), 1);
    QVERIFY(QSqlQuery(outra).exec(QStringLiteral("ROLLBACK")));
    QCOMPARE(cbo->currentText(), QStringLiteral("000004"));
    QCOMPARE(eu->text(), QStringLiteral("PEDRO ALVES"));
    QVERIFY(w->close());
    QCOMPARE(linha(4), QStringLiteral("PEDRO ALVES|529.982.247-25|0|0|0|0| "));
    QCOMPARE(linha(3), QStringLiteral("JOSÉ PEREIRA|111.444.777-35|123450|0|1000|0| "));
    QCOMPARE(recibos(), 2);
    outra.close();
    outra = QSqlDatabase();
    QSqlDatabase::removeDatabase(QStringLiteral("outra"));
}

namespace {

// The stored receipts as "number:payee:first amount in cents", by number.
QStringList gravados()
{
    QStringList l;
    for (RecordSet rs = Abre_Consulta(QStringLiteral("SELECT Codigo, eu, Valor1 FROM Recibos ORDER BY Codigo")); !rs.eof();
         rs.moveNext())
        l << QStringLiteral("%1:%2:%3").arg(rs.text(QStringLiteral("Codigo")), rs.text(QStringLiteral("eu")),
                                            rs.text(QStringLiteral("Valor1")));
    return l;
}

} // namespace

// Receipt 000001 (ANA, 10,00) chosen from the list, then corrected (BETO, 99,00) or removed by
// another program. Salva, Imprime or the close, with or without a typed change: nothing is
// written or printed by the refusal; boxes that hold what was read show the receipt as stored
// now (or nothing chosen), so the plain close that follows writes nothing; a typed change stays
// as a new receipt, which the close stores.
void TstRecibo::recusaDoLido_data()
{
    QTest::addColumn<QString>("como");
    QTest::addColumn<bool>("digitado");
    QTest::addColumn<bool>("removido");
    for (const char *como : {"salva", "imprime", "fecha"})
        for (const bool digitado : {false, true})
            for (const bool removido : {false, true})
                QTest::addRow("%s, %s, %s", como, digitado ? "typed" : "as read", removido ? "removed" : "changed")
                    << QString::fromLatin1(como) << digitado << removido;
}

void TstRecibo::recusaDoLido()
{
    QFETCH(QString, como);
    QFETCH(bool, digitado);
    QFETCH(bool, removido);
    ProgramaTeste t;
    copiaRecibo(t);
    preparaParam(t);
    CamposRecibo ana = completo();
    ana.numero = 1;
    ana.eu = QStringLiteral("ANA");
    ana.texto[0].clear();
    ana.valor[0] = QStringLiteral("10,00");
    ana.valor[2].clear();
    Salva_Recibo(ana);
    Recibo w;
    w.show();
    w.carrega();
    auto *cbo = controle<QComboBox>(&w, "CboRecibo");
    auto *eu = controle<QLineEdit>(&w, "TxtEu");
    Seleciona_Combo(cbo, 1);
    QCOMPARE(eu->text(), QStringLiteral("ANA"));
    if (digitado)
        eu->setText(QStringLiteral("ANA MARIA"));
    if (removido)
        Executa_SQL(QStringLiteral("DELETE FROM Recibos WHERE Codigo = 1"));
    else
        Executa_SQL(QStringLiteral("UPDATE Recibos SET eu = 'BETO', Valor1 = 9900 WHERE Codigo = 1"));

    t.dialogos().asked.clear();
    t.gravador();
    const bool imprime = como == QLatin1String("imprime");
    QString recusa = QStringLiteral("O Recibo Nº 000001 foi alterado ou removido em outra janela ou em outro programa. ")
        + (imprime ? QStringLiteral("Nada foi gravado nem impresso.\r") : QStringLiteral("Nada foi gravado.\r"));
    const QString novo = removido ? QStringLiteral("000001") : QStringLiteral("000002");
    if (digitado) {
        recusa += QStringLiteral("Os dados digitados continuam nos campos, agora como Recibo Nº ") + novo
            + QStringLiteral(": Salva, Imprime ou o fechamento desta janela os gravam como um novo recibo com esse número.");
        if (!removido)
            recusa += QStringLiteral("\rO Recibo Nº 000001 como está gravado agora é mostrado ao escolhê-lo na lista.");
    } else {
        recusa += removido ? QStringLiteral("O Recibo Nº 000001 não está mais na lista.")
                           : QStringLiteral("O Recibo Nº 000001 é mostrado como está gravado agora.");
    }
    QStringList esperadas{recusa};
    if (como == QLatin1String("salva")) {
        w.CmdGrava_Click();
    } else if (imprime) {
        t.dialogos().answers = {Msg::AnsYes};
        w.CmdImprime_Click();
        esperadas.prepend(QStringLiteral("Prepare a Impressora com papel A4. Tudo OK ?"));
    } else {
        // the close of boxes as read writes nothing and says nothing; of a typed change, it is
        // refused and the window stays with it
        QCOMPARE(w.close(), !digitado);
        if (!digitado)
            esperadas.clear();
    }
    QCOMPARE(perguntas(t.dialogos()), esperadas);
    QVERIFY(t.impressos().isEmpty());
    if (!w.isVisible()) {
        QCOMPARE(gravados(), removido ? QStringList() : QStringList{QStringLiteral("1:BETO:9900")});
        return;
    }
    if (digitado) {
        QCOMPARE(cbo->currentText(), novo);
        QCOMPARE(eu->text(), QStringLiteral("ANA MARIA"));
    } else if (removido) {
        QCOMPARE(cbo->currentIndex(), -1);
        QCOMPARE(eu->text(), QString());
    } else {
        QCOMPARE(cbo->currentText(), QStringLiteral("000001"));
        QCOMPARE(eu->text(), QStringLiteral("BETO"));
        QCOMPARE(controle<QLineEdit>(&w, "Txt1Valor")->text(), QStringLiteral("99,00"));
        QCOMPARE(controle<QLineEdit>(&w, "TxtTotal")->text(), QStringLiteral("99,00"));
    }

    // a plain close: only a typed change is stored, as a new receipt
    t.dialogos().asked.clear();
    QVERIFY(w.close());
    QVERIFY(t.dialogos().asked.isEmpty());
    QStringList esperados;
    if (!removido)
        esperados << QStringLiteral("1:BETO:9900");
    if (digitado)
        esperados << QString::number(novo.toInt()) + QStringLiteral(":ANA MARIA:1000");
    QCOMPARE(gravados(), esperados);
    QVERIFY(t.impressos().isEmpty());
}

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    if (const QString pasta = qEnvironmentVariable(kOutraInstancia); !pasta.isEmpty())
        return outraInstancia(pasta);
    TstRecibo teste;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&teste, argc, argv);
}
#include "tst_recibo.moc"
