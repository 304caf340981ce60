// The TV/monitor page of the month's tithers: the list, the page's lines and bytes, the file.
#include "ExpWeb.h"
#include "Funcoes.h"
#include "Kit.h"
#include "TestSupport.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTreeView>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QtTest>

class TstExpWeb : public QObject {
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void pageOfThreeTithers();
    void namesAreEscaped();
    void emptyMonth();
    void chosenFolderShown();
    void monthMovedWhileOpen_data();
    void monthMovedWhileOpen();
    void listNotRead_data();
    void listNotRead();

private:
    std::unique_ptr<ProgramaTeste> m_p;
    void dizimo(int codigo, int dia, const QString &historico, int mes = 3, int codIg = 123)
    {
        Executa_SQL(QStringLiteral("INSERT INTO LivroCaixa (Codigo, CodIg, Ano, Mes, Dia, Tipo, Historico, Valor) "
                                   "VALUES (?, ?, 2024, ?, ?, 'D', ?, 1000)"),
                    {codigo, codIg, mes, dia, historico});
    }
    QByteArray le(const QString &caminho)
    {
        QFile f(caminho);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }
};

void TstExpWeb::init()
{
    m_p = std::make_unique<ProgramaTeste>();
    m_p->gravaParametros(123, QStringLiteral("S"), 3, 2024);
    Grava_Ini_Padrao(Caminho_Ini());
    Carrega_Parametros();
    Usuario = QStringLiteral("ANA");
}

void TstExpWeb::cleanup()
{
    m_p.reset();
}

void TstExpWeb::pageOfThreeTithers()
{
    dizimo(1, 5, QStringLiteral("JOSE DA SILVA RI:00001234 PR"));
    dizimo(2, 2, QStringLiteral("ANA MARIA RI:00000042 MB"));
    dizimo(3, 9, QStringLiteral("BRUNO COSTA RI:00000777 CG"));
    dizimo(4, 9, QStringLiteral("OUTRO MÊS RI:00000001 MB"));
    Executa_SQL(QStringLiteral("UPDATE LivroCaixa SET Mes = 4 WHERE Codigo = 4"));

    ExpWeb w;
    w.carrega();
    QCOMPARE(w.CboMesAno->currentText(), QStringLiteral("MARÇO / 2024"));
    QCOMPARE(w.LstExpWeb->linhas(), QStringList({"ANA MARIA RI:00000042", "BRUNO COSTA RI:00000777", "JOSE DA SILVA RI:00001234"}));
    QCOMPARE(w.LblRegs->text(), QStringLiteral("3 Registro(s)"));
    w.ChkCargo->click();
    QCOMPARE(w.LstExpWeb->linhas(), QStringList({"CG. BRUNO COSTA RI:00000777", "MB. ANA MARIA RI:00000042", "PR. JOSE DA SILVA RI:00001234"}));
    QVERIFY(w.Fra_Igrejas->isHidden());
    QVERIFY(w.TxtArq->text().isEmpty());

    const QString pasta = m_p->arquivo(QStringLiteral("tv"));
    QDir().mkdir(pasta);
    w.CmdGrava->click();
    QVERIFY(!w.Fra_Igrejas->isHidden());
    w.Dir_Termo->definePasta(pasta);
    QCOMPARE(w.TxtArq->text(), pasta);
    w.Cmd_Transp->click();
    const QString arquivo = QDir(pasta).filePath(QStringLiteral("0123-032024.html"));
    QCOMPARE(m_p->dialogos().last().prompt,
             QStringLiteral("Arquivo ") + arquivo + QStringLiteral("\rGerado com Sucesso.\rExecute-o com seu navegador padrão."));
    QCOMPARE(m_p->dialogos().last().icon, Msg::Information);
    QCOMPARE(m_p->dialogos().last().title, QStringLiteral("Atenção ANA"));
    QVERIFY(!w.Fra_Igrejas->isHidden());

    const QByteArray bytes = le(arquivo);
    QVERIFY(bytes.endsWith("</html>\r\n"));
    QList<QByteArray> linhas = bytes.split('\n');
    linhas.removeLast();
    for (const QByteArray &l : linhas)
        QVERIFY(l.endsWith('\r'));
    QCOMPARE(linhas.size(), 22);
    auto linha = [&](int n) { return linhas.at(n - 1).chopped(1); };
    QCOMPARE(linha(1), QByteArray("<html>"));
    QCOMPARE(linha(2), QByteArray("<body style='color: white; background-color: black;'>"));
    QCOMPARE(linha(4), QByteArray("<center><h1><u>RELA\xC7\xC3O DE DIZIMISTAS EM MAR\xC7O / 2024</u></h1></center>"));
    QCOMPARE(linha(7), QByteArray("<marquee direction='up' scrollamount='2' width='100%' height='80%'>"));
    QCOMPARE(linha(9), QByteArray("<ul type='square'>"));
    QCOMPARE(linha(10), QByteArray("<li>CG. BRUNO COSTA RI:00000777<br>"));
    QCOMPARE(linha(12), QByteArray("<li>PR. JOSE DA SILVA RI:00001234<br>"));
    const QList<QByteArray> fim{"</ul>", "</h1>", "</marquee>", "</div>", "</ul>", "<div align='right'>",
                                "<h3>Orvalen Zuvururu&nbsp;&nbsp;&nbsp;&nbsp;&nbsp;&nbsp;</h3>", "</div>", "</body>", "</html>"};
    for (int i = 0; i < fim.size(); ++i)
        QCOMPARE(linha(13 + i), fim.at(i));

    // a second page of the month replaces the first, and no temporary file stays behind
    w.ChkCargo->click();
    w.Cmd_Transp->click();
    QVERIFY(le(arquivo).contains("<li>ANA MARIA RI:00000042<br>"));
    QCOMPARE(QDir(pasta).entryList(QDir::Files), QStringList{QStringLiteral("0123-032024.html")});
}

void TstExpWeb::namesAreEscaped()
{
    QCOMPARE(Item_Dizimista(QStringLiteral("JOSE DA SILVA RI:00001234 PR"), true), QStringLiteral("PR. JOSE DA SILVA RI:00001234"));
    QCOMPARE(Item_Dizimista(QStringLiteral("X"), false), QString());
    const QStringList l = Linhas_Pagina({QStringLiteral("  A & B <C> RI:00000001 "), QStringLiteral("ŁUKASZ RI:00000002")},
                                        QStringLiteral("MAIO / 2025"));
    QCOMPARE(l.size(), 21);
    QCOMPARE(l.at(9), QStringLiteral("<li>A &amp; B &lt;C&gt; RI:00000001<br>"));
    const QByteArray b = Texto_Pagina(l);
    QVERIFY(b.contains("<li>&#321;UKASZ RI:00000002<br>\r\n"));
    // control characters are written as references, never raw
    const QByteArray c = Texto_Pagina({QStringLiteral("<li>A") + QChar(1) + QStringLiteral("B\tC") + QChar(0x7F) + QChar(0x85)
                                       + QChar(0x1B) + QStringLiteral("D<br>")});
    QCOMPARE(c, QByteArray("<li>A&#1;B&#9;C&#127;&#133;&#27;D<br>\r\n"));
    QCOMPARE(Nome_Pagina(QStringLiteral("0012"), QStringLiteral("12"), QStringLiteral("2026")), QStringLiteral("0012-122026.html"));
}

void TstExpWeb::emptyMonth()
{
    ExpWeb w;
    w.carrega();
    QCOMPARE(w.LstExpWeb->count(), 0);
    QCOMPARE(w.LblRegs->text(), QStringLiteral(" Registro(s)"));
    const QString pasta = m_p->arquivo(QStringLiteral("vazio"));
    QDir().mkdir(pasta);
    w.Dir_Termo->definePasta(pasta);
    w.Cmd_Transp->click();
    QCOMPARE(m_p->dialogos().last().prompt, QStringLiteral("Não há dados para Salvar"));
    QCOMPARE(m_p->dialogos().last().icon, Msg::Information);
    QVERIFY(QDir(pasta).entryList(QDir::Files).isEmpty());
}

// "Local Selecionado" shows the folder the page goes to after every choice of a folder in the
// list, one click on the folder the list opened with included; the page goes there.
void TstExpWeb::chosenFolderShown()
{
    dizimo(1, 5, QStringLiteral("JOSE DA SILVA RI:00001234 PR"));
    const QString pasta = m_p->arquivo(QStringLiteral("tv"));
    QDir().mkdir(pasta);
    const QString antes = QDir::currentPath();
    QDir::setCurrent(pasta); // the folder the list opens with
    ExpWeb w;
    w.show();
    w.carrega();
    QDir::setCurrent(antes);
    w.CmdGrava->click();
    QVERIFY(w.TxtArq->text().isEmpty());
    QTreeView *arvore = w.Dir_Termo->arvore();
    const QModelIndex atual = arvore->currentIndex();
    QVERIFY(atual.isValid());
    arvore->scrollTo(atual);
    QTRY_VERIFY(arvore->visualRect(atual).isValid());
    QTest::mouseClick(arvore->viewport(), Qt::LeftButton, {}, arvore->visualRect(atual).center());
    QCOMPARE(w.TxtArq->text(), QDir::toNativeSeparators(pasta));
    w.Cmd_Transp->click();
    QVERIFY(QFile::exists(QDir(pasta).filePath(QStringLiteral("0123-032024.html"))));
}

void TstExpWeb::monthMovedWhileOpen_data()
{
    QTest::addColumn<int>("codigo"); // the congregation once the window is open
    QTest::addColumn<QString>("item"); // its tither of December, with the office code
    QTest::addColumn<bool>("semParametros"); // the stored parameters row gone meanwhile
    QTest::newRow("month moved") << 123 << "MB. ANA MARIA RI:00000042" << false;
    QTest::newRow("congregation and month moved") << 124 << "CG. BRUNO COSTA RI:00000777" << false;
    // the page's heading is the month of its list, whatever the month box could be told
    QTest::newRow("parameters row gone") << 123 << "MB. ANA MARIA RI:00000042" << true;
}

// The window opened on November while the parameters window of this instance moves the working
// month: the page is November's, in its name, its heading and its list, until the list is read
// again; from then on all three are December's.
void TstExpWeb::monthMovedWhileOpen()
{
    QFETCH(int, codigo);
    QFETCH(QString, item);
    QFETCH(bool, semParametros);
    m_p->gravaParametros(123, QStringLiteral("S"), 11, 2024);
    Carrega_Parametros();
    dizimo(1, 5, QStringLiteral("JOSE DA SILVA RI:00001234 PR"), 11);
    dizimo(2, 6, QStringLiteral("ANA MARIA RI:00000042 MB"), 12);
    dizimo(3, 7, QStringLiteral("BRUNO COSTA RI:00000777 CG"), 12, 124);
    const QString pasta = m_p->arquivo(QStringLiteral("tv"));
    QDir().mkdir(pasta);
    ExpWeb w;
    w.carrega();
    w.Dir_Termo->definePasta(pasta);
    m_p->gravaParametros(codigo, QStringLiteral("S"), 12, 2024);
    Carrega_Parametros();
    if (semParametros)
        Executa_SQL(QStringLiteral("DELETE FROM Parametros"));

    auto pagina = [&](const QString &nome) {
        const QByteArray b = le(QDir(pasta).filePath(nome));
        const QList<QByteArray> l = b.split('\n');
        return l.size() == 21 ? QByteArrayList{l.at(3).chopped(1), l.at(9).chopped(1)} : QByteArrayList{b};
    };
    w.Cmd_Transp->click();
    QCOMPARE(QDir(pasta).entryList(QDir::Files), QStringList{QStringLiteral("0123-112024.html")});
    QCOMPARE(pagina(QStringLiteral("0123-112024.html")),
             (QByteArrayList{"<center><h1><u>RELA\xC7\xC3O DE DIZIMISTAS EM NOVEMBRO / 2024</u></h1></center>",
                             "<li>JOSE DA SILVA RI:00001234<br>"}));

    w.ChkCargo->click(); // the list read again
    if (!semParametros)
        QCOMPARE(w.CboMesAno->currentText(), QStringLiteral("DEZEMBRO / 2024"));
    w.Cmd_Transp->click();
    const QString dezembro = QStringLiteral("%1-122024.html").arg(codigo, 4, 10, QLatin1Char('0'));
    QVERIFY(QFile::exists(QDir(pasta).filePath(dezembro)));
    QCOMPARE(pagina(dezembro), (QByteArrayList{"<center><h1><u>RELA\xC7\xC3O DE DIZIMISTAS EM DEZEMBRO / 2024</u></h1></center>",
                                               "<li>" + item.toLatin1() + "<br>"}));
}

void TstExpWeb::listNotRead_data()
{
    QTest::addColumn<bool>("aberta"); // the window opened before the file was held
    QTest::newRow("opening") << false;
    QTest::newRow("office codes shown") << true;
}

// Another program holds the file and the common dialog is answered Não: the opening closes the
// window (never a month without tithers), and a list read again stays as it was, its office
// codes' box with it, so that the page written is the list shown.
void TstExpWeb::listNotRead()
{
    QFETCH(bool, aberta);
    dizimo(1, 5, QStringLiteral("JOSE DA SILVA RI:00001234 PR"));
    ExpWeb w;
    if (aberta)
        w.carrega();
    BaseOcupada outra(m_p->arquivo(QStringLiteral("OrvLumedra.orv")));
    QVERIFY(outra.ok());
    m_p->dialogos().answers = {Msg::AnsNo, Msg::AnsNo, Msg::AnsNo};
    if (aberta)
        w.ChkCargo->click();
    else
        w.carrega();
    m_p->dialogos().answers.clear();
    QCOMPARE(m_p->dialogos().asked.size(), 1);
    QCOMPARE(m_p->dialogos().last().title, QStringLiteral("<<< Ocorrência de Erro 3187 >>>"));
    QCOMPARE(w.fechada(), !aberta);
    if (!aberta)
        return;
    QCOMPARE(w.LstExpWeb->linhas(), QStringList{QStringLiteral("JOSE DA SILVA RI:00001234")});
    QVERIFY(!w.ChkCargo->isChecked());
    outra.solta();
    w.ChkCargo->click();
    QCOMPARE(w.LstExpWeb->linhas(), QStringList{QStringLiteral("PR. JOSE DA SILVA RI:00001234")});
    QVERIFY(w.ChkCargo->isChecked());
}

QTEST_MAIN(TstExpWeb)
#include "tst_expweb.moc"
